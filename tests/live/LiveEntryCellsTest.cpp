// The timeline's entry cells per screen width: which cell an entry gets, the row heights, and
// the frames of the shared frame, the picture grids, the one-picture, video and voice cells; an
// animated video poster asked for once.

#include "tests/support/ScriptedServer.h"
#include "tests/support/UITest.h"

#include "live/LiveEntryCells.h"
#include "platform/foundation/HttpClient.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/Screen.h"

#include <QFile>

using foundation::Array;
using foundation::Dict;

namespace {

// The url points at port 1 of the local machine, so these records serve for their sizes and not
// for a picture to load.
Dict picture(int width, int height) {
    return Dict{{"url", "http://127.0.0.1:1/p.jpg"}, {"width", width}, {"height", height}};
}

// With a count of 0 the body is still a list, just an empty one, which is a different case from a
// body of the wrong type. The description has to be passed percent-encoded, because entryText
// decodes it.
Dict pictures(int count, const QString& description = {}) {
    Array body;
    for (int i = 0; i < count; ++i) body.push_back(picture(800, 600));
    return Dict{{"type", "2"}, {"body", body}, {"description", description}};
}

// One screen width with the offsets that don't follow from it by a formula. cx is the left edge of
// both the clock icon and the content text, dx that of the date, and k shifts the two owner
// buttons sideways.
struct WidthCase {
    std::string name;
    double width;
    double cx, dx, k;
};

class EntryCellTest : public testing_support::UITest,
                      public ::testing::WithParamInterface<WidthCase> {
  protected:
    // The cells are built and laid out without being handed a width, while entryRowHeight gets one
    // as an argument. The simulated screen must therefore have the same width as the expectations,
    // or the two would disagree.
    QSizeF screenSize() const override {
        return {GetParam().width, GetParam().width == 320   ? 568.0
                                  : GetParam().width == 375 ? 667.0
                                                            : 736.0};
    }

    /// The frame parts every cell places the same way for a card of height B.
    static void expectFrame(const live::LiveEntryCell& cell, double B) {
        const auto& c = GetParam();
        const double W = c.width;
        const double bgW = W - 60;
        EXPECT_EQ(cell.line->frame(), QRectF(24, 0, 2, B));
        // The card starts 15 points above the cell's origin and keeps its full height B, so it
        // ends at B - 15, while the line beside it runs from 0 to B.
        EXPECT_EQ(cell.bgView->frame(), QRectF(50, -15, bgW, B));
        EXPECT_EQ(cell.name->frame(), QRectF(0, -7, W - 80, 21));
        EXPECT_EQ(cell.timeImageView->frame(), QRectF(c.cx, B - 23, 15, 15));
        EXPECT_EQ(cell.date->frame(), QRectF(c.dx, B - 26, W - 80, 21));
        // k moves both buttons together. At width 320 the card is 260 wide and k is 1, so delete
        // starts at 260 - 50 + 1 = 211 and modify at 260 - 110 + 1 = 151.
        EXPECT_EQ(cell.deleteButton->frame(), QRectF(bgW - 50 + c.k, B - 31, 50, 30));
        EXPECT_EQ(cell.modifyButton->frame(), QRectF(bgW - 110 + c.k, B - 31, 70, 30));
        EXPECT_EQ(cell.headerImageView->frame(), QRectF(10, 20, 50, 50));
    }
};

TEST_P(EntryCellTest, TextCellIsAsHighAsItsRow) {
    const double W = GetParam().width;
    const Dict empty{{"type", "1"}, {"body", ""}};
    EXPECT_EQ(live::entryRowHeight(empty, W), 71);
    live::LiveDetailTexTableViewCell cell;
    // This cell's updateFrame takes the text height plus 61, and the card adds 10 more. An empty
    // text is thus passed as 61 and gives 71, the same as entryRowHeight; if the two sums drift
    // apart, the card no longer fits its row.
    cell.updateFrame(61);
    expectFrame(cell, 71);
    EXPECT_EQ(cell.content->frame(), QRectF(GetParam().cx, 25, W - 75, 11));

    // Two lines of text: the row and the card grow by the measured height.
    const Dict text{{"type", "1"}, {"body", "%E7%9B%B4%E6%92%AD+%E7%8E%B0%E5%9C%BA%2B1"}};
    // A plus sign stands for a space and %2B for a real plus. The order of decoding matters:
    // undoing the percent escapes first and replacing plus signs afterwards would turn the %2B
    // into a space too.
    EXPECT_EQ(live::entryText(text), QStringLiteral("直播 现场+1"));
    // W - 75 is the width of the content label. Measuring at another width would wrap the text
    // differently and give a height the label doesn't have.
    const double t = live::entryTextHeight(live::entryText(text), W - 75);
    EXPECT_GT(t, 0);
    EXPECT_EQ(live::entryRowHeight(text, W), t + 71);
    // The height is narrowed to float here and then compared without a tolerance, so t + 61 has to
    // survive the conversion unchanged, as a whole number of ordinary size does.
    cell.updateFrame(static_cast<float>(t + 61));
    EXPECT_EQ(cell.cardHeight(), t + 71);
}

TEST_P(EntryCellTest, PictureGridsAndTheirRows) {
    const double W = GetParam().width;
    // s is the width of a tile after the 1-point gaps are taken off, block the height the grid
    // adds to the row. At width 320 two pictures give s = 259 / 2 = 129.5 and block = 3 * 260 / 8
    // = 97.5. The block ignores the gap, so it is slightly more than the tile height of 97.125.
    struct Grid {
        int count;
        double s;
        double block;
    };
    for (const Grid& g :
         {Grid{2, (W - 61) / 2, 3 * (W - 60) / 8}, Grid{3, (W - 62) / 3, (W - 60) / 4},
          Grid{4, (W - 61) / 2, 3 * (W - 60) / 4}}) {
        SCOPED_TRACE(g.count);
        EXPECT_EQ(live::entryRowHeight(pictures(g.count), W), g.block + 66);
        std::unique_ptr<live::LivePictureGridCell> cell;
        if (g.count == 2) cell = std::make_unique<live::LiveDetailImageTableViewCell_2>();
        if (g.count == 3) cell = std::make_unique<live::LiveDetailImageTableViewCell_3>();
        if (g.count == 4) cell = std::make_unique<live::LiveDetailImageTableViewCell_4>();
        // This must be an ASSERT, since the lines below index the tiles and would read past the
        // end of a shorter list.
        ASSERT_EQ(static_cast<int>(cell->tiles.size()), g.count);
        // Unlike in the text cell, the first argument is the caption height alone; the cell works
        // out the grid height itself. The second is the row's index, which the cell keeps.
        cell->updateFrame(0, 7);
        EXPECT_EQ(cell->currentIndex, 7);
        expectFrame(*cell, g.block + 66);
        EXPECT_EQ(cell->tiles[0]->frame(), QRectF(0, 35, g.s, 3 * g.s / 4));
        EXPECT_EQ(cell->tiles[1]->frame(), QRectF(g.s + 1, 35, g.s, 3 * g.s / 4));
        if (g.count == 3) {
            // At width 320 a tile is 258 / 3 = 86 wide, so the third starts at 174 and ends at
            // 260, exactly the card's right edge.
            EXPECT_EQ(cell->tiles[2]->frame().x(), 2 * g.s + 2);
        }
        if (g.count == 4) {
            // The second row starts one tile height and a 1-point gap below the top of the first,
            // hence 35 + 1 = 36.
            EXPECT_EQ(cell->tiles[2]->frame(), QRectF(0, 36 + 3 * g.s / 4, g.s, 3 * g.s / 4));
            EXPECT_EQ(cell->tiles[3]->frame(), QRectF(g.s + 1, 36 + 3 * g.s / 4, g.s, 3 * g.s / 4));
        }
        // The tags follow the order of the tiles from 0, so a tapped button's tag gives the index
        // of its picture.
        for (int i = 0; i < g.count; ++i) EXPECT_EQ(cell->tileButtons[i]->tag(), i);
        // A caption: the row grows by it and 15 more; the text sits 7 points under the grid.
        cell->updateFrame(40, 7);
        expectFrame(*cell, 40 + g.block + 81);
        // The caption hangs under the lowest row of tiles. With four pictures that row begins at
        // tile 2; with two or three the single row begins at tile 0.
        const QRectF anchor = cell->tiles[g.count == 4 ? 2 : 0]->frame();
        EXPECT_EQ(cell->content->frame(), QRectF(GetParam().cx, anchor.bottom() + 7, W - 75, 40));
    }
    // Seven pictures: the four-picture cell and its height.
    EXPECT_EQ(live::entryCellKind(pictures(7)), live::EntryCellKind::Pictures4);
    EXPECT_EQ(live::entryRowHeight(pictures(7), W), 3 * (W - 60) / 4 + 66);
}

TEST_P(EntryCellTest, OnePictureScaledOrFourByThree) {
    const double W = GetParam().width;
    const double B = W - 60;
    const Dict scaled{{"type", "2"}, {"body", Array{picture(800, 600)}}};
    // The picture fills the card's width and keeps its proportions: at width 320 that is 260 / 800
    // * 600 = 195, and the row is 266.
    EXPECT_DOUBLE_EQ(live::entryRowHeight(scaled, W), B / 800 * 600 + 71);
    const Dict tall{{"type", "2"}, {"body", Array{picture(600, 900)}}};
    // A portrait picture of 600 by 900 is 1.5 times as high as the card is wide, still under the
    // limit of twice the width, so it isn't cut.
    EXPECT_DOUBLE_EQ(live::entryRowHeight(tall, W), B / 600 * 900 + 71);
    // No size given: a 4:3 box.
    const Dict unsized{{"type", "2"}, {"body", Array{picture(0, 600)}}};
    // A width of 0 can't be divided by, so the height of 600 that came with it is ignored as well.
    EXPECT_DOUBLE_EQ(live::entryRowHeight(unsized, W), 0.75 * B + 71);
    // Whatever height a record claims, the block is at most twice the card's width.
    const Dict needle{{"type", "2"}, {"body", Array{picture(1, 2147483647)}}};
    // Without the limit this row would be about 558 billion points high at width 320; with it the
    // row is 2 * 260 + 71 = 591.
    EXPECT_DOUBLE_EQ(live::entryRowHeight(needle, W), 2 * B + 71);

    live::LiveDetailImageTableViewCell cell;
    const double P = B / 800 * 600;
    cell.updateFrame(static_cast<float>(P + 61), 0);
    // P may carry a rounding error from B / 800, so the expected value goes through the same
    // narrowing to float as the argument. Only then can the frames be compared exactly.
    expectFrame(cell, static_cast<float>(P + 61) + 10.0F);
    EXPECT_EQ(cell.mainImageView->frame(), QRectF(0, 30, B, static_cast<float>(P + 61) - 55.0));
    // With a caption the card is the caption and 15 points taller.
    cell.updateFrame(static_cast<float>(P + 76), 20);
    // The 25 is the 10 points the card adds without a caption plus the 15 that come with one. At
    // width 320 this makes 195 + 76 + 20 + 25 = 316.
    EXPECT_NEAR(cell.cardHeight(), P + 76 + 20 + 25, 1e-3);
    EXPECT_NEAR(cell.content->frame().y(), cell.mainImageView->frame().bottom() + 7, 1e-3);
}

TEST_P(EntryCellTest, VideoPosterAndPlayButton) {
    const double W = GetParam().width;
    const double block = 3 * (W - 60) / 4;
    live::LiveDetailVideoTableViewCell cell;
    // Poster and play button are checked before updateFrame, so the constructor must already have
    // placed them. The poster is a point higher than the block that the row height counts.
    EXPECT_EQ(cell.mainImageView->frame(), QRectF(0, 35, W - 60, block + 1));
    // The button's middle is at (W - 140) / 2 + 40, which is half the card's width. At 320 its
    // frame starts at 90, 92.5.
    EXPECT_EQ(cell.showVideoButton->frame(), QRectF((W - 140) / 2, (block - 80) / 2 + 35, 80, 80));
    cell.updateFrame(0);
    expectFrame(cell, block + 66);
    EXPECT_EQ(live::entryRowHeight(Dict{{"type", "3"}, {"body", "http://v/1.mp4"}}, W), block + 66);
    cell.updateFrame(30);
    // The caption starts 7 points under the poster, whose extra point counts here: 35 + 195 + 1 +
    // 7 = 238 at width 320.
    EXPECT_EQ(cell.content->frame(), QRectF(GetParam().cx, 35 + block + 1 + 7, W - 75, 30));
    EXPECT_EQ(cell.cardHeight(), 30 + block + 81);
}

TEST_P(EntryCellTest, VoiceCardKeepsToItsRowWhateverItShowedBefore) {
    const double W = GetParam().width;
    live::LiveDetailAudioTableViewCell cell;
    EXPECT_EQ(cell.playButton->frame(), QRectF(10, 38, W - 100, 40));
    // The duration lies inside the play button's frame and ends 10 points before its right edge:
    // at width 320 it spans 120 to 220, the button 10 to 230.
    EXPECT_EQ(cell.duration->frame(), QRectF(W - 200, 48, 100, 21));
    EXPECT_EQ(live::entryRowHeight(Dict{{"type", "4"}}, W), 120);
    cell.updateFrame(40);
    // The caption adds just its own height to the 120 of a bare voice row, without the 15 extra
    // points of the grids and the video cell.
    expectFrame(cell, 160);
    // Reused for a row without a caption: the card follows that row, not the last one.
    cell.updateFrame(0);
    expectFrame(cell, 120);
    EXPECT_EQ(cell.content->frame(), QRectF(GetParam().cx, 85, W - 75, 0));
}

// The names become part of the test names, so they have to be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Widths, EntryCellTest,
                         ::testing::Values(WidthCase{"w320", 320, 9, 30, 1},
                                           WidthCase{"w375", 375, 12, 32, -4},
                                           WidthCase{"w414", 414, 14, 34, -6}),
                         [](const auto& info) { return info.param.name; });

class EntryKindTest : public testing_support::UITest {};

TEST_F(EntryKindTest, CellByTypeAndPictureCount) {
    using live::EntryCellKind;
    struct Case {
        Dict entry;
        EntryCellKind kind;
    };
    // The type may be a string or a number, and an unknown one falls back to text instead of
    // leaving the entry without a cell.
    const std::vector<Case> cases = {
        {Dict{{"type", "1"}, {"body", "a"}}, EntryCellKind::Text},
        {Dict{{"type", "5"}, {"body", "a"}}, EntryCellKind::Text},
        {Dict{{"type", "x"}, {"body", "a"}}, EntryCellKind::Text},
        {Dict{{"type", 3}}, EntryCellKind::Video},
        {Dict{{"type", "4"}}, EntryCellKind::Audio},
        {pictures(1), EntryCellKind::Picture},
        {pictures(2), EntryCellKind::Pictures2},
        {pictures(3), EntryCellKind::Pictures3},
        {pictures(4), EntryCellKind::Pictures4},
        // No pictures at all: the row shows its caption as text instead of an empty grid.
        {pictures(0, "%E6%97%A0"), EntryCellKind::Text},
        {Dict{{"type", "2"}, {"body", "not a list"}}, EntryCellKind::Text},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(live::entryCellKind(c.entry), c.kind)
            << foundation::toJson(c.entry).toStdString();
    }
    // The text of a picture entry comes from its description, decoded like a text body. A body
    // that isn't a list is therefore not shown as text, and without a description the result is
    // empty.
    EXPECT_EQ(live::entryText(pictures(0, "%E6%97%A0")), QStringLiteral("无"));
    EXPECT_EQ(live::entryText(Dict{{"type", "2"}, {"body", "not a list"}}), QString());
}

TEST_F(EntryKindTest, AuthorAndOwnerButtons) {
    live::LiveDetailTexTableViewCell cell;
    const Dict entry{{"type", "1"},
                     {"uid", "7"},
                     {"nickname", "小李"},
                     {"liverolename", ""},
                     {"date", "12-14 20:00"}};
    // Viewer and author are both 7, so the owner's buttons show. The index 3 goes into their tags,
    // and the empty liverolename gives way to the nickname.
    cell.fillFrame(entry, QStringLiteral("7"), 3, QStringLiteral("修改描述"));
    EXPECT_EQ(cell.name->text(), QStringLiteral("小李"));
    EXPECT_EQ(cell.date->text(), QStringLiteral("12-14 20:00"));
    EXPECT_FALSE(cell.deleteButton->isHidden());
    EXPECT_FALSE(cell.modifyButton->isHidden());
    EXPECT_EQ(cell.deleteButton->tag(), 3);
    EXPECT_EQ(cell.modifyButton->tag(), 3);

    Dict reporter = entry;
    reporter.insert("liverolename", "记者王");
    // The same cell is filled again after it showed the buttons, so fillFrame has to hide them
    // actively and can't rely on their initial state.
    for (const QString& viewer : {QStringLiteral("8"), QString()}) {
        cell.fillFrame(reporter, viewer, 0, QStringLiteral("修改描述"));
        EXPECT_EQ(cell.name->text(), QStringLiteral("记者王"));
        EXPECT_TRUE(cell.deleteButton->isHidden());
        EXPECT_TRUE(cell.modifyButton->isHidden());
    }
    // An entry without an author id is nobody's, also not a logged-out reader's.
    cell.fillFrame(Dict{{"type", "1"}}, QString(), 0, QStringLiteral("修改描述"));
    EXPECT_TRUE(cell.deleteButton->isHidden());
}

// A GIF poster is downloaded once: the still picture and the animation both come from that one
// download, and a poster already in the image cache (in memory, or only on disk) animates from
// the cache's file without asking the server again.
TEST_F(EntryKindTest, GifPosterIsAskedForOnceAndAnimatesFromTheCache) {
    QFile gif(QStringLiteral(ZOVELLE_SOURCE_DIR "/resources/images/rungif.gif"));
    ASSERT_TRUE(gif.open(QIODevice::ReadOnly));
    testing_support::ScriptedServer server;
    server.answer("/media/poster.gif", {200, gif.readAll().toStdString(), "image/gif"});
    const QString poster = QString::fromStdString(server.baseURL()) + "media/poster.gif";
    // Requests are counted by path, so other traffic to the server doesn't disturb the count.
    const auto asked = [&server] {
        int count = 0;
        for (const auto& request : server.received())
            count += request.path == "/media/poster.gif" ? 1 : 0;
        return count;
    };
    const auto showAndAnimate = [&](const QString& step) {
        SCOPED_TRACE(step.toStdString());
        // A new cell for each step makes sure the animation isn't left over from the step before.
        auto cell = ui::make<live::LiveDetailVideoTableViewCell>();
        cell->showPoster(poster);
        // Waiting for the animation alone would not be enough: a second download could still be
        // under way and be missing from the count afterwards.
        EXPECT_TRUE(waitFor([&] {
            return cell->mainImageView->isAnimating() &&
                   foundation::HttpClient::pendingCount() == 0;
        }));
        EXPECT_EQ(cell->mainImageView->animationImages().size(), 6u);
    };

    // Both stores have to be empty at the start, or a poster left there would make the first step
    // finish without a request.
    ui::ImageCache::shared().clearMemory();
    ui::ImageCache::shared().clearDisk();
    showAndAnimate(QStringLiteral("downloaded"));
    EXPECT_EQ(asked(), 1);
    EXPECT_FALSE(ui::ImageCache::cachePathForKey(ui::ImageCache::cacheKeyForURL(poster)).isEmpty());
    showAndAnimate(QStringLiteral("in memory"));
    // Clearing memory but not the disk leaves the file as the sole source for the last step.
    ui::ImageCache::shared().clearMemory();
    showAndAnimate(QStringLiteral("on disk"));
    EXPECT_EQ(asked(), 1);

    // Keys are the cache's own file names; nothing else reads a file.
    EXPECT_TRUE(ui::ImageCache::cacheKeyForURL(QString()).isEmpty());
    EXPECT_TRUE(ui::ImageCache::cachePathForKey(QStringLiteral("../defaults.json")).isEmpty());
}

}  // namespace
