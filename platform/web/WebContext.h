#pragma once
// The web engine's process-wide state: one browser profile per data folder (cookies, storage and
// cache below "<data dir>/web") and the register of live web views. Owned by main() (and by the
// test main), made right after the application object and destroyed before it: on destruction
// it tears down the engine side of every web view still alive, then the profiles, so that no
// engine object outlives the application.

#include <QPointer>
#include <QString>
#include <QWebEngineView>

#include <map>
#include <utility>
#include <vector>

class QWebEngineProfile;
class QWebEngineView;

namespace ui {

class WebView;

class WebContext {
public:
    WebContext();
    ~WebContext();
    WebContext(const WebContext&) = delete;
    WebContext& operator=(const WebContext&) = delete;

    /// The context main() made, or null when there is none (no web view can load then).
    [[nodiscard]] static WebContext* current();

    /// The profile whose storage lives below the data folder, made on first use. Profiles of
    /// other data folders that no web view uses any more are released on the way.
    [[nodiscard]] QWebEngineProfile* profileFor(const QString& dataDir);
    /// Releases every profile that no live web view uses (tests call it between cases).
    void releaseIdleProfiles();

    /// Sets a profile's user agent: the engine's own, followed by the words that `userAgent`
    /// adds to it, each word once. Applied only when it changes.
    static void setUserAgent(QWebEngineProfile* profile, const QString& userAgent);

    /// How many engine signals are being handled right now (engine views are not deleted then).
    static inline int engineCallbackDepth = 0;

    // Called by web views as they come and go.
    void attach(WebView* view, QWebEngineProfile* profile);
    void detach(WebView* view);
    /// Takes an engine view that cannot be deleted now (its own signal is running); it goes
    /// at the next turn of the event loop, and its profile stays until then.
    void retire(QWebEngineView* engineView, QWebEngineProfile* profile);

private:
    [[nodiscard]] bool inUse(const QWebEngineProfile* profile) const;

    std::map<QString, QWebEngineProfile*> profiles_;
    void deleteRetired();

    std::map<WebView*, QWebEngineProfile*> views_;
    std::vector<std::pair<QPointer<QWebEngineView>, QWebEngineProfile*>> retired_;
};

}  // namespace ui
