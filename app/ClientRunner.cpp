#include "app/ClientRunner.h"

#include "app/AppDelegate.h"
#include "common/AppConfig.h"
#include "platform/automation/AutomationServer.h"
#include "platform/av/MediaEngine.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NetworkTransport.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/ProcessClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/StallWatch.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/LocationKit.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/FontPreparation.h"
#include "platform/ui/Idle.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowHost.h"
#include "platform/web/WebContext.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace app {

namespace {

// The pipe through which a stop signal reaches the event loop, and whether one has come.
int gStopPipe[2] = {-1, -1};
volatile std::sig_atomic_t gStopSignal = 0;

void stopSignalled(int signal) {
    gStopSignal = signal;
    const char byte = static_cast<char>(signal);
    if (gStopPipe[1] >= 0) (void)!::write(gStopPipe[1], &byte, 1);
}

// SIGTERM and SIGINT stop the client as quitting does, so that what is pending (the defaults'
// last changes) is written before the process ends. Caught from the start of the process: one
// that comes before the event loop runs ends the client as soon as the launch is done.
void catchStopSignals() {
    if (::pipe2(gStopPipe, O_CLOEXEC | O_NONBLOCK) != 0) gStopPipe[0] = gStopPipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = stopSignalled;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// The event loop hears of a stop signal through the pipe.
void stopOnSignals() {
    if (gStopPipe[0] < 0) return;
    auto* notifier = new QSocketNotifier(gStopPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [fd = gStopPipe[0]] {
        char byte = 0;
        while (::read(fd, &byte, 1) == 1) {
        }
        foundation::logLine(
            QStringLiteral("zovelle: asked to stop (signal %1)").arg(static_cast<int>(byte)));
        QCoreApplication::quit();
    });
}

// Runs the event loop unless a stop signal came during the launch (quitting does nothing
// before the loop runs).
int runEventLoop() {
    if (gStopSignal != 0) {
        foundation::logLine(
            QStringLiteral("zovelle: asked to stop (signal %1) while starting").arg(gStopSignal));
        return 0;
    }
    foundation::stalls::startFromEnvironment();
    // Accessibility has been set up already (`ui::WindowHost::makeAccessibleAhead`).
    return QCoreApplication::exec();
}

// What every end of the client does once its event loop has ended, while the application
// object still exists: the pending defaults are written, and the media pipelines and the HTTP
// transport's threads end (nothing reads a stream while the process takes Qt down).
void finish() {
    (void)foundation::UserDefaults::standard().synchronize();
    av::engine::endEngine();
    foundation::net::endTransport();
}

// How long after the first frame the launch's pictures are all known.
constexpr double kLaunchSettleSeconds = 10;

QElapsedTimer& runnerClock() {
    static QElapsedTimer clock;
    return clock;
}

// Lays out and composes the root screen one time and logs how long after the start of the
// process that was. Called as the launch ends, in the turn that launched: the phone commits the
// launch's screen at the end of that turn, before it handles anything that arrives later (the
// first list's answer comes in a later frame, whenever the network brings it). With a window,
// the frame is composed into the window's kept screen, which its first paint then only shows.
void composeFirstFrame(ui::WindowHost* host) {
    if (host != nullptr) {
        host->composeFrame();
    } else {
        (void)ui::Compositor::renderScreen(ui::Screen::main().scale());
    }
    const double ms = foundation::millisecondsSinceProcessStart().value_or(
        static_cast<double>(runnerClock().elapsed()));
    // The processor time of every thread so far (the work done, whatever else the machine
    // runs), and of the main thread alone (the path to the frame, loading included).
    foundation::logLine(
        QStringLiteral("first frame of the root screen after %1 ms (%2 ms on the processor, "
                       "%3 ms on the main thread), web engine %4")
            .arg(ms, 0, 'f', 0)
            .arg(foundation::processorMilliseconds(CLOCK_PROCESS_CPUTIME_ID), 0, 'f', 1)
            .arg(foundation::processorMilliseconds(CLOCK_THREAD_CPUTIME_ID), 0, 'f', 1)
            .arg(ui::WebContext::engineLoaded() ? QStringLiteral("loaded")
                                                : QStringLiteral("not loaded")));
    // The pictures of this frame are the ones to decode ahead at the next start.
    ui::LaunchImages::firstFrameShown();
}

// How long the launch waits for the window system to expose the window, at most.
constexpr int kExposeWaitMs = 250;

// Shows the launch's frame in the launching turn, before the event loop starts: the window
// system maps the window while the launch runs, and its expose, which paints the frame, is
// delivered here, waited for a moment if it has not come yet. What else arrives meanwhile is
// handled as the loop would.
void showFirstFrame(ui::WindowHost& host) {
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(kExposeWaitMs);
    while (!host.hasShownFirstFrame() && wake.isActive() && gStopSignal == 0) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// Once the root screen's first list has come and nothing moves, the web engine is readied in
// idle time, so that the first web page does not wait for it to start.
void prepareWebEngineWhenIdle() {
    if (ui::WebContext* web = ui::WebContext::current()) web->prepareEngineWhenIdle(ui::isIdle);
}

// How often the media engine's trigger looks whether the client is idle: more slowly than the
// idle horizon, so that the look itself is no work that keeps the client busy.
constexpr double kMediaIdleCheckSeconds = 0.25;

// The media engine is loaded on a worker at the first idle look after the first frame, on a
// trigger of its own (the web engine's readying ends as soon as a web page waits), so that the
// first page with a player (an article builds its player as it loads) does not load it in the
// tap's turn.
void loadMediaEngineWhenIdle() {
    static auto* const check = new foundation::Timer();  // lives as long as the process
    check->start(kMediaIdleCheckSeconds, true, [] {
        if (av::engine::isLoaded()) {
            check->stop();  // a page loaded it first
            return;
        }
        if (!ui::isIdle()) return;
        check->stop();
        foundation::logLine(QStringLiteral("media engine loading ahead"));
        av::engine::loadAhead(
            [] { foundation::logLine(QStringLiteral("media engine ready ahead")); });
    });
}

// What waits for the first frame: the bold face is opened in a turn of its own, and the web
// engine readied once the client is quiet.
void afterFirstFrame() {
    ui::prepareBoldFace();
    prepareWebEngineWhenIdle();
    loadMediaEngineWhenIdle();
}

}  // namespace

void prepareEnvironment(const CommandLine& line) {
    runnerClock().start();
    const bool wantsWindow = line.screenshotFile.isEmpty();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        (!wantsWindow || (qEnvironmentVariableIsEmpty("DISPLAY") &&
                          qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")))) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ui::WebContext::prepareEnvironment();
}

void prepareLaunch(const CommandLine& line) {
    catchStopSignals();
    foundation::Paths::setDataDir(line.dataDir);
    // The stored defaults are read and parsed on a worker while the application object is made.
    foundation::UserDefaults::readStandardAhead(foundation::Paths::defaultsFile());
}

int runClient(const CommandLine& line) {
    if (!line.configFile.isEmpty()) {
        if (const auto problem = common::AppConfig::load(line.configFile)) {
            std::fprintf(stderr, "zovelle: %s\n", problem->toUtf8().constData());
            return 2;
        }
    }
    // The pictures the first frame showed at the last start are decoded ahead meanwhile.
    const ui::LaunchImages launchImages(foundation::Paths::cachesDir() +
                                        QStringLiteral("/launch-images.txt"));
    foundation::UserDefaults::openStandard(foundation::Paths::defaultsFile());
    // Only the window host (closing it) or a stop signal ends the client; a web page's hidden
    // engine widget closing is no reason to quit.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    stopOnSignals();
    ui::Screen::configure(QSizeF(line.screen));
    const QVariant location = common::AppConfig::shared().value(QStringLiteral("location"));
    kits::LocationKit::shared().configure(location.toMap());

    // The launch's requests go out once its first frame is composed.
    foundation::net::holdUntilOpenedAhead();
    auto delegate = std::make_shared<AppDelegate>();
    ui::Application::shared().setDelegate(delegate);
    // The window is shown before the launch builds the screen, so that the window system maps
    // it meanwhile; nothing is painted before the event loop runs, by when the frame is composed.
    std::unique_ptr<ui::WindowHost> host;
    if (line.screenshotFile.isEmpty() && ui::WindowHost::hasDisplay()) {
        host = std::make_unique<ui::WindowHost>(QStringLiteral("Zovelle"));
        host->onText = [](const QString& text) { (void)ui::Keyboard::shared().typeText(text); };
        host->onBackspace = [] { (void)ui::Keyboard::shared().deleteBackward(); };
        host->onReturn = [] { (void)ui::Keyboard::shared().pressReturn(); };
        host->wheelHandler = [](ui::View* hit, QPointF delta) {
            for (ui::View* v = hit; v != nullptr; v = v->superview()) {
                if (auto* scroll = dynamic_cast<ui::ScrollView*>(v)) {
                    scroll->scrollByWheel(delta);
                    return true;
                }
            }
            return false;
        };
        host->onFirstFrameShown = [] { afterFirstFrame(); };
        host->show();
    } else {
        // The window host prepares its screen image itself.
        ui::Compositor::prepareScreen(ui::Screen::main().scale());
    }
    delegate->didFinishLaunching({});
    composeFirstFrame(host.get());
    // The HTTP transport's module is opened on a worker now, and the launch's requests go out
    // once it is open: mapping its libraries while the main thread built and drew the first
    // frame held the main thread up, and no answer could have reached that frame.
    foundation::net::openTransportAhead();
    if (host) showFirstFrame(*host);
    ui::WindowHost::makeAccessibleAhead();
    // The pictures decoded in the seconds after the first frame (the first touches') join the
    // launch list, to be decoded ahead at the next start.
    foundation::RunLoop::main().schedule(kLaunchSettleSeconds,
                                         [] { ui::LaunchImages::launchSettled(); });

    std::unique_ptr<automation::AutomationServer> automation;
    if (line.automationPort > 0) {
        automation = std::make_unique<automation::AutomationServer>();
        automation->typeText = [](const QString& text) {
            (void)ui::Keyboard::shared().typeText(text);
        };
        if (automation->start(line.automationPort) == 0) {
            std::fprintf(stderr, "zovelle: cannot listen on 127.0.0.1:%d\n", line.automationPort);
            finish();
            return 2;
        }
    }

    if (!line.screenshotFile.isEmpty()) {
        // Waits until the client is quiet (at most 15 s), then writes the screen and exits.
        auto* poll = new QTimer(qApp);
        auto started = std::make_shared<double>(foundation::RunLoop::main().now());
        QObject::connect(poll, &QTimer::timeout, [poll, started, path = line.screenshotFile] {
            const bool waitedEnough = foundation::RunLoop::main().now() - *started > 15;
            if (!ui::isIdle() && !waitedEnough) return;
            poll->stop();
            const bool written = ui::writeScreenshot(path);
            std::printf("%s\n", written ? path.toUtf8().constData() : "screenshot failed");
            std::fflush(stdout);
            QCoreApplication::exit(written ? 0 : 1);
        });
        poll->start(50);
        const int code = runEventLoop();
        finish();
        return code;
    }

    // (A screenshot run ends once idle: it needs no web engine readied.) With a window, the
    // quiet seconds the readying waits for count from the first frame the window shows.
    if (!host) afterFirstFrame();

    foundation::logLine(
        QStringLiteral("zovelle: content server %1").arg(common::AppConfig::shared().apiBaseURL()));
    const int code = runEventLoop();
    if (automation) automation->stop();
    finish();
    foundation::logLine(QStringLiteral("zovelle: stopped (exit code %1)").arg(code));
    return code;
}

}  // namespace app
