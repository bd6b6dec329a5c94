// The settings page's cache size and clearing, its way to the about page, and the about page's
// layout per screen size.

#include "tests/support/RecordingRouter.h"
#include "tests/support/UITest.h"

#include "common/Helper.h"
#include "common/Toast.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"
#include "user/AboutUsViewController.h"
#include "user/SettingViewController.h"

#include <QDir>
#include <QFile>
#include <QProcess>

using foundation::Paths;
using testing_support::EventGenerator;

namespace {

class SettingViewControllerTest : public testing_support::UITest {
  protected:
    // The file is written before the page is created, so the first cache size the page reads
    // already includes it. Toasts go into toasts_ instead of onto the screen, which lets a test
    // compare the exact messages.
    void SetUp() override {
        UITest::SetUp();
        common::Toast::setPresenter([this](const QString& text, double) { toasts_ << text; });
        QDir().mkpath(Paths::cachesDir() + "/images");
        cached_.setFileName(Paths::cachesDir() + "/images/big.bin");
        ASSERT_TRUE(cached_.open(QIODevice::WriteOnly));
        // 2 MiB plus 200 KiB is 2 + 200/1024 = 2.195 MiB, which the page shows with one decimal as
        // "2.2M". Changing this size means changing the texts the tests expect.
        cached_.write(QByteArray(2 * 1024 * 1024 + 200 * 1024, 'x'));
        cached_.close();
        page_ = std::make_shared<user::SettingViewController>();
        navigation_ = std::make_shared<ui::NavigationController>(page_);
        show(navigation_);
        advance(1);
    }

    void TearDown() override {
        // The presenter captures this fixture, so it has to be removed before the fixture is
        // destroyed.
        common::Toast::setPresenter(nullptr);
        UITest::TearDown();
    }

    // Taps the first row of a section and lets a second pass, so that a sheet or a pushed page is
    // up on return. A failed assertion leaves only this helper, so the tests check the sheet or
    // the page themselves afterwards.
    void tapRow(int section) {
        const auto cell = page_->tableView()->cellForRowAtIndexPath({section, 0});
        ASSERT_TRUE(cell);
        EventGenerator::tap(*cell);
        advance(1);
    }

    QFile cached_;
    QStringList toasts_;
    std::shared_ptr<user::SettingViewController> page_;
    std::shared_ptr<ui::NavigationController> navigation_;
    testing_support::RecordingRouter router_{/*pushPages=*/true};  // pages open on the stack
};

// Cancelling comes first because it must leave the file in place; the same file then serves for
// the clearing.
TEST_F(SettingViewControllerTest, TheSheetsCancelKeepsTheCacheAndClearingEmptiesIt) {
    ASSERT_TRUE(page_->fileSize());
    EXPECT_EQ(page_->fileSize()->text(), "2.2M");
    EXPECT_EQ(page_->tableView()->numberOfRowsInSection(2), 0);
    // The bar is opaque and shows the page's title and back button; the rows begin below it.
    EXPECT_FALSE(navigation_->navigationBar().isTranslucent());
    EXPECT_EQ(page_->view()->frame().top(), ui::NavigationBar::kHeight);
    // This has to hold before the next line takes element 0.
    ASSERT_EQ(page_->navigationItem().leftItems.size(), 1u);
    EXPECT_EQ(page_->navigationItem().leftItems[0]->superview(), &navigation_->navigationBar());
    testing_support::keepScreenshot(ui::Compositor::renderScreen(2), "settings");

    tapRow(0);
    ASSERT_TRUE(page_->sheet() && page_->sheet()->isVisible());
    EXPECT_EQ(page_->sheet()->buttonTitles(), (std::vector<QString>{"清理", "取消"}));
    // The sheet is asked for the index of its cancel button, so this step does not depend on the
    // order of the titles.
    page_->sheet()->dismissWithClickedButtonIndex(page_->sheet()->cancelButtonIndex(), false);
    EXPECT_TRUE(QFile::exists(cached_.fileName()));
    EXPECT_EQ(page_->fileSize()->text(), "2.2M");
    EXPECT_TRUE(toasts_.isEmpty());

    tapRow(0);
    ASSERT_TRUE(page_->sheet());
    page_->sheet()->dismissWithClickedButtonIndex(page_->sheet()->destructiveButtonIndex(), false);
    EXPECT_FALSE(QFile::exists(cached_.fileName()));
    // Clearing removes what is inside the caches folder but keeps the folder itself.
    EXPECT_TRUE(QDir(Paths::cachesDir()).exists());
    EXPECT_EQ(page_->fileSize()->text(), "0.0M");
    EXPECT_EQ(toasts_, QStringList{"清除成功"});
    EXPECT_EQ(navigation_->topViewController(), page_);
}

// An immutable folder does not let its entries be removed, so the clearing fails although the page
// does its usual work. Setting the flag needs privileges and a file system that supports it; where
// chattr fails, the test is skipped.
TEST_F(SettingViewControllerTest, AClearingThatLeavesFilesSaysSoAndShowsWhatIsLeft) {
    const QString locked = Paths::cachesDir() + "/images";
    if (QProcess::execute("chattr", {"+i", locked}) != 0) GTEST_SKIP() << "no immutable files here";
    tapRow(0);
    ASSERT_TRUE(page_->sheet());
    page_->sheet()->dismissWithClickedButtonIndex(page_->sheet()->destructiveButtonIndex(), false);
    // The flag is lifted as soon as the clearing has run, since nothing in the folder can be
    // deleted while it is set.
    QProcess::execute("chattr", {"-i", locked});
    EXPECT_TRUE(QFile::exists(cached_.fileName()));
    EXPECT_EQ(toasts_, QStringList{"清除失败"});
    // The full 2.2M shows that the label gives what is really left on disk, not an assumed zero.
    EXPECT_EQ(page_->fileSize()->text(), "2.2M");
}

TEST_F(SettingViewControllerTest, TheAboutRowPushesTheAboutPage) {
    tapRow(1);
    const auto about =
        std::dynamic_pointer_cast<user::AboutUsViewController>(navigation_->topViewController());
    // The cast gives null for any other page on top, so this one check covers both a push that did
    // not happen and a wrong page.
    ASSERT_TRUE(about);
    EXPECT_EQ(about->title(), "关于我们");
    EXPECT_EQ(about->versionLabel()->text(), "软件版本：1.0.0");
    // The description scrolls but never takes the keyboard.
    EventGenerator::tap(*about->descriptionView());
    advance(1);
    EXPECT_FALSE(about->descriptionView()->isEditing());
}

// One screen size with the frames the icon and the version label must have on it.
struct AboutLayout {
    QSizeF screen;
    QRectF icon;
    QRectF version;
};

class AboutLayoutTest : public testing_support::UITest,
                        public ::testing::WithParamInterface<AboutLayout> {
  protected:
    // The page picks its frames from the screen's width and height while its view loads, so the
    // size must come from the fixture and not be set later in the test.
    QSizeF screenSize() const override { return GetParam().screen; }
};

TEST_P(AboutLayoutTest, IconAndVersionFollowTheScreen) {
    const auto about = std::make_shared<user::AboutUsViewController>();
    show(std::make_shared<ui::NavigationController>(about));
    EXPECT_EQ(about->icon()->frame(), GetParam().icon);
    EXPECT_EQ(about->versionLabel()->frame(), GetParam().version);
    testing_support::keepScreenshot(ui::Compositor::renderScreen(1),
                                    QStringLiteral("about-%1x%2")
                                        .arg(GetParam().screen.width())
                                        .arg(GetParam().screen.height()));
}

// The first two heights use the small layout, where the label starts at (320 - 80) / 2 - 12 = 108.
// The other two use (W - 75) / 2 - 10, which gives 140 for 375 and 159.5 for 414.
INSTANTIATE_TEST_SUITE_P(
    Screens, AboutLayoutTest,
    ::testing::Values(AboutLayout{{320, 480}, {20, 20, 80, 80}, {108, 65, 130, 21}},
                      AboutLayout{{320, 568}, {20, 20, 80, 80}, {108, 65, 130, 21}},
                      AboutLayout{{375, 667}, {40, 55, 80, 80}, {140, 70, 130, 21}},
                      AboutLayout{{414, 736}, {40, 55, 80, 80}, {159.5, 70, 130, 21}}));

}  // namespace
