// The swipe cell in a table, driven by touches: where a drag settles (by distance and by
// velocity), taps on open and closed cells, the buttons and their holder, the delegate's calls
// in order, and which of the cell and the table takes a drag.

#include "tests/support/UITest.h"

#include "platform/ui/TableView.h"
#include "user/SWTableViewCell.h"

#include <QStringList>

#include <functional>

namespace {

using testing_support::EventGenerator;
using user::SWCellState;
using user::SWTableViewCell;
using user::UtilityButtons;

// Serves both as the table's row height and for aiming touches: in an unscrolled table the middle
// of row 2 lies at y = 2 * 100 + 50 = 250.
constexpr double kRow = 100;

// Builds new button objects on each call, so two lists with the same titles and colour are equal
// in looks but share no button. The tests of list replacement depend on that.
UtilityButtons buttons(std::initializer_list<const char*> titles, const QColor& colour = Qt::red) {
    UtilityButtons list;
    for (const char* title : titles)
        user::sw_addUtilityButtonWithColor(list, colour, QString::fromUtf8(title));
    return list;
}

// A table of swipe cells that records what the cells and the table tell it.
class SwipePage : public ui::ViewController,
                  public ui::TableViewDataSource,
                  public ui::TableViewDelegate,
                  public user::SWTableViewCellDelegate {
  public:
    // Runs once for each cell created, not when a cell is reused. A test that wants other buttons
    // must replace it before the page is shown.
    std::function<void(SWTableViewCell&)> setUp = [](SWTableViewCell& cell) {
        cell.setRightUtilityButtons(buttons({"取消收藏"}));
    };
    // While this is empty the question is not recorded in calls either, so tests that set neither
    // answer see a shorter list.
    std::optional<bool> hideOthers;  ///< the answer to "should hide on swipe"; none: not answered
    bool mayOpenRight = true;
    // One list for cells and table, so that the order between their calls can be checked. Tests
    // clear it to leave out what their preparation caused.
    QStringList calls;
    std::shared_ptr<ui::TableView> table;

    void viewDidLoad() override {
        table = ui::make<ui::TableView>(view()->bounds());
        // The page must be owned by a shared_ptr, as the fixture's make_shared provides. The
        // pointers built from self and this point to the page's interface part but share its
        // ownership count.
        const auto self = std::static_pointer_cast<SwipePage>(shared_from_this());
        table->setDataSource(std::shared_ptr<ui::TableViewDataSource>(self, this));
        table->setDelegate(std::shared_ptr<ui::TableViewDelegate>(self, this));
        view()->addSubview(table);
    }

    // Twenty rows of 100 points make 2000 points of content, which leaves the table room to
    // scroll.
    int numberOfRowsInSection(ui::TableView&, int) override { return 20; }
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
        return kRow;
    }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& path) override {
        // The cast gives null for an empty reuse queue as well as for a cell of another type;
        // either way a new cell is made.
        auto cell = std::dynamic_pointer_cast<SWTableViewCell>(
            tableView.dequeueReusableCellWithIdentifier("swipe"));
        if (!cell) {
            cell = ui::make<SWTableViewCell>(QStringLiteral("swipe"));
            // Done before the delegate is set, so whatever the cell does while getting its buttons
            // is not recorded.
            setUp(*cell);
            cell->setDelegate(std::shared_ptr<user::SWTableViewCellDelegate>(
                std::static_pointer_cast<SwipePage>(shared_from_this()), this));
        }
        // Set for new and reused cells alike, since a reused one still has the title of its former
        // row.
        cell->title()->setText(QStringLiteral("第 %1 行").arg(path.row));
        return cell;
    }
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override {
        calls << QStringLiteral("select %1").arg(path.row);
    }
    void didDeselectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override {
        calls << QStringLiteral("deselect %1").arg(path.row);
    }

    void didTriggerRightUtilityButtonWithIndex(SWTableViewCell& cell, std::size_t index) override {
        calls << QStringLiteral("right button %1 of %2").arg(index).arg(row(cell));
    }
    void didTriggerLeftUtilityButtonWithIndex(SWTableViewCell& cell, std::size_t index) override {
        calls << QStringLiteral("left button %1 of %2").arg(index).arg(row(cell));
    }
    // Recorded as a number: the tests below expect 0 for the closed middle and 2 for the open
    // right side.
    void scrollingToState(SWTableViewCell& cell, SWCellState state) override {
        calls << QStringLiteral("state %1 of %2").arg(static_cast<int>(state)).arg(row(cell));
    }
    // The row recorded is that of the cell being asked about, which is not the one being swiped.
    std::optional<bool> swipeableTableViewCellShouldHideUtilityButtonsOnSwipe(
        SWTableViewCell& cell) override {
        if (hideOthers) calls << QStringLiteral("hide? %1").arg(row(cell));
        return hideOthers;
    }
    bool canSwipeToState(SWTableViewCell& cell, SWCellState state) override {
        // A drag can ask this many times in a row. A question equal to the last entry is skipped,
        // which folds such a run into one "may"; questions about other states are not recorded.
        if (state == SWCellState::Right &&
            !calls.endsWith(QStringLiteral("may %1").arg(row(cell)))) {
            calls << QStringLiteral("may %1").arg(row(cell));
        }
        // Just the right side can be forbidden; the middle and the left are allowed whatever the
        // flag says.
        return state != SWCellState::Right || mayOpenRight;
    }
    void swipeableTableViewCellDidEndScrolling(SWTableViewCell& cell) override {
        calls << QStringLiteral("ended %1").arg(row(cell));
    }

    // A cell can report while the table has no place for it, for instance during a reload; its row
    // is then -1.
    int row(SWTableViewCell& cell) const {
        const auto path = table->indexPathForCell(&cell);
        return path ? path->row : -1;
    }
    // Null when the table has no swipe cell to give for that row.
    [[nodiscard]] std::shared_ptr<SWTableViewCell> cell(int row) const {
        return std::dynamic_pointer_cast<SWTableViewCell>(table->cellForRowAtIndexPath({0, row}));
    }
};

// Sends touches to the window at times taken from the run loop, so that distance, speed and
// stillness are exact and repeatable. A test first adjusts the page, then calls showPage, and then
// drags or taps.
class SWTableViewCellTest : public testing_support::UITest {
  protected:
    void SetUp() override {
        UITest::SetUp();
        // Only built here, not shown, so that a test can still change setUp and the delegate's
        // answers before the cells exist.
        page_ = std::make_shared<SwipePage>();
    }

    void showPage() {
        show(page_);
        advance(0.1);
    }

    /// A drag across the screen; `hold` seconds of stillness before the finger lifts (more than
    /// 0.1 s leaves no release velocity).
    void drag(QPointF from, QPointF to, double seconds, int steps, double hold) {
        // Static, so that a touch number is not repeated by later drags, even in other tests of
        // the same process.
        static int id = 1000;
        const int touch = ++id;
        // Reads the clock that advance() moves, so the speed seen by the cell follows from the
        // given seconds and not from the speed of the machine.
        const auto now = [] { return foundation::RunLoop::main().now(); };
        window_->touchDown(touch, from, now());
        // Moves in equal steps. A slow drag of -60 takes 12 steps of 5 points and 0.05 s each,
        // about 100 points per second; a flick of -25 takes 3 steps of 0.01 s, about 833 points
        // per second.
        for (int i = 1; i <= steps; ++i) {
            advance(seconds / steps);
            window_->touchMove(touch, from + (to - from) * (static_cast<double>(i) / steps), now());
        }
        // The time passes without a move, so a long enough hold lets the speed fade and leaves the
        // distance to decide.
        advance(hold);
        window_->touchUp(touch, to, now());
        advance(1.5);  // deceleration and settling
        window_->layoutIfNeeded();
    }
    /// A slow drag that stops before the finger lifts.
    void slowDrag(int row, double dx) {
        const double y = row * kRow + kRow / 2;
        // The hold of 0.2 s is above the 0.1 s limit, so where the cell settles depends on
        // distance alone.
        drag({200, y}, {200 + dx, y}, 0.6, 12, 0.2);
    }
    /// A quick stroke of `dx` points in 0.03 s.
    void flick(int row, double dx) {
        const double y = row * kRow + kRow / 2;
        // No hold, so the finger lifts at full speed.
        drag({200, y}, {200 + dx, y}, 0.03, 3, 0);
    }

    std::shared_ptr<SwipePage> page_;
};

// One button is 90 points wide, so half is 45: -60 passes it and -30 does not. The flick of -25
// stays short of half as well, and opens by its speed.
TEST_F(SWTableViewCellTest, ADragSettlesByDistanceOrByVelocity) {
    const struct {
        const char* name;
        bool startOpen;
        bool flicked;
        double dx;
        SWCellState expected;
    } cases[] = {
        {"slow, past half the buttons", false, false, -60, SWCellState::Right},
        {"slow, short of half", false, false, -30, SWCellState::Center},
        {"quick, however short", false, true, -25, SWCellState::Right},
        {"quick to the right from open: the middle, not the left", true, true, 25,
         SWCellState::Center},
        {"slow to the right from open", true, false, 70, SWCellState::Center},
    };
    // Buttons on both sides are needed for the flick back from open: with none on the left, the
    // cell could not go too far and the case would prove nothing.
    page_->setUp = [](SWTableViewCell& cell) {
        cell.setRightUtilityButtons(buttons({"取消收藏"}));
        cell.setLeftUtilityButtons(buttons({"置顶"}));
    };
    showPage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cell = page_->cell(1);
        ASSERT_TRUE(cell);
        // All cases use the same cell, so it is first put back in the middle, without animation
        // and so with immediate effect.
        cell->hideUtilityButtonsAnimated(false);
        if (c.startOpen) cell->showRightUtilityButtonsAnimated(false);
        c.flicked ? flick(1, c.dx) : slowDrag(1, c.dx);
        EXPECT_EQ(cell->cellState(), c.expected);
        // The state alone could be right while the content stopped part of the way; the offset
        // shows that it came to rest in place.
        EXPECT_EQ(cell->cellScrollView()->contentOffset(),
                  cell->contentOffsetForCellState(c.expected));
    }
}

TEST_F(SWTableViewCellTest, ACellWithRightButtonsOnlyNeverMovesRight) {
    showPage();
    const auto cell = page_->cell(0);
    // 80 points is well past half of a button, so the cell would open if there were one on the
    // left.
    slowDrag(0, 80);
    EXPECT_EQ(cell->cellState(), SWCellState::Center);
    EXPECT_EQ(cell->cellScrollView()->contentOffset().x(), 0);
    EXPECT_TRUE(cell->leftUtilityClipView()->isHidden());
    // A delegate that forbids the right side keeps the content in the middle too.
    page_->mayOpenRight = false;
    // The same distance to the other side would open the cell if the delegate allowed it.
    slowDrag(0, -80);
    EXPECT_EQ(cell->cellState(), SWCellState::Center);
    EXPECT_EQ(cell->cellScrollView()->contentOffset().x(), 0);
}

TEST_F(SWTableViewCellTest, AnOpenCellShowsItsButtonsAndTellsTheDelegateInOrder) {
    // An answer of false gets the questions recorded while leaving the other cells as they are.
    page_->hideOthers = false;
    showPage();
    const auto cell = page_->cell(2);
    slowDrag(2, -70);
    ASSERT_EQ(cell->cellState(), SWCellState::Right);
    EXPECT_FALSE(cell->isUtilityButtonsHidden());
    // The button stands at the right edge, 90 points wide, uncovered.
    const auto& button = cell->rightUtilityButtons().front();
    EXPECT_FALSE(cell->rightUtilityClipView()->isHidden());
    // Converted to the cell's coordinates: the cell is 375 wide, so the button starts at 285 and
    // fills the height of the row.
    EXPECT_EQ(button->convertRectTo(button->bounds(), cell.get()), QRectF(375 - 90, 0, 90, kRow));
    // may (during the drag), the state at release, each other visible cell asked, then the end.
    const QStringList& calls = page_->calls;
    // indexOf gives -1 for a missing call. As the first position is asserted to be at least 0 and
    // each later one must be greater than the one before, the chain also proves that every call
    // was made.
    const auto at = [&](const QString& call) { return calls.indexOf(call); };
    ASSERT_GE(at("may 2"), 0) << calls.join(", ").toStdString();
    EXPECT_LT(at("may 2"), at("state 2 of 2"));
    EXPECT_LT(at("state 2 of 2"), at("hide? 0"));
    EXPECT_LT(at("hide? 0"), at("ended 2"));
    // The cell being swiped is not asked whether it should close.
    EXPECT_FALSE(calls.contains("hide? 2"));

    // A tap on the button: its index, nothing else; the cell stays open.
    page_->calls.clear();
    EventGenerator::tap(*button);
    advance(0.5);
    // The exact list shows that the touch went to the button alone: the row was not selected and
    // the cell did not report a change of state.
    EXPECT_EQ(page_->calls, QStringList{"right button 0 of 2"});
    EXPECT_EQ(cell->cellState(), SWCellState::Right);
}

TEST_F(SWTableViewCellTest, ATapClosesAnOpenCellAndSelectsAClosedOne) {
    showPage();
    const auto cell = page_->cell(3);
    cell->showRightUtilityButtonsAnimated(false);
    // Removes what opening the cell recorded, so that the list below starts with the tap.
    page_->calls.clear();
    // At x = 100 the tap hits the content, clear of the button, which covers 285 to 375.
    EventGenerator::tap(QPointF(100, 3 * kRow + 50));
    advance(1);
    page_->calls.removeAll("may 3");  // asked on the way back
    // The missing "select" is the point: on an open cell the tap is used up by closing it.
    EXPECT_EQ(page_->calls, (QStringList{"state 0 of 3", "ended 3"}));
    EXPECT_EQ(cell->cellState(), SWCellState::Center);
    EXPECT_FALSE(page_->table->indexPathForSelectedRow());

    page_->calls.clear();
    // The same spot again, now with the cell closed, so the tap reaches the table.
    EventGenerator::tap(QPointF(100, 3 * kRow + 50));
    advance(0.5);
    EXPECT_EQ(page_->calls, QStringList{"select 3"});
    EXPECT_EQ(page_->table->indexPathForSelectedRow(),
              std::optional<ui::IndexPath>(ui::IndexPath{0, 3}));
    // Again on the selected row: deselected.
    EventGenerator::tap(QPointF(100, 3 * kRow + 50));
    advance(0.5);
    EXPECT_EQ(page_->calls, (QStringList{"select 3", "deselect 3"}));
}

// Sends the two halves of a tap separately, so that the highlight can be checked while the finger
// is down.
TEST_F(SWTableViewCellTest, APressHighlightsTheRowAndSelectsItWhenTheFingerLifts) {
    showPage();
    const auto cell = page_->cell(1);
    const QPointF point(100, kRow + 50);
    window_->touchDown(7001, point, foundation::RunLoop::main().now());
    // Long enough for the highlight to appear, with no move that could turn the press into a drag.
    advance(0.2);
    EXPECT_TRUE(cell->isHighlighted());
    window_->touchUp(7001, point, foundation::RunLoop::main().now());
    advance(0.5);
    EXPECT_FALSE(cell->isHighlighted());
    // Both the press and the tap could select the row; the exact list shows that just one of them
    // did.
    EXPECT_EQ(page_->calls, QStringList{"select 1"});  // once, not again for the tap
}

TEST_F(SWTableViewCellTest, AVerticalDragScrollsTheTableAndLeavesTheCellsShut) {
    showPage();
    const auto cell = page_->cell(2);
    // The finger goes up 300 points and 10 to the side, so the direction is clear although the
    // stroke is not quite straight.
    drag({200, 450}, {210, 150}, 0.5, 10, 0.2);
    // A lower bound in place of the full 300, as the exact distance is not what this test is
    // about.
    EXPECT_GT(page_->table->contentOffset().y(), 200);
    EXPECT_EQ(cell->cellScrollView()->contentOffset().x(), 0);
    // The filter matches parts of words, so this rules out "deselect" entries too.
    EXPECT_TRUE(page_->calls.filter("select").isEmpty());
    EXPECT_TRUE(page_->calls.filter("state").isEmpty());
}

TEST_F(SWTableViewCellTest, OpeningACellClosesTheOthersTheDelegateNames) {
    // With true, each cell the delegate is asked about agrees to close when another one opens.
    page_->hideOthers = true;
    showPage();
    const auto first = page_->cell(0);
    slowDrag(0, -70);
    ASSERT_EQ(first->cellState(), SWCellState::Right);
    // The first cell is still open at this point; swiping another has to close it with no touch on
    // it.
    slowDrag(2, -70);
    EXPECT_EQ(page_->cell(2)->cellState(), SWCellState::Right);
    EXPECT_EQ(first->cellState(), SWCellState::Center);
    // Scrolling the table from elsewhere closes the open one too.
    drag({200, 450}, {200, 350}, 0.3, 6, 0.2);
    // The drag started at y = 450, in row 4, so the open cell closed without being touched. After
    // about 100 points of scrolling, row 2 is still on the screen to be looked up.
    EXPECT_EQ(page_->cell(2)->cellState(), SWCellState::Center);
}

TEST_F(SWTableViewCellTest, AReusedCellComesBackClosed) {
    showPage();
    const auto cell = page_->cell(0);
    cell->showRightUtilityButtonsAnimated(false);
    page_->calls.clear();
    // The reload marks the rows as stale, and the layout after it makes sure that they have been
    // fetched again before the checks.
    page_->table->reloadData();
    window_->layoutIfNeeded();
    // Either row is accepted, as it depends on whether the cell still has its place in the table
    // when it closes.
    EXPECT_TRUE(page_->calls.contains("state 0 of -1") || page_->calls.contains("state 0 of 0"))
        << page_->calls.join(", ").toStdString();
    // The open cell may come back under another row number, so the first five rows are checked and
    // not just row 0.
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(page_->cell(row)->cellState(), SWCellState::Center) << row;
}

TEST_F(SWTableViewCellTest, EqualButtonListsAreKeptAndAnExplicitWidthAlwaysTakesTheNewOnes) {
    // Stands alone without a table or a delegate; its content has the width of 375 that the limit
    // below relies on.
    auto cell = ui::make<SWTableViewCell>(QStringLiteral("c"));
    cell->setRightUtilityButtons(buttons({"取消收藏", "置顶"}));
    // A copy of the list, which keeps the old buttons alive. Comparing it later compares the
    // button objects, not their looks, and so tells whether they were replaced.
    const auto first = cell->rightUtilityButtons();
    ASSERT_EQ(first.size(), 2U);
    // Two buttons at the standard 90 points.
    EXPECT_EQ(cell->rightUtilityButtonsWidth(), 180);

    cell->setRightUtilityButtons(buttons({"取消收藏", "置顶"}));
    EXPECT_EQ(cell->rightUtilityButtons(), first) << "an equal list does not replace the buttons";
    cell->setRightUtilityButtons(buttons({"取消收藏", "置顶"}, Qt::blue));
    EXPECT_NE(cell->rightUtilityButtons(), first) << "another colour is another list";
    const auto blue = cell->rightUtilityButtons();
    // The same looks as the list before, yet the buttons are replaced, because a width was given:
    // 2 * 60 = 120.
    cell->setRightUtilityButtons(buttons({"取消收藏", "置顶"}, Qt::blue), 60);
    EXPECT_NE(cell->rightUtilityButtons(), blue);
    EXPECT_EQ(cell->rightUtilityButtonsWidth(), 120);

    // Never wider than the content less 90 points.
    cell->setRightUtilityButtons(buttons({"一", "二", "三", "四"}));
    // Four buttons would need 4 * 90 = 360 points but get 285, which keeps 90 points of the
    // content in view.
    EXPECT_EQ(cell->rightUtilityButtonsWidth(), 375 - 90);
    // The open position follows the limited width, so the content moves by 285 and not by 360.
    EXPECT_EQ(cell->contentOffsetForCellState(SWCellState::Right), QPointF(375 - 90, 0));
}

TEST_F(SWTableViewCellTest, ButtonsCompareByColourTitleAndImages) {
    // The two images have the same size and format and differ in their pixels alone, so a
    // comparison by size would take them for equal.
    QImage star(8, 8, QImage::Format_ARGB32);
    star.fill(Qt::yellow);
    QImage moon(8, 8, QImage::Format_ARGB32);
    moon.fill(Qt::gray);
    // The checks below go by position: 0 and 1 are equal, 2 differs in title, 3 in colour, and 4
    // to 6 have the same image with no selected image, another one, and the same one.
    UtilityButtons list;
    user::sw_addUtilityButtonWithColor(list, Qt::red, QStringLiteral("删除"));
    user::sw_addUtilityButtonWithColor(list, Qt::red, QStringLiteral("删除"));
    user::sw_addUtilityButtonWithColor(list, Qt::red, QStringLiteral("置顶"));
    user::sw_addUtilityButtonWithColor(list, Qt::green, QStringLiteral("删除"));
    user::sw_addUtilityButtonWithColor(list, Qt::red, star);
    user::sw_addUtilityButtonWithColor(list, Qt::red, star, moon);
    user::sw_addUtilityButtonWithColor(list, Qt::red, star, star);
    EXPECT_TRUE(user::sw_button_isEqualToButton(list[0].get(), list[1].get()));
    EXPECT_FALSE(user::sw_button_isEqualToButton(list[0].get(), list[2].get()));
    EXPECT_FALSE(user::sw_button_isEqualToButton(list[0].get(), list[3].get()));
    EXPECT_FALSE(user::sw_button_isEqualToButton(list[4].get(), list[5].get()))
        << "selected images differ";
    EXPECT_TRUE(user::sw_button_isEqualToButton(list[4].get(), list[6].get()))
        << "no own selected image shows the normal one";
    // A missing button is unequal to a real one, and asking is allowed.
    EXPECT_FALSE(user::sw_button_isEqualToButton(list[0].get(), nullptr));
    // The shorter list matches the start of the longer one, so the lengths have to be compared as
    // well.
    EXPECT_FALSE(user::sw_isEqualToButtons({list[0]}, {list[0], list[1]}));
    // Even two nulls in the same place make the lists unequal, so a list with a gap does not equal
    // itself.
    EXPECT_FALSE(user::sw_isEqualToButtons({list[0], nullptr}, {list[0], nullptr}));
    // No title colour was passed in, so this is the default the helper sets.
    EXPECT_EQ(list[0]->currentTitleColor(), QColor(Qt::white));
}

}  // namespace
