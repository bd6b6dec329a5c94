#pragma once
// The frame timings of the scrolling benchmarks. A frame is a move (a scroll step, a finger's
// move) followed by the screen laid out and composed whole at its scale, as the phone shows it.
// Each frame is timed by the clock and by the processor time this thread used: on a busy
// machine a frame the scheduler interrupts is slow by the clock only. The figures of a series
// are its frame count, median, 99th percentile, worst frame and frames over a budget (8 ms, half
// a frame at 60 frames a second, unless a benchmark names another).

#include "platform/ui/Compositor.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointF>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <functional>
#include <utility>
#include <vector>

namespace testing_support {

/// The budget of a frame in milliseconds.
inline constexpr double kFrameBudgetMs = 8;

/// Milliseconds of processor time this thread has used.
inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

/// The figures of a series of frame times, in milliseconds.
struct FrameFigures {
    std::size_t frames = 0;
    double median = 0;
    double p99 = 0;  ///< the 99th percentile
    double worst = 0;
    std::ptrdiff_t over = 0;  ///< frames over the budget

    /// "frames: N, median M ms, 99th P ms, worst W ms, over 8 ms: K".
    [[nodiscard]] QString text(double budgetMs = kFrameBudgetMs) const {
        return QString::asprintf(
            "frames: %zu, median %.2f ms, 99th %.2f ms, worst %.2f ms, over "
            "%g ms: %td",
            frames, median, p99, worst, budgetMs, over);
    }
};

/// The figures of `times` (milliseconds), counting the frames over `budgetMs`.
[[nodiscard]] inline FrameFigures frameFigures(std::vector<double> times,
                                               double budgetMs = kFrameBudgetMs) {
    FrameFigures figures;
    if (times.empty()) return figures;
    std::sort(times.begin(), times.end());
    figures.frames = times.size();
    figures.median = times[times.size() / 2];
    figures.p99 = times[times.size() * 99 / 100];
    figures.worst = times.back();
    figures.over =
        std::count_if(times.begin(), times.end(), [budgetMs](double ms) { return ms > budgetMs; });
    return figures;
}

/// Frames timed one by one, by the clock and by this thread's processor time.
class FrameTimes {
  public:
    /// Lays the shown windows out and composes the screen, untimed (a warm-up frame).
    static void compose() {
        for (ui::Window* window : ui::Window::visibleWindows()) window->layoutIfNeeded();
        const QImage screen = ui::Compositor::renderScreen(ui::Screen::main().scale());
        (void)screen;
    }

    /// One frame: `move`, then the shown windows laid out and the screen composed. Gives its
    /// milliseconds by the clock.
    double frame(const std::function<void()>& move) {
        QElapsedTimer clock;
        const double cpuStart = threadCpuMs();
        clock.start();
        if (move) move();
        for (ui::Window* window : ui::Window::visibleWindows()) window->layoutIfNeeded();
        lastLayoutMs_ = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        const QImage screen = ui::Compositor::renderScreen(ui::Screen::main().scale());
        (void)screen;
        clock_.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        cpu_.push_back(threadCpuMs() - cpuStart);
        return clock_.back();
    }

    /// Milliseconds by the clock of each frame, in order.
    [[nodiscard]] const std::vector<double>& clock() const { return clock_; }
    /// Milliseconds of processor time of each frame, in order.
    [[nodiscard]] const std::vector<double>& cpu() const { return cpu_; }
    /// Milliseconds by the clock of the last frame until its layout was done.
    [[nodiscard]] double lastLayoutMs() const { return lastLayoutMs_; }

    [[nodiscard]] FrameFigures clockFigures(double budgetMs = kFrameBudgetMs) const {
        return frameFigures(clock_, budgetMs);
    }
    [[nodiscard]] FrameFigures cpuFigures(double budgetMs = kFrameBudgetMs) const {
        return frameFigures(cpu_, budgetMs);
    }

  private:
    std::vector<double> clock_;
    std::vector<double> cpu_;
    double lastLayoutMs_ = 0;
};

/// Scrolls `view` from the top to its end, `step` points a frame (40: a fast fling at 60 frames
/// a second), each frame timed into `times`; `afterFrame(y)` runs after each frame, untimed.
inline void scrollThrough(ui::ScrollView& view, double step, FrameTimes& times,
                          const std::function<void(double y)>& afterFrame = {}) {
    const double end = view.contentSize().height() - view.frame().height();
    for (double y = 0; y < end; y += step) {
        times.frame([&] { view.setContentOffset(QPointF(0, y)); });
        if (afterFrame) afterFrame(y);
    }
}

}  // namespace testing_support
