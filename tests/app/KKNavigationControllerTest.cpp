/*
 * Checks the drag that takes a page back, and the screenshots the navigation controller shows
 * beneath the moving page. Synthetic touches move the page, and the tests read its position, the
 * mask and the stack. The IsGesture notification switches the drag off and on for the controllers
 * listening, and the screenshot list must keep in step with the stack through each push and pop.
 */
#include "tests/support/UITest.h"

#include "app/KKNavigationController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"

using namespace ui;
using app::KKNavigationController;
using testing_support::EventGenerator;

namespace {

class KKNavigationControllerTest : public testing_support::UITest {
  protected:
    void SetUp() override {
        UITest::SetUp();
        root_ = std::make_shared<ViewController>();
        nav_ = std::make_shared<KKNavigationController>(root_);
        show(nav_);
    }

    std::shared_ptr<ViewController> pushPage() {
        auto page = std::make_shared<ViewController>();
        nav_->pushViewController(page, false);
        // Lays the new page out at once, so that the touches that follow meet views with their
        // final frames.
        window_->layoutIfNeeded();
        return page;
    }

    // Drags from x 100 in one-point steps: the pan begins 10 points in, at x 110, and the
    // finger lifts `beyond` points right of there.
    void dragBack(double beyond) {
        const double end = 110 + beyond;
        // One step per point keeps the start of the pan exact: for beyond = 50 the finger goes
        // from 100 to 160 in 60 steps.
        EventGenerator::swipe(QPointF(100, 300), QPointF(end, 300), 0.5,
                              static_cast<int>(end - 100));
        // Gives the page time to slide back or away after the finger lifts.
        advance(0.31);
    }

    std::shared_ptr<ViewController> root_;
    std::shared_ptr<KKNavigationController> nav_;
};

// The limit itself does not pop: 50 points bring the page back to rest, and 51 close it.
TEST_F(KKNavigationControllerTest, ReleasingMoreThanFiftyPointsFromTheStartPops) {
    pushPage();
    dragBack(50);
    EXPECT_EQ(nav_->viewControllers().size(), 2u);
    EXPECT_TRUE(nav_->backgroundView()->isHidden());
    EXPECT_EQ(nav_->view()->frame().x(), 0);
    EXPECT_FALSE(nav_->isMoving());

    dragBack(51);
    EXPECT_EQ(nav_->viewControllers().size(), 1u);
    EXPECT_EQ(nav_->screenShotsList().size(), 1u);
    EXPECT_EQ(nav_->view()->frame().x(), 0);
}

TEST_F(KKNavigationControllerTest, TheDragFollowsTheFingerWithScreenshotAndMask) {
    pushPage();
    EventGenerator::swipe(QPointF(100, 300), QPointF(190, 300), 0.5, 90, false);
    EXPECT_TRUE(nav_->isMoving());
    // The page moves by the distance from the start of the pan, not from the first touch: 190 -
    // 110 = 80.
    EXPECT_EQ(nav_->view()->frame().x(), 80);
    // The mask fades from 0.4 as the page moves, so at 80 points it stands at 0.4 - 0.1 = 0.3.
    EXPECT_NEAR(nav_->blackMask()->alpha(), 0.4 - 80.0 / 800, 1e-9);
    EXPECT_FALSE(nav_->backgroundView()->isHidden());
    window_->cancelAllTouches();
    advance(0.31);

    // Dragging left of the start keeps the page at rest.
    EventGenerator::swipe(QPointF(300, 300), QPointF(120, 300), 0.5, 30, false);
    EXPECT_EQ(nav_->view()->frame().x(), 0);
    EXPECT_NEAR(nav_->blackMask()->alpha(), 0.4, 1e-9);
    window_->cancelAllTouches();
}

TEST_F(KKNavigationControllerTest, NoDragWithOnlyTheRootOrFromAButton) {
    dragBack(100);
    // The drag was never begun: the background view is created by a drag, and here it does not
    // exist yet.
    EXPECT_EQ(nav_->backgroundView(), nullptr);

    const auto page = pushPage();
    auto button = make<Button>();
    // The button spans x 50 to 170 and y 250 to 350, so the touch at (100, 300) lands on it and
    // must not start the drag.
    button->setFrame(QRectF(50, 250, 120, 100));
    page->view()->addSubview(button);
    dragBack(100);
    EXPECT_EQ(nav_->viewControllers().size(), 2u);
}

TEST_F(KKNavigationControllerTest, IsGestureSwitchesTheDragForEveryStack) {
    auto other = std::make_shared<KKNavigationController>(std::make_shared<ViewController>());
    // This stack is never shown; its view is loaded so that it can answer the notification as the
    // visible one does.
    other->loadViewIfNeeded();
    pushPage();
    auto& center = foundation::NotificationCenter::defaultCenter();
    center.post("IsGesture", QStringLiteral("0"));
    EXPECT_FALSE(other->canDragBack());
    dragBack(100);
    EXPECT_EQ(nav_->viewControllers().size(), 2u);
    center.post("IsGesture", QStringLiteral("1"));
    EXPECT_TRUE(other->canDragBack());
    dragBack(100);
    EXPECT_EQ(nav_->viewControllers().size(), 1u);
}

// The switch must not outlast the page that used it, so popping that page turns the drag on again.
TEST_F(KKNavigationControllerTest, APageClosedWhileItHadTheDragOffDoesNotLeaveItOff) {
    pushPage();
    pushPage();
    foundation::NotificationCenter::defaultCenter().post("IsGesture", QStringLiteral("0"));
    nav_->popViewControllerAnimated(false);  // the page that switched it off never says "1"
    EXPECT_TRUE(nav_->canDragBack());
    dragBack(100);
    EXPECT_EQ(nav_->viewControllers().size(), 1u);
}

TEST_F(KKNavigationControllerTest, OneScreenshotPerControllerOnTheStack) {
    const auto first = pushPage();
    pushPage();
    pushPage();
    // The root counts too: one screenshot for it and one for each of the three pages.
    EXPECT_EQ(nav_->screenShotsList().size(), 4u);
    nav_->popToViewController(first.get(), false);
    EXPECT_EQ(nav_->viewControllers().size(), 2u);
    EXPECT_EQ(nav_->screenShotsList().size(), 2u);
    pushPage();
    nav_->popToRootViewControllerAnimated(false);
    EXPECT_EQ(nav_->screenShotsList().size(), 1u);
    // Kept small: the screen's size in points, at half its scale of 2, in 16-bit colour.
    const QImage shot = nav_->capture();
    EXPECT_EQ(shot.deviceIndependentSize(), QSizeF(375, 667));
    EXPECT_EQ(shot.size(), QSize(375, 667));
    EXPECT_EQ(shot.format(), QImage::Format_RGB16);
}

}  // namespace
