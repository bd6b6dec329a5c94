/*
 * Puts a five-tab controller inside an outer navigation stack and checks how taps, the red dot and
 * a push and pop change what is shown. The fixture builds the tabs, sets the two title colours,
 * shows the stack and clears the analytics record last. Tests then act on the buttons or the stack
 * and compare the visible result with exact geometry, image names and colours.
 */
#include "tests/support/UITest.h"

#include "app/KKNavigationController.h"
#include "app/MiuTabBarController.h"
#include "platform/kits/Analytics.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using namespace ui;
using app::MiuButton;
using app::MiuTabBarController;
using testing_support::EventGenerator;

namespace {

class MiuTabBarControllerTest : public testing_support::UITest {
  protected:
    void SetUp() override {
        UITest::SetUp();
        const QVariantList items = {
            QVariantMap{{"新闻", "tabbar_news"}}, QVariantMap{{"看电视", "tabbar_seetv"}},
            QVariantMap{{"直播", "tabbar_Live"}}, QVariantMap{{"爆料", "tabbar_tipoff"}},
            QVariantMap{{"我的", "tabbar_me"}}};
        tabs_ = MiuTabBarController::initWithControllerItme(items);
        tabs_->Miutabbar().setTitleColorSeleted(rgb(255, 150, 0));
        tabs_->Miutabbar().setTitleColor(rgb(170, 148, 125));
        std::vector<std::shared_ptr<ViewController>> roots;
        // Each tab gets its own navigation stack around an empty page, so the five roots line up
        // with the five items, indexes 0 to 4.
        for (int i = 0; i < 5; ++i) {
            roots.push_back(
                std::make_shared<app::KKNavigationController>(std::make_shared<ViewController>()));
        }
        tabs_->setViewControllers(roots);
        outer_ = std::make_shared<app::KKNavigationController>(tabs_);
        show(outer_);
        // The record is shared by the whole process, so it is emptied once the screen is up; the
        // tap test counts exactly one event.
        kits::Analytics::shared().clearRecord();
    }

    // Buttons carry the tag 100 plus their index, so button(2) looks up tag 102. The cast is
    // unchecked and its result dereferenced, so the index must lie in 0 to 4.
    MiuButton& button(int index) {
        return *static_cast<MiuButton*>(tabs_->Miutabbar().viewWithTag(100 + index));
    }

    std::shared_ptr<MiuTabBarController> tabs_;
    std::shared_ptr<app::KKNavigationController> outer_;
};

TEST_F(MiuTabBarControllerTest, FiveButtonsWithTheFirstSelected) {
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(button(i).frame(), QRectF(75 * i, 0, 75, 49)) << i;
    }
    EXPECT_TRUE(button(0).isSeleted());
    EXPECT_EQ(button(0).imageView().displayedImageName(), "tabbar_news_selected");
    EXPECT_EQ(button(1).imageView().displayedImageName(), "tabbar_seetv");
    EXPECT_EQ(button(0).titleLable().textColor(), rgb(255, 150, 0));
    EXPECT_EQ(button(1).titleLable().textColor(), rgb(170, 148, 125));
    EXPECT_EQ(button(2).titleLable().text(), "直播");
    EXPECT_EQ(button(0).titleLable().font().pixelSize(), 12);
    EXPECT_TRUE(outer_->isNavigationBarHidden());
}

TEST_F(MiuTabBarControllerTest, TappingATabSelectsItRecordsTheEventAndSprings) {
    EventGenerator::tap(button(2));
    EXPECT_EQ(tabs_->selectedIndex(), 2);
    EXPECT_EQ(tabs_->currentIndex(), 2);
    ASSERT_EQ(kits::Analytics::shared().recordedEvents().size(), 1u);
    EXPECT_EQ(kits::Analytics::shared().recordedEvents()[0].name, "MobClick_mainView_button");
    EXPECT_EQ(kits::Analytics::shared().recordedEvents()[0].label, "直播");
    EXPECT_FALSE(button(0).isSeleted());
    EXPECT_EQ(button(2).imageView().displayedImageName(), "tabbar_Live_selected");
    // Read before any time passes: the button is already at 1.2 times its size, and two seconds
    // later it is back at the identity.
    EXPECT_EQ(button(2).transform(), QTransform::fromScale(1.2, 1.2));
    advance(2);
    EXPECT_EQ(button(2).transform(), QTransform());

    EventGenerator::tap(button(2));  // the selected tab: nothing
    EXPECT_EQ(kits::Analytics::shared().recordedEvents().size(), 1u);
    EXPECT_EQ(Animation::runningCount(), 0);
}

TEST_F(MiuTabBarControllerTest, RedDotSitsOnTheLastTabAndStartsHidden) {
    View* dot = tabs_->Miutabbar().tipsView();
    ASSERT_NE(dot, nullptr);
    EXPECT_TRUE(dot->isHidden());
    EXPECT_EQ(dot->superview(), &button(4));
    // A centred dot would start at x = 32.5; the extra 11 puts it at 43.5.
    EXPECT_EQ(dot->frame(), QRectF((75 - 10) * 0.5 + 11, 3, 10, 10));
    // The argument is the hidden state, so false shows the dot.
    tabs_->setTipsView(false);
    EXPECT_FALSE(dot->isHidden());
    tabs_->setTipsView(true);
    EXPECT_TRUE(dot->isHidden());
}

TEST_F(MiuTabBarControllerTest, ReturningToTheRootHidesTheOuterBarAgain) {
    outer_->pushViewController(std::make_shared<ViewController>(), false);
    // The bar is shown by hand, so finding it hidden after the pop proves that the return to the
    // root hid it.
    outer_->setNavigationBarHidden(false, false);
    outer_->popViewControllerAnimated(false);
    EXPECT_TRUE(outer_->isNavigationBarHidden());
}

}  // namespace
