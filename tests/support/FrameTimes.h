#pragma once
// The frame timings of the scrolling benchmarks. A frame is a move (a scroll step, a finger's
// move) followed by the screen laid out and composed whole at its scale, as the phone shows it.
// Each frame is timed by the clock and by the processor time this thread used: on a busy
// machine a frame the scheduler interrupts is slow by the clock only. The figures of a series
// are its frame count, median, 99th percentile, worst frame and frames over a budget (8 ms, half
// a frame at 60 frames a second, unless a benchmark names another). Each frame also keeps when it
// started, the memory pages it faulted in, the texts it laid out and pictured and how often the
// system switched the thread out, to find a slow frame in a profile and tell what made it slow
// (a frame switched out is slow by the clock only; one slow by the processor that did no more
// than the others was slowed from outside, e.g. a virtual machine's processor taken away).

#include "platform/ui/Compositor.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextCaches.h"
#include "platform/ui/Window.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <functional>
#include <utility>
#include <vector>

#include <sys/resource.h>

namespace testing_support {

/// The budget of a frame in milliseconds.
inline constexpr double kFrameBudgetMs = 8;

/// Milliseconds of processor time this thread has used, or the thread whose clock is given
/// (`pthread_getcpuclockid`), read from any thread.
inline double threadCpuMs(clockid_t clock = CLOCK_THREAD_CPUTIME_ID) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

/// Seconds on the monotonic clock (the one profilers stamp their samples with).
inline double monotonicSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

/// Memory pages this thread has faulted in so far, and the times the system switched it out.
struct ThreadCounts {
    long faults = 0;
    long switchedOut = 0;
};
inline ThreadCounts threadCounts() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return {usage.ru_minflt, usage.ru_nivcsw};
}

/// One timed frame.
struct FrameRecord {
    int index = 0;            ///< its place in the series
    double startSeconds = 0;  ///< when it started, on the monotonic clock
    double clockMs = 0;
    double cpuMs = 0;
    long faults = 0;           ///< memory pages faulted in
    long switchedOut = 0;      ///< times the system switched the thread out for another
    quint64 textLayouts = 0;   ///< texts laid out
    quint64 textPictures = 0;  ///< pictures of text made

    /// "frame I (started S s): clock C ms, CPU P ms, switched out N times, F pages faulted in, L
    /// texts laid out, T text pictures made".
    [[nodiscard]] QString text() const {
        return QString::asprintf(
            "frame %d (started %.6f s): clock %.2f ms, CPU %.2f ms, switched out %ld times, %ld "
            "pages faulted in, %llu texts laid out, %llu text pictures made",
            index, startSeconds, clockMs, cpuMs, switchedOut, faults,
            static_cast<unsigned long long>(textLayouts),
            static_cast<unsigned long long>(textPictures));
    }
};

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
        QElapsedTimer layout;
        return time([&] {
            layout.start();
            if (move) move();
            for (ui::Window* window : ui::Window::visibleWindows()) window->layoutIfNeeded();
            lastLayoutMs_ = static_cast<double>(layout.nsecsElapsed()) / 1e6;
            const QImage screen = ui::Compositor::renderScreen(ui::Screen::main().scale());
            (void)screen;
        });
    }

    /// Times `work` alone as one frame (nothing laid out or composed): what a frame of other
    /// work costs beside the pages' frames. Gives its milliseconds by the clock.
    double time(const std::function<void()>& work) {
        FrameRecord record;
        record.index = static_cast<int>(records_.size());
        const ThreadCounts counts = threadCounts();
        const quint64 layouts = ui::textLayoutsMade();
        const quint64 pictures = ui::textPicturesMade();
        record.startSeconds = monotonicSeconds();
        const double cpuStart = threadCpuMs();
        QElapsedTimer clock;
        clock.start();
        if (work) work();
        record.clockMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        record.cpuMs = threadCpuMs() - cpuStart;
        const ThreadCounts after = threadCounts();
        record.faults = after.faults - counts.faults;
        record.switchedOut = after.switchedOut - counts.switchedOut;
        record.textLayouts = ui::textLayoutsMade() - layouts;
        record.textPictures = ui::textPicturesMade() - pictures;
        clock_.push_back(record.clockMs);
        cpu_.push_back(record.cpuMs);
        records_.push_back(record);
        return record.clockMs;
    }

    /// Takes the frames of another series after these (a figure over several passes).
    void append(const FrameTimes& other) {
        for (FrameRecord record : other.records_) {
            record.index = static_cast<int>(records_.size());
            clock_.push_back(record.clockMs);
            cpu_.push_back(record.cpuMs);
            records_.push_back(record);
        }
    }

    /// Milliseconds by the clock of each frame, in order.
    [[nodiscard]] const std::vector<double>& clock() const { return clock_; }
    /// Milliseconds of processor time of each frame, in order.
    [[nodiscard]] const std::vector<double>& cpu() const { return cpu_; }
    /// Every frame, in order.
    [[nodiscard]] const std::vector<FrameRecord>& records() const { return records_; }
    /// The `count` frames that took the most processor time, the most first.
    [[nodiscard]] std::vector<FrameRecord> worstByCpu(std::size_t count) const {
        std::vector<FrameRecord> worst = records_;
        std::sort(worst.begin(), worst.end(),
                  [](const FrameRecord& a, const FrameRecord& b) { return a.cpuMs > b.cpuMs; });
        worst.resize(std::min(count, worst.size()));
        return worst;
    }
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
    std::vector<FrameRecord> records_;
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
