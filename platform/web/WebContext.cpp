#include "platform/web/WebContext.h"

#include "platform/foundation/LazyModule.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/ProcessClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Idle.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebView.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <mutex>
#include <utility>

#include <unistd.h>

QT_BEGIN_NAMESPACE
// Sets the context that every OpenGL context of the process shares with (QtGui's own; the
// getter is QOpenGLContext::globalShareContext).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace ui {

namespace {

WebContext* gCurrent = nullptr;

// The module, loaded once per process and never unloaded (the engine cannot be).
engine::Engine* gEngine = nullptr;
bool gLoadFailed = false;

// Checks of idleness a step waits for, and the time between them.
// The checks repeat a little more slowly than the idle horizon (ui::kIdleHorizon, a tenth of a
// second), so that waiting for them is not work that keeps the client from counting as idle.
constexpr int kIdleChecks = 3;
constexpr double kIdleCheckSeconds = 0.125;
// The engine's own start holds the main thread for a tenth of a second or more in one piece: its
// context starts, and with it the renderers' zygote, whose boot it waits for. A touch would wait
// it out, so it waits until the reader has let the client be for this many checks in a row...
constexpr int kQuietChecks = 16;
// ...and not before this long after the readying was asked for (right after the first frame):
// the first seconds are when the reader starts to scroll and tap...
constexpr double kSettleSeconds = 10;
// ...and only while no task is due sooner than this (the news banner's next turn among them),
// so that it ends before anything scheduled has to run.
constexpr double kStartMarginSeconds = 1.0;
// While a view waiting for its page moves, the steps for it look again this often.
constexpr int kMovingCheckMs = 16;

// How long a step of the readying holds the main thread, on the clock and on the processor.
class StepClock {
  public:
    StepClock()
        : startedAt_(foundation::processMilliseconds()),
          processorAtStart_(foundation::processorMilliseconds(CLOCK_THREAD_CPUTIME_ID)) {
        clock_.start();
    }

    /// "held the main thread N ms (M ms on the processor) from T ms after start".
    [[nodiscard]] QString held() const {
        return QStringLiteral(
                   "held the main thread %1 ms (%2 ms on the processor) from %3 ms "
                   "after start")
            .arg(clock_.nsecsElapsed() / 1e6, 0, 'f', 1)
            .arg(foundation::processorMilliseconds(CLOCK_THREAD_CPUTIME_ID) - processorAtStart_, 0,
                 'f', 1)
            .arg(startedAt_, 0, 'f', 0);
    }

  private:
    QElapsedTimer clock_;
    double startedAt_;
    double processorAtStart_;
};

// The engine draws its pages with OpenGL contexts that share with one of the application's,
// which has to exist before the engine starts. The application object would make it at start
// (asked for with Qt::AA_ShareOpenGLContexts), where loading the OpenGL driver (a software one
// on many machines) held the first frame back by a quarter of a second. `shareOpenGLContexts`
// leaves it unmade until the engine starts, on the main thread where the engine uses it: a start
// without web pages never makes it.
QOpenGLContext* gShareContext = nullptr;  // the one this file made, or reserved
bool gShareContextMade = false;           // on the main thread only
// Held while the OpenGL driver is loaded on a worker (`loadOpenGLDriver`) and while the engine is
// loaded on the main thread (the shared context made, the engine object): the two never run
// side by side, and the driver is not loaded twice at the same time.
std::mutex gMakingContext;
// Whether the engine's load has begun (under gMakingContext): the driver is loaded there then.
bool gEngineLoadBegun = false;

void deleteShareContext() {
    if (QOpenGLContext::globalShareContext() == gShareContext) {
        qt_gl_set_global_share_context(nullptr);
    }
    delete gShareContext;
    gShareContext = nullptr;
}

// Makes the shared context on the main thread, unless it is made (or the application object
// made its own). The caller holds gMakingContext.
void makeSharedContext() {
    if (gShareContextMade || QCoreApplication::instance() == nullptr) return;
    const QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    if (shared != nullptr && shared != gShareContext) {
        gShareContextMade = true;
        return;
    }
    QThread* mainThread = QCoreApplication::instance()->thread();
    if (QThread::currentThread() != mainThread) return;
    if (gShareContext == nullptr) {
        gShareContext = new QOpenGLContext;
        qt_gl_set_global_share_context(gShareContext);
        qAddPostRoutine(deleteShareContext);
    }
    gShareContext->setScreen(QGuiApplication::primaryScreen());
    gShareContext->setFormat(QSurfaceFormat::defaultFormat());
    // Made even when no OpenGL is at hand (the engine then draws in software), as the
    // application object would.
    (void)gShareContext->create();
    gShareContextMade = true;
}

// Whether the shared context is still to be made by this file.
bool sharedContextPending() {
    return !gShareContextMade && gShareContext != nullptr &&
           QOpenGLContext::globalShareContext() == gShareContext;
}

// Loads the OpenGL driver on the calling thread (a worker) by making a context there and
// dropping it: the driver's libraries stay mapped and relocated, and its screen set up for the
// display, so that making the shared context on the main thread later only makes a context.
// Nothing is done where contexts cannot be made off the main thread, nor once the engine's load
// has begun (which loads the driver itself).
void loadOpenGLDriver() {
    const std::lock_guard making(gMakingContext);
    if (gEngineLoadBegun || QCoreApplication::instance() == nullptr ||
        !QOpenGLContext::supportsThreadedOpenGL()) {
        return;
    }
    QOpenGLContext context;
    context.setFormat(QSurfaceFormat::defaultFormat());
    (void)context.create();
}

foundation::LazyModule& webModule() {
    static foundation::LazyModule module(QStringLiteral("libzovelle_web.so"));
    return module;
}

// Whether an opening of the module ahead has been asked to load the OpenGL driver already.
bool gDriverLoadAsked = false;

// What the module's opening ahead does on its thread besides: the first one loads the OpenGL
// driver there, unless the shared context is not this file's to make.
std::function<void()> driverLoading() {
    if (gDriverLoadAsked || !sharedContextPending()) return {};
    gDriverLoadAsked = true;
    return loadOpenGLDriver;
}

// Web views stay empty from here on: what they are asked is handed over to no page.
void engineUnavailable(const QString& problem) {
    gLoadFailed = true;
    foundation::logLine(
        QStringLiteral("WebView: no web engine (%1); web views stay empty").arg(problem));
}

engine::Engine* loadEngine() {
    if (gEngine != nullptr || gLoadFailed) return gEngine;
    QElapsedTimer clock;
    clock.start();
    // Waits for the driver's loading on a worker to end, and keeps it from starting after.
    const std::lock_guard making(gMakingContext);
    gEngineLoadBegun = true;
    foundation::LazyModule& module = webModule();
    using Entry = engine::Engine* (*)(int);
    const auto entry = reinterpret_cast<Entry>(module.resolve(engine::kEntryPoint));
    if (entry != nullptr) makeSharedContext();
    gEngine = entry != nullptr ? entry(engine::kInterfaceVersion) : nullptr;
    if (gEngine == nullptr) {
        engineUnavailable(entry != nullptr ? QStringLiteral("not a web engine module of this build")
                                           : module.errorString());
        return nullptr;
    }
    foundation::logLine(
        QStringLiteral("web engine loaded in %1 ms").arg(clock.nsecsElapsed() / 1e6, 0, 'f', 1));
    return gEngine;
}

}  // namespace

void WebContext::shareOpenGLContexts() {
    if (QOpenGLContext::globalShareContext() != nullptr) return;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // A context in place keeps the application object from making its own; it is made later.
    gShareContext = new QOpenGLContext;
    qt_gl_set_global_share_context(gShareContext);
    qAddPostRoutine(deleteShareContext);
}

void WebContext::prepareEnvironment() {
    // The renderers' sandbox cannot start as root.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    static constexpr char kFlags[] = "QTWEBENGINE_CHROMIUM_FLAGS";
    static constexpr char kNoUnsandboxedZygote[] = "--no-unsandboxed-zygote";
    QByteArray flags = qgetenv(kFlags);
    if (!flags.split(' ').contains(kNoUnsandboxedZygote)) {
        if (!flags.isEmpty()) flags += ' ';
        flags += kNoUnsandboxedZygote;
        qputenv(kFlags, flags);
    }
    // The engine's profile points these elsewhere while it is made (`engine::kUserFolders`).
    const QString home = QDir::homePath();
    for (const auto& [name, fallback] : engine::kUserFolders) {
        if (qEnvironmentVariableIsEmpty(name)) {
            qputenv(name, QFile::encodeName(home + QLatin1String(fallback)));
        }
    }
    // What the engine sets itself as its context starts (for the OpenGL driver).
    qputenv(engine::kOwnVariable.first, engine::kOwnVariable.second);
}

WebContext::WebContext() {
    if (gCurrent == nullptr) gCurrent = this;
}

WebContext::~WebContext() {
    idleCheck_.reset();
    pageStep_.reset();
    // Views waiting for their pages get none; engine pages go before their profiles, profiles
    // before the application.
    const std::vector<WebView*> waiting = waiting_;
    for (WebView* view : waiting) view->releaseEngine();
    const std::set<WebView*> views = views_;
    for (WebView* view : views) view->releaseEngine();
    if (gEngine != nullptr && gCurrent == this) gEngine->shutdown();
    if (gCurrent == this) gCurrent = nullptr;
}

WebContext* WebContext::current() {
    return gCurrent;
}

engine::Engine* WebContext::engine() {
    return loadEngine();
}

bool WebContext::engineLoaded() {
    return gEngine != nullptr;
}

void WebContext::refuseEngineForTesting() {
    if (gEngine == nullptr) engineUnavailable(QStringLiteral("refused"));
}

void WebContext::prepareEngineWhenIdle(std::function<bool()> idle) {
    if (gEngine != nullptr || gLoadFailed || idle_) return;
    idle_ = std::move(idle);
    askedAt_ = foundation::RunLoop::main().now();
    whenIdle(kIdleChecks, [] {
        if (gEngine != nullptr || gLoadFailed) return;
        webModule().openInBackground(
            [](bool opened) {
                // The context that asked may have gone meanwhile (at exit).
                WebContext* context = gCurrent;
                if (!opened || context == nullptr || gEngine != nullptr || gLoadFailed) return;
                foundation::logLine(
                    QStringLiteral("web engine module opened ahead in %1 ms, off the main thread")
                        .arg(webModule().openingMilliseconds(), 0, 'f', 1));
                context->whenIdle(kIdleChecks, [context] { context->loadPreparedEngine(); });
            },
            driverLoading());
    });
}

void WebContext::loadPreparedEngine() {
    if (gEngine != nullptr || gLoadFailed) return;
    const StepClock step;
    if (loadEngine() == nullptr) return;
    foundation::logLine(
        QStringLiteral("web engine loaded ahead: its shared context and engine object %1")
            .arg(step.held()));
    whenIdle(kQuietChecks, [this] { startPreparedEngine(); });
}

double WebContext::quietSeconds() const {
    const double checked = idleChecks_ * kIdleCheckSeconds;
    return std::min(checked, ui::secondsSinceInput().value_or(checked));
}

void WebContext::startPreparedEngine() {
    if (gEngine == nullptr || prepared_) return;
    const double quiet = quietSeconds();
    const auto due = foundation::RunLoop::main().nextDueIn(kIdleHorizon);
    const StepClock step;
    gEngine->prepare(foundation::Paths::dataDir());
    prepared_ = true;
    foundation::logLine(
        QStringLiteral("web engine ready ahead: its own start %1, quiet for %2 s before, the next "
                       "task due in %3")
            .arg(step.held())
            .arg(quiet, 0, 'f', 1)
            .arg(due ? QStringLiteral("%1 s").arg(*due, 0, 'f', 2) : QStringLiteral("none")));
}

void WebContext::whenIdle(int checks, std::function<void()> step) {
    if (!idle_) return;
    idleStep_ = std::move(step);
    idleChecks_ = 0;
    idleChecksNeeded_ = checks;
    if (!idleCheck_) idleCheck_ = std::make_unique<foundation::Timer>();
    // A repeating timer slower than the idle horizon: its next check is not a task that makes
    // the client busy. (A timer may be started again from its own callback.)
    idleCheck_->start(kIdleCheckSeconds, true, [this] { checkIdle(); });
}

void WebContext::checkIdle() {
    // A page that came first has started the engine (or found it missing), or readies it for
    // itself: nothing is left to ready here, and checking on would keep the client from ever
    // counting as idle.
    if (gLoadFailed || prepared_ || pageMade_ || !waiting_.empty()) {
        idleCheck_->stop();
        idleStep_ = {};
        return;
    }
    idleChecks_ = idle_() ? idleChecks_ + 1 : 0;
    if (idleChecks_ < idleChecksNeeded_ || quietSeconds() < idleChecksNeeded_ * kIdleCheckSeconds)
        return;
    if (idleChecksNeeded_ >= kQuietChecks) {
        if (foundation::RunLoop::main().now() - askedAt_ < kSettleSeconds) return;
        const auto due = foundation::RunLoop::main().nextDueIn(kIdleHorizon);
        if (due && *due < kStartMarginSeconds) return;
    }
    idleCheck_->stop();
    const std::function<void()> step = std::exchange(idleStep_, {});
    if (step) step();
}

void WebContext::makePageLater(WebView& view) {
    waiting_.push_back(&view);
    // The module opens on a thread of its own at once (unless it is open): that holds nothing
    // here.
    if (gEngine == nullptr && !gLoadFailed && !moduleAsked_) {
        moduleAsked_ = true;
        moduleReported_ = webModule().isOpen();
        if (!moduleReported_) {
            webModule().openInBackground(
                [](bool opened) {
                    WebContext* context = gCurrent;
                    if (context == nullptr) return;
                    if (opened) {
                        foundation::logLine(
                            QStringLiteral("web engine module opened for a page in %1 ms, off "
                                           "the main thread")
                                .arg(webModule().openingMilliseconds(), 0, 'f', 1));
                    }
                    context->moduleReported_ = true;
                    context->stepForPagesSoon();
                },
                driverLoading());
        }
    }
    stepForPagesSoon();
}

void WebContext::forgetWaitingView(WebView& view) {
    std::erase(waiting_, &view);
    std::erase(hidden_, &view);
}

void WebContext::stepForPagesSoon(int ms) {
    if (!pageStep_) {
        pageStep_ = std::make_unique<QTimer>();
        pageStep_->setSingleShot(true);
        QObject::connect(pageStep_.get(), &QTimer::timeout, [this] { stepForPages(); });
    }
    // A step due sooner stays as it is.
    if (pageStep_->isActive() && pageStep_->remainingTime() <= ms) return;
    pageStep_->start(ms);
}

void WebContext::stepForPages() {
    if (waiting_.empty() && hidden_.empty()) return;
    // What holds the main thread long (the engine's own start, a page's first drawing) waits
    // while the page of a view slides in, for at most kMovingWaitSeconds.
    const auto moving = [](const WebView* view) { return view->isMoving(); };
    const bool anyMoving = std::any_of(waiting_.begin(), waiting_.end(), moving) ||
                           std::any_of(hidden_.begin(), hidden_.end(), moving);
    const double now = foundation::RunLoop::main().now();
    if (!anyMoving) {
        movingSince_.reset();
    } else if (!movingSince_) {
        movingSince_ = now;
    }
    const bool waitedLongEnough = anyMoving && now - *movingSince_ >= kMovingWaitSeconds;
    const auto mayHold = [&](const WebView* view) { return waitedLongEnough || !moving(view); };
    // A page that has stopped moving may draw.
    const auto drawing = std::find_if(hidden_.begin(), hidden_.end(), mayHold);
    if (drawing != hidden_.end()) {
        WebView* view = *drawing;
        hidden_.erase(drawing);
        stepForPagesSoon();
        view->showPage();
        return;
    }
    // Nothing to do but wait: for moving views to stop, or for the module's opening on its
    // thread, which reports back.
    if (waiting_.empty() ||
        (gEngine == nullptr && !gLoadFailed && !moduleReported_ && !webModule().isOpen())) {
        if (!hidden_.empty()) stepForPagesSoon(kMovingCheckMs);
        return;
    }
    if (gEngine == nullptr && !gLoadFailed) {
        const StepClock step;
        if (loadEngine() != nullptr) {
            foundation::logLine(
                QStringLiteral("web engine loaded for a page: its shared context and engine "
                               "object %1")
                    .arg(step.held()));
        }
        stepForPagesSoon();
        return;
    }
    if (gEngine != nullptr && !prepared_) {
        if (!std::all_of(waiting_.begin(), waiting_.end(), mayHold)) {
            stepForPagesSoon(kMovingCheckMs);
            return;
        }
        const StepClock step;
        gEngine->prepare(foundation::Paths::dataDir());
        prepared_ = true;
        foundation::logLine(
            QStringLiteral("web engine started for a page: its own start %1").arg(step.held()));
        stepForPagesSoon();
        return;
    }
    WebView* view = waiting_.front();
    waiting_.erase(waiting_.begin());
    stepForPagesSoon();
    // The view is not touched after this call: one of the calls it hands over may let it go.
    if (view->makeWaitingPage()) hidden_.push_back(view);
}

void WebContext::releaseIdleProfiles() {
    if (gEngine != nullptr) gEngine->releaseIdleProfiles();
}

void WebContext::attach(WebView* view) {
    views_.insert(view);
    pageMade_ = true;
}

void WebContext::detach(WebView* view) {
    views_.erase(view);
}

}  // namespace ui
