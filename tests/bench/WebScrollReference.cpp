// The reference of the article scrolling benchmark (scripts/article-scroll-bench.sh): the smallest
// program that shows an article in a web engine view and scrolls it as a reader's swipes scroll
// the client's article. A plain QWebEngineView in a window of the client's article body in
// pixels (375 x 603 points at two pixels a point), zoomed as the client's web views are, showing
// the HTML text of the file given, as the client shows an article's body, against the same base
// address. Once the page
// has loaded and rested (no turn of the main thread over 25 ms for five seconds), it plays the
// swipes: each moves the document 300 points in a quarter of a second, as a finger dragging it
// does, and lets it run on, slowing as the client's scroll views slow a released drag (0.998 a
// millisecond, down to 10 points a second) until the next swipe 0.8 s after the finger lifted;
// the swipes go down and up in turn. The document is moved the way the client's web view moves
// it: a script scrolls the window to each new place, one script at a time. It prints one line
// with the engine's frames over the series, the main thread's processor time, the time a frame,
// and the turns of the main thread over 25 and 50 ms, then exits.
//
//   zovelle-web-scroll-reference --html FILE --base URL [--swipes N] [--grab]
//
// With --grab it also takes each frame's picture as the client's web view did before it drew the
// engine's frames itself (the render widget's framebuffer read back), for the cost of that step.

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QQuickWidget>
#include <QTimer>
#include <QWebEngineView>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

namespace {

// The swipes, as the benchmark script plays them on the client.
constexpr double kSwipePoints = 300;
constexpr double kSwipeSeconds = 0.25;
constexpr double kPauseSeconds = 0.8;
// The client's scroll views: a released drag keeps its speed times this each millisecond, and
// stops below the stop speed (points a second); they move the content sixty times a second.
constexpr double kDecelerationRate = 0.998;
constexpr double kStopVelocity = 10;
constexpr int kTickMs = 16;
// What the series waits for before it starts, and how long it runs on after the last swipe.
constexpr double kRestSeconds = 5;
constexpr double kRestLimitSeconds = 30;
constexpr double kTailSeconds = 2.5;
constexpr double kNoticedTurnMs = 25;
constexpr double kLongTurnMs = 50;
// Pixels a point of the client's web pages (the phone screen's scale).
constexpr int kScale = 2;

double threadMilliseconds() {
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    return static_cast<double>(cpu.tv_sec) * 1000.0 + static_cast<double>(cpu.tv_nsec) / 1e6;
}

// Turns of the main thread: from the loop waking up (or the first event delivered outside its
// wait) to its next wait, as the client's stall watch times them.
class TurnWatch {
  public:
    void begin() {
        if (!running_) {
            running_ = true;
            clock_.start();
        }
    }
    void end() {
        if (!running_) return;
        running_ = false;
        const double ms = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
        if (ms >= kNoticedTurnMs) lastNoticed_.start();
        if (!counting_) return;
        if (ms > kNoticedTurnMs) ++noticed;
        if (ms > kLongTurnMs) ++long_;
        longest = std::max(longest, ms);
    }
    void count(bool on) {
        counting_ = on;
        if (on) noticed = long_ = 0, longest = 0;
    }
    /// Seconds since the last turn over 25 ms (since the watch began when none).
    [[nodiscard]] double quietSeconds() const {
        return lastNoticed_.isValid() ? static_cast<double>(lastNoticed_.elapsed()) / 1000.0 : 1e9;
    }

    int noticed = 0;
    int long_ = 0;
    double longest = 0;

  private:
    QElapsedTimer clock_;
    QElapsedTimer lastNoticed_;
    bool running_ = false;
    bool counting_ = false;
};

TurnWatch gTurns;

class Application : public QApplication {
  public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        gTurns.begin();
        return QApplication::notify(receiver, event);
    }
};

// Counts the render widget's frames (each a paint of it, as the window composes it), and takes
// each one's picture a turn later when asked.
class FrameCounter : public QObject {
  public:
    explicit FrameCounter(bool grab) : grab_(grab) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++frames;
            if (grab_ && !grabSoon_) {
                grabSoon_ = true;
                auto* widget = qobject_cast<QQuickWidget*>(watched);
                QTimer::singleShot(0, this, [this, widget] {
                    grabSoon_ = false;
                    if (widget != nullptr) picture_ = widget->grabFramebuffer();
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }
    int frames = 0;

  private:
    bool grab_;
    bool grabSoon_ = false;
    QImage picture_;
};

// Where the document stands `t` seconds into the series of `swipes`, from `top` (points), as
// the client's scroll view moves it under the swipes: `highest` is its largest offset.
class Trajectory {
  public:
    Trajectory(int swipes, double highest) : swipes_(swipes), highest_(highest) {}

    /// The offset at `t`, stepping the motion from the last call.
    double at(double t) {
        const double period = kSwipeSeconds + kPauseSeconds;
        const int swipe = std::min(static_cast<int>(t / period), swipes_ - 1);
        const double into = t - swipe * period;
        const double direction = swipe % 2 == 0 ? 1 : -1;
        if (swipe != swipe_) {
            swipe_ = swipe;
            dragStart_ = offset_;
            velocity_ = 0;
        }
        if (into <= kSwipeSeconds) {
            offset_ = dragStart_ + direction * kSwipePoints * into / kSwipeSeconds;
            velocity_ = direction * kSwipePoints / kSwipeSeconds;
        } else {
            const double dt = std::max(0.0, t - last_);
            velocity_ *= std::pow(kDecelerationRate, dt * 1000.0);
            if (std::abs(velocity_) < kStopVelocity) velocity_ = 0;
            offset_ += velocity_ * dt;
        }
        offset_ = std::clamp(offset_, 0.0, highest_);
        last_ = t;
        return offset_;
    }
    [[nodiscard]] double seconds() const {
        return swipes_ * (kSwipeSeconds + kPauseSeconds) + kTailSeconds;
    }

  private:
    int swipes_;
    double highest_;
    int swipe_ = -1;
    double offset_ = 0;
    double dragStart_ = 0;
    double velocity_ = 0;
    double last_ = 0;
};

QString argument(const QStringList& arguments, const QString& name) {
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

}  // namespace

int main(int argc, char** argv) {
    // The engine's sandbox refuses to run as root (as in containers).
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Application application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QFile file(argument(arguments, QStringLiteral("--html")));
    const QUrl base(argument(arguments, QStringLiteral("--base")));
    const int swipes = std::max(1, argument(arguments, QStringLiteral("--swipes")).toInt());
    if (!file.open(QIODevice::ReadOnly) || !base.isValid()) {
        std::fprintf(stderr, "usage: %s --html FILE --base URL [--swipes N] [--grab]\n", argv[0]);
        return 2;
    }
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [] { gTurns.begin(); });
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [] { gTurns.end(); });

    QWebEngineView view;
    view.resize(375 * kScale, 603 * kScale);
    view.setZoomFactor(kScale);
    FrameCounter counter(arguments.contains(QStringLiteral("--grab")));
    view.setHtml(QString::fromUtf8(file.readAll()), base);
    view.show();

    QElapsedTimer series;
    double cpuAtStart = 0;
    int framesAtStart = 0;
    bool scriptOut = false;
    std::unique_ptr<Trajectory> trajectory;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double t = static_cast<double>(series.nsecsElapsed()) / 1e9;
        if (t >= trajectory->seconds()) {
            tick.stop();
            gTurns.end();  // this turn ends the series
            gTurns.count(false);
            const double cpu = threadMilliseconds() - cpuAtStart;
            const int frames = counter.frames - framesAtStart;
            std::printf(
                "reference: %d frames, main thread %.0f ms, %.2f ms a frame, turns over 25 ms %d, "
                "over 50 ms %d, longest %.1f ms, series %.1f s\n",
                frames, cpu, frames > 0 ? cpu / frames : 0.0, gTurns.noticed, gTurns.long_,
                gTurns.longest, t);
            std::fflush(stdout);
            QTimer::singleShot(0, &application, &QCoreApplication::quit);
            return;
        }
        const double y = trajectory->at(t);
        if (scriptOut) return;  // one scroll at a time, as the client's web view scrolls
        scriptOut = true;
        view.page()->runJavaScript(
            QStringLiteral("window.scrollTo({left: 0, top: %1, behavior: 'instant'}); scrollY")
                .arg(y, 0, 'f', 2),
            [&scriptOut](const QVariant&) { scriptOut = false; });
    });

    // Once loaded, and the main thread has rested: the series.
    QTimer rest;
    QElapsedTimer resting;
    QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool ok) {
        if (!ok) {
            std::fprintf(stderr, "the article did not load\n");
            QCoreApplication::exit(1);
            return;
        }
        resting.start();
        rest.start(100);
    });
    QObject::connect(&rest, &QTimer::timeout, [&] {
        if (QWidget* proxy = view.focusProxy(); proxy != nullptr)
            proxy->installEventFilter(&counter);
        const double waited = static_cast<double>(resting.elapsed()) / 1000.0;
        if (gTurns.quietSeconds() < kRestSeconds && waited < kRestLimitSeconds) return;
        if (waited < kRestSeconds) return;
        rest.stop();
        // In the document's own units, which the zoom makes points.
        const double height = view.page()->contentsSize().height() / kScale;
        trajectory = std::make_unique<Trajectory>(swipes, std::max(0.0, height - 603));
        gTurns.count(true);
        framesAtStart = counter.frames;
        cpuAtStart = threadMilliseconds();
        series.start();
        tick.start(kTickMs);
    });
    return QApplication::exec();
}
