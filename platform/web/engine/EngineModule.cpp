// The web engine module (libzovelle_web.so): QtWebEngine behind the interface of
// platform/web/WebEngine.h. Opened by the web context when the first web view is made; it
// registers the bridge scheme before it makes its first profile, which is all the engine asks
// (schemes are locked when the engine's context starts with the first profile). It uses no
// symbol of the program that opens it.

#include "platform/web/WebEngine.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScopeGuard>
#include <QStringList>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace ui::engine {

namespace {

// While a page loads, its picture is taken again this often.
constexpr int kLoadingRepaintMs = 100;

// The profile property that keeps the engine's own user agent.
constexpr char kEngineUserAgent[] = "zovelleEngineUserAgent";

// How many engine signals are being handled right now: an engine view is not deleted then.
int gCallbackDepth = 0;

struct CallbackScope {
    CallbackScope() { ++gCallbackDepth; }
    ~CallbackScope() { --gCallbackDepth; }
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;
};

bool isBridge(const QUrl& url) {
    return url.scheme().compare(QLatin1String(kBridgeScheme), Qt::CaseInsensitive) == 0;
}

// The values of `ui::WebNavigationType`.
int navigationType(QWebEnginePage::NavigationType type) {
    switch (type) {
        case QWebEnginePage::NavigationTypeLinkClicked:
            return 0;
        case QWebEnginePage::NavigationTypeFormSubmitted:
            return 1;
        case QWebEnginePage::NavigationTypeBackForward:
            return 2;
        case QWebEnginePage::NavigationTypeReload:
            return 3;
        default:
            return 5;
    }
}

// Fails every request for a bridge address that did not come as a navigation (an image or a
// script source), so nothing of the bridge is ever opened.
class BridgeSchemeHandler : public QWebEngineUrlSchemeHandler {
  public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        job->fail(QWebEngineUrlRequestJob::RequestAborted);
    }
};

// Watches the engine's render widget: tells the page before the widget draws a frame (on its
// update timer) or is resized, and keeps the widget's own paints from the window it would show
// in, which is never shown (web views draw its picture themselves).
class RepaintWatcher : public QObject {
  public:
    RepaintWatcher(QObject* parent, std::function<void()> changed)
        : QObject(parent), changed_(std::move(changed)) {}
    /// Whether the page is taking the widget's picture (its paints then go through).
    bool grabbing = false;

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Timer:
            case QEvent::Resize:
                announced_ = true;
                changed_();
                break;
            case QEvent::UpdateRequest:
                changed_();
                break;
            case QEvent::Paint:
                if (grabbing) break;
                // A frame drawn without its timer (as the widget is shown) is told of here.
                if (!std::exchange(announced_, false)) changed_();
                return true;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> changed_;
    bool announced_ = false;  // a frame was told of since the last paint
};

// The engine page: asks the client before every navigation and never lets a bridge address
// through.
class BridgedPage : public QWebEnginePage {
  public:
    BridgedPage(QWebEngineProfile* profile, PageClient* client, QObject* parent)
        : QWebEnginePage(profile, parent), client_(client) {}

    void disown() { client_ = nullptr; }

    /// What a load event for the address is to the page.
    enum class Refusal {
        None,  // not of a refused navigation
        Own,   // the start of a refused navigation of the main frame, or the end of one started
        // The end of a refused navigation that began while a load ran, whose start was never
        // reported: the engine reports the end of that load so, under the refused address.
        EndsLoad,
    };
    /// What the load event for the address is; an end forgets the address.
    Refusal refusal(const QUrl& url, bool ended) {
        const auto found = std::find_if(refused_.begin(), refused_.end(),
                                        [&](const Refused& refused) { return refused.url == url; });
        if (found == refused_.end()) return Refusal::None;
        if (!ended) {
            found->started = true;
            return Refusal::Own;
        }
        const bool started = found->started;
        refused_.erase(found);
        return started ? Refusal::Own : Refusal::EndsLoad;
    }

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (client_ == nullptr) return false;
        const CallbackScope scope;
        const bool go =
            client_->shouldNavigate(url, navigationType(type), isMainFrame, this->url()) &&
            !isBridge(url);
        // A refused navigation of the main frame still reports a start and a failure.
        if (!go && isMainFrame) refused_.push_back({url, false});
        return go;
    }

  private:
    PageClient* client_;
    struct Refused {
        QUrl url;
        bool started = false;  // its start was reported
    };
    std::vector<Refused> refused_;
};

// Points the user's data and cache folders (`kUserFolders`) at a folder while it lives;
// afterwards each holds its former value again. The program has set both before its first thread
// started, so that these writes only replace values: the engine's threads and the libraries read
// the environment meanwhile, and adding a name (or removing one) would move the environment's
// array under them. (Where one was not set, it is left empty, which its readers take as unset.)
class DataHomeInside {
  public:
    explicit DataHomeInside(const QString& folder) {
        QDir().mkpath(folder);
        for (const auto& variable : kUserFolders) {
            saved_.emplace_back(variable.first, qgetenv(variable.first));
            qputenv(variable.first, QFile::encodeName(folder));
        }
    }
    ~DataHomeInside() {
        for (const auto& [name, value] : saved_) qputenv(name, value);
    }
    DataHomeInside(const DataHomeInside&) = delete;
    DataHomeInside& operator=(const DataHomeInside&) = delete;

  private:
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

// Takes the picture the engine's render widget paints without copying its pixels: the widget
// paints its latest frame with drawImage calls of one image, its own (which it paints each next
// frame into), which this device keeps (sharing the image) instead of drawing. Anything else
// painted, or no image, and the caller grabs as usual. Who may hold that picture, and when:
// platform/README.md, Threads: the shared picture.
class PictureCatcher final : public QPaintDevice {
  public:
    explicit PictureCatcher(const QSize& size) : size_(size) {}

    /// The widget's whole picture, or null when it painted anything other than one image.
    [[nodiscard]] QImage picture() const { return engine_.unexpected ? QImage() : engine_.image; }

    QPaintEngine* paintEngine() const override { return &engine_; }

  protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
                return size_.width();
            case PdmHeight:
                return size_.height();
            case PdmWidthMM:
                return size_.width() * 254 / 960;
            case PdmHeightMM:
                return size_.height() * 254 / 960;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDepth:
                return 32;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return static_cast<int>(devicePixelRatioFScale());
            default:
                return 0;
        }
    }

  private:
    class Engine final : public QPaintEngine {
      public:
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        Type type() const override { return QPaintEngine::User; }
        void drawImage(const QRectF&, const QImage& picture, const QRectF&,
                       Qt::ImageConversionFlags) override {
            if (!image.isNull() && image.cacheKey() != picture.cacheKey()) unexpected = true;
            image = picture;  // shares the pixels
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {
            unexpected = true;
        }
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override { unexpected = true; }
        void drawPath(const QPainterPath&) override { unexpected = true; }
        void drawRects(const QRectF*, int) override { unexpected = true; }
        void drawTextItem(const QPointF&, const QTextItem&) override { unexpected = true; }

        QImage image;
        bool unexpected = false;
    };

    QSize size_;
    mutable Engine engine_;
};

class WebEngine;

// One page: an engine view never shown as a window, with its page. Lives as a child of the
// engine view, so it goes exactly when the view goes (which may be a turn after `release`).
class EnginePage final : public QObject, public Page {
  public:
    EnginePage(WebEngine& engine, QWebEngineProfile* profile, PageClient* client, const QSize& size,
               double scale);
    ~EnginePage() override;

    [[nodiscard]] QWebEngineProfile* profile() const { return profile_; }
    [[nodiscard]] QWebEngineView* view() const { return view_; }

    void release() override;
    QObject* object() override { return this; }
    void load(const QUrl& url) override {
        view_->load(url);
        loadBegan_ = true;
        showOffScreen();
    }
    void setHtml(const QString& html, const QUrl& baseURL) override {
        view_->setHtml(html, baseURL);
        loadBegan_ = true;
        showOffScreen();
    }
    void show() override {
        showAsked_ = true;
        showOffScreen();
    }
    void stop() override { view_->stop(); }
    void reload() override { view_->reload(); }
    void back() override { view_->back(); }
    bool canGoBack() const override { return view_->history()->canGoBack(); }
    QUrl url() const override { return view_->url(); }
    QString title() const override { return view_->title(); }
    QSizeF contentsSize() const override { return page_->contentsSize() / scale_; }
    void runJavaScript(const QString& script, quint32 world,
                       const std::function<void(const QVariant&)>& done) override {
        page_->runJavaScript(script, world, done);
    }
    QImage grab() override;
    QSize size() const override { return size_; }
    void resize(const QSize& size) override {
        size_ = size;
        view_->resize(inViewUnits(size));
    }
    void sendMouse(int type, const QPointF& point) override;
    QString userAgent() const override { return profile_->httpUserAgent(); }
    void setUserAgent(const QString& userAgent) override;

  private:
    /// Shows the engine view, which never appears on the screen, at the next turn once the page
    /// may draw and its first load has begun. The render widget joins the view as the page starts
    /// its first document, and its window is made again then; made while the view is shown, that
    /// window would be mapped on the display (whatever the view's attributes say), a blank
    /// window over the client's own. Shown, the render widget readies its drawing (its OpenGL
    /// context among it), which takes a turn of its own.
    void showOffScreen();
    void watchRenderWidget();
    /// Sets the page's zoom again after a navigation that never committed.
    void keepZoom();
    [[nodiscard]] QSize inViewUnits(const QSize& points) const {
        return (QSizeF(points) * zoom_).toSize();
    }

    WebEngine& engine_;
    // The engine view is `zoom_` times the page's size in its own units and zoomed as much, and
    // draws each of its units in as many pixels as its screen's device pixel ratio says: `zoom_`
    // is the page's scale over that ratio, so that the document is laid out in points and drawn
    // at `scale_` pixels a point. The engine takes mouse points in the view's units and reports
    // sizes and scroll positions in pixels.
    double scale_;
    double zoom_;
    QSize size_;
    QWebEngineProfile* profile_;
    PageClient* client_;  // null once released
    QWebEngineView* view_;
    BridgedPage* page_;
    QTimer* repaint_;
    RepaintWatcher* watcher_;
    bool loading_ = false;    // a load start was reported and its end not yet
    bool showAsked_ = false;  // the page may draw
    bool loadBegan_ = false;  // the page's first load has begun
    bool showing_ = false;    // the view is shown, or will be at the next turn
};

class WebEngine final : public Engine {
  public:
    WebEngine() {
        // The render widgets draw the engine's frames with the scene graph's software renderer,
        // into a picture of their own that web views draw from as it is. With the OpenGL one
        // each frame is uploaded into a texture, drawn into a framebuffer and, for a web view to
        // draw it, read back and turned upright again: a screenful of pixels copied three times
        // on the main thread, every frame. Set before the engine starts, which then composes
        // its frames in software too.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QWebEngineUrlScheme scheme{QByteArray(kBridgeScheme)};
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        QWebEngineUrlScheme::registerScheme(scheme);
    }

    Page* createPage(const QString& dataDir, PageClient* client, const QSize& size,
                     double scale) override {
        return new EnginePage(*this, profileFor(dataDir), client, size, scale);
    }

    void prepare(const QString& dataDir) override { (void)profileFor(dataDir); }

    void releaseIdleProfiles() override {
        deleteRetired();
        for (auto it = profiles_.begin(); it != profiles_.end();) {
            if (inUse(it->second)) {
                ++it;
            } else {
                delete it->second;
                it = profiles_.erase(it);
            }
        }
    }

    void shutdown() override {
        // Engine pages go before their profiles, profiles before the application.
        const std::vector<EnginePage*> pages = pages_;
        for (EnginePage* page : pages) page->release();
        deleteRetired();
        for (auto& [dir, profile] : profiles_) delete profile;
        profiles_.clear();
    }

    // Called by pages as they come and go.
    void added(EnginePage* page) { pages_.push_back(page); }
    void removed(EnginePage* page) { std::erase(pages_, page); }
    /// Takes an engine view that cannot be deleted now (its own signal is running): it goes at
    /// the next turn of the event loop.
    void retire(QWebEngineView* view) {
        retired_.emplace_back(view);
        view->deleteLater();
    }
    [[nodiscard]] static bool mayDeleteNow() { return gCallbackDepth == 0; }

    static void setUserAgent(QWebEngineProfile* profile, const QString& userAgent) {
        const QString engine = profile->property(kEngineUserAgent).toString();
        QString wanted = userAgent.simplified();
        if (!engine.isEmpty() && wanted.startsWith(engine)) {
            QStringList words;
            for (const QString& word : wanted.mid(engine.size()).split(u' ', Qt::SkipEmptyParts)) {
                if (!words.contains(word)) words.append(word);
            }
            wanted = words.isEmpty() ? engine : engine + u' ' + words.join(u' ');
        }
        if (wanted != profile->httpUserAgent()) profile->setHttpUserAgent(wanted);
    }

  private:
    // The profile whose storage lives below the data folder, made on first use; profiles of
    // other data folders that no page uses any more are released on the way.
    QWebEngineProfile* profileFor(const QString& dataDir) {
        if (const auto found = profiles_.find(dataDir); found != profiles_.end()) {
            return found->second;
        }
        releaseIdleProfiles();

        const QString storage = dataDir + QStringLiteral("/web");
        QDir().mkpath(storage);
        const QString name =
            QStringLiteral("zovelle-") +
            QString::fromLatin1(QCryptographicHash::hash(dataDir.toUtf8(), QCryptographicHash::Md5)
                                    .toHex()
                                    .left(16));
        // The engine writes a named profile's preferences to its default place (below the
        // user's data folder) as it makes it, before a storage path can be set: that default is
        // pointed into the data folder meanwhile.
        QWebEngineProfile* profile = nullptr;
        {
            const DataHomeInside inside(storage + QStringLiteral("/default"));
            profile = new QWebEngineProfile(name);
            profile->setPersistentStoragePath(storage);
            profile->setCachePath(storage + QStringLiteral("/cache"));
        }
        // The broadcaster's own pages carry the user's web identity token in their address,
        // which a disk cache would keep as the key of each entry: pages are cached in memory.
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
        profile->setProperty(kEngineUserAgent, profile->httpUserAgent());
        profile->installUrlSchemeHandler(QByteArray(kBridgeScheme),
                                         new BridgeSchemeHandler(profile));
        profiles_[dataDir] = profile;
        return profile;
    }

    [[nodiscard]] bool inUse(const QWebEngineProfile* profile) const {
        for (const EnginePage* page : pages_) {
            if (page->profile() == profile) return true;
        }
        return false;
    }

    void deleteRetired() {
        if (!mayDeleteNow()) return;
        const std::vector<QPointer<QWebEngineView>> retired = std::exchange(retired_, {});
        for (const QPointer<QWebEngineView>& view : retired) delete view.data();
    }

    std::map<QString, QWebEngineProfile*> profiles_;
    std::vector<EnginePage*> pages_;  // every page whose engine view still lives
    std::vector<QPointer<QWebEngineView>> retired_;
};

EnginePage::EnginePage(WebEngine& engine, QWebEngineProfile* profile, PageClient* client,
                       const QSize& size, double scale)
    : engine_(engine),
      scale_(scale > 0 ? scale : 1.0),
      zoom_(scale_),
      size_(size),
      profile_(profile),
      client_(client),
      view_(new QWebEngineView()) {
    setParent(view_);
    engine_.added(this);
    view_->setAttribute(Qt::WA_DontShowOnScreen);
    zoom_ /= view_->devicePixelRatioF();
    page_ = new BridgedPage(profile_, client_, view_);
    view_->setPage(page_);
    page_->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    page_->settings()->setAttribute(QWebEngineSettings::ScrollAnimatorEnabled, false);
    // The web view's scroll view shows where the document stands; the engine draws no scroll
    // bars.
    page_->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    page_->setZoomFactor(zoom_);
    view_->resize(inViewUnits(size));

    repaint_ = new QTimer(this);
    repaint_->setInterval(kLoadingRepaintMs);
    connect(repaint_, &QTimer::timeout, this, [this] {
        if (client_ != nullptr) client_->contentChanged();
    });

    connect(page_, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& info) {
                if (client_ == nullptr) return;
                const CallbackScope scope;
                const bool ended = info.status() != QWebEngineLoadingInfo::LoadStartedStatus;
                const BridgedPage::Refusal refusal = page_->refusal(info.url(), ended);
                if (refusal != BridgedPage::Refusal::None || isBridge(info.url())) {
                    if (ended) keepZoom();
                    // The document that was loading stays, loaded as far as it got.
                    if (refusal == BridgedPage::Refusal::EndsLoad && loading_) {
                        loading_ = false;
                        repaint_->stop();
                        client_->loadEnded(true, {});
                    }
                    return;
                }
                switch (info.status()) {
                    case QWebEngineLoadingInfo::LoadStartedStatus:
                        loading_ = true;
                        repaint_->start();
                        client_->loadStarted();
                        break;
                    case QWebEngineLoadingInfo::LoadSucceededStatus:
                        loading_ = false;
                        repaint_->stop();
                        client_->loadEnded(true, {});
                        break;
                    case QWebEngineLoadingInfo::LoadStoppedStatus:
                    case QWebEngineLoadingInfo::LoadFailedStatus:
                        loading_ = false;
                        repaint_->stop();
                        client_->loadEnded(false, info.errorString());
                        break;
                }
            });
    connect(page_, &QWebEnginePage::loadProgress, this, [this](int percent) {
        if (client_ == nullptr) return;
        watchRenderWidget();
        const CallbackScope scope;
        client_->progressChanged(percent);
    });
    connect(page_, &QWebEnginePage::contentsSizeChanged, this, [this](const QSizeF& size) {
        if (client_ == nullptr) return;
        const CallbackScope scope;
        client_->contentsSizeChanged(size / scale_);
    });
    connect(page_, &QWebEnginePage::scrollPositionChanged, this, [this](const QPointF& position) {
        if (client_ == nullptr) return;
        const CallbackScope scope;
        client_->scrollPositionChanged(position / scale_);
    });
    connect(page_, &QWebEnginePage::titleChanged, this, [this] {
        if (client_ != nullptr) client_->contentChanged();
    });
    watcher_ = new RepaintWatcher(this, [this] {
        if (client_ != nullptr) client_->repainted();
    });
}

EnginePage::~EnginePage() {
    engine_.removed(this);
}

void EnginePage::release() {
    if (client_ == nullptr) return;
    client_ = nullptr;
    page_->disown();
    repaint_->stop();
    if (engine_.mayDeleteNow()) {
        delete view_;  // and this page with it
    } else {
        engine_.retire(view_);
    }
}

// While a navigation of the main frame is under way, the engine may lay the document out at the
// zoom of the address it is headed for, which knows nothing of the page's own zoom; it sets the
// page's zoom again only when a navigation commits. A refused one commits nothing, so the zoom is
// set here, once the navigation has ended and again a turn later, when the engine has forgotten it.
void EnginePage::keepZoom() {
    page_->setZoomFactor(zoom_);
    QTimer::singleShot(0, this, [this] {
        if (client_ != nullptr) page_->setZoomFactor(zoom_);
    });
}

void EnginePage::showOffScreen() {
    if (!showAsked_ || !loadBegan_ || view_->isVisible() || showing_) return;
    showing_ = true;
    QTimer::singleShot(0, this, [this] { view_->show(); });
}

// The render widget appears with the first document; its repaints are watched from then on.
void EnginePage::watchRenderWidget() {
    QWidget* proxy = view_->focusProxy();
    if (proxy != nullptr && !proxy->property("zovelleWatched").toBool()) {
        proxy->setProperty("zovelleWatched", true);
        proxy->installEventFilter(watcher_);
    }
}

QImage EnginePage::grab() {
    // The widget's paints reach the picture meanwhile.
    watcher_->grabbing = true;
    const auto done = qScopeGuard([this] { watcher_->grabbing = false; });
    // The render widget's own latest frame, shared rather than painted into a new picture.
    if (QWidget* widget = view_->focusProxy(); widget != nullptr && !widget->size().isEmpty()) {
        PictureCatcher catcher(widget->size());
        {
            QPainter painter(&catcher);
            widget->render(&painter, QPoint(), QRegion(), QWidget::RenderFlags());
        }
        const QImage picture = catcher.picture();
        if (!picture.isNull() && picture.deviceIndependentSize().toSize() == widget->size()) {
            return picture;
        }
    }
    return view_->grab().toImage();
}

void EnginePage::sendMouse(int type, const QPointF& point) {
    QWidget* target = view_->focusProxy();
    if (target == nullptr) return;
    const auto eventType = static_cast<QEvent::Type>(type);
    const QPointF at = point * zoom_;
    const Qt::MouseButton button = eventType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held =
        eventType == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(eventType, at, target->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

void EnginePage::setUserAgent(const QString& userAgent) {
    WebEngine::setUserAgent(profile_, userAgent);
}

}  // namespace

}  // namespace ui::engine

extern "C" __attribute__((visibility("default"))) ui::engine::Engine* zovelle_web_engine(
    int interfaceVersion) {
    if (interfaceVersion != ui::engine::kInterfaceVersion) return nullptr;
    static ui::engine::WebEngine engine;
    return &engine;
}
