/*
 * Drives a photo strip and a choice panel through touch events and a test clock, and checks where
 * their items land and what their delegates hear. The strip fixture sets the screen size, builds a
 * strip and attaches a recording delegate; a test then adds photos, advances time past the
 * animations and reads the frames back. Places in the strip's own list and the indexes told to the
 * delegate are two separate counts, since an item stays listed while it fades out. The panel test
 * at the end uses its own delegate, which logs calls in order.
 */
#include "tests/support/UITest.h"

#include "components/UnitView.h"
#include "platform/ui/Screen.h"

#include <QImage>

#include <memory>
#include <vector>

using components::UnitCell;
using components::UnitImageViews;
using components::UnitView;

namespace {

struct Owner : components::UnitViewDelegate {
    std::vector<int> deleted;
    std::vector<int> shown;
    std::vector<double> alphaAtDelete;
    // A plain pointer back to the strip, which the fixture holds. It is set before the delegate is
    // attached, because a delete callback reads through it.
    UnitView* strip = nullptr;
    void unitCellTouched(int index) override {
        deleted.push_back(index);
        // What the item looked like when the owner heard of it.
        alphaAtDelete.push_back(strip->unitList()[static_cast<size_t>(index)]->alpha());
    }
    // One view is expected in both tests that tap a photo, though the strip then lists more items:
    // fading photos and the add button are left out of the preview set.
    void unitCellTouched_show(int index, const UnitImageViews& views) override {
        shown.push_back(index);
        EXPECT_EQ(views.size(), 1u);
    }
};

QImage photo() {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return image;
}

// The order is that of unitList(), not left to right on screen, so an add button added first stays
// first here even when it stands last.
std::vector<double> xs(const UnitView& strip) {
    std::vector<double> result;
    for (const auto& cell : strip.unitList()) result.push_back(cell->frame().x());
    return result;
}

class UnitViewTest : public testing_support::UITest {
  protected:
    // The screen is configured before the strip is built because item sizes depend on its width.
    // ByScreen relies on the constructor's default sizing and a frame 40 narrower than the screen;
    // other sizings get the full width.
    std::shared_ptr<UnitView> make(double screenWidth,
                                   UnitView::Sizing sizing = UnitView::Sizing::ByScreen) {
        ui::Screen::configure({screenWidth, 667});
        strip_ = sizing == UnitView::Sizing::ByScreen
                     ? std::make_shared<UnitView>(QRectF(0, 0, screenWidth - 40, 120))
                     : std::make_shared<UnitView>(QRectF(0, 0, screenWidth, 120), sizing);
        owner_ = std::make_shared<Owner>();
        owner_->strip = strip_.get();
        strip_->setDelegate(owner_);
        return strip_;
    }
    // The item is a place in unitList(), fading items included, so it can differ from the index
    // the owner is told.
    static void del(UnitView& strip, size_t item) {
        strip.unitList()[item]->deleteButton()->sendActionsForControlEvents(
            ui::Control::TouchUpInside);
    }

    std::shared_ptr<UnitView> strip_;
    std::shared_ptr<Owner> owner_;
};

TEST_F(UnitViewTest, PhotoStripPlacesThreeItemsBySideAndGapOfTheScreen) {
    struct Case {
        double w;
        int side;
        std::vector<double> x;
    };
    // The gaps fit the whole part of (strip width - 3 sides) / 4. For 375 the strip is 335 wide,
    // 35 / 4 gives 8, and items start at 8, 8 + 108 = 116 and 224.
    for (const Case& c : {Case{320, 80, {10, 100, 190}}, Case{375, 100, {8, 116, 224}},
                          Case{414, 100, {18, 136, 254}}}) {
        auto strip = make(c.w);
        for (int i = 0; i < 3; ++i) strip->addNewUnit(photo(), "");
        advance(1);
        EXPECT_EQ(UnitView::itemSide(), c.side) << c.w;
        EXPECT_EQ(xs(*strip), c.x) << c.w;
        EXPECT_DOUBLE_EQ(strip->unitList().back()->alpha(), 1.0);
        EXPECT_DOUBLE_EQ(strip->unitList().back()->frame().width(), c.side);
    }
}

TEST_F(UnitViewTest, DeletingTheMiddlePhotoReportsItFirstThenClosesTheGap) {
    auto strip = make(375);
    for (int i = 0; i < 3; ++i) strip->addNewUnit(photo(), "");
    advance(1);
    del(*strip, 1);
    ASSERT_EQ(owner_->deleted, std::vector<int>{1});
    EXPECT_DOUBLE_EQ(owner_->alphaAtDelete[0], 1.0);  // heard of before the fade starts
    EXPECT_EQ(strip->unitList().size(), 3u);          // still fading
    // When the removal is over, the third photo has moved from 224 to the place of the deleted
    // one, 116.
    advance(0.15);
    advance(0.5);
    EXPECT_EQ(strip->unitList().size(), 2u);
    EXPECT_EQ(xs(*strip), (std::vector<double>{8, 116}));
}

TEST_F(UnitViewTest, AFadingPhotoIsNotDeletedTwiceAndLaterDeletesCountOnlyTheRest) {
    auto strip = make(375);
    for (int i = 0; i < 3; ++i) strip->addNewUnit(photo(), "");
    advance(1);
    del(*strip, 0);
    advance(0.1);
    del(*strip, 0);  // the same item again while it fades
    EXPECT_EQ(owner_->deleted, std::vector<int>{0});
    // The last item is now the owner's photo 1, although the strip still holds three.
    del(*strip, 2);
    EXPECT_EQ(owner_->deleted, (std::vector<int>{0, 1}));
    // A tap on the fading item previews nothing; a tap on the one left previews photo 0.
    strip->unitList()[0]->sendActionsForControlEvents(ui::Control::TouchUpInside);
    strip->unitList()[1]->sendActionsForControlEvents(ui::Control::TouchUpInside);
    EXPECT_EQ(owner_->shown, std::vector<int>{0});
    advance(1);
    ASSERT_EQ(strip->unitList().size(), 1u);
    EXPECT_EQ(xs(*strip), std::vector<double>{8});
    // An add after the deletions lands right after what is left.
    strip->addNewUnit(photo(), "");
    advance(1);
    EXPECT_EQ(xs(*strip), (std::vector<double>{8, 116}));
}

TEST_F(UnitViewTest, LiveStripKeepsItsAddButtonAfterThePhotos) {
    auto strip = make(375, UnitView::Sizing::Quarters);
    EXPECT_EQ(UnitView::itemSide(), 85);
    EXPECT_EQ(UnitView::itemGap(), 5);
    strip->addNewUnit(photo(), "", UnitView::Item::AddButton);
    advance(1);
    EXPECT_EQ(xs(*strip), std::vector<double>{5});
    EXPECT_TRUE(strip->currentCell()->deleteButton()->isHidden());
    strip->addNewUnit(photo(), "");
    advance(1);
    // Side 85 and gap 5 make a pitch of 90: the photo takes 5 and pushes the add button to 95.
    EXPECT_EQ(xs(*strip), (std::vector<double>{95, 5}));  // add button is item 0, now after
    strip->currentCell()->sendActionsForControlEvents(ui::Control::TouchUpInside);
    EXPECT_EQ(owner_->shown, std::vector<int>{0});

    // Four photos (five items): any deletion takes the front-move path and ends in place.
    for (int i = 0; i < 3; ++i) strip->addNewUnit(photo(), "");
    advance(1);
    EXPECT_EQ(xs(*strip), (std::vector<double>{365, 5, 95, 185, 275}));
    // Item 2 is the second photo, as the add button is item 0. The delete reports 2, counting the
    // button, whereas the tap on item 1 above reported photo 0.
    del(*strip, 2);
    EXPECT_EQ(owner_->deleted, std::vector<int>{2});
    advance(1);
    EXPECT_EQ(xs(*strip), (std::vector<double>{275, 5, 95, 185}));

    // The side is read from the class, not from a strip, so a new screen and strip come first.
    // Both sides fit the whole part of (width - 35) / 4: 340 / 4 = 85 and 285 / 4 = 71.25.
    ui::Screen::configure({320, 667});
    UnitView narrow(QRectF(0, 0, 320, 100), UnitView::Sizing::Quarters);
    EXPECT_EQ(UnitView::itemSide(), 71);
}

}  // namespace

#include "components/SelectView.h"

namespace {

struct Chooser : components::ShareMoreDelegate {
    QStringList calls;
    void pickPhoto() override { calls << "pickPhoto"; }
    void camera_photo() override { calls << "camera_photo"; }
    void pickVideo() override { calls << "pickVideo"; }
    void camera_video() override { calls << "camera_video"; }
    void location() override { calls << "location"; }
};

TEST_F(UnitViewTest, SelectViewPlacesItsButtonsByWidthAndPassesTheChoiceOn) {
    // The places fit three buttons 63 wide with four equal spaces: (320 - 189) / 4 = 32.75, then
    // 32.75 + 95.75 = 128.5.
    for (const auto& [w, xs] : {std::pair{320.0, std::vector<double>{32.75, 128.5, 224.25}},
                                std::pair{375.0, std::vector<double>{46.5, 156, 265.5}}}) {
        ui::Screen::configure({w, 667});
        auto panel = std::make_shared<components::SelectView>(QRectF(0, 0, w, 124));
        EXPECT_DOUBLE_EQ(panel->photoButton()->frame().x(), xs[0]);
        EXPECT_DOUBLE_EQ(panel->cameraButton()->frame().x(), xs[1]);
        EXPECT_DOUBLE_EQ(panel->cameraChatButton()->frame().x(), xs[2]);
        auto chooser = std::make_shared<Chooser>();
        panel->setDelegate(chooser);
        for (const auto& button :
             {panel->photoButton(), panel->cameraButton(), panel->cameraChatButton()})
            button->sendActionsForControlEvents(ui::Control::TouchUpInside);
        // One list for all callbacks checks the order and also that nothing else was called. The
        // third button, cameraChatButton, ends in pickVideo, not camera_video.
        EXPECT_EQ(chooser->calls, QStringList({"pickPhoto", "camera_photo", "pickVideo"}));
    }
}

}  // namespace
