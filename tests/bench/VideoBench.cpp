// Frames while a video plays beside a scrolling list, run by hand (part of zovelle-bench).
// A 640 x 360 movie at 30 frames a second (made with ffmpeg) plays in a player view at the top of
// the screen while a list of 200 rows under it scrolls a little every frame; frames come at the
// display's 60 a second and each is timed from handling the events that came (new movie frames
// among them) to the composed screen. The same scrolling without the movie is timed first, in
// the same run. Budget: no frame over 8 ms; the counters give the slowest frame and the 99th
// percentile of both runs and their ratio.

#include "platform/av/MoviePlayer.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <vector>

namespace {

constexpr double kBudgetMs = 8;
constexpr double kDisplayFrameMs = 1000.0 / 60;
constexpr int kFrames = 300;  // five seconds

struct Timings {
    double slowest = 0;
    double p99 = 0;
    int over = 0;
};

/// Scrolls the list for kFrames display frames and times each frame.
Timings scrollFrames(ui::ScrollView& list) {
    std::vector<double> times;
    QElapsedTimer clock;
    clock.start();
    double next = 0;
    const double scale = ui::Screen::main().scale();
    for (int frame = 0; frame < kFrames; ++frame) {
        next += kDisplayFrameMs;
        const double early = next - static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (early > 0) QThread::usleep(static_cast<unsigned long>(early * 1000));
        QElapsedTimer timer;
        timer.start();
        QCoreApplication::processEvents();
        list.setContentOffset(QPointF(0, (frame * 6) % 12000));
        QImage screen = ui::Compositor::renderScreen(scale);
        benchmark::DoNotOptimize(screen.constBits());
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    Timings t;
    std::sort(times.begin(), times.end());
    t.slowest = times.back();
    t.p99 = times[times.size() * 99 / 100];
    t.over = static_cast<int>(
        std::count_if(times.begin(), times.end(), [](double ms) { return ms > kBudgetMs; }));
    return t;
}

void BM_VideoUnderScrollingList(benchmark::State& state) {
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
        state.SkipWithError("ffmpeg is not installed");
        return;
    }
    QTemporaryDir dir;
    const QString movie = dir.path() + QStringLiteral("/movie.mp4");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30:duration=12",
                  "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", movie});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        state.SkipWithError("ffmpeg could not make the movie");
        return;
    }

    ui::Screen::configure(QSizeF(375, 667));
    auto window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    window->setBackgroundColor(Qt::white);
    av::MoviePlayer player;
    player.view()->setFrame(QRectF(0, 20, 375, 211));
    player.view()->setBackgroundColor(Qt::black);
    window->addSubview(player.view());
    auto list = ui::make<ui::ScrollView>(QRectF(0, 231, 375, 436));
    list->setContentSize(QSizeF(375, 200 * 60));
    for (int i = 0; i < 200; ++i) {
        auto row = ui::make<ui::Label>(QRectF(10, i * 60, 355, 59));
        row->setText(QStringLiteral("节目 %1：新闻联播 19:00").arg(i + 1));
        row->setBackgroundColor(i % 2 ? QColor(0xf4, 0xf4, 0xf4) : Qt::white);
        list->addSubview(row);
    }
    window->addSubview(list);
    window->layoutIfNeeded();

    Timings still;
    Timings playing;
    for (auto _ : state) {
        still = scrollFrames(*list);
        player.setContentURL(QUrl::fromLocalFile(movie));
        player.play();
        QElapsedTimer wait;
        wait.start();
        while (!player.isReadyForDisplay() && wait.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        playing = scrollFrames(*list);
        player.stop();
    }
    state.counters["frames_shown"] = player.view()->framesShown();
    state.counters["still_slowest_ms"] = still.slowest;
    state.counters["still_p99_ms"] = still.p99;
    state.counters["video_slowest_ms"] = playing.slowest;
    state.counters["video_p99_ms"] = playing.p99;
    state.counters["video_frames_over_8ms"] = playing.over;
    state.counters["p99_ratio"] = still.p99 > 0 ? playing.p99 / still.p99 : 0;
    window->setRootViewController(nullptr);
}
BENCHMARK(BM_VideoUnderScrollingList)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
