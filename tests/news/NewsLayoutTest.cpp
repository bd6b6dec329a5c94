// Frames of the rows, the strip, the banner and the editor per screen width, as tables.

#include "tests/support/UITest.h"

#include "news/BYListBar.h"
#include "news/BYListItem.h"
#include "news/HMBannerView/HMBannerView.h"
#include "news/ImageScrollView.h"
#include "news/NewsListCells.h"
#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"

using foundation::Array;
using foundation::Dict;

namespace {

// Holds the values that follow no single formula across the three widths, such as the title's 180,
// 220 and 259. Frames that do follow one are worked out from the width inside the tests.
struct WidthCase {
    double width;
    double titleWidth;  ///< standard row title
    // Stays 15 points right of iconX at each width, as in 317 and 302, so the two change together.
    double countX;      ///< count label x on the standard and large-picture rows
    double iconX;       ///< count icon x
    double photoY;      ///< gallery pictures
    double photoHeight;
    double coverHeight;  ///< large-picture cover
    double tileFont;     ///< video tile title
    double adFill;       ///< 1 when the advertisement fills its frame
};

// UITest already brings the GoogleTest fixture, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class LayoutTest : public testing_support::UITest, public ::testing::WithParamInterface<WidthCase> {
  protected:
    // The rows are built without a size, so the width reaches them through this screen. A width
    // other than 320 or 375 gets the height 736, so a new WidthCase may need a branch here.
    QSizeF screenSize() const override {
        return {GetParam().width, GetParam().width == 320   ? 568.0
                                  : GetParam().width == 375 ? 667.0
                                                            : 736.0};
    }
};

TEST_P(LayoutTest, RowsFollowTheScreenWidth) {
    const auto& c = GetParam();
    const double W = c.width;
    news::NewsListTableViewCell row;
    EXPECT_EQ(row.title->frame(), QRectF(135, 10, c.titleWidth, 52));
    EXPECT_EQ(row.commentNumber->frame().x(), c.countX);
    EXPECT_EQ(row.tipsImage->frame().x(), c.iconX);
    EXPECT_EQ(row.videoImage->frame(), QRectF(15, 57, 26, 25));
    EXPECT_EQ(row.tipsLabel->frame(), QRectF(W - 70, 68, 60, 21));

    news::YingXLTableViewCell large;
    EXPECT_EQ(large.coverImageView->frame(), QRectF(10, 10, W - 20, c.coverHeight));
    EXPECT_EQ(large.commentNumber->frame().x(), c.countX);
    EXPECT_EQ(large.tipsImage->frame().x(), c.iconX);

    news::PhotosTableViewCell gallery;
    // The 50 is two side margins of 15 and two gaps of 10. At 375 each picture is about 108.3
    // wide, and the third ends at 360, 15 short of the edge.
    const double w = (W - 50) / 3;
    EXPECT_EQ(gallery.photo_1->frame(), QRectF(15, c.photoY, w, c.photoHeight));
    EXPECT_EQ(gallery.photo_2->frame().x(), 15 + w + 10);
    EXPECT_EQ(gallery.photo_3->frame().x(), 15 + 2 * w + 20);

    news::AdvertisementTableViewCell ad;
    EXPECT_EQ(ad.bannerImage->frame(), QRectF(15, 9, W - 30, 80));
    // Only the 414 case expects the picture to fill its frame.
    EXPECT_EQ(ad.bannerImage->contentMode() == ui::ContentMode::ScaleAspectFill, c.adFill == 1);

    news::TopScrollTableViewCell top;
    // The picture is 30 points taller than the 9:16 height that the routing tests expect for a Top
    // row: 210 against 180 at 320.
    EXPECT_EQ(top.backgroundImage->frame(), QRectF(0, 0, W, W * 9 / 16 + 30));
}

// Each form of the date shows whole on its row, the line and the column name after it and
// clear of the count; the live and tip-off rows' date shows whole as well.
TEST_P(LayoutTest, TheDateShowsWholeWithTheLineAndTheColumnAfterIt) {
    // One row is refilled for each date, as a reused cell would be, so a frame left over from the
    // previous date shows up as a failure.
    news::NewsListTableViewCell row;
    for (const char* date : {"5月9日", "35分钟前", "2024-05-03 11:45", "2024-04-28 08:00"}) {
        SCOPED_TRACE(date);
        row.fillArticle(Dict{{"date", date}, {"catname", "无人机"}, {"likenum", "148"}}, false);
        const QRectF label = row.date->frame();
        EXPECT_GE(label.width(), row.date->sizeThatFits({}).width());
        EXPECT_GT(row.line->frame().left(), label.right());
        EXPECT_GT(row.column->frame().left(), row.line->frame().right());
        // The column's right end is taken from its text, not its frame, so a frame wider than the
        // text does not count as running into the icon.
        EXPECT_LE(row.column->frame().left() + row.column->sizeThatFits({}).width(),
                  row.tipsImage->frame().left());
    }
    // The same row now becomes a tagged one. Its date comes as a separate argument, and its limit
    // is the tag at the right instead of the count's icon.
    row.fillTagged(Dict{{"type", "live"}}, QStringLiteral("2024-05-03 11:45"));
    EXPECT_GE(row.date->frame().width(), row.date->sizeThatFits({}).width());
    EXPECT_LE(row.date->frame().right(), row.tipsLabel->frame().left());
}

TEST_P(LayoutTest, VideoStripTilesReachTheEnd) {
    const double W = GetParam().width;
    Array videos;
    for (int i = 0; i < 10; ++i)
        videos << Dict{
            {"id", QString::number(i)}, {"title", "片"}, {"duration", "01:00"}, {"thumb", ""}};
    auto strip = ui::make<news::ImageScrollView>(QRectF(0, 10, W, 160));
    strip->initPageViewWithViewController(videos);
    // A tile's width leaves 3.3 tiles to the screen, about 104.5 points at 375. The 110 in the
    // content width is eleven gaps of 10: one before each of the ten tiles and one after the last.
    const double T = (W - 30) / 3.3;
    EXPECT_DOUBLE_EQ(strip->scrollView()->contentSize().width(), 10 * T + 110);
    // The last tile ends 10 pt before the end of the content.
    const auto& tiles = strip->scrollView()->subviews();
    // Found by position: the last tile's picture is third from the end of the subviews and its
    // title second. The cast below relies on that order, so adding a view to a tile means changing
    // both indices.
    const QRectF lastPicture = tiles[tiles.size() - 3]->frame();
    EXPECT_DOUBLE_EQ(lastPicture.right() + 10, strip->scrollView()->contentSize().width());
    EXPECT_DOUBLE_EQ(lastPicture.height(), T * 0.75);
    const auto* title = static_cast<ui::Label*>(tiles[tiles.size() - 2].get());
    EXPECT_EQ(title->font(), ui::systemFont(GetParam().tileFont));

    // With no videos only the closing gap of 10 remains as content, and the old tiles must be
    // gone.
    strip->updateData({});
    EXPECT_EQ(strip->scrollView()->contentSize().width(), 10);
    EXPECT_TRUE(strip->scrollView()->subviews().empty());
}

TEST_P(LayoutTest, BannerGeometry) {
    const double W = GetParam().width;
    const double h = W * 9 / 16;
    auto banner = ui::make<news::HMBannerView>(
        QRectF(0, 0, W, h), 0,
        Array{Dict{{"type", "live"}, {"img", ""}, {"title", "一"}},
              Dict{{"type", "article"}, {"img", ""}, {"title", "二"}, {"video", "v"}}});
    // Set before the frames are read, as the expected ones belong to this style.
    banner->setPageControlStyle(2);
    EXPECT_EQ(banner->pageControl()->frame(), QRectF(W - 65, h - 22, 60, 15));
    // Ends at W - 70, 5 points before the page control, and starts 7 after the icon, which ends at
    // 31.
    EXPECT_EQ(banner->titleLabel()->frame(), QRectF(38, h - 30, W - 108, 30));
    EXPECT_EQ(banner->tipsImage()->frame(), QRectF(13, h - 23, 18, 15));
}

TEST_P(LayoutTest, EditorGridAndBarScrollRule) {
    const double W = GetParam().width;
    // Four columns with five gaps of 20. Index 5 is the second row's second item, so its x is 20 +
    // (w + 20) = w + 40, or 108.75 at 375.
    const double w = (W - 100) / 4;
    EXPECT_EQ(news::BYListItem::topFrame(5, W), QRectF(w + 40, 65, w, 25));
    EXPECT_EQ(news::BYListItem::topViewMaxY(8), 110);
    EXPECT_EQ(news::BYListItem::topViewMaxY(0), 65);
    // The lower group starts 50 below the end of the upper one: 110 + 50 with eight items, 65 + 50
    // with none.
    EXPECT_EQ(news::BYListItem::bottomFrame(0, 8, W).y(), 160);
    EXPECT_EQ(news::BYListItem::bottomFrame(0, 0, W).y(), 115);
    const double k = W == 320 ? 300 : W == 375 ? 350 : 380;
    // The arguments are a button's x, the content width and the screen width. At 375 an x of 225
    // scrolls to 25, an x of 100 stays at 0, and 900 stops near the end at 1000 - 350 - 32 = 618.
    EXPECT_EQ(news::BYListBar::scrollTarget(W - 150, 1000, W), W - 350);
    EXPECT_EQ(news::BYListBar::scrollTarget(100, 1000, W), 0);
    EXPECT_EQ(news::BYListBar::scrollTarget(900, 1000, W), 1000 - k - 32);
}

// The cast to int drops the decimals: to_string of a double gives "320.000000", and a dot is not
// allowed in a test name.
INSTANTIATE_TEST_SUITE_P(
    Widths, LayoutTest,
    ::testing::Values(WidthCase{320, 180, 290, 275, 48, 70, 300 * 9.0 / 16, 12, 0},
                      WidthCase{375, 220, 317, 302, 40, 80, 199.6875, 13, 0},
                      WidthCase{414, 259, 356, 341, 40, 80, 394 * 9.0 / 16, 13, 1}),
    [](const auto& info) { return std::to_string(static_cast<int>(info.param.width)); });

class GalleryRowTest : public testing_support::UITest {};

// A gallery of fewer than three pictures leaves the slots it does not fill empty rather than
// waiting on a placeholder, also in a row that showed three before, and fills them again after.
TEST_F(GalleryRowTest, SlotsWithoutAPictureStayEmpty) {
    news::PhotosTableViewCell row;
    const auto slotsShown = [&row] {
        QString shown;
        for (const auto& photo : {row.photo_1, row.photo_2, row.photo_3})
            shown += photo->isHidden() ? u'-' : u'P';
        return shown;
    };
    const QString a = QStringLiteral("http://127.0.0.1:9/a.png");
    const QString b = QStringLiteral("http://127.0.0.1:9/b.png");
    const QString c = QStringLiteral("http://127.0.0.1:9/c.png");
    // The order matters: three pictures come first so that a slot left showing is noticed, and
    // later rows must show slots hidden before. The last gallery has four pictures, and the fourth
    // gets no slot.
    for (const auto& [gallery, shown] :
         std::vector<std::pair<Array, QString>>{{{a, b, c}, "PPP"},
                                                {{a}, "P--"},
                                                {{a, b}, "PP-"},
                                                {{}, "---"},
                                                {{a, b, c, a}, "PPP"}}) {
        row.fill(Dict{{"gallery", gallery}, {"title", "图集"}});
        EXPECT_EQ(slotsShown(), shown) << gallery.size();
    }
}

TEST(ScrollTarget, OtherWidthsLeaveTheBarWhereItIs) {
    // No target is different from a target of 0, which would move the bar to its start.
    EXPECT_FALSE(news::BYListBar::scrollTarget(900, 1000, 360).has_value());
}

}  // namespace
