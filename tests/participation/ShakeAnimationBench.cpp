// Frame times of the shake page's split picture opening and closing, run by hand:
//   build/tests/test_participation --gtest_also_run_disabled_tests
//   --gtest_filter='*ShakeAnimationBench*'
// 414 x 736 at scale 3 (the largest pictures), 60 frames a second on the virtual clock: each
// frame advances the clock, lays out and composes the whole screen. Beside the clock, the
// processor time of each frame: on a busy machine a frame the scheduler interrupts is slow by the
// clock only.

#include "tests/support/UITest.h"

#include "participation/ShakeViewController.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/NavigationController.h"

#include <QElapsedTimer>

#include <algorithm>
#include <ctime>

namespace {

class ShakeAnimationBench : public testing_support::UITest {
  protected:
    QSizeF screenSize() const override { return {414, 736}; }
};

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

TEST_F(ShakeAnimationBench, DISABLED_TheHalvesPartAndClose) {
    const auto page = std::make_shared<participation::ShakeViewController>(QStringLiteral("7"));
    show(std::make_shared<ui::NavigationController>(page));
    advance(1);
    // The first frame decodes the pictures; the animation's frames follow it.
    (void)ui::Compositor::renderScreen(3);
    std::vector<double> times;
    std::vector<double> cpu;
    std::vector<double> drawing;  ///< processor time of layout and composition alone
    for (int pass = 0; pass < 5; ++pass) {
        page->shake();
        for (int step = 0; step < 62; ++step) {  // 0.5 s open, 0.5 s closing, a frame to spare
            QElapsedTimer frame;
            const double cpuStart = threadCpuMs();
            frame.start();
            advance(1.0 / 60);
            const double cpuDrawing = threadCpuMs();
            window_->layoutIfNeeded();
            (void)ui::Compositor::renderScreen(3);
            times.push_back(frame.nsecsElapsed() / 1e6);
            cpu.push_back(threadCpuMs() - cpuStart);
            drawing.push_back(threadCpuMs() - cpuDrawing);
        }
        advance(5);  // the draw fails (no server): shaking is possible again
        ASSERT_TRUE(waitFor([&] { return !page->isShakeing(); }, 10));
    }
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    std::sort(drawing.begin(), drawing.end());
    std::printf("drawing alone: median %.2f ms, worst %.2f ms\n", drawing[drawing.size() / 2],
                drawing.back());
    std::printf(
        "frames: %zu, median %.2f ms, 99th %.2f ms, worst %.2f ms, over 8 ms %lld; "
        "processor time: median %.2f ms, 99th %.2f ms, worst %.2f ms, over 8 ms %lld\n",
        times.size(), times[times.size() / 2], times[times.size() * 99 / 100], times.back(),
        static_cast<long long>(
            std::count_if(times.begin(), times.end(), [](double ms) { return ms > 8; })),
        cpu[cpu.size() / 2], cpu[cpu.size() * 99 / 100], cpu.back(),
        static_cast<long long>(
            std::count_if(cpu.begin(), cpu.end(), [](double ms) { return ms > 8; })));
}

}  // namespace
