#pragma once
// The line between web views and the web engine. The engine (QtWebEngine and the many libraries
// it brings, which take longer to map and relocate than the rest of the program together) lives
// in a module of its own, libzovelle_web.so, opened by the web context when the first web view is
// made: a start that shows no web page never loads it. The two sides know each other only
// through the abstract classes below and one C entry point, so the module needs no symbol of the
// program that opens it. Everything here runs on the main thread.

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <utility>

namespace ui::engine {

/// Bumped whenever a class below changes, so that a stale module is refused instead of misread.
inline constexpr int kInterfaceVersion = 4;

/// The name of the module's entry point: `Engine* zovelle_web_engine(int interfaceVersion)`,
/// which answers null for a version it was not built for.
inline constexpr char kEntryPoint[] = "zovelle_web_engine";

/// The scheme through which pages call the application (`WebView::kBridgeScheme`).
inline constexpr char kBridgeScheme[] = "ios";

/// The user's data and cache folders, each with the folder below the home folder that it means
/// when unset. The engine writes a named profile's preferences below the data folder as it makes
/// the profile, so the module points both into the client's data folder meanwhile; the program
/// sets both before any thread starts (`WebContext::prepareEnvironment`), so that this only
/// replaces their values.
inline constexpr std::pair<const char*, const char*> kUserFolders[] = {
    {"XDG_DATA_HOME", "/.local/share"}, {"XDG_CACHE_HOME", "/.cache"}};

/// The variable the engine sets as its context starts, and its value.
inline constexpr std::pair<const char*, const char*> kOwnVariable = {"force_s3tc_enable", "true"};

/// What a page tells its web view. Calls come from the engine's signals.
class PageClient {
  public:
    /// Whether a navigation may go on. `type` is a `WebNavigationType` as an int.
    virtual bool shouldNavigate(const QUrl& url, int type, bool isMainFrame,
                                const QUrl& pageURL) = 0;
    virtual void loadStarted() = 0;
    virtual void loadEnded(bool ok, const QString& error) = 0;
    virtual void progressChanged(int percent) = 0;
    virtual void contentsSizeChanged(const QSizeF& size) = 0;
    virtual void scrollPositionChanged(const QPointF& position) = 0;
    /// The engine's render widget repainted, or is about to draw a frame.
    virtual void repainted() = 0;
    /// The picture may have changed (a title, or a while of loading).
    virtual void contentChanged() = 0;

  protected:
    ~PageClient() = default;
};

/// One engine page in a view that is never shown as a window. Made by `Engine::createPage`,
/// ended by `release` (never deleted by its user).
class Page {
  public:
    /// Ends the page: at once, or at the next turn of the event loop when one of the engine's
    /// signals is being handled. The client hears nothing more from it either way.
    virtual void release() = 0;
    /// An object that lives exactly as long as the engine page (a context for timers).
    [[nodiscard]] virtual QObject* object() = 0;

    virtual void load(const QUrl& url) = 0;
    virtual void setHtml(const QString& html, const QUrl& baseURL) = 0;
    virtual void stop() = 0;
    virtual void reload() = 0;
    virtual void back() = 0;
    [[nodiscard]] virtual bool canGoBack() const = 0;
    [[nodiscard]] virtual QUrl url() const = 0;
    [[nodiscard]] virtual QString title() const = 0;
    [[nodiscard]] virtual QSizeF contentsSize() const = 0;
    /// Runs a script in the world (a `QWebEngineScript::ScriptWorldId`); the callback gets its
    /// result later, or never when the page goes first.
    virtual void runJavaScript(const QString& script, quint32 world,
                               const std::function<void(const QVariant&)>& done) = 0;
    /// The engine view's picture (painting it, which reports a repaint), drawn at the page's
    /// scale: its pixel size is `size()` times the scale, whatever its device pixel ratio says.
    /// It is the render widget's own picture, which the widget paints its next frame into: who
    /// may hold it, and when, is the shared picture's rule (platform/README.md, Threads).
    [[nodiscard]] virtual QImage grab() = 0;
    /// The viewport in points (sizes, positions and mouse points of this class are in points).
    [[nodiscard]] virtual QSize size() const = 0;
    virtual void resize(const QSize& size) = 0;
    /// Sends a left-button mouse event (a `QEvent::Type` as an int) at a point of the viewport.
    virtual void sendMouse(int type, const QPointF& point) = 0;
    [[nodiscard]] virtual QString userAgent() const = 0;
    /// Sets the user agent of the page's profile (every page of its data folder): the engine's
    /// own followed by the words that `userAgent` adds to it, each word once.
    virtual void setUserAgent(const QString& userAgent) = 0;
    /// Lets the page draw. Until then it loads its documents but draws nothing; its first
    /// drawing readies the engine's drawing (its OpenGL context among it), at the next turn once
    /// the page's first load has begun.
    virtual void show() = 0;

  protected:
    ~Page() = default;
};

/// The engine's process-wide side: one browser profile per data folder.
class Engine {
  public:
    /// A new page whose storage lives below the data folder, at the given size in points, drawn
    /// at `scale` pixels a point.
    [[nodiscard]] virtual Page* createPage(const QString& dataDir, PageClient* client,
                                           const QSize& size, double scale) = 0;
    /// Starts the engine with the profile of the data folder, ahead of its first page (the
    /// engine's context and its helper processes start with the first profile).
    virtual void prepare(const QString& dataDir) = 0;
    /// Releases the profiles that no page uses any more.
    virtual void releaseIdleProfiles() = 0;
    /// Ends every page and profile left (before the application object goes).
    virtual void shutdown() = 0;

  protected:
    ~Engine() = default;
};

}  // namespace ui::engine
