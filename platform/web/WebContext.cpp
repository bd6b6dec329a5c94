#include "platform/web/WebContext.h"

#include "platform/foundation/LazyModule.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QThread>

#include <utility>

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
// The engine's start holds the main thread for a fifth of a second or more in one piece (its
// context and helper processes start inside the first profile), which a touch would wait out.
// It waits until the reader has let the client be for this many checks in a row...
constexpr int kQuietChecks = 16;
// ...and not before this long after the readying was asked for (right after the first frame):
// the first seconds are when the reader starts to scroll and tap.
constexpr double kSettleSeconds = 10;

// The engine draws its pages with OpenGL contexts that share with one of the application's,
// which has to exist before the engine starts. The application object would make it at start
// (asked for with Qt::AA_ShareOpenGLContexts), where loading the OpenGL driver (a software one
// on many machines) held the first frame back by a quarter of a second. `shareOpenGLContexts`
// leaves it unmade until the engine starts, on the main thread where the engine uses it: a start
// without web pages never makes it.
QOpenGLContext* gShareContext = nullptr;  // the one this file made, or reserved
bool gShareContextMade = false;           // on the main thread only

void deleteShareContext() {
    if (QOpenGLContext::globalShareContext() == gShareContext) {
        qt_gl_set_global_share_context(nullptr);
    }
    delete gShareContext;
    gShareContext = nullptr;
}

// Makes the shared context on the main thread, unless it is made (or the application object
// made its own).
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

foundation::LazyModule& webModule() {
    static foundation::LazyModule module(QStringLiteral("libzovelle_web.so"));
    return module;
}

engine::Engine* loadEngine() {
    if (gEngine != nullptr || gLoadFailed) return gEngine;
    QElapsedTimer clock;
    clock.start();
    foundation::LazyModule& module = webModule();
    using Entry = engine::Engine* (*)(int);
    const auto entry = reinterpret_cast<Entry>(module.resolve(engine::kEntryPoint));
    if (entry != nullptr) makeSharedContext();
    gEngine = entry != nullptr ? entry(engine::kInterfaceVersion) : nullptr;
    if (gEngine == nullptr) {
        gLoadFailed = true;
        const QString problem = entry != nullptr
                                    ? QStringLiteral("not a web engine module of this build")
                                    : module.errorString();
        foundation::logLine(
            QStringLiteral("WebView: no web engine (%1); web views stay empty").arg(problem));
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

void WebContext::leaveOutUnusedHelpers() {
    static constexpr char kName[] = "QTWEBENGINE_CHROMIUM_FLAGS";
    static constexpr char kNoUnsandboxedZygote[] = "--no-unsandboxed-zygote";
    QByteArray flags = qgetenv(kName);
    if (flags.split(' ').contains(kNoUnsandboxedZygote)) return;
    if (!flags.isEmpty()) flags += ' ';
    flags += kNoUnsandboxedZygote;
    qputenv(kName, flags);
}

WebContext::WebContext() {
    if (gCurrent == nullptr) gCurrent = this;
}

WebContext::~WebContext() {
    idleCheck_.reset();
    // Engine pages go before their profiles, profiles before the application.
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

void WebContext::prepareEngineWhenIdle(std::function<bool()> idle) {
    if (gEngine != nullptr || gLoadFailed || idle_) return;
    idle_ = std::move(idle);
    askedAt_ = foundation::RunLoop::main().now();
    whenIdle(kIdleChecks, [] {
        if (gEngine != nullptr || gLoadFailed) return;
        webModule().openInBackground([](bool opened) {
            // The context that asked may have gone meanwhile (at exit).
            WebContext* context = gCurrent;
            if (!opened || context == nullptr || gEngine != nullptr || gLoadFailed) return;
            foundation::logLine(
                QStringLiteral("web engine module opened ahead in %1 ms, off the main thread")
                    .arg(webModule().openingMilliseconds(), 0, 'f', 1));
            context->whenIdle(kQuietChecks, [context] { context->startPreparedEngine(); });
        });
    });
}

void WebContext::startPreparedEngine() {
    if (gEngine != nullptr || gLoadFailed) return;
    QElapsedTimer held;
    held.start();
    engine::Engine* engine = loadEngine();
    if (engine == nullptr) return;
    engine->prepare(foundation::Paths::dataDir());
    prepared_ = true;
    foundation::logLine(QStringLiteral("web engine ready ahead; starting it held the main thread "
                                       "%1 ms")
                            .arg(held.nsecsElapsed() / 1e6, 0, 'f', 1));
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
    // A page that came first has started the engine (or found it missing): nothing is left to
    // ready, and checking on would keep the client from ever counting as idle.
    if (gEngine != nullptr || gLoadFailed) {
        idleCheck_->stop();
        idleStep_ = {};
        return;
    }
    idleChecks_ = idle_() ? idleChecks_ + 1 : 0;
    const bool settled = idleChecksNeeded_ < kQuietChecks ||
                         foundation::RunLoop::main().now() - askedAt_ >= kSettleSeconds;
    if (idleChecks_ < idleChecksNeeded_ || !settled) return;
    idleCheck_->stop();
    const std::function<void()> step = std::exchange(idleStep_, {});
    if (step) step();
}

void WebContext::releaseIdleProfiles() {
    if (gEngine != nullptr) gEngine->releaseIdleProfiles();
}

void WebContext::attach(WebView* view) {
    views_.insert(view);
}

void WebContext::detach(WebView* view) {
    views_.erase(view);
}

}  // namespace ui
