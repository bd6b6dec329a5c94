// Frame times of pulling the "me" tab's table down and letting it back, run by hand:
//   build/tests/test_user --gtest_also_run_disabled_tests --gtest_filter='*MeHeaderStretchBench*'
// 375 x 667 at scale 2: each frame sets the offset the finger gives, lays out and composes the
// whole screen.

#include "tests/support/UITest.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Compositor.h"
#include "user/MyCenterViewController.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {

class MeHeaderStretchBench : public testing_support::UITest {};

TEST_F(MeHeaderStretchBench, DISABLED_PullDownAndBack) {
    foundation::UserDefaults::standard().setObject(
        QVariantMap{{"nickname", "泉城小李"}, {"role", "0"}, {"avatar", ""}}, "UserInfo");
    const auto page = std::make_shared<user::MyCenterViewController>();
    show(page);
    (void)ui::Compositor::renderScreen(2);
    std::vector<double> times;
    for (int pass = 0; pass < 5; ++pass) {
        for (int step = 0; step <= 300; ++step) {
            const double y =
                -(step <= 150 ? step : 300 - step);  // 1 pt a frame down to -150, then back
            QElapsedTimer frame;
            frame.start();
            page->tableView()->setContentOffset(QPointF(0, y));
            window_->layoutIfNeeded();
            (void)ui::Compositor::renderScreen(2);
            times.push_back(frame.nsecsElapsed() / 1e6);
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("frames: %zu, median %.2f ms, 99th %.2f ms, worst %.2f ms\n", times.size(),
                times[times.size() / 2], times[times.size() * 99 / 100], times.back());
}

}  // namespace
