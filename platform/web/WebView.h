#pragma once
// A web page inside the view tree. The page runs in a QtWebEngine view that is never shown as a
// window: it is kept at the view's size in points. The view makes that engine page a few turns
// after it is made, once the engine is ready (the first view has it loaded and started, a step a
// turn, the start once the view has stopped moving), so that the turn that made it holds no
// engine work; the page loads from then on and draws once the view has stopped moving (the page
// it is in has slid in; see WebContext). Until the page is there the view is empty, and what it
// is asked to do (loads, stops, the user agent) is done in order once it is; the questions that
// need the page at once (`evaluateJavaScript`, `userAgent`) make it at once.
// The web view holds a scroll view that fills
// it and whose content is the document (y = 0 at the document's top): dragging it or turning the
// wheel scrolls the engine's document along, and the engine's picture is drawn as the scroll
// view's lowest subview, placed where the engine's viewport stands in the document. Views a page
// adds to the scroll view scroll with the document and take their own touches. Taps on the
// document reach the page as mouse clicks, so links and forms work; a click waits until the
// document it is aimed at has drawn at the page's zoom (the engine drops input before that).
// Every navigation asks the
// delegate first; a navigation to the "ios" scheme (the application's bridge) is always refused,
// reported to the delegate and never opened outside, and the load events it causes are not
// reported. Held by its superview like any view; the delegate is held weakly.

#include "platform/ui/View.h"
#include "platform/web/WebEngine.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

class ScrollView;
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
    static inline const QString kBridgeScheme = QLatin1String(engine::kBridgeScheme);
    /// Seconds `evaluateJavaScript` waits for a result at most.
    static constexpr double kScriptTimeout = 2.0;
    /// Seconds a click waits at most for its document to draw.
    static constexpr double kClickWait = 1.5;

    WebView();
    explicit WebView(const QRectF& frame);
    ~WebView() override;

    /// Loads the web engine now, which registers the bridge scheme with it. Not needed before
    /// the application object: the engine registers the scheme when it loads, before its first
    /// page, and that is all it asks.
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
    /// The size the document needs at the view's width (its height may be less than the
    /// view's); measured when a load finishes and whenever the document's size changes.
    [[nodiscard]] QSizeF sizeThatFits(const QSizeF& size) const override;

    // Scrolling -------------------------------------------------------------------------------
    /// The scroll view that carries the document. Its content size follows the document's size
    /// whenever that changes; a size set in code stays until the document's size changes again.
    /// A new load brings its offset back to the top. When the page scrolls itself (a jump to an
    /// anchor, a script, a focused field) the offset follows it, within the scroll view's range.
    [[nodiscard]] const std::shared_ptr<ScrollView>& scrollView() const { return scrollView_; }

    // Scripts and user agent ------------------------------------------------------------------
    /// Runs a script in the page and returns its result as text ("" for undefined, null, an
    /// error or no answer within `kScriptTimeout`; numbers in decimal, objects as JSON). It
    /// waits in a nested event loop on the main thread, so other events (network answers, other
    /// pages' loads) are handled meanwhile.
    [[nodiscard]] QString evaluateJavaScript(const QString& script);
    /// The user agent the page sends.
    [[nodiscard]] QString userAgent();
    /// Sets the user agent of every web view of this data folder: the engine's own followed by
    /// the words that `userAgent` adds to it, each word once.
    void setUserAgent(const QString& userAgent);

    // Drawing and touches ---------------------------------------------------------------------
    /// The page's latest picture of the engine's viewport (null before the page painted, and
    /// while it may not draw yet).
    [[nodiscard]] QImage snapshot();
    /// A touch that began on the document and was not taken by a drag or a recognizer reaches
    /// the page as a click at the document point where it lifts; touches of views a page added
    /// to the scroll view do not. Clicks go in order, each once the document it is aimed at has
    /// drawn a frame at the page's zoom, or after `kClickWait` seconds regardless; one aimed at a
    /// document replaced meanwhile is dropped. A click on a page being restored waits for the
    /// restore to end, and is dropped when the page is let go or loads something else first.
    void touchesBegan(const Touches& touches) override;
    void touchesMoved(const Touches& touches) override;
    void touchesEnded(const Touches& touches) override;
    void touchesCancelled(const Touches& touches) override;
    UI_CLASS_NAME(WebView)

    /// Tears the engine side down (the context does it for views alive at exit); the view
    /// stays as an empty one, and one still waiting for its page waits no more.
    void releaseEngine();

    // The engine page ---------------------------------------------------------------------------
    /// Whether the view still waits for its engine page (or for handing it what was asked).
    [[nodiscard]] bool isWaitingForPage() const { return pageWaiting_; }
    /// Whether the view's engine page has been made but may not draw yet.
    [[nodiscard]] bool isPageHidden() const { return pageHidden_; }
    /// Runs `then` once the view has its engine page, as soon as it is made and before what was
    /// asked of the view meanwhile (its first load) is handed to it; at once when the view has
    /// its page already, or never will (no engine).
    void whenPageMade(std::function<void()> then);
    /// Whether the view or a view it is in is being animated (the page it is in slides in); the
    /// context makes no engine step then.
    [[nodiscard]] bool isMoving() const;
    /// Makes the engine page the view waits for, which draws nothing until `showPage`, and at
    /// the next turn hands it what was asked meanwhile, in order (the context calls it once the
    /// engine is ready). Returns whether a page was made that waits for `showPage`; without an
    /// engine what was asked is handed over at once instead, and a call may let the view go:
    /// the caller touches the view no more after this call.
    [[nodiscard]] bool makeWaitingPage();
    /// Lets the page draw (the context calls it once the view has stopped moving).
    void showPage();

    // Letting the page go while out of sight ----------------------------------------------------
    /// Lets the engine page (and with it, once no other page uses it, its web process) go while
    /// the view is out of sight. The view keeps its last picture (compressed a moment later),
    /// which it draws meanwhile, its
    /// scroll view as it stands (offset, inset, size and the views a page added) and what the
    /// page showed: the HTML text it was given, unless the page has gone to another address
    /// since, else its address. The delegate hears nothing of it. Loading anything meanwhile
    /// makes a new engine page for that load. Does nothing while a load of the page is under way
    /// or while the view waits for its page.
    void releasePage();
    /// Loads what the page showed into a new engine page, without telling the delegate and
    /// without moving the scroll view: the document is scrolled back to the scroll view's offset
    /// and the kept picture is drawn until the engine has painted the document there (at most a
    /// few seconds; a document slower to load is still restored, unreported, once it has).
    void restorePage();
    /// Whether the engine page has been let go by `releasePage` and not restored yet.
    [[nodiscard]] bool isPageReleased() const { return released_; }
    /// Whether a restored page is still loading or has not painted its place yet.
    [[nodiscard]] bool isRestoring() const { return restoring_; }
    /// The bytes the view's pictures take: the engine's picture or the kept one, its copies for
    /// drawing and their spare buffers, and the compressed picture of a released page.
    [[nodiscard]] qint64 pictureBytes() const;
    /// How many of their pages' pictures the web views have drawn, each counted once however
    /// often it is drawn (for the benchmarks).
    [[nodiscard]] static qint64 picturesShown() { return picturesShown_; }
    /// How many frames the engine has begun to paint while a conversion of its picture (for a
    /// frame at another scale than the page's) was under way. Only such a frame may paint into
    /// new pixels, the conversion still reading the former ones; any other paints into the pixels
    /// of the one before (platform/README.md, Threads: the shared picture).
    [[nodiscard]] qint64 framesBesideConversion() const { return framesBesideConversion_; }

  protected:
    void boundsSizeChanged() override;
    /// A released page out of the window keeps only its compressed picture.
    void didMoveToWindow() override;

  private:
    class ContentView;
    class EngineClient;
    class PageScrollView;
    friend class ContentView;
    friend class EngineClient;
    friend class PageScrollView;

    void setUp();
    /// Makes the engine page at the view's size (none without a context or engine), drawing at
    /// once unless `hidden`.
    void createPage(bool hidden = false);
    /// Makes the page the view waits for now, without waiting for its turn, and hands it what
    /// was asked meanwhile.
    void makePageNow();
    /// Hands the page made for the view what was asked meanwhile, in order.
    void handOverCalls();
    /// Runs `call` with the engine page now, or once it is made while the view waits for it.
    void withPage(std::function<void(engine::Page&)> call);
    /// Brings a released page back for a load of its own, reported as usual.
    void bringBackForLoad();
    /// Ends the restore under way after `kRestoreLimitMs` once its document has loaded; till
    /// then only its kept picture.
    void boundRestore();
    void endRestoring();
    /// Replaces the kept picture of a released page by a compressed copy, made on a thread of
    /// the pool; `snapshot` unpacks it when it is drawn again.
    void compressKeptPicture();
    [[nodiscard]] bool askDelegate(const WebNavigation& navigation);
    void loadingStarted();
    void loadingEnded(bool ok, const QString& error);
    void setProgress(double progress);
    void markDirty();
    /// Draws the picture for a content view standing at `origin` in the document (the painter
    /// in its coordinates): pixel for pixel when a picture of the frame's pixel size is at hand,
    /// else scaled, asking for one.
    void drawPicture(QPainter& painter, const QPointF& origin);
    /// Whether the last frame drew the picture converted to its scale.
    [[nodiscard]] bool convertsPicture() const;
    /// Makes the picture at `scale` pixels a point on a thread of the pool, unless that is the
    /// page's own scale.
    void convertPicture(double scale);
    /// Takes the engine's picture at the next turn, once its repaint has been handled, so that
    /// frames find it taken (and converted) already.
    void takePictureSoon();
    /// What the content view shows changed.
    void pictureChanged();
    /// Takes the picture again once the engine has been quiet for a moment.
    void scheduleSettle();
    void sendMouse(int type, const QPointF& point);
    /// Sends a click at a document point now, or once the document has drawn.
    void click(const QPointF& point);
    /// The engine's document may be replaced or change its zoom: clicks wait for it again.
    void documentMayChange();
    /// Asks the engine's document whether it has drawn at the page's zoom, unless a question
    /// is out already.
    void probeDocument();
    /// Asks again after a moment.
    void probeSoon();
    void documentProbed(const QVariant& answer, int changes);
    /// Gives the clicks held without a bound (by a restore) theirs, from now.
    void boundClicks();
    /// Sends the first `count` clicks waiting, in order, into the viewport standing at
    /// `viewport` in the document (by default where the engine last reported it).
    void sendClicks(std::size_t count, std::optional<QPointF> viewport = std::nullopt);
    void sendClicksDue();
    void dropClicks();
    [[nodiscard]] QVariant runScript(const QString& script, quint32 world);
    void measureDocument(bool wait);
    void documentSizeChanged(const QSizeF& size);
    void engineScrolled(const QPointF& position);
    [[nodiscard]] bool answersRequest(const QPointF& position);
    void followEngine(const QPointF& position);
    [[nodiscard]] QPointF engineScrollFor(const QPointF& offset) const;
    void engineRepainted();
    void scheduleEngineResize();
    void applyEngineSize();
    void scrollEngine(bool force);
    void sendScroll();
    void scrollSettled();
    void placeContent();

    std::weak_ptr<WebViewDelegate> delegate_;
    std::unique_ptr<EngineClient> client_;  // what the engine page tells this view
    engine::Page* page_ = nullptr;          // ended by `releaseEngine`
    bool pageWaiting_ = false;  // the page is to be made, or handed what was asked meanwhile
    bool pageHidden_ = false;   // the page may not draw yet
    std::vector<std::function<void()>> pageCalls_;  // asked while the page was awaited, in order
    std::shared_ptr<ScrollView> scrollView_;
    std::shared_ptr<ContentView> contentView_;  // the scroll view's lowest subview
    // The picture drawn: the engine's latest, sharing the render widget's pixels until the engine
    // paints its next frame (platform/README.md, Threads: the shared picture), or the kept
    // picture of a released or restored page.
    QImage snapshot_;
    double pageScale_ = 1.0;  // pixels a point of the engine's pictures (the screen's scale)
    // The picture at the pixel size frames draw it at, made from `snapshot_` on another thread.
    struct Converted {
        QImage image;
        qint64 source = 0;  // the cache key of the picture it was made from
        double scale = 0;
        QPointF scroll;  // the scroll position that picture shows
    };
    Converted converted_;
    QImage spare_;  // the buffer of a former conversion, drawn into again by the next one
    bool converting_ = false;
    qint64 framesBesideConversion_ = 0;
    bool pictureSoon_ = false;
    double drawScale_ = 0;    // pixels a point of the last frame that drew the picture
    QPointF snapshotScroll_;  // the scroll position the picture shows
    qint64 shownFrame_ = 0;   // the cache key of the engine's picture that frames drew last
    static inline qint64 picturesShown_ = 0;
    QPointF engineScroll_;   // the engine's scroll position as it last reported it
    QPointF paintedScroll_;  // the scroll position the render widget last painted
    bool scrollUnpainted_ = false;
    int settleGeneration_ = 0;
    bool grabbing_ = false;
    QPointF askedScroll_;  // the scroll position last asked of the engine
    bool scrollAsked_ = false;
    int scrollRequests_ = 0;
    int scrollInFlight_ = 0;     // the scroll request under way, 0 for none
    bool scrollQueued_ = false;  // a position was asked while one was under way
    // A scroll request whose position the engine has not reported yet.
    struct SentScroll {
        int request = 0;
        QPointF target;
        std::optional<QPointF> answer;  // where the engine stood right after it
        bool moves = true;              // false when the engine was reported at the target already
    };
    std::vector<SentScroll> unreported_;  // oldest first
    std::optional<QPointF> lastAnswer_;   // where the engine stood after our last request ran
    bool following_ = false;    // the scroll view is being moved to the engine's own scroll
    bool engineAhead_ = false;  // the page's own scroll lies beyond the scroll view's range
    bool resizePending_ = false;
    bool pressed_ = false;  // a touch on the document is down in the page
    // A click waiting for its document to draw.
    struct Click {
        QPointF point;     // in the document
        int document = 0;  // the mark of the document it is aimed at; 0 until a probe answers
        // When it goes regardless; none while a restore holds it.
        std::optional<std::chrono::steady_clock::time_point> due;
    };
    std::vector<Click> clicks_;  // oldest first
    // The document last found drawn at the page's zoom is still there and still at that zoom.
    bool documentDrawn_ = false;
    int documentChanges_ = 0;  // counts the calls of `documentMayChange`
    int probes_ = 0;           // the probes sent; each offers its number as a document's mark
    int probeOut_ = 0;         // the probe whose answer is awaited, 0 for none
    bool probeSoon_ = false;
    QSizeF documentSize_;  // the engine's contents size
    QSizeF fittingSize_;   // the size the document needs, measured
    bool dirty_ = true;
    bool pictureDrawn_ = false;  // a frame has drawn a picture of the page made last
    // What the page was last given to show, and what `releasePage` keeps of it.
    struct Document {
        QUrl url;      // the address loaded, or the base address of the HTML text
        QString html;  // the HTML text given, when `isHtml`
        bool isHtml = false;
    };
    Document document_;
    QUrl htmlShownURL_;       // the page's address once the HTML text had loaded
    Document kept_;           // what a released page showed
    QByteArray keptPicture_;  // the kept picture of a released page, compressed
    bool released_ = false;
    bool restoring_ = false;
    bool keptShown_ = false;  // the kept picture stands for the page being restored
    int restoreGeneration_ = 0;
    bool loading_ = false;
    double progress_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace ui
