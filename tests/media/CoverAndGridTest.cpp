// The rotating cover (a still start, a quarter turn in 2 s, stopping where it stands, the
// duration read once), and the recommended-columns grid
// (tile geometry per screen width, more or fewer columns than tiles).

#include "media/LumoRoundView.h"
#include "media/RecommendTableViewCell.h"

#include "tests/support/UITest.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

using media::LumoRoundView;
using media::RecommendTableViewCell;

// The fixture adds nothing of its own; the window and the virtual clock that advance() moves come
// from UITest.
class CoverTest : public testing_support::UITest {};

TEST_F(CoverTest, TheCoverTurnsOnceIn8SecondsAndStandsWhereItStopped) {
    auto cover = ui::make<LumoRoundView>(QRectF(1, 1, 110, 110));
    window_->addSubview(cover);
    EXPECT_DOUBLE_EQ(cover->angle(), 0);
    EXPECT_FALSE(cover->isTurning());
    cover->rotationDuration = 4.0F;  // read only when built: still 8 s a turn
    cover->play();
    advance(2.0);
    cover->pause();
    const double stopped = cover->angle();
    // Two of eight seconds is a quarter turn: 2π × 2 / 8 = π/2. Had the 4 set above been used, the
    // angle would be π, far outside the 0.05 tolerance.
    EXPECT_NEAR(stopped, std::numbers::pi / 2, 0.05);
    advance(5.0);
    EXPECT_DOUBLE_EQ(cover->angle(), stopped);
    cover->play();
    EXPECT_NEAR(cover->angle(), stopped, 1e-9);  // no jump
    advance(1.0);
    // The angle goes on from where it stopped: one more second adds 2π / 8 = π/4, and the five
    // paused seconds add nothing.
    EXPECT_NEAR(cover->angle(), stopped + std::numbers::pi / 4, 0.05);
    EXPECT_NEAR(cover->layer().cornerRadius, 55, 1e-9);
}

class GridTest : public testing_support::UITest {
  protected:
    // The catid equals the index, so a recorded tap shows both which position was hit and which
    // column it carried.
    static foundation::Array columns(int count) {
        foundation::Array list;
        for (int i = 0; i < count; ++i) {
            list.append(foundation::Dict{{"catid", QString::number(i)},
                                         {"catname", QStringLiteral("栏目%1").arg(i)},
                                         {"img", ""}});
        }
        return list;
    }
    struct Recorder : media::RecommendTableViewCellDelegate {
        void showMaterial(int position, const foundation::Dict& column) override {
            taps.append(
                QStringLiteral("%1:%2").arg(position).arg(column.value("catid").toString()));
        }
        QStringList taps;
    };
};

TEST_F(GridTest, TilesFollowTheScreenWidth) {
    struct Case {
        double width;
        int tile;
        double columns[3];
    };
    // The columns keep 20 points at the left and between tiles, and the tile takes a whole number
    // of points: (375 - 80) / 3 = 98.3 gives 98, so the tiles start at 20, 20 + 98 + 20 = 138 and
    // 256.
    for (const Case& c : {Case{320, 80, {20, 120, 220}}, Case{375, 98, {20, 138, 256}},
                          Case{414, 111, {20, 151, 282}}}) {
        SCOPED_TRACE(c.width);
        ui::Screen::configure(QSizeF(c.width, 736));
        const auto cell =
            ui::make<RecommendTableViewCell>(columns(6), QStringLiteral("RecommendTableViewCell"));
        for (int p = 0; p < 6; ++p) {
            EXPECT_EQ(cell->imageViewAt(p)->frame(),
                      QRectF(c.columns[p % 3], p < 3 ? 10 : 130, c.tile, 70));
            // The second row is not the first one shifted by 120: its title starts 3 points under
            // its image (200 to 203), the first row's 5 points (80 to 85).
            EXPECT_EQ(cell->titleAt(p)->frame(),
                      QRectF(c.columns[p % 3], p < 3 ? 85 : 203, c.tile, 35));
            EXPECT_EQ(cell->buttonAt(p)->frame(), cell->imageViewAt(p)->frame());
        }
    }
}

TEST_F(GridTest, MoreColumnsShowTheFirstSixAndMissingOnesAreInert) {
    const auto cell =
        ui::make<RecommendTableViewCell>(columns(8), QStringLiteral("RecommendTableViewCell"));
    auto recorder = std::make_shared<Recorder>();
    cell->delegate = recorder;
    cell->buttonDidClick(*cell->buttonAt(5));
    EXPECT_EQ(cell->titleAt(5)->text(), QStringLiteral("栏目5"));
    // The same cell is filled again with fewer columns, so the titles from position 2 on must lose
    // their old text.
    cell->updateData(columns(2));
    EXPECT_EQ(cell->titleAt(1)->text(), QStringLiteral("栏目1"));
    EXPECT_EQ(cell->titleAt(2)->text(), QString());
    cell->buttonDidClick(*cell->buttonAt(4));  // no column there: nothing
    cell->buttonDidClick(*cell->buttonAt(0));
    EXPECT_EQ(recorder->taps, (QStringList{"5:5", "0:0"}));
}

}  // namespace
