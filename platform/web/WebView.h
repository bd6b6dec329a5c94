#pragma once
// A web page inside the view tree. The page runs in a QtWebEngine view that is never shown as a
// window: it is kept at the view's size in points, and its rendered picture is drawn by `draw`
// whenever the page repaints. Taps on the view reach the page as mouse clicks, so links and
// forms work. Every navigation asks the delegate first; a navigation to the "ios" scheme (the
// application's bridge) is always refused, reported to the delegate and never opened outside,
// and the load events it causes are not reported. Held by its superview like any view; the
// delegate is held weakly.

#include "platform/ui/View.h"

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QWebEngineProfile;
class QWebEngineView;

namespace ui {

class WebView;

/// What started a navigation.
enum class WebNavigationType {
    LinkClicked,
    FormSubmitted,
    BackForward,
    Reload,
    FormResubmitted,
    Other
};

/// A navigation the page is about to make.
struct WebNavigation {
    QUrl url;
    WebNavigationType type = WebNavigationType::Other;
    /// False for a navigation inside a frame of the page.
    bool isMainFrame = true;
    /// The address of the document shown when the navigation started.
    QUrl pageURL;
};

/// Hears about the loads of a web view; all methods are optional.
class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    /// Whether the navigation may go on; asked for every navigation, bridge ones included
    /// (whose answer is ignored: they never go on).
    virtual bool shouldStartLoad(WebView& webView, const WebNavigation& navigation) {
        (void)webView;
        (void)navigation;
        return true;
    }
    virtual void didStartLoad(WebView& webView) { (void)webView; }
    virtual void didFinishLoad(WebView& webView) { (void)webView; }
    virtual void didFailLoad(WebView& webView, const QString& error) {
        (void)webView;
        (void)error;
    }
};

class WebView : public View {
public:
    /// The scheme through which pages call the application.
    static inline const QString kBridgeScheme = QStringLiteral("ios");
    /// Seconds `evaluateJavaScript` waits for a result at most.
    static constexpr double kScriptTimeout = 2.0;

    WebView();
    explicit WebView(const QRectF& frame);
    ~WebView() override;

    /// Registers the bridge scheme with the engine; main() calls it before it makes the
    /// application object.
    static void registerSchemes();

    void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // Loading ---------------------------------------------------------------------------------
    void load(const QUrl& url);
    /// Shows the HTML text; relative addresses in it resolve against `baseURL`.
    void loadHTML(const QString& html, const QUrl& baseURL);
    void stop();
    void reload();
    void goBack();
    [[nodiscard]] bool canGoBack() const;
    [[nodiscard]] bool isLoading() const { return loading_; }
    /// The address of the document shown (empty before the first load).
    [[nodiscard]] QUrl url() const;
    /// The document's title.
    [[nodiscard]] QString title() const;
    /// Load progress from 0 to 1.
    [[nodiscard]] double estimatedProgress() const { return progress_; }
    /// Called with the load progress (0 to 1) as it changes.
    std::function<void(double progress)> onProgress;
    /// The document's size in points.
    [[nodiscard]] QSizeF contentSize() const;

    // Scripts and user agent ------------------------------------------------------------------
    /// Runs a script in the page and returns its result as text ("" for undefined, null, an
    /// error or no answer within `kScriptTimeout`; numbers in decimal, objects as JSON). It
    /// waits in a nested event loop on the main thread, so other events (network answers, other
    /// pages' loads) are handled meanwhile.
    [[nodiscard]] QString evaluateJavaScript(const QString& script);
    /// The user agent the page sends.
    [[nodiscard]] QString userAgent() const;
    /// Sets the user agent of every web view of this data folder: the engine's own followed by
    /// the words that `userAgent` adds to it, each word once.
    void setUserAgent(const QString& userAgent);

    // Drawing and touches ---------------------------------------------------------------------
    /// The page's latest picture (null before the page painted).
    [[nodiscard]] QImage snapshot();
    void draw(QPainter& painter, const QRectF& rect) override;
    void touchesBegan(const Touches& touches) override;
    void touchesMoved(const Touches& touches) override;
    void touchesEnded(const Touches& touches) override;
    void touchesCancelled(const Touches& touches) override;
    [[nodiscard]] QString className() const override { return QStringLiteral("WebView"); }

    /// Tears the engine side down (the context does it for views alive at exit); the view
    /// stays as an empty one.
    void releaseEngine();

protected:
    void boundsSizeChanged() override;

private:
    class Page;
    friend class Page;

    void setUp();
    [[nodiscard]] bool askDelegate(const WebNavigation& navigation);
    void loadingStarted();
    void loadingEnded(bool ok, const QString& error);
    void setProgress(double progress);
    void markDirty();
    void sendMouse(int type, const QPointF& point);

    std::weak_ptr<WebViewDelegate> delegate_;
    QWebEngineView* engineView_ = nullptr;  // owned; deleted before its profile
    QWebEngineProfile* profile_ = nullptr;  // owned by the context
    QImage snapshot_;
    bool dirty_ = true;
    bool loading_ = false;
    double progress_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace ui
