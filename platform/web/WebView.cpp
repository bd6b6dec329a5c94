#include "platform/web/WebView.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Memory.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/StallWatch.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/web/WebContext.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QJsonDocument>
#include <QMetaObject>
#include <QPainter>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <utility>

namespace ui {

namespace {

// A scroll position without a picture of it yet is taken as painted after this long.
constexpr int kScrollPaintWaitMs = 100;
// Once the engine has neither scrolled nor painted for this long, the picture is taken again
// and placed at the engine's last scroll: a busy engine may paint a scroll after the wait
// above, and a picture taken meanwhile shows the old scroll.
constexpr int kSettleMs = 250;

// Scroll requests remembered for telling their reports from the page's own scrolls; older ones
// whose report never came are forgotten.
constexpr std::size_t kUnreportedLimit = 16;

// A restored page shows its kept picture at most this long, whether or not it painted its place;
// a restore whose document has loaded ends at most this long after its load.
constexpr int kRestoreLimitMs = 3000;
// The quality of the compressed picture of a released page: a stand-in for the moment its page
// takes to come back.
constexpr int kKeptPictureQuality = 85;

// Whether two scroll positions are the same to the engine, which may report fractions.
bool sameScroll(const QPointF& a, const QPointF& b) {
    return std::abs(a.x() - b.x()) < 0.5 && std::abs(a.y() - b.y()) < 0.5;
}

// The size the document needs: its overflow where it runs past the viewport, else the root box
// (which may be shorter than the viewport); in quirks mode, where the body is stretched to the
// viewport, the bottom of the body's content and its own bottom edges.
const QString kMeasureScript = QStringLiteral(
    "(function () {"
    "  var root = document.documentElement, body = document.body;"
    "  if (!root) return [0, 0];"
    "  var box = root.getBoundingClientRect();"
    "  var width = root.scrollWidth > innerWidth ? root.scrollWidth : Math.ceil(box.width);"
    "  var overflow = Math.max(root.scrollHeight, body ? body.scrollHeight : 0);"
    "  if (overflow > innerHeight) return [width, overflow];"
    "  var height = box.height;"
    "  if (document.compatMode != 'CSS1Compat' && body) {"
    "    var range = document.createRange();"
    "    range.selectNodeContents(body);"
    "    var style = getComputedStyle(body);"
    "    height = range.getBoundingClientRect().bottom + scrollY + parseFloat(style.paddingBottom)"
    "        + parseFloat(style.borderBottomWidth) + parseFloat(style.marginBottom);"
    "  }"
    "  return [width, Math.ceil(height)];"
    "})()");

// The script worlds of the engine (QWebEngineScript::MainWorld and ApplicationWorld).
constexpr quint32 kMainWorld = 0;
constexpr quint32 kApplicationWorld = 1;

// While clicks wait, the document is asked this often whether it has drawn.
constexpr int kProbeIntervalMs = 10;
// A question unanswered this long is taken as lost (its document went away): another is asked.
constexpr int kProbeLostMs = 250;

// Gives the document the mark %1 unless it has one (in the application's script world, which the
// page's own scripts do not see, and which a new document starts afresh), and answers [its mark,
// the pixel ratio of the last frame it has shown (0 for none since its last resize), its pixel
// ratio now, its scroll position]. A frame counts as drawn once the frame after it begins. The
// engine drops input until then, and also while it holds a new document's frames back: until the
// document paints text or a picture, or for half a second after it took the place of a document of
// the same origin (before its parser was done, so 600 ms after that cover it). A change of zoom
// changes the pixel ratio and resizes the document.
const QString kProbeScript = QStringLiteral(
    "(function () {"
    "  var mark = window.zovelleMark;"
    "  if (!mark) {"
    "    mark = window.zovelleMark = {id: %1, drawn: 0, drawnAt: 0, sizes: 0, asking: false};"
    "    addEventListener('resize', function () { mark.sizes++; mark.drawn = 0; });"
    "  }"
    "  if (!mark.asking) {"
    "    mark.asking = true;"
    "    requestAnimationFrame(function () {"
    "      var ratio = devicePixelRatio, sizes = mark.sizes, at = performance.now();"
    "      requestAnimationFrame(function () {"
    "        mark.asking = false;"
    "        if (ratio != devicePixelRatio || sizes != mark.sizes) return;"
    "        mark.drawn = ratio;"
    "        mark.drawnAt = at;"
    "      });"
    "    });"
    "  }"
    "  var entry = performance.getEntriesByType('navigation')[0];"
    "  var shown = performance.getEntriesByName('first-contentful-paint').length > 0 ||"
    "      (entry && entry.domInteractive > 0 && mark.drawnAt > entry.domInteractive + 600);"
    "  return [mark.id, shown ? mark.drawn : 0, devicePixelRatio, scrollX, scrollY];"
    "})()");

QString scriptResultText(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::UnknownType:
            return {};
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QMetaType::QVariantMap:
        case QMetaType::QVariantList:
            return QString::fromUtf8(
                QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
        default:
            return value.toString();
    }
}

}  // namespace

// The engine's picture inside the scroll view. Its frame is the part of the engine's viewport
// that shows document, placed where the engine says the viewport stands, so its coordinates are
// the viewport's. Its touches go to the web view.
class WebView::ContentView final : public View {
  public:
    explicit ContentView(WebView* owner) : owner_(owner) {}
    void disown() { owner_ = nullptr; }
    UI_CLASS_NAME(WebContentView)

    // The web view marks every new picture and every change of where it stands.
    [[nodiscard]] bool marksDisplayChanges() const override { return true; }
    // A picture taken before the engine's last scroll reaches past the view's bounds.
    [[nodiscard]] QRectF ownDrawingExtent() const override {
        if (owner_ == nullptr) return bounds();
        QRectF extent = bounds();
        const QPointF origin = frame().topLeft();
        if (!owner_->snapshot_.isNull()) {
            extent |= QRectF(owner_->snapshotScroll_ - origin,
                             QSizeF(owner_->snapshot_.size()) / owner_->pageScale_);
        }
        const Converted& converted = owner_->converted_;
        if (!converted.image.isNull()) {
            extent |=
                QRectF(converted.scroll - origin, QSizeF(converted.image.size()) / converted.scale);
        }
        return extent;
    }

    void draw(QPainter& painter, const QRectF& rect) override {
        if (owner_ == nullptr) return;
        if (owner_->snapshot().isNull()) return;
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
        owner_->drawPicture(painter, frame().topLeft());
        painter.restore();
        if (!owner_->pictureDrawn_) {
            owner_->pictureDrawn_ = true;
            foundation::stalls::mark(QStringLiteral("web view drew its page"));
        }
    }

    void touchesBegan(const Touches& touches) override {
        if (owner_ != nullptr) owner_->touchesBegan(touches);
    }
    void touchesMoved(const Touches& touches) override {
        if (owner_ != nullptr) owner_->touchesMoved(touches);
    }
    void touchesEnded(const Touches& touches) override {
        if (owner_ != nullptr) owner_->touchesEnded(touches);
    }
    void touchesCancelled(const Touches& touches) override {
        if (owner_ != nullptr) owner_->touchesCancelled(touches);
    }

  private:
    WebView* owner_;  // cleared when the web view goes
};

// The web view's scroll view: every change of its offset scrolls the engine's document along.
class WebView::PageScrollView final : public ScrollView {
  public:
    explicit PageScrollView(WebView* owner) : owner_(owner) {}
    void disown() { owner_ = nullptr; }

  protected:
    void contentOffsetDidChange() override {
        if (owner_ != nullptr) owner_->scrollEngine(false);
    }

  private:
    WebView* owner_;  // cleared when the web view goes
};

// Hands what the engine page tells to the view.
class WebView::EngineClient final : public engine::PageClient {
  public:
    explicit EngineClient(WebView* owner) : owner_(owner) {}

    bool shouldNavigate(const QUrl& url, int type, bool isMainFrame, const QUrl& pageURL) override {
        // The engine lays the document out at another zoom while a navigation of the main frame
        // is under way, refused ones included.
        if (isMainFrame) owner_->documentMayChange();
        return owner_->askDelegate(
            {url, static_cast<WebNavigationType>(type), isMainFrame, pageURL});
    }
    void loadStarted() override { owner_->loadingStarted(); }
    void loadEnded(bool ok, const QString& error) override { owner_->loadingEnded(ok, error); }
    void progressChanged(int percent) override {
        if (owner_->loading_ && !owner_->restoring_) owner_->setProgress(percent / 100.0);
    }
    void contentsSizeChanged(const QSizeF& size) override { owner_->documentSizeChanged(size); }
    void scrollPositionChanged(const QPointF& position) override {
        owner_->engineScrolled(position);
    }
    void repainted() override { owner_->engineRepainted(); }
    void contentChanged() override { owner_->markDirty(); }

  private:
    WebView* owner_;
};

WebView::WebView() : WebView(QRectF()) {}

WebView::WebView(const QRectF& frame) : View(frame) {
    setUp();
}

WebView::~WebView() {
    releaseEngine();
    static_cast<PageScrollView*>(scrollView_.get())->disown();
    contentView_->disown();
}

void WebView::registerSchemes() {
    (void)WebContext::engine();
}

void WebView::setUp() {
    scrollView_ = make<PageScrollView>(this);
    scrollView_->setFrame(bounds());
    scrollView_->setClipsToBounds(true);
    contentView_ = make<ContentView>(this);
    scrollView_->addSubview(contentView_);
    addSubview(scrollView_);
    WebContext* context = WebContext::current();
    if (context == nullptr) {
        foundation::logLine(QStringLiteral("WebView: no web context; the view stays empty"));
        return;
    }
    pageWaiting_ = true;
    context->makePageLater(*this);
}

bool WebView::makeWaitingPage() {
    if (!pageWaiting_ || page_ != nullptr) return false;
    createPage(true);
    if (page_ == nullptr) {
        handOverCalls();  // to no page: there is no engine (the view may be gone after it)
        return false;
    }
    // What was asked meanwhile reaches the page at the next turn: its first load readies the
    // engine's document and drawing, work of its own.
    const std::weak_ptr<int> alive = alive_;
    QTimer::singleShot(0, page_->object(), [this, alive] {
        if (!alive.expired()) handOverCalls();
    });
    return pageHidden_;
}

void WebView::makePageNow() {
    if (!pageWaiting_) return;
    if (page_ == nullptr) {
        if (WebContext* context = WebContext::current()) context->forgetWaitingView(*this);
        createPage();
    }
    handOverCalls();
}

void WebView::showPage() {
    if (!pageHidden_) return;
    pageHidden_ = false;
    if (page_ == nullptr) return;
    page_->show();
    markDirty();
}

void WebView::handOverCalls() {
    if (!pageWaiting_) return;
    pageWaiting_ = false;
    // A call may let the view go.
    const std::weak_ptr<int> alive = alive_;
    for (const auto& call : std::exchange(pageCalls_, {})) {
        call();
        if (alive.expired()) return;
    }
}

void WebView::withPage(std::function<void(engine::Page&)> call) {
    if (pageWaiting_) {
        pageCalls_.emplace_back([this, call = std::move(call)] {
            if (page_ != nullptr) call(*page_);
        });
    } else if (page_ != nullptr) {
        call(*page_);
    }
}

void WebView::whenPageMade(std::function<void()> then) {
    if (pageWaiting_) {
        pageCalls_.push_back(std::move(then));
    } else {
        then();
    }
}

bool WebView::isMoving() const {
    for (const View* view = this; view != nullptr; view = view->superview()) {
        if (Animation::isAnimating(*view)) return true;
    }
    return false;
}

void WebView::createPage(bool hidden) {
    WebContext* context = WebContext::current();
    if (context == nullptr) {
        foundation::logLine(QStringLiteral("WebView: no web context; the view stays empty"));
        return;
    }
    engine::Engine* engine = WebContext::engine();
    if (engine == nullptr) return;
    if (!client_) client_ = std::make_unique<EngineClient>(this);
    // The page is drawn at the screen's pixels, as the rest of the view tree.
    pageScale_ = Screen::main().scale();
    page_ = engine->createPage(
        foundation::Paths::dataDir(), client_.get(),
        QSize(qMax(1, qRound(bounds().width())), qMax(1, qRound(bounds().height()))), pageScale_);
    pictureDrawn_ = false;
    pageHidden_ = hidden;
    if (!hidden) page_->show();
    // The questions to a former page went with it.
    documentMayChange();
    probeOut_ = 0;
    probeSoon_ = false;
    context->attach(this);
}

void WebView::releaseEngine() {
    if (pageWaiting_ || pageHidden_) {
        pageWaiting_ = false;
        pageHidden_ = false;
        pageCalls_.clear();
        if (WebContext* context = WebContext::current()) context->forgetWaitingView(*this);
    }
    keptPicture_.clear();
    released_ = false;
    restoring_ = false;
    keptShown_ = false;
    dropClicks();
    if (page_ == nullptr) return;
    // The engine answers pending scripts while it goes: from here on they find no engine and no
    // scroll under way.
    std::exchange(page_, nullptr)->release();
    scrollInFlight_ = 0;
    scrollQueued_ = false;
    unreported_.clear();
    lastAnswer_.reset();
    if (WebContext* context = WebContext::current()) context->detach(this);
    snapshot_ = QImage();
    contentView_->setNeedsDisplay();
    converted_ = {};
    spare_ = QImage();
    loading_ = false;
    pressed_ = false;
    resizePending_ = false;
    engineAhead_ = false;
}

void WebView::releasePage() {
    if (page_ == nullptr || pageWaiting_ || released_ || (loading_ && !restoring_)) return;
    if (!restoring_) {
        // The HTML text given, unless the page went to another address since.
        const QUrl shown = page_->url();
        kept_ = document_;
        if (!document_.isHtml || (!htmlShownURL_.isEmpty() && shown != htmlShownURL_))
            kept_ = Document{shown, {}, false};
    }
    if (!keptShown_) {
        // The latest picture, in pixels of its own: the engine's go with its page.
        (void)snapshot();
        snapshot_ = snapshot_.copy();
        keptPicture_.clear();
    }
    restoring_ = false;
    keptShown_ = false;
    ++restoreGeneration_;
    dropClicks();
    std::exchange(page_, nullptr)->release();
    if (WebContext* context = WebContext::current()) {
        context->detach(this);
        if (std::exchange(pageHidden_, false)) context->forgetWaitingView(*this);
    }
    released_ = true;
    if (keptPicture_.isEmpty()) {
        compressKeptPicture();
    } else {
        snapshot_ = QImage();  // unpacked again when drawn
    }
    foundation::releaseFreeMemorySoon();  // what the engine page leaves behind
    // A new page starts at the top of its document with no scroll of ours under way; the
    // picture stays where it was taken.
    scrollInFlight_ = 0;
    scrollQueued_ = false;
    scrollAsked_ = false;
    unreported_.clear();
    lastAnswer_.reset();
    engineScroll_ = QPointF();
    paintedScroll_ = QPointF();
    scrollUnpainted_ = false;
    converted_ = {};
    spare_ = QImage();
    dirty_ = false;
    pictureSoon_ = false;
    loading_ = false;
    pressed_ = false;
    resizePending_ = false;
    engineAhead_ = false;
}

void WebView::restorePage() {
    if (!released_) return;
    released_ = false;
    createPage();
    if (page_ == nullptr) return;
    document_ = kept_;
    if (kept_.isHtml) {
        page_->setHtml(kept_.html, kept_.url);
    } else if (!kept_.url.isEmpty()) {
        page_->load(kept_.url);
    } else {
        keptPicture_.clear();
        dirty_ = true;
        return;
    }
    restoring_ = true;
    keptShown_ = true;
    ++restoreGeneration_;
    boundRestore();
}

void WebView::boundRestore() {
    const int generation = restoreGeneration_;
    const std::weak_ptr<int> alive = alive_;
    QTimer::singleShot(kRestoreLimitMs, page_->object(), [this, alive, generation] {
        if (alive.expired() || generation != restoreGeneration_ || !restoring_) return;
        if (!loading_) {
            endRestoring();
            return;
        }
        // The document is slow to come: the engine's own picture takes the kept one's place,
        // and the restore goes on until the document has loaded and stands where it was.
        keptPicture_.clear();
        keptShown_ = false;
        paintedScroll_ = engineScroll_;
        placeContent();
        markDirty();
    });
}

qint64 WebView::pictureBytes() const {
    qint64 bytes = keptPicture_.size();
    for (const QImage* image : {&snapshot_, &converted_.image, &spare_})
        bytes += image->sizeInBytes();
    return bytes;
}

void WebView::compressKeptPicture() {
    if (snapshot_.isNull()) return;
    const QImage picture = snapshot_;
    const int generation = restoreGeneration_;
    const std::weak_ptr<int> alive = alive_;
    QThreadPool::globalInstance()->start([this, alive, picture, generation] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        const bool saved =
            buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "JPEG", kKeptPictureQuality);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, alive, generation, saved, bytes = std::move(bytes), key = picture.cacheKey()] {
                if (alive.expired() || !saved || !released_ || generation != restoreGeneration_ ||
                    snapshot_.cacheKey() != key) {
                    return;
                }
                keptPicture_ = bytes;
                snapshot_ = QImage();
            },
            Qt::QueuedConnection);
    });
}

void WebView::endRestoring() {
    keptPicture_.clear();
    if (!restoring_) return;
    restoring_ = false;
    keptShown_ = false;
    paintedScroll_ = engineScroll_;
    placeContent();
    markDirty();
    // Clicks on the kept picture go to the document restored.
    boundClicks();
    probeDocument();
}

void WebView::bringBackForLoad() {
    // Clicks on what the page showed have nothing to go to any more.
    dropClicks();
    if (released_) {
        released_ = false;
        createPage();
    }
    // The restore's own load gives way to this one, which is reported as usual.
    endRestoring();
}

bool WebView::askDelegate(const WebNavigation& navigation) {
    const std::weak_ptr<int> alive = alive_;
    const auto delegate = delegate_.lock();
    if (!delegate) return true;
    const bool go = delegate->shouldStartLoad(*this, navigation);
    return !alive.expired() && go;
}

void WebView::loadingStarted() {
    documentMayChange();
    if (restoring_) {
        // The document it showed, back again: it stays where the scroll view stands.
        loading_ = true;
        return;
    }
    // A new document is shown from its top.
    const EdgeInsets& inset = scrollView_->contentInset();
    scrollView_->setContentOffset(QPointF(-inset.left, -inset.top));
    loading_ = true;
    setProgress(0.1);
    if (const auto delegate = delegate_.lock()) delegate->didStartLoad(*this);
}

void WebView::loadingEnded(bool ok, const QString& error) {
    const std::weak_ptr<int> alive = alive_;
    loading_ = false;
    if (restoring_) {
        // A load that outlasted the kept picture ends its restore at most that long after it,
        // whether or not the document painted its place.
        if (!keptShown_) boundRestore();
        measureDocument(false);
        scrollEngine(true);
        return;
    }
    if (document_.isHtml && htmlShownURL_.isEmpty() && page_ != nullptr)
        htmlShownURL_ = page_->url();
    markDirty();
    setProgress(1.0);
    if (alive.expired()) return;
    // The delegate may measure the document at once.
    measureDocument(true);
    if (alive.expired()) return;
    if (documentSize_.isEmpty() && page_ != nullptr) {
        // The engine reports the size a little later (a page that loaded while it slid in, only
        // once it draws); until then the picture needs a place, and the scroll view the size,
        // so that what the delegate lays out around the document at the load's end stays when
        // the engine reports the same size.
        const QSize viewport = page_->size();
        documentSize_ = QSizeF(std::max<double>(fittingSize_.width(), viewport.width()),
                               std::max<double>(fittingSize_.height(), viewport.height()));
        scrollView_->setContentSize(documentSize_);  // its observers may release this view
        if (alive.expired()) return;
        placeContent();
    }
    scrollEngine(true);
    if (const auto delegate = delegate_.lock()) {
        if (ok) {
            delegate->didFinishLoad(*this);
        } else {
            delegate->didFailLoad(*this, error);
        }
    }
}

void WebView::setProgress(double progress) {
    if (progress == progress_) return;
    progress_ = progress;
    if (onProgress) onProgress(progress);
}

void WebView::markDirty() {
    dirty_ = true;
    // The next frame takes the picture again.
    if (contentView_) contentView_->setNeedsDisplay();
}

void WebView::scheduleSettle() {
    if (page_ == nullptr) return;
    const int generation = ++settleGeneration_;
    const std::weak_ptr<int> alive = alive_;
    QTimer::singleShot(kSettleMs, page_->object(), [this, alive, generation] {
        if (alive.expired() || generation != settleGeneration_) return;
        if (restoring_) {
            // Restored once the document has loaded and stands where it was.
            if (!loading_ && scrollInFlight_ == 0 && !scrollQueued_) endRestoring();
            return;
        }
        scrollUnpainted_ = false;
        paintedScroll_ = engineScroll_;
        markDirty();
    });
}

void WebView::load(const QUrl& url) {
    bringBackForLoad();
    document_ = Document{url, {}, false};
    withPage([url](engine::Page& page) { page.load(url); });
}

void WebView::loadHTML(const QString& html, const QUrl& baseURL) {
    bringBackForLoad();
    document_ = Document{baseURL, html, true};
    htmlShownURL_ = QUrl();
    withPage([html, baseURL](engine::Page& page) { page.setHtml(html, baseURL); });
}

void WebView::stop() {
    withPage([](engine::Page& page) { page.stop(); });
}

void WebView::reload() {
    withPage([](engine::Page& page) { page.reload(); });
}

void WebView::goBack() {
    withPage([](engine::Page& page) { page.back(); });
}

bool WebView::canGoBack() const {
    return page_ != nullptr && page_->canGoBack();
}

QUrl WebView::url() const {
    if (page_ != nullptr) return page_->url();
    if (!released_) return {};
    return kept_.isHtml ? htmlShownURL_ : kept_.url;
}

QString WebView::title() const {
    return page_ != nullptr ? page_->title() : QString();
}

QSizeF WebView::contentSize() const {
    return page_ != nullptr ? page_->contentsSize() : QSizeF();
}

QSizeF WebView::sizeThatFits(const QSizeF& size) const {
    (void)size;
    return {std::max(bounds().width(), fittingSize_.width()), fittingSize_.height()};
}

QString WebView::evaluateJavaScript(const QString& script) {
    return scriptResultText(runScript(script, kMainWorld));
}

QVariant WebView::runScript(const QString& script, quint32 world) {
    // The calls handed over as the page is made may let the view go.
    const std::weak_ptr<int> alive = alive_;
    makePageNow();
    if (alive.expired() || page_ == nullptr) return {};
    struct Wait {
        QVariant result;
        bool done = false;
        QEventLoop* loop = nullptr;
    };
    const auto wait = std::make_shared<Wait>();
    page_->runJavaScript(script, world, [wait](const QVariant& result) {
        wait->result = result;
        wait->done = true;
        if (wait->loop != nullptr) wait->loop->quit();
    });
    if (!wait->done) {
        QEventLoop loop;
        wait->loop = &loop;
        QTimer::singleShot(static_cast<int>(kScriptTimeout * 1000), &loop, &QEventLoop::quit);
        loop.exec();
        wait->loop = nullptr;
    }
    return wait->done ? wait->result : QVariant();
}

QString WebView::userAgent() {
    const std::weak_ptr<int> alive = alive_;
    makePageNow();
    return !alive.expired() && page_ != nullptr ? page_->userAgent() : QString();
}

void WebView::setUserAgent(const QString& userAgent) {
    withPage([userAgent](engine::Page& page) { page.setUserAgent(userAgent); });
}

void WebView::drawPicture(QPainter& painter, const QPointF& origin) {
    const QImage& picture = snapshot_;
    const QTransform device = painter.deviceTransform();
    const bool upright = device.type() <= QTransform::TxScale && device.m11() > 0 &&
                         std::abs(device.m11() - device.m22()) < 1e-9;
    const double scale = upright ? device.m11() : 0;
    drawScale_ = scale;
    // A picture that has the frame's own pixel size is copied pixel for pixel, where the scroll
    // position it shows puts it (which may lag behind the engine's last scroll).
    const auto shown = [this](qint64 frame) {
        if (frame != shownFrame_) ++picturesShown_;
        shownFrame_ = frame;
    };
    const auto copy = [&](const QImage& image, const QPointF& scroll) {
        const QPointF at = device.map(scroll - origin);
        const QTransform pixels = painter.worldTransform().inverted() * device;
        painter.setWorldTransform(
            QTransform::fromTranslate(std::round(at.x()), std::round(at.y())) * pixels.inverted());
        // In pixels whatever the picture's own ratio says, row by row: nothing to filter (which
        // would hand the rows to other threads and wait for them).
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(image.size())), image, QRectF(image.rect()));
    };
    if (upright && std::abs(scale - pageScale_) < 1e-9) {
        copy(picture, snapshotScroll_);
        shown(picture.cacheKey());
        return;
    }
    // At another scale, the latest picture made at the frame's: that of the engine's picture, or
    // the one before it until the engine's is made.
    if (upright && converted_.scale == scale && !converted_.image.isNull() && !released_) {
        copy(converted_.image, converted_.scroll);
        shown(converted_.source);
        if (converted_.source != picture.cacheKey()) convertPicture(scale);
        return;
    }
    // Scaled in the frame this once; the picture at the frame's size comes from another thread.
    painter.drawImage(QRectF(snapshotScroll_ - origin, QSizeF(picture.size()) / pageScale_),
                      picture);
    shown(picture.cacheKey());
    if (upright) convertPicture(scale);
}

bool WebView::convertsPicture() const {
    return drawScale_ > 0 && std::abs(drawScale_ - pageScale_) > 1e-9 && !released_;
}

namespace {

// Draws a picture filtered at `size` pixels into `target` (reused when it fits).
QImage scaledInto(QImage target, const QImage& picture, const QSize& size, double scale) {
    if (target.size() != size || target.format() != QImage::Format_ARGB32_Premultiplied) {
        target = QImage(size, QImage::Format_ARGB32_Premultiplied);
    }
    target.setDevicePixelRatio(1);
    {
        QPainter painter(&target);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), picture, QRectF(picture.rect()));
    }
    target.setDevicePixelRatio(scale);
    return target;
}

}  // namespace

void WebView::convertPicture(double scale) {
    // A released page's picture is drawn scaled as it is: it stays the one kept. A frame at the
    // page's own scale draws the engine's picture as it is.
    if (converting_ || snapshot_.isNull() || released_ || scale <= 0 ||
        std::abs(scale - pageScale_) < 1e-9) {
        return;
    }
    converting_ = true;
    const QSize size = (QSizeF(snapshot_.size()) / pageScale_ * scale).toSize();
    const std::weak_ptr<int> alive = alive_;
    QThreadPool::globalInstance()->start([this, alive, source = snapshot_, size, scale,
                                          scroll = snapshotScroll_,
                                          spare = std::exchange(spare_, {})]() mutable {
        QImage image = scaledInto(std::move(spare), source, size, scale);
        const qint64 key = source.cacheKey();
        // The engine's pixels are let go before the main thread hears that the conversion has
        // ended: from then on its next frame finds them its own again.
        source = QImage();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, alive, image = std::move(image), key, scale, scroll]() mutable {
                if (alive.expired()) return;
                converting_ = false;
                // Let go meanwhile: the page keeps its picture and no buffers.
                if (released_) return;
                spare_ = std::exchange(converted_.image, std::move(image));
                converted_.source = key;
                converted_.scale = scale;
                converted_.scroll = scroll;
                pictureChanged();
                // A newer picture came meanwhile.
                if (!snapshot_.isNull() && snapshot_.cacheKey() != key &&
                    contentView_->window() != nullptr) {
                    convertPicture(drawScale_);
                }
            },
            Qt::QueuedConnection);
    });
}

void WebView::takePictureSoon() {
    if (page_ == nullptr || pictureSoon_) return;
    pictureSoon_ = true;
    const std::weak_ptr<int> alive = alive_;
    // After the engine's repaint has been handled, its widget holds the new frame.
    QTimer::singleShot(0, page_->object(), [this, alive] {
        if (alive.expired()) return;
        pictureSoon_ = false;
        if (contentView_->window() == nullptr || drawScale_ <= 0) return;
        const qint64 before = snapshot_.cacheKey();
        if (snapshot().cacheKey() == before) return;
        // A frame that draws it converted shows it once converted.
        if (convertsPicture()) {
            convertPicture(drawScale_);
        } else {
            pictureChanged();
        }
    });
}

void WebView::pictureChanged() {
    contentView_->setNeedsDisplay();
}

QImage WebView::snapshot() {
    if (snapshot_.isNull() && !keptPicture_.isEmpty()) {
        snapshot_ = QImage::fromData(keptPicture_, "JPEG");
    }
    // A restored page shows the picture it had until it has painted its place again; a page
    // that may not draw yet has none.
    if (dirty_ && page_ != nullptr && !keptShown_ && !pageHidden_) {
        dirty_ = false;
        grabbing_ = true;  // the grab paints the render widget too
        snapshot_ = page_->grab();
        grabbing_ = false;
        snapshotScroll_ = paintedScroll_;
    }
    return snapshot_;
}

// --- Scrolling -----------------------------------------------------------------------------

void WebView::measureDocument(bool wait) {
    if (page_ == nullptr) return;
    const auto apply = [this](const QVariant& result) {
        const QVariantList size = result.toList();
        if (size.size() == 2) fittingSize_ = QSizeF(size[0].toDouble(), size[1].toDouble());
    };
    if (wait) {
        apply(runScript(kMeasureScript, kApplicationWorld));
        return;
    }
    const std::weak_ptr<int> alive = alive_;
    page_->runJavaScript(kMeasureScript, kApplicationWorld, [alive, apply](const QVariant& result) {
        if (!alive.expired()) apply(result);
    });
}

void WebView::documentSizeChanged(const QSizeF& size) {
    // The scroll view follows the document as its size changes; the size it already has, told
    // again, leaves the content size its owner may have set since (a list under the body). The
    // size measured at the load's end is in whole points, the engine's may have a fraction.
    const bool changed = std::abs(size.width() - documentSize_.width()) >= 1 ||
                         std::abs(size.height() - documentSize_.height()) >= 1;
    documentSize_ = size;
    markDirty();
    // A restored document takes the sizes it had before: the scroll view keeps its own.
    if (!restoring_ && changed) {
        const std::weak_ptr<int> alive = alive_;
        scrollView_->setContentSize(size);  // its observers may release this view
        if (alive.expired()) return;
    }
    placeContent();
    scrollEngine(true);
    measureDocument(false);
}

void WebView::engineScrolled(const QPointF& position) {
    engineScroll_ = position;
    placeContent();
    scheduleSettle();
    // The engine reports a scroll before it paints it: the picture keeps its old place until
    // the next repaint (or, should none come, a moment later).
    scrollUnpainted_ = true;
    const std::weak_ptr<int> alive = alive_;
    QTimer::singleShot(kScrollPaintWaitMs, page_->object(), [this, alive, position] {
        if (alive.expired() || !scrollUnpainted_ || engineScroll_ != position) return;
        scrollUnpainted_ = false;
        paintedScroll_ = position;
        markDirty();
        if (scrollInFlight_ != 0) scrollSettled();
    });
    if (!answersRequest(position)) {
        // A restored document is brought back to where the scroll view stands, not followed.
        if (restoring_) {
            scrollEngine(true);
        } else {
            followEngine(position);
        }
        return;
    }
    // A request sent before the scroll view followed the page may carry the engine away from
    // where the scroll view now stands: once all of ours are done, it goes back there.
    if (unreported_.empty() && scrollAsked_ && !sameScroll(position, askedScroll_)) {
        if (scrollInFlight_ != 0) {
            scrollQueued_ = true;
        } else {
            sendScroll();
        }
    }
}

// The engine reports its positions in order, each report possibly standing for several
// requests it carried out within one frame, and possibly long after the request was taken as
// done. A report is ours when it is the target of a request not reported yet, or where the
// engine stood right after that request; it also accounts for every older request. A report
// that comes while a request that moves the engine has not answered yet shows a position from
// before that request, which overrides it. (A request to where the engine stands already, as
// after a load, moves nothing, so a report meanwhile is the page's.) Any other report is the
// page's own scroll, after all of ours.
bool WebView::answersRequest(const QPointF& position) {
    const auto match = std::find_if(unreported_.begin(), unreported_.end(), [&](const auto& sent) {
        return sameScroll(sent.target, position) ||
               (sent.answer.has_value() && sameScroll(*sent.answer, position));
    });
    if (match != unreported_.end()) {
        unreported_.erase(unreported_.begin(), match + 1);
        return true;
    }
    const bool unanswered =
        std::any_of(unreported_.begin(), unreported_.end(), [this](const auto& sent) {
            return sent.request == scrollInFlight_ && sent.moves && !sent.answer.has_value();
        });
    if (unanswered) return true;
    unreported_.clear();
    return false;
}

void WebView::followEngine(const QPointF& position) {
    // The engine stands there already: the scroll view's move is not asked of it again.
    askedScroll_ = position;
    scrollAsked_ = true;
    scrollQueued_ = false;
    // An offset that shows the engine's position already (in an inset, below the document)
    // stays.
    if (sameScroll(engineScrollFor(scrollView_->contentOffset()), position)) {
        engineAhead_ = false;
        return;
    }
    const QPointF lowest = scrollView_->minimumContentOffset();
    const QPointF highest = scrollView_->maximumContentOffset();
    const QPointF offset(std::clamp(position.x(), lowest.x(), highest.x()),
                         std::clamp(position.y(), lowest.y(), highest.y()));
    engineAhead_ = offset != position;
    following_ = true;
    const std::weak_ptr<int> alive = alive_;
    scrollView_->setContentOffset(offset);  // its observers may release this view
    if (alive.expired()) return;
    following_ = false;
}

void WebView::engineRepainted() {
    if (grabbing_) return;
    // The engine paints its frames into the pixels its picture shares: they are let go before it
    // paints, or it would copy them first (platform/README.md, Threads: the shared picture).
    if (!snapshot_.isDetached() && !keptShown_) snapshot_ = QImage();
    // A conversion under way may still read them: this frame may go to new pixels.
    if (converting_) ++framesBesideConversion_;
    // A new frame may be the one that waiting clicks wait for.
    if (!clicks_.empty()) probeDocument();
    // Frames that draw the picture converted draw it again once it is (`takePictureSoon`).
    if (convertsPicture()) {
        dirty_ = true;
    } else {
        markDirty();
    }
    takePictureSoon();
    scheduleSettle();
    if (scrollUnpainted_) {
        scrollUnpainted_ = false;
        paintedScroll_ = engineScroll_;
        if (scrollInFlight_ != 0) scrollSettled();
    }
}

void WebView::scheduleEngineResize() {
    if (page_ == nullptr || resizePending_) return;
    resizePending_ = true;
    // Sizes set and set back in one turn (a measurement at height 1) never reach the engine.
    const std::weak_ptr<int> alive = alive_;
    QTimer::singleShot(0, page_->object(), [this, alive] {
        if (!alive.expired()) applyEngineSize();
    });
}

void WebView::applyEngineSize() {
    resizePending_ = false;
    if (page_ == nullptr) return;
    const QSize size(qMax(1, qRound(bounds().width())), qMax(1, qRound(bounds().height())));
    if (page_->size() == size) return;
    page_->resize(size);
    markDirty();
    placeContent();
    scrollEngine(true);
}

QPointF WebView::engineScrollFor(const QPointF& offset) const {
    const QSize viewport = page_->size();
    const double maxX = std::max(0.0, documentSize_.width() - viewport.width());
    const double maxY = std::max(0.0, documentSize_.height() - viewport.height());
    return {std::round(std::clamp(offset.x(), 0.0, maxX)),
            std::round(std::clamp(offset.y(), 0.0, maxY))};
}

void WebView::scrollEngine(bool force) {
    if (page_ == nullptr || following_) return;
    // The page scrolled itself past the scroll view's range: a new size or load lets the scroll
    // view catch up instead of pulling the engine back.
    if (force && engineAhead_) {
        followEngine(engineScroll_);
        return;
    }
    engineAhead_ = false;
    const QPointF wanted = engineScrollFor(scrollView_->contentOffset());
    if (!force && scrollAsked_ && wanted == askedScroll_) return;
    askedScroll_ = wanted;
    scrollAsked_ = true;
    // One scroll at a time: a picture then always belongs to the last position reported.
    if (scrollInFlight_ != 0) {
        scrollQueued_ = true;
        return;
    }
    sendScroll();
}

void WebView::sendScroll() {
    if (page_ == nullptr) return;
    const int request = ++scrollRequests_;
    scrollInFlight_ = request;
    scrollQueued_ = false;
    const QPointF target = askedScroll_;
    unreported_.push_back({request, target, std::nullopt, !sameScroll(target, engineScroll_)});
    if (unreported_.size() > kUnreportedLimit) unreported_.erase(unreported_.begin());
    // Where the engine may stand because of us: its last report and every request not reported
    // yet. Standing anywhere else, the page has scrolled itself since; the request then gives way
    // to that scroll instead of undoing it, and the scroll view follows.
    QStringList known;
    const auto addKnown = [&known](const QPointF& p) {
        known << QStringLiteral("[%1,%2]").arg(p.x(), 0, 'f', 2).arg(p.y(), 0, 'f', 2);
    };
    addKnown(engineScroll_);
    if (lastAnswer_) addKnown(*lastAnswer_);
    for (const SentScroll& sent : unreported_) {
        addKnown(sent.target);
        if (sent.answer) addKnown(*sent.answer);
    }
    const std::weak_ptr<int> alive = alive_;
    page_->runJavaScript(
        QStringLiteral(
            "(function() {"
            " var ours = [%3].some(function(p) {"
            "  return Math.abs(p[0] - scrollX) < 0.5 && Math.abs(p[1] - scrollY) < 0.5; });"
            " if (ours) window.scrollTo({left: %1, top: %2, behavior: 'instant'});"
            " return [scrollX, scrollY, ours]; })()")
            .arg(target.x(), 0, 'f', 2)
            .arg(target.y(), 0, 'f', 2)
            .arg(known.join(u',')),
        kApplicationWorld, [this, alive, request](const QVariant& result) {
            if (alive.expired()) return;
            const QVariantList at = result.toList();
            const bool answered = at.size() == 3;
            const QPointF answer =
                answered ? QPointF(at[0].toDouble(), at[1].toDouble()) : QPointF();
            // Its report may come later still, even after the request was taken as done.
            for (SentScroll& sent : unreported_) {
                if (sent.request == request && answered) sent.answer = answer;
            }
            if (answered) lastAnswer_ = answer;
            if (answered && !at[2].toBool() && restoring_) {
                // Asked again from where it stands now.
                scrollQueued_ = true;
            } else if (answered && !at[2].toBool()) {
                // The page stands where it scrolled itself; what it reported meanwhile was taken
                // for the echo of this request.
                const std::weak_ptr<int> stillAlive = alive_;
                followEngine(answer);
                if (stillAlive.expired()) return;
            }
            if (scrollInFlight_ != request) return;
            const bool moved = answered && answer != engineScroll_;
            // Where the engine does not move, no report and no repaint will come.
            if (!moved && !scrollUnpainted_) scrollSettled();
        });
    // Should the engine never answer (a document going away), scrolling goes on regardless.
    QTimer::singleShot(kScrollPaintWaitMs * 2, page_->object(), [this, alive, request] {
        if (!alive.expired() && scrollInFlight_ == request) scrollSettled();
    });
}

void WebView::scrollSettled() {
    scrollInFlight_ = 0;
    if (scrollQueued_) sendScroll();
}

void WebView::placeContent() {
    if (page_ == nullptr) return;
    // The kept picture of a restored page stays where it was taken.
    const QPointF at = keptShown_ ? snapshotScroll_ : engineScroll_;
    const QSize viewport = page_->size();
    const double width =
        std::clamp(documentSize_.width() - at.x(), 0.0, static_cast<double>(viewport.width()));
    const double height =
        std::clamp(documentSize_.height() - at.y(), 0.0, static_cast<double>(viewport.height()));
    contentView_->setFrame(QRectF(at, QSizeF(width, height)));
}

// --- Touches -------------------------------------------------------------------------------

void WebView::sendMouse(int type, const QPointF& point) {
    if (page_ == nullptr) return;
    page_->sendMouse(type, point);
    markDirty();
}

void WebView::touchesBegan(const Touches& touches) {
    if (touches.empty()) return;
    pressed_ = touches.front()->view.lock().get() == contentView_.get();
}

void WebView::touchesMoved(const Touches& touches) {
    (void)touches;  // dragging a page is not forwarded: a drag scrolls the scroll view
}

void WebView::click(const QPointF& point) {
    if (page_ == nullptr) return;
    if (clicks_.empty() && documentDrawn_ && !restoring_) {
        clicks_.push_back({point, 0, std::nullopt});
        sendClicks(1);
        return;
    }
    // The engine drops a click that comes before its document has drawn: it waits until then.
    clicks_.push_back({point, 0, std::nullopt});
    if (!restoring_) boundClicks();
    probeDocument();
}

void WebView::boundClicks() {
    const int waitMs = static_cast<int>(kClickWait * 1000);
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    bool bounded = false;
    for (Click& click : clicks_) {
        if (click.due) continue;
        click.due = due;
        bounded = true;
    }
    if (!bounded || page_ == nullptr) return;
    const std::weak_ptr<int> alive = alive_;
    QTimer::singleShot(waitMs, page_->object(), [this, alive] {
        if (!alive.expired()) sendClicksDue();
    });
}

void WebView::documentMayChange() {
    documentDrawn_ = false;
    ++documentChanges_;
}

void WebView::probeDocument() {
    if (page_ == nullptr || clicks_.empty() || restoring_ || probeOut_ != 0) return;
    const int probe = ++probes_;
    probeOut_ = probe;
    const int changes = documentChanges_;
    const std::weak_ptr<int> alive = alive_;
    page_->runJavaScript(kProbeScript.arg(probe), kApplicationWorld,
                         [this, alive, probe, changes](const QVariant& answer) {
                             if (alive.expired() || probeOut_ != probe) return;
                             probeOut_ = 0;
                             documentProbed(answer, changes);
                         });
    QTimer::singleShot(kProbeLostMs, page_->object(), [this, alive, probe] {
        if (alive.expired() || probeOut_ != probe) return;
        probeOut_ = 0;
        probeDocument();
    });
}

void WebView::probeSoon() {
    if (page_ == nullptr || probeSoon_) return;
    probeSoon_ = true;
    const std::weak_ptr<int> alive = alive_;
    QTimer::singleShot(kProbeIntervalMs, page_->object(), [this, alive] {
        if (alive.expired()) return;
        probeSoon_ = false;
        probeDocument();
    });
}

void WebView::documentProbed(const QVariant& answer, int changes) {
    const QVariantList values = answer.toList();
    if (values.size() != 5) {
        probeSoon();
        return;
    }
    const int document = values[0].toInt();
    const auto atZoom = [this](const QVariant& ratio) {
        return std::abs(ratio.toDouble() - pageScale_) < 1e-3;
    };
    // Clicks not aimed yet are aimed at the document there; those aimed at another are dropped,
    // as their document has been replaced.
    std::erase_if(clicks_, [document](const Click& click) {
        return click.document != 0 && click.document != document;
    });
    for (Click& click : clicks_) {
        if (click.document == 0) click.document = document;
    }
    if (!atZoom(values[1]) || !atZoom(values[2])) {
        probeSoon();
        return;
    }
    // Nothing since the question may have replaced the document or changed its zoom.
    if (changes == documentChanges_) documentDrawn_ = true;
    // Where the document stands, which its scroll report may not have told yet.
    sendClicks(clicks_.size(), QPointF(values[3].toDouble(), values[4].toDouble()));
}

void WebView::sendClicks(std::size_t count, std::optional<QPointF> viewport) {
    count = std::min(count, clicks_.size());
    std::vector<Click> sent(clicks_.begin(), clicks_.begin() + static_cast<std::ptrdiff_t>(count));
    clicks_.erase(clicks_.begin(), clicks_.begin() + static_cast<std::ptrdiff_t>(count));
    for (const Click& click : sent) {
        const QPointF point = click.point - viewport.value_or(contentView_->frame().topLeft());
        sendMouse(QEvent::MouseMove, point);
        sendMouse(QEvent::MouseButtonPress, point);
        sendMouse(QEvent::MouseButtonRelease, point);
    }
}

void WebView::sendClicksDue() {
    // A timer may fire a little ahead of its time.
    const auto now = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
    const auto waiting = std::find_if(clicks_.begin(), clicks_.end(), [now](const Click& click) {
        return !click.due || *click.due > now;
    });
    sendClicks(static_cast<std::size_t>(waiting - clicks_.begin()));
}

void WebView::dropClicks() {
    clicks_.clear();
}

void WebView::touchesEnded(const Touches& touches) {
    if (touches.empty() || !pressed_) return;
    pressed_ = false;
    // The click goes to the page as the finger lifts, where it lifts.
    click(touches.front()->locationIn(contentView_.get()) + contentView_->frame().topLeft());
}

void WebView::touchesCancelled(const Touches& touches) {
    (void)touches;  // a drag or a recognizer took the touch: the page hears nothing of it
    pressed_ = false;
}

void WebView::didMoveToWindow() {
    // Drawn while it was in sight (as its page slid away), the picture was unpacked again.
    if (window() == nullptr && released_ && !keptPicture_.isEmpty()) snapshot_ = QImage();
}

void WebView::boundsSizeChanged() {
    scrollView_->setFrame(bounds());
    scheduleEngineResize();
    markDirty();
    View::boundsSizeChanged();
}

}  // namespace ui
