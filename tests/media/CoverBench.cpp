// The cost of drawing the turning cover each frame, run by hand:
//   build/tests/test_media --gtest_also_run_disabled_tests --gtest_filter='*CoverBench*'
// A 110-point cover at scale 2 turning on the virtual clock, 120 frames at 60 a second, each
// drawn into a picture of its own size (goal: under 5 ms a frame).

#include "media/LumoRoundView.h"

#include "platform/ui/Compositor.h"
#include "tests/support/UITest.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPainter>

#include <iostream>

namespace {

class CoverBench : public testing_support::UITest {};

TEST_F(CoverBench, DISABLED_TheTurningCoverDrawnEachFrame) {
    auto cover = ui::make<media::LumoRoundView>(QRectF(0, 0, 110, 110));
    cover->roundImageView()->setImage(QImage(220, 220, QImage::Format_ARGB32_Premultiplied));
    window_->addSubview(cover);
    cover->play();
    constexpr int kFrames = 120;
    QImage target(220, 220, QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kFrames; ++i) {
        advance(1.0 / 60);
        QPainter painter(&target);
        painter.scale(2, 2);
        ui::Compositor::drawTree(painter, *cover);
    }
    const double perFrameMs = clock.nsecsElapsed() / 1e6 / kFrames;
    std::cout << "[ rotating cover: " << perFrameMs << " ms drawing per frame (goal under 5) ]\n";
    EXPECT_LT(perFrameMs, 5.0);
}

}  // namespace
