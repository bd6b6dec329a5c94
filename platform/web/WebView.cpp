#include "platform/web/WebView.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/web/WebContext.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QJsonDocument>
#include <QList>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlScheme>
#include <QWebEngineView>

namespace ui {

namespace {

// While a page loads, its picture is taken again this often.
constexpr int kLoadingRepaintMs = 100;

// Counts the engine's signals under way: an engine view may not be deleted from inside its own
// signal, so a web view released there hands its engine view to the context.
struct CallbackScope {
    CallbackScope() { ++WebContext::engineCallbackDepth; }
    ~CallbackScope() { --WebContext::engineCallbackDepth; }
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;
};

bool isBridge(const QUrl& url) {
    return url.scheme().compare(WebView::kBridgeScheme, Qt::CaseInsensitive) == 0;
}

WebNavigationType navigationType(QWebEnginePage::NavigationType type) {
    switch (type) {
        case QWebEnginePage::NavigationTypeLinkClicked:
            return WebNavigationType::LinkClicked;
        case QWebEnginePage::NavigationTypeFormSubmitted:
            return WebNavigationType::FormSubmitted;
        case QWebEnginePage::NavigationTypeBackForward:
            return WebNavigationType::BackForward;
        case QWebEnginePage::NavigationTypeReload:
            return WebNavigationType::Reload;
        default:
            return WebNavigationType::Other;
    }
}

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

// Marks the picture stale whenever the engine's render widget repaints.
class RepaintWatcher : public QObject {
public:
    RepaintWatcher(QObject* parent, std::function<void()> changed)
        : QObject(parent), changed_(std::move(changed)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::UpdateRequest || type == QEvent::Paint || type == QEvent::Resize)
            changed_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> changed_;
};

}  // namespace

// The engine page: asks the view's delegate before every navigation and never lets a bridge
// address through.
class WebView::Page : public QWebEnginePage {
public:
    Page(QWebEngineProfile* profile, WebView* owner, QObject* parent)
        : QWebEnginePage(profile, parent), owner_(owner) {}

    void disown() { owner_ = nullptr; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (owner_ == nullptr) return false;
        const CallbackScope scope;
        const bool bridge = isBridge(url);
        const bool go =
            owner_->askDelegate({url, navigationType(type), isMainFrame, this->url()}) && !bridge;
        // A refused navigation of the main frame still reports a start and a failure.
        if (!go && isMainFrame) refused_.append(url);
        return go;
    }

public:
    /// Whether load events for the address belong to a refused navigation; `ended` forgets it.
    bool isRefused(const QUrl& url, bool ended) {
        const qsizetype at = refused_.indexOf(url);
        if (at < 0) return false;
        if (ended) refused_.removeAt(at);
        return true;
    }

private:
    WebView* owner_;
    QList<QUrl> refused_;
};

WebView::WebView() : WebView(QRectF()) {}

WebView::WebView(const QRectF& frame) : View(frame) {
    setUp();
}

WebView::~WebView() {
    releaseEngine();
}

void WebView::registerSchemes() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    QWebEngineUrlScheme scheme(kBridgeScheme.toLatin1());
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void WebView::setUp() {
    WebContext* context = WebContext::current();
    if (context == nullptr) {
        foundation::logLine(QStringLiteral("WebView: no web context; the view stays empty"));
        return;
    }
    profile_ = context->profileFor(foundation::Paths::dataDir());
    context->attach(this, profile_);

    engineView_ = new QWebEngineView();
    engineView_->setAttribute(Qt::WA_DontShowOnScreen);
    auto* page = new Page(profile_, this, engineView_);
    engineView_->setPage(page);
    page->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    page->settings()->setAttribute(QWebEngineSettings::ScrollAnimatorEnabled, false);
    engineView_->resize(qMax(1, qRound(bounds().width())), qMax(1, qRound(bounds().height())));
    engineView_->show();

    auto* repaint = new QTimer(engineView_);
    repaint->setInterval(kLoadingRepaintMs);
    QObject::connect(repaint, &QTimer::timeout, engineView_, [this] { markDirty(); });

    QObject::connect(page, &QWebEnginePage::loadingChanged, engineView_,
                     [this, page, repaint](const QWebEngineLoadingInfo& info) {
                         const CallbackScope scope;
                         const bool ended =
                             info.status() != QWebEngineLoadingInfo::LoadStartedStatus;
                         if (page->isRefused(info.url(), ended) || isBridge(info.url())) return;
                         switch (info.status()) {
                             case QWebEngineLoadingInfo::LoadStartedStatus:
                                 repaint->start();
                                 loadingStarted();
                                 break;
                             case QWebEngineLoadingInfo::LoadSucceededStatus:
                                 repaint->stop();
                                 loadingEnded(true, {});
                                 break;
                             case QWebEngineLoadingInfo::LoadStoppedStatus:
                             case QWebEngineLoadingInfo::LoadFailedStatus:
                                 repaint->stop();
                                 loadingEnded(false, info.errorString());
                                 break;
                         }
                     });
    QObject::connect(page, &QWebEnginePage::loadProgress, engineView_, [this](int percent) {
        const CallbackScope scope;
        if (loading_) setProgress(percent / 100.0);
    });
    QObject::connect(page, &QWebEnginePage::contentsSizeChanged, engineView_,
                     [this] { markDirty(); });
    QObject::connect(page, &QWebEnginePage::scrollPositionChanged, engineView_,
                     [this] { markDirty(); });
    QObject::connect(page, &QWebEnginePage::titleChanged, engineView_, [this] { markDirty(); });
    // The render widget appears with the first document; watch its repaints from then on.
    auto* watcher = new RepaintWatcher(engineView_, [this] { markDirty(); });
    QObject::connect(page, &QWebEnginePage::loadProgress, watcher, [this, watcher] {
        QWidget* proxy = engineView_->focusProxy();
        if (proxy != nullptr && !proxy->property("zovelleWatched").toBool()) {
            proxy->setProperty("zovelleWatched", true);
            proxy->installEventFilter(watcher);
        }
    });
}

void WebView::releaseEngine() {
    if (engineView_ == nullptr) return;
    if (auto* page = dynamic_cast<Page*>(engineView_->page())) page->disown();
    if (engineView_->page() != nullptr) engineView_->page()->disconnect(engineView_);
    WebContext* context = WebContext::current();
    if (WebContext::engineCallbackDepth > 0 && context != nullptr) {
        context->retire(engineView_, profile_);
    } else {
        delete engineView_;
    }
    engineView_ = nullptr;
    profile_ = nullptr;
    if (context != nullptr) context->detach(this);
    snapshot_ = QImage();
    loading_ = false;
}

bool WebView::askDelegate(const WebNavigation& navigation) {
    const std::weak_ptr<int> alive = alive_;
    const auto delegate = delegate_.lock();
    if (!delegate) return true;
    const bool go = delegate->shouldStartLoad(*this, navigation);
    return !alive.expired() && go;
}

void WebView::loadingStarted() {
    loading_ = true;
    setProgress(0.1);
    if (const auto delegate = delegate_.lock()) delegate->didStartLoad(*this);
}

void WebView::loadingEnded(bool ok, const QString& error) {
    const std::weak_ptr<int> alive = alive_;
    loading_ = false;
    markDirty();
    setProgress(1.0);
    if (alive.expired()) return;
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
}

void WebView::load(const QUrl& url) {
    if (engineView_ != nullptr) engineView_->load(url);
}

void WebView::loadHTML(const QString& html, const QUrl& baseURL) {
    if (engineView_ != nullptr) engineView_->setHtml(html, baseURL);
}

void WebView::stop() {
    if (engineView_ != nullptr) engineView_->stop();
}

void WebView::reload() {
    if (engineView_ != nullptr) engineView_->reload();
}

void WebView::goBack() {
    if (engineView_ != nullptr) engineView_->back();
}

bool WebView::canGoBack() const {
    return engineView_ != nullptr && engineView_->history()->canGoBack();
}

QUrl WebView::url() const {
    return engineView_ != nullptr ? engineView_->url() : QUrl();
}

QString WebView::title() const {
    return engineView_ != nullptr ? engineView_->title() : QString();
}

QSizeF WebView::contentSize() const {
    return engineView_ != nullptr ? engineView_->page()->contentsSize() : QSizeF();
}

QString WebView::evaluateJavaScript(const QString& script) {
    if (engineView_ == nullptr) return {};
    struct Wait {
        QVariant result;
        bool done = false;
        QEventLoop* loop = nullptr;
    };
    const auto wait = std::make_shared<Wait>();
    engineView_->page()->runJavaScript(script, [wait](const QVariant& result) {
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
    return wait->done ? scriptResultText(wait->result) : QString();
}

QString WebView::userAgent() const {
    return profile_ != nullptr ? profile_->httpUserAgent() : QString();
}

void WebView::setUserAgent(const QString& userAgent) {
    WebContext::setUserAgent(profile_, userAgent);
}

QImage WebView::snapshot() {
    if (dirty_ && engineView_ != nullptr) {
        dirty_ = false;
        snapshot_ = engineView_->grab().toImage();
    }
    return snapshot_;
}

void WebView::draw(QPainter& painter, const QRectF& rect) {
    View::draw(painter, rect);
    const QImage picture = snapshot();
    if (picture.isNull()) return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(bounds().topLeft(), bounds().size()), picture);
    painter.restore();
}

void WebView::sendMouse(int type, const QPointF& point) {
    if (engineView_ == nullptr) return;
    QWidget* target = engineView_->focusProxy();
    if (target == nullptr) return;
    const auto eventType = static_cast<QEvent::Type>(type);
    const Qt::MouseButton button = eventType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held =
        eventType == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    const QPointF local = point - bounds().topLeft();
    QMouseEvent event(eventType, local, target->mapToGlobal(local), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
    markDirty();
}

void WebView::touchesBegan(const Touches& touches) {
    if (touches.empty()) return;
    const QPointF point = touches.front()->locationIn(this);
    sendMouse(QEvent::MouseMove, point);
    sendMouse(QEvent::MouseButtonPress, point);
}

void WebView::touchesMoved(const Touches& touches) {
    (void)touches;  // dragging a page is not forwarded; a drag ends as a press elsewhere
}

void WebView::touchesEnded(const Touches& touches) {
    if (touches.empty()) return;
    sendMouse(QEvent::MouseButtonRelease, touches.front()->locationIn(this));
}

void WebView::touchesCancelled(const Touches& touches) {
    if (touches.empty()) return;
    // Lifting far outside the page ends the press without a click.
    sendMouse(QEvent::MouseButtonRelease, QPointF(-10000, -10000));
}

void WebView::boundsSizeChanged() {
    if (engineView_ != nullptr) {
        engineView_->resize(qMax(1, qRound(bounds().width())), qMax(1, qRound(bounds().height())));
    }
    markDirty();
    View::boundsSizeChanged();
}

}  // namespace ui
