/*
 * Exercises the small shared views and helpers one at a time, without any of the app's pages.
 * Plain helpers are checked by their return values, while views are driven by simulated touches or
 * direct calls and then asked for their state. Whatever depends on time moves only when a test
 * calls advance(), so the checks sit at chosen moments before and after an animation or a toast
 * ends. The later blocks bring their own includes but go on using the fixture and the ui names
 * introduced above them.
 */
#include "tests/support/UITest.h"

#include "app/ZFProgressView.h"
#include "common/ObjectCategory.h"
#include "common/ViewFrame.h"
#include "platform/foundation/Dict.h"

using namespace ui;

namespace {

class SmallViewsTest : public testing_support::UITest {};

TEST_F(SmallViewsTest, FrameAccessorsMoveOrResizeKeepingTheRest) {
    View view(QRectF(10, 20, 30, 40));
    // The far edge is set by moving the view, not by stretching it: with a width of 30, a right
    // edge of 100 puts the left one at 70.
    common::setRight(view, 100);
    EXPECT_EQ(view.frame(), QRectF(70, 20, 30, 40));
    common::setBottom(view, 100);
    EXPECT_EQ(view.frame(), QRectF(70, 60, 30, 40));
    common::setWidth(view, 50);
    // The new width of 50 kept the left edge at 70. Centring on 0 then moves it to 0 - 50 / 2 =
    // -25.
    common::setCenterX(view, 0);
    EXPECT_EQ(view.frame(), QRectF(-25, 60, 50, 40));
    common::setOrigin(view, QPointF(1, 2));
    common::setSize(view, QSizeF(3, 4));
    EXPECT_EQ(view.frame(), QRectF(1, 2, 3, 4));
    EXPECT_EQ(common::right(view), 4);
    EXPECT_EQ(common::bottom(view), 6);
}

TEST_F(SmallViewsTest, EmptinessOfJsonValues) {
    // Parsed from text so that the null is a real JSON null, which differs from a key that is
    // missing.
    const auto parsed =
        foundation::parseJson(R"({"s":"","a":[],"n":null,"num":0,"d":{"k":1},"t":"x"})");
    const foundation::Dict d = parsed->toMap();
    struct Case {
        const char* key;
        bool notEmpty;
        bool valided;
        bool notEmptyDictionary;
    };
    // The number 0 is not empty, because only strings and containers are judged by their content.
    // An empty string or array is still a valid value; only null and a missing key are not.
    const Case cases[] = {{"s", false, true, false},       {"a", false, true, false},
                          {"n", false, false, false},      {"num", true, true, false},
                          {"d", true, true, true},         {"t", true, true, false},
                          {"missing", false, false, false}};
    for (const Case& c : cases) {
        const QVariant v = d.value(c.key);
        EXPECT_EQ(common::isNotEmpty(v), c.notEmpty) << c.key;
        EXPECT_EQ(common::isEmpty(v), !c.notEmpty) << c.key;
        EXPECT_EQ(common::isValided(v), c.valided) << c.key;
        EXPECT_EQ(common::isNotEmptyDictionary(v), c.notEmptyDictionary) << c.key;
    }
    // Only an explicit null counts as null here. A missing key passes this check although
    // isValided() refuses it, so the one cannot replace the other.
    EXPECT_FALSE(common::isNotNSNull(d.value("n")));
    EXPECT_TRUE(common::isNotNSNull(d.value("missing")));
}

TEST_F(SmallViewsTest, CountdownRingInTheLaunchAdvertisementsOrder) {
    app::ZFProgressView ring(QRectF(0, 0, 40, 40));
    ring.setProgress(1, true);
    ring.setProgressLineWidth(1);
    // The radius leaves room for the line inside the 40-point frame: (40 - 5) / 2 = 17.5.
    EXPECT_EQ(ring.trackRadius(), (40 - 5) / 2.0);  // the track's width is still 5 here
    ring.setBackgourndLineWidth(1);
    EXPECT_EQ(ring.trackRadius(), (40 - 5) / 2.0);  // not rebuilt by the width alone
    // Setting the duration rebuilds the rings with the widths set so far, which gives (40 - 1) / 2
    // = 19.5. The widths therefore have to be set before it.
    ring.setTimeDuration(3);
    EXPECT_EQ(ring.trackRadius(), (40 - 1) / 2.0);
    EXPECT_EQ(ring.progressRadius(), (40 - 1) / 2.0);
    EXPECT_TRUE(ring.isCounting());
    advance(1.5);
    // Half of the three seconds have passed and the ring is half full, so the fill runs at an even
    // speed.
    EXPECT_NEAR(ring.presentedStrokeEnd(), 0.5, 1e-6);
    advance(1.6);
    EXPECT_EQ(ring.presentedStrokeEnd(), 1.0);
    EXPECT_FALSE(ring.isCounting());

    // A second animation restarts the fill; its count stops at once since the steps are done.
    ring.setProgress(0.5, true);
    // The new fill starts from nothing and not from the full ring that the first one left.
    EXPECT_NEAR(ring.presentedStrokeEnd(), 0.0, 1e-6);
    advance(0.1);
    EXPECT_FALSE(ring.isCounting());
    advance(3);
    // The fill goes on after the count has stopped and comes to rest at the requested half.
    EXPECT_EQ(ring.presentedStrokeEnd(), 0.5);
}

TEST_F(SmallViewsTest, DottedRingCountsItsDots) {
    app::ZFProgressView ring(QRectF(0, 0, 40, 40), 2);
    ring.setGapWidth(30);
    // The gap is an angle in degrees, and the dots at both ends of the turn count: 360 / 30 + 1 =
    // 13, and with a gap of 10 it is 360 / 10 + 1 = 37.
    EXPECT_EQ(ring.trackDots(), 13);
    ring.setGapWidth(10);
    EXPECT_EQ(ring.trackDots(), 37);
    const QImage image = ring.renderImage(1);
    EXPECT_EQ(image.size(), QSize(40, 40));
}

}  // namespace

#include "common/MJChiBaoZiHeader.h"
#include "common/UICopyLabel.h"
#include "platform/ui/EditMenu.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"

namespace {

// Serves all the tests from here to the end, including those in the later blocks.
class SharedViewsTest : public testing_support::UITest {};

TEST_F(SharedViewsTest, CopyLabelTintsShowsOnlyCopyAndTurnsWhite) {
    auto label = make<common::UICopyLabel>(QRectF(20, 200, 200, 30));
    label->setText(QStringLiteral("可以拷贝的文字"));
    window_->addSubview(label);
    // Held for a full second, since the menu belongs to a long press and not to a tap.
    testing_support::EventGenerator::press(QPointF(60, 215), 1.0);
    EXPECT_EQ(label->backgroundColor(), QColor(204, 210, 223));
    ASSERT_TRUE(EditMenu::shared().isVisible());
    EXPECT_EQ(EditMenu::shared().titles(), std::vector<QString>{QStringLiteral("拷贝")});
    testing_support::EventGenerator::tap(QPointF(300, 600));  // outside the menu: it closes
    EXPECT_FALSE(EditMenu::shared().isVisible());
    EXPECT_EQ(label->backgroundColor(), QColor(Qt::white));

    label->handleTap();
    label->copy();
    EXPECT_EQ(Pasteboard::string(), QStringLiteral("可以拷贝的文字"));
    // The menu is shared by the whole process and would stay open for the next test.
    EditMenu::shared().hide();
}

TEST_F(SharedViewsTest, RefreshHeaderShowsThePictureForHowFarItIsPulled) {
    auto scroll = make<ScrollView>(QRectF(0, 0, 375, 667));
    scroll->setContentSize(QSizeF(375, 2000));
    window_->addSubview(scroll);
    int refreshed = 0;
    auto header = std::make_shared<common::MJChiBaoZiHeader>([&] { ++refreshed; });
    scroll->setRefreshHeader(header);
    EXPECT_EQ(header->currentImageIndex(), -1) << "pictures are decoded when first pulled";
    const double threshold = header->bounds().height();
    // A negative offset is a pull downwards. Half the header's height selects a picture part of
    // the way through but is not enough to start a refresh.
    scroll->setContentOffset(QPointF(0, -threshold / 2), false);
    EXPECT_EQ(header->currentImageIndex(), 30);  // the picture named "31"
    EXPECT_EQ(refreshed, 0);

    // A header that refreshes before anyone pulled it shows its loading pictures all the same.
    auto other = make<ScrollView>(QRectF(0, 0, 375, 667));
    window_->addSubview(other);
    auto refreshing = std::make_shared<common::MJChiBaoZiHeader>([] {});
    other->setRefreshHeader(refreshing);
    refreshing->beginRefreshing();
    EXPECT_TRUE(refreshing->gifView()->isAnimating());
    // An index of -1 would mean that no pictures were decoded, as with the first header before its
    // pull.
    EXPECT_GE(refreshing->currentImageIndex(), 0);
}

}  // namespace

#include "common/Helper.h"
#include "common/LabelContentSize.h"
#include "common/Toast.h"
#include "platform/ui/ProgressOverlay.h"

namespace {

// Looks at direct subviews only and returns them in the order they were added. The view owns the
// overlays, so the list must be fetched again once time has advanced and some may be gone.
std::vector<ProgressOverlay*> overlaysOn(View& view) {
    std::vector<ProgressOverlay*> found;
    for (const auto& child : view.subviews()) {
        if (auto* overlay = dynamic_cast<ProgressOverlay*>(child.get())) found.push_back(overlay);
    }
    return found;
}

TEST_F(SharedViewsTest, ToastsAndTheBlockingOverlayDrawOnTheKeyWindow) {
    common::Toast::showText(QStringLiteral("获取数据失败"), 2);
    common::Toast::showText(QStringLiteral("第二条"));
    auto overlays = overlaysOn(*window_);
    ASSERT_EQ(overlays.size(), 2u);
    EXPECT_EQ(overlays[0]->displayedText(), QStringLiteral("获取数据失败"));
    EXPECT_FALSE(overlays[0]->isUserInteractionEnabled());  // a toast leaves touches to the page
    advance(1.9);
    // The moment lies between the two durations: 1.9 s is past the second toast's time and its
    // fade, but short of the first one's 2 s.
    EXPECT_EQ(overlaysOn(*window_).size(), 1u);  // the 1.5 s one has faded out
    advance(0.5);
    EXPECT_TRUE(overlaysOn(*window_).empty());

    common::Helper::showHUD(QStringLiteral("上传中"));
    common::Helper::showHUD(QStringLiteral("上传图片"));
    overlays = overlaysOn(*window_);
    // The second call reuses the overlay and replaces its text, but it still counts as a second
    // request.
    ASSERT_EQ(overlays.size(), 1u);
    EXPECT_EQ(overlays[0]->displayedText(), QStringLiteral("上传图片"));
    EXPECT_TRUE(overlays[0]->dimBackground);
    EXPECT_EQ(window_->hitTest(QPointF(10, 10)), overlays[0]);  // it takes every touch
    common::Helper::removeHUD();
    advance(1);
    // Two requests need two removals. The second that has passed is long enough for a fade, so the
    // overlay is still there because of the count.
    EXPECT_EQ(overlaysOn(*window_).size(), 1u);
    common::Helper::removeHUD();
    advance(1);
    EXPECT_TRUE(overlaysOn(*window_).empty());
}

TEST_F(SharedViewsTest, LabelContentSizeGrowsWithTheTextAtTheLabelsWidth) {
    Label label(QRectF(0, 0, 100, 20));
    label.setText(QStringLiteral("短"));
    const QSizeF one = common::contentSize(label);
    label.setText(QStringLiteral("一段很长的文字，需要在一百点宽的标签里折成好几行才能放下。"));
    const QSizeF many = common::contentSize(label);
    // The label's width limits the measurement but its height of 20 does not, so wrapped text can
    // report more height than the label has.
    EXPECT_LE(many.width(), 100.0);
    EXPECT_GT(many.height(), 2 * one.height());
}

}  // namespace

#include "platform/ui/SearchBar.h"

namespace {

TEST_F(SharedViewsTest, SearchBarSkinDropsTheBackgroundAndPaintsTheField) {
    SearchBar bar(QRectF(0, 0, 375, 44));
    // The old text is there to show that applying the skin also clears the field.
    bar.setText(QStringLiteral("旧的"));
    QImage skin(10, 10, QImage::Format_ARGB32);
    skin.fill(Qt::red);
    common::Helper::changeSearchBar(bar, skin);
    // The bar keeps its parts inside a single container view. Once the skin is applied, only the
    // text field may be left in it.
    const auto& parts = bar.subviews().front()->subviews();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts.front()->className(), "SearchBarTextField");
    EXPECT_EQ(bar.backgroundColor(), QColor(239, 239, 239));
    EXPECT_EQ(bar.text(), "");
    EXPECT_EQ(bar.textField().background, skin);
}

}  // namespace
