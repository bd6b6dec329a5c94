// Frame times of pulling the "me" tab's table down and letting it back, run by hand:
//   build/tests/test_user --gtest_also_run_disabled_tests --gtest_filter='*MeHeaderStretchBench*'
// 375 x 667 at scale 2: each frame sets the offset the finger gives, lays out and composes the
// whole screen. Beside the clock, the processor time of each frame: on a busy machine a frame
// the scheduler interrupts is slow by the clock only.

#include "tests/support/UITest.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Compositor.h"
#include "user/MyCenterViewController.h"

#include <QElapsedTimer>

#include <algorithm>
#include <ctime>

namespace {

class MeHeaderStretchBench : public testing_support::UITest {};

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

TEST_F(MeHeaderStretchBench, DISABLED_PullDownAndBack) {
    foundation::UserDefaults::standard().setObject(
        QVariantMap{{"nickname", "泉城小李"}, {"role", "0"}, {"avatar", ""}}, "UserInfo");
    const auto page = std::make_shared<user::MyCenterViewController>();
    show(page);
    (void)ui::Compositor::renderScreen(2);
    std::vector<double> times;
    std::vector<double> cpu;
    for (int pass = 0; pass < 5; ++pass) {
        for (int step = 0; step <= 300; ++step) {
            const double y =
                -(step <= 150 ? step : 300 - step);  // 1 pt a frame down to -150, then back
            QElapsedTimer frame;
            const double cpuStart = threadCpuMs();
            frame.start();
            page->tableView()->setContentOffset(QPointF(0, y));
            window_->layoutIfNeeded();
            (void)ui::Compositor::renderScreen(2);
            times.push_back(frame.nsecsElapsed() / 1e6);
            cpu.push_back(threadCpuMs() - cpuStart);
        }
    }
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf(
        "frames: %zu, median %.2f ms, 99th %.2f ms, worst %.2f ms, over 8 ms %lld; "
        "processor time: median %.2f ms, worst %.2f ms\n",
        times.size(), times[times.size() / 2], times[times.size() * 99 / 100], times.back(),
        static_cast<long long>(
            std::count_if(times.begin(), times.end(), [](double ms) { return ms > 8; })),
        cpu[cpu.size() / 2], cpu.back());
}

}  // namespace
