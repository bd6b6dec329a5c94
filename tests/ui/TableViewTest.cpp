/*
 * Drives a table 375 points wide and 667 high in a test window and checks how many cells it makes,
 * where it places rows and headers, what it measures and what it reports. The usual data source is
 * also the delegate: a test sets its row counts and heights, calls reloadData or insertSections,
 * then compares the table's answers with that object's counters and log. The data has to change
 * before the table is told, because the table asks for the new counts. Touches land on screen
 * points, and advance lets animations and deferred measuring run before results are read.
 */
#include "tests/support/UITest.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TableView.h"

using namespace ui;
using testing_support::EventGenerator;

namespace {

// Gives a path the form used in the log, so row 2 of section 0 reads "0-2".
QString text(const IndexPath& p) {
    return QStringLiteral("%1-%2").arg(p.section).arg(p.row);
}

// The class of the cells that Rows makes. Its counter goes up with each prepareForReuse call,
// which lets the scrolling test prove that the cell shown at the end of the list had served
// another row before.
class CountingCell : public TableViewCell {
  public:
    using TableViewCell::TableViewCell;
    void prepareForReuse() override { ++reuses; }
    int reuses = 0;
};

// Rows of one or more sections, counting the cells it makes and recording what it is told.
class Rows : public TableViewDataSource, public TableViewDelegate {
  public:
    // Sections are the entries of `rows`, so a test adds a section by inserting its row count into
    // that vector.
    int numberOfSections(TableView&) override { return static_cast<int>(rows.size()); }
    int numberOfRowsInSection(TableView&, int section) override {
        return rows[static_cast<std::size_t>(section)];
    }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table,
                                                         const IndexPath& path) override {
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        // Only a dequeue that finds nothing leads to a new cell, so `created` counts cells made,
        // not requests answered.
        if (!cell) {
            cell = make<CountingCell>("row");
            ++created;
        }
        // Set on new and reused cells alike. Section 12, row 0 gives 12000, and paths stay
        // distinct while a section has at most 1000 rows. A tag that differs from the cell's
        // present path means the row moved without being asked for again.
        cell->setTag(path.section * 1000 + path.row);
        return cell;
    }
    std::optional<double> heightForRowAtIndexPath(TableView&, const IndexPath& path) override {
        // Counted before the early return, so that requests answered without a height are counted
        // too.
        ++heightsAsked;
        // With no value the row falls back to the table's own height, 44 points in these tests:
        // 100 such rows come to 4400.
        if (heights.empty()) return std::nullopt;
        // The list of heights repeats down a section: {40, 60} gives rows 0, 1 and 2 the heights
        // 40, 60 and 40.
        return heights[static_cast<std::size_t>(path.row) % heights.size()];
    }
    std::optional<double> heightForHeaderInSection(TableView&, int) override {
        return headerHeight;
    }
    bool canEditRowAtIndexPath(TableView&, const IndexPath& path) override {
        // Odd rows can be edited and even ones cannot, so neighbouring rows cover both cases.
        return path.row % 2 == 1;
    }
    bool canMoveRowAtIndexPath(TableView&, const IndexPath&) override { return true; }
    void commitEditingStyle(TableView& table, TableViewCell::EditingStyle,
                            const IndexPath& path) override {
        log << "delete " + text(path);
        // The count drops before the table is told, so that it finds the data already without the
        // row. The log entry is written first and carries the path as it was before the deletion.
        --rows[static_cast<std::size_t>(path.section)];
        table.deleteRowsAtIndexPaths({path});
    }
    void moveRowAtIndexPath(TableView&, const IndexPath& from, const IndexPath& to) override {
        // Only the move is recorded. The data is nothing but row counts, and a move within a
        // section leaves those as they are.
        log << "move " + text(from) + " " + text(to);
    }
    void didSelectRowAtIndexPath(TableView&, const IndexPath& path) override {
        log << "select " + text(path);
    }
    void didDeselectRowAtIndexPath(TableView&, const IndexPath& path) override {
        log << "deselect " + text(path);
    }
    QString titleForDeleteConfirmationButton(TableView& table, const IndexPath& path) override {
        // An empty title hands the question to the base class, which lets one delegate test both
        // the default title and its own.
        return deleteTitle.isEmpty()
                   ? TableViewDelegate::titleForDeleteConfirmationButton(table, path)
                   : deleteTitle;
    }

    // The braces make one section of 100 rows. Parentheses would make 100 sections with no rows.
    std::vector<int> rows{100};
    std::vector<double> heights;
    std::optional<double> headerHeight;
    QString deleteTitle;
    int created = 0;
    int heightsAsked = 0;
    QStringList log;
};

class TableViewTest : public testing_support::UITest {
  protected:
    // Nothing is reloaded here: each test first sets the rows, heights and estimates it needs and
    // then reloads, so that its counters start from its own layout.
    void SetUp() override {
        UITest::SetUp();
        table_ = make<TableView>(QRectF(0, 0, 375, 667));
        table_->setDataSource(rows_);
        table_->setDelegate(rows_);
        window_->addSubview(table_);
    }

    // The centre of a row on the screen.
    QPointF centreOf(const IndexPath& path) const {
        // The row's rectangle is in the table's content coordinates, so the result depends on the
        // current offset. Take the point after scrolling has ended and use it before the table
        // moves again.
        return table_->convertPointTo(table_->rectForRowAtIndexPath(path).center(), nullptr);
    }

    std::shared_ptr<Rows> rows_ = std::make_shared<Rows>();
    std::shared_ptr<TableView> table_;
};

TEST_F(TableViewTest, ReloadMakesCellsOnlyForVisibleRowsAndReusesThemWhileScrolling) {
    table_->reloadData();
    EXPECT_EQ(table_->contentSize(), QSizeF(375, 4400));
    EXPECT_EQ(rows_->created, 16);  // rows 0-15 reach into the 667 points
    EXPECT_EQ(table_->indexPathsForVisibleRows().front(), (IndexPath{0, 0}));
    EXPECT_EQ(table_->indexPathsForVisibleRows().back(), (IndexPath{0, 15}));
    EXPECT_EQ(table_->cellForRowAtIndexPath({0, 16}), nullptr);

    // Steps of 37 do not line up with rows of 44, so the top edge cuts rows at changing places.
    // The furthest offset is 4400 - 667 = 3733 and the last step is 3700, where the view ends at
    // 4367 and row 99, starting at 4356, is in view for the checks after the loop.
    for (double y = 0; y <= table_->maximumContentOffset().y(); y += 37) {
        table_->setContentOffset({0, y});
        const auto paths = table_->indexPathsForVisibleRows();
        ASSERT_FALSE(paths.empty());
        // The division cuts off the fraction: offset 37 is still in row 0, offset 74 is in row 1.
        EXPECT_EQ(paths.front().row, static_cast<int>(y / 44));
        for (const auto& cell : table_->visibleCells()) {
            EXPECT_EQ(cell->frame(),
                      table_->rectForRowAtIndexPath(*table_->indexPathForCell(cell.get())));
        }
    }
    // The view holds 15 whole rows, 660 points, and the 7 points left over can be split between a
    // row at the top and one at the bottom, which makes 17.
    EXPECT_LE(rows_->created, 17);  // never more than fit on the screen at once
    EXPECT_EQ(table_->cellForRowAtIndexPath({0, 99})->tag(), 99);
    // The cast holds because Rows makes no cells of another class.
    const auto reused =
        std::static_pointer_cast<CountingCell>(table_->cellForRowAtIndexPath({0, 99}));
    EXPECT_GT(reused->reuses, 0);
}

// A cell kept under its class's identifier, counted by the data source that made it.
class TypedCell : public TableViewCell {
  public:
    // The same identifier as the plain cells have, so that both kinds wait for reuse under one
    // name and only the class tells them apart.
    static inline const QString kIdentifier = QStringLiteral("row");
    // The counter is the data source's own, passed through dequeue. It goes up on construction, so
    // a reused cell leaves it alone.
    explicit TypedCell(int& made) : TableViewCell(kIdentifier) { ++made; }
};

// Rows of typed cells, or of plain cells kept under the same identifier.
class TypedRows : public TableViewDataSource {
  public:
    int numberOfRowsInSection(TableView&, int) override { return 100; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table,
                                                         const IndexPath&) override {
        // Plain cells are made anew for each request and never dequeued, which leaves those from
        // the first reload to wait under the shared identifier.
        if (!typed) return make<TableViewCell>(TypedCell::kIdentifier);
        return table.dequeue<TypedCell>(made);
    }
    bool typed = false;
    int made = 0;
};

// The first reload fills the view with plain cells and the second, now asking for typed ones, must
// pass them over. The delegate is still rows_, which gives no heights, so rows are 44 high and the
// limits of 16 and 17 cells come out as in the scrolling test.
TEST_F(TableViewTest, TypedDequeueReusesOnlyCellsOfItsClass) {
    const auto rows = std::make_shared<TypedRows>();
    table_->setDataSource(rows);
    table_->reloadData();
    rows->typed = true;
    table_->reloadData();
    EXPECT_EQ(rows->made, 16) << "the plain cells waiting for reuse are not handed out as typed";
    for (double y = 0; y <= table_->maximumContentOffset().y(); y += 37) {
        table_->setContentOffset({0, y});
        for (const auto& cell : table_->visibleCells())
            EXPECT_TRUE(dynamic_cast<TypedCell*>(cell.get()));
    }
    EXPECT_LE(rows->made, 17) << "typed cells that scrolled away are reused";
}

TEST_F(TableViewTest, RowGeometryFollowsHeightsAndSectionHeaders) {
    rows_->rows = {3, 200};
    rows_->heights = {40, 60};
    rows_->headerHeight = 30;
    table_->reloadData();
    // Section 0: header 0-30, rows 30-70, 70-130, 130-170; section 1: header 170-200, rows from
    // 200.
    struct Case {
        double y;
        std::optional<IndexPath> row;
    };
    // A row owns its top edge but not its bottom one: 69.9 is in row 0 and 70 in row 1. Points in
    // a header, such as 10 and 185, and points from the end of the content on belong to no row.
    // Section 1 has 100 pairs of 40 and 60 points, so it ends at 200 + 10000.
    const Case cases[] = {
        {10, std::nullopt},
        {30, IndexPath{0, 0}},
        {69.9, IndexPath{0, 0}},
        {70, IndexPath{0, 1}},
        {169, IndexPath{0, 2}},
        {185, std::nullopt},
        {200, IndexPath{1, 0}},
        {245, IndexPath{1, 1}},
        {200 + 100 * 100 - 1, IndexPath{1, 199}},
        {200 + 100 * 100, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(table_->indexPathForRowAtPoint({100, c.y}), c.row);
    }
    EXPECT_EQ(table_->rectForRowAtIndexPath({1, 1}), QRectF(0, 240, 375, 60));
    // Row 200 is one past the last, and a path outside the data gives an empty rectangle.
    EXPECT_EQ(table_->rectForRowAtIndexPath({1, 200}), QRectF());
    EXPECT_EQ(table_->contentSize().height(), 200 + 100 * 100);
}

// Sections added to a laid-out table: only they are measured, the others move with them, the
// rows in view that moved are asked for again at their new places and those that stayed keep
// their cells. Asked to, the offset follows what came in above the rows in view.
TEST_F(TableViewTest, InsertedSectionsAreMeasuredAloneAndTheRowsInViewCanStayPut) {
    rows_->rows = std::vector<int>(50, 1);
    rows_->headerHeight = 30;  // 74 points a section
    table_->reloadData();
    // Section 10 stands exactly at the top of the view, so a shift by the inserted height can be
    // read straight from the offset.
    table_->setContentOffset({0, 10 * 74});
    table_->selectRowAtIndexPath(IndexPath{12, 0}, false);
    // The tag shows that the cell was filled for the path it now has, the frame that it stands
    // where that path belongs. Either could be stale by itself after an insertion.
    const auto checkCells = [&] {
        for (const auto& cell : table_->visibleCells()) {
            const IndexPath path = *table_->indexPathForCell(cell.get());
            EXPECT_EQ(cell->tag(), path.section * 1000 + path.row);
            EXPECT_EQ(cell->frame(), table_->rectForRowAtIndexPath(path));
        }
    };

    // Three at the top, the reader's rows kept in place.
    int asked = rows_->heightsAsked;
    // Three sections with four rows between them: two of 74 points and one of 30 + 2 * 44 = 118,
    // together 266. The offset goes from 740 to 1006, and sections 10 and 12 become 13 and 15.
    rows_->rows.insert(rows_->rows.begin(), {1, 2, 1});
    table_->insertSections({0, 1, 2}, true);
    EXPECT_EQ(rows_->heightsAsked - asked, 4);
    EXPECT_EQ(table_->contentSize().height(), 53 * 74 + 44);
    EXPECT_EQ(table_->contentOffset().y(), 10 * 74 + 3 * 74 + 44);
    EXPECT_EQ(table_->indexPathsForVisibleRows().front(), (IndexPath{13, 0}));
    EXPECT_EQ(table_->indexPathForSelectedRow(), (IndexPath{15, 0}));
    checkCells();

    // One below the rows in view: they keep their cells and their place.
    const auto kept = table_->cellForRowAtIndexPath({14, 0});
    const double offset = table_->contentOffset().y();
    asked = rows_->heightsAsked;
    // Section 40 begins at 40 * 74 + 44 = 3004, well below the view, which ends at 1006 + 667 =
    // 1673. Its height must therefore leave the offset alone even though keeping the place is
    // asked for.
    rows_->rows.insert(rows_->rows.begin() + 40, 1);
    table_->insertSections({40}, true);
    EXPECT_EQ(rows_->heightsAsked - asked, 1);
    EXPECT_EQ(table_->contentOffset().y(), offset);
    // Compares the cell objects themselves: a new cell with the same contents would not do.
    EXPECT_EQ(table_->cellForRowAtIndexPath({14, 0}), kept);
    EXPECT_EQ(table_->rectForRowAtIndexPath({41, 0}).y(), 41 * 74 + 44 + 30);
    checkCells();

    // At the top, not kept: the new rows come into view.
    table_->setContentOffset({0, 0});
    rows_->rows.insert(rows_->rows.begin(), 1);
    table_->insertSections({0});
    EXPECT_EQ(table_->contentOffset().y(), 0);
    EXPECT_EQ(table_->indexPathsForVisibleRows().front(), (IndexPath{0, 0}));
    checkCells();

    // Indexes that do not match what the data source gained reload everything.
    rows_->rows.insert(rows_->rows.begin(), {1, 1});
    asked = rows_->heightsAsked;
    // One index is passed while the data source gained two sections. All 58 rows are measured
    // again: 57 sections, one of which has two rows.
    table_->insertSections({0});
    EXPECT_EQ(rows_->heightsAsked - asked, 58);
    EXPECT_EQ(table_->numberOfSections(), 57);
    checkCells();
}

// With estimated heights a reload measures the rows down to a screen below the view; rows that
// come near are measured before they show, exactly where the measured ones above place them, and
// the turns after the reload measure the rest.
TEST_F(TableViewTest, EstimatedHeightsMeasureWhatIsNearFirstAndTheRestLater) {
    rows_->rows = std::vector<int>(1000, 1);
    rows_->heights = {40, 60};  // every row 40 high (row 0 of each section)
    rows_->headerHeight = 30;
    table_->estimatedRowHeight = 100;
    table_->reloadData();
    // The view and one more screen are 1334 points, about 20 sections of 70, which leaves some
    // room under the limit.
    EXPECT_LT(rows_->heightsAsked, 30) << "only the rows near the view are measured";
    EXPECT_EQ(table_->rectForRowAtIndexPath({5, 0}), QRectF(0, 5 * 70 + 30, 375, 40));

    // At 70 points a section, offset 7000 is the start of section 100. With the estimate a section
    // would count 130 points and another one would be at the top, so the sections above must have
    // been measured by now.
    table_->setContentOffset({0, 100 * 70});
    EXPECT_EQ(table_->indexPathsForVisibleRows().front(), (IndexPath{100, 0}));
    for (const auto& cell : table_->visibleCells())
        EXPECT_EQ(cell->frame(),
                  table_->rectForRowAtIndexPath(*table_->indexPathForCell(cell.get())));
    // Some 100 sections above the offset and about 20 from there to a screen below the view: the
    // jump must not set off measuring the whole table.
    EXPECT_LT(rows_->heightsAsked, 150);

    table_->scrollToRowAtIndexPath({600, 0}, TableView::ScrollPosition::Top, false);
    EXPECT_EQ(table_->contentOffset().y(), 600 * 70 + 30);

    advance(1);
    ASSERT_TRUE(waitFor([&] { return table_->contentSize().height() == 1000 * 70; }));
    // The reload, the two jumps and the later turns each measured a part, and no row was asked
    // about twice.
    EXPECT_EQ(rows_->heightsAsked, 1000) << "each row measured once";
}

// Sections added above a long table whose lower rows are still estimated: the rows in view, the
// section headers, the rows under a point and those measured in the turns after all stand where
// the new sections put them, and a reload after it lays them out the same.
TEST_F(TableViewTest, SectionsAddedAboveAnEstimatedTableMoveEverythingBelowThem) {
    struct TitledRows : Rows {
        QString titleForHeaderInSection(TableView&, int section) override {
            return QString::number(section);
        }
    };
    const auto titled = std::make_shared<TitledRows>();
    table_->setDataSource(titled);
    table_->setDelegate(titled);
    titled->rows = std::vector<int>(1000, 1);
    titled->heights = {40};
    titled->headerHeight = 30;  // 70 points a section once measured
    // Far from the real 40 on purpose: each section still counted by its estimate would put what
    // is below it 60 points too low.
    table_->estimatedRowHeight = 100;
    table_->reloadData();
    table_->setContentOffset({0, 3 * 70});
    table_->selectRowAtIndexPath(IndexPath{4, 0}, false);

    // Five sections of 70 points come in above, so the offset goes from 210 to 560, and sections 3
    // and 4 become 8 and 9.
    titled->rows.insert(titled->rows.begin(), 5, 1);
    table_->insertSections({0, 1, 2, 3, 4}, true);
    EXPECT_EQ(table_->contentOffset().y(), 8 * 70);
    EXPECT_EQ(table_->indexPathsForVisibleRows().front(), (IndexPath{8, 0}));
    EXPECT_EQ(table_->indexPathForSelectedRow(), (IndexPath{9, 0}));
    // Sections 0 and 4 are new; 9 and 12 were 4 and 7 before. Each is looked up both ways, from
    // path to rectangle and from point to path, since the two have to agree after the shift.
    for (const int section : {0, 4, 9, 12}) {
        SCOPED_TRACE(section);
        const QRectF row = table_->rectForRowAtIndexPath({section, 0});
        EXPECT_EQ(row, QRectF(0, section * 70 + 30, 375, 40));
        EXPECT_EQ(table_->indexPathForRowAtPoint(row.center()), (IndexPath{section, 0}));
    }
    for (const auto& cell : table_->visibleCells())
        EXPECT_EQ(cell->frame(),
                  table_->rectForRowAtIndexPath(*table_->indexPathForCell(cell.get())));
    ASSERT_NE(table_->headerViewForSection(10), nullptr);
    EXPECT_EQ(table_->headerViewForSection(10)->frame().y(), 10 * 70);
    EventGenerator::tap(centreOf({11, 0}));
    EXPECT_EQ(titled->log.back(), QStringLiteral("select 11-0"));

    // The estimated rows below are measured where the ones above end.
    advance(1);
    ASSERT_TRUE(waitFor([&] { return table_->contentSize().height() == 1005 * 70; }));
    table_->scrollToRowAtIndexPath({900, 0}, TableView::ScrollPosition::Top, false);
    EXPECT_EQ(table_->contentOffset().y(), 900 * 70 + 30);
    EXPECT_EQ(table_->indexPathsForVisibleRows().front(), (IndexPath{900, 0}));
    EXPECT_EQ(table_->rectForRowAtIndexPath({1004, 0}), QRectF(0, 1004 * 70 + 30, 375, 40));

    table_->reloadData();
    EXPECT_EQ(table_->rectForRowAtIndexPath({900, 0}), QRectF(0, 900 * 70 + 30, 375, 40));
}

// Rows still estimated when the data source goes keep their estimates: the turns after stop
// asking for their heights instead of trying again in every turn.
TEST_F(TableViewTest, ATableWhoseDataSourceWentStopsMeasuring) {
    rows_->rows = std::vector<int>(1000, 1);
    table_->estimatedRowHeight = 100;
    table_->reloadData();
    const double height = table_->contentSize().height();
    // The fixture gives up its reference, and rows_ is null from here on, so the rest of the test
    // may only ask the table.
    rows_.reset();
    advance(1);
    EXPECT_EQ(table_->contentSize().height(), height);
}

TEST_F(TableViewTest, ScrollToRowPlacesItWhereAsked) {
    table_->reloadData();
    struct Case {
        TableView::ScrollPosition position;
        double start;
        double expected;
    };
    // Row 50 covers 2200 to 2244. Middle puts its centre, 2222, at half the view's height. None
    // leaves the offset alone when the row is already in view, as from 2000, and otherwise scrolls
    // just far enough: from 0 the row comes up to the bottom edge.
    const Case cases[] = {
        {TableView::ScrollPosition::Top, 0, 50 * 44},
        {TableView::ScrollPosition::Middle, 0, 50 * 44 + 22 - 333.5},
        {TableView::ScrollPosition::Bottom, 0, 51 * 44 - 667},
        {TableView::ScrollPosition::None, 2000, 2000},  // already in view
        {TableView::ScrollPosition::None, 0, 51 * 44 - 667},
        {TableView::ScrollPosition::Top, 0, 4400 - 667},  // no further than the end
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(i++);
        table_->setContentOffset({0, c.start});
        // The last case uses row 95, whose top at 4180 lies beyond the greatest offset, 3733. It
        // is found by its address, so the loop must go by reference and the index must follow the
        // case if the list changes.
        const int row = &c == &cases[5] ? 95 : 50;
        table_->scrollToRowAtIndexPath({0, row}, c.position, true);
        // The scroll is animated, and its final offset is there only once this time has passed.
        advance(0.5);
        EXPECT_EQ(table_->contentOffset().y(), c.expected);
    }
}

TEST_F(TableViewTest, TapSelectsARowAndADragSelectsNothing) {
    table_->reloadData();
    EventGenerator::tap(centreOf({0, 2}));
    EXPECT_EQ(rows_->log, QStringList{"select 0-2"});
    EXPECT_EQ(table_->indexPathForSelectedRow(), (IndexPath{0, 2}));
    EXPECT_TRUE(table_->cellForRowAtIndexPath({0, 2})->isSelected());
    EXPECT_TRUE(table_->cellForRowAtIndexPath({0, 2})->isShowingSelectionBackground());

    EventGenerator::tap(centreOf({0, 3}));
    // The old row is reported as deselected before the new one is reported as selected.
    EXPECT_EQ(rows_->log, (QStringList{"select 0-2", "deselect 0-2", "select 0-3"}));
    EXPECT_FALSE(table_->cellForRowAtIndexPath({0, 2})->isSelected());

    rows_->log.clear();
    EventGenerator::swipe(centreOf({0, 6}), centreOf({0, 1}), 0.3, 10);
    EXPECT_TRUE(rows_->log.isEmpty());
    EXPECT_FALSE(table_->cellForRowAtIndexPath({0, 6})->isHighlighted());

    table_->deselectRowAtIndexPath({0, 3}, false);
    EXPECT_EQ(table_->indexPathForSelectedRow(), std::nullopt);
    table_->allowsSelection = false;
    // Movement left over from the swipe has to end first, or the row would slide away from under
    // the point worked out for the tap.
    advance(3);
    EventGenerator::tap(centreOf({0, 8}));
    // The log was last cleared before the swipe, so this also shows that deselecting row 3 in code
    // is not reported to the delegate.
    EXPECT_TRUE(rows_->log.isEmpty());
}

TEST_F(TableViewTest, AHorizontalDragOnAVerticalTableDoesNotBeginItsPan) {
    table_->reloadData();
    std::vector<GestureRecognizer::State> states;
    table_->panGestureRecognizer()->addTarget(
        [&](GestureRecognizer& r) { states.push_back(r.state()); });
    // 200 points across and only 10 down. The target would record the first change of state, so an
    // empty list means that the pan did not even begin.
    EventGenerator::swipe({100, 300}, {300, 310}, 0.3, 10);
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(table_->contentOffset(), QPointF(0, 0));
    EXPECT_TRUE(rows_->log.isEmpty());
}

TEST_F(TableViewTest, SwipingAnEditableRowLeftThenTappingDeleteCommitsTheDeletion) {
    struct Case {
        const char* name;
        QString title;
        QString expectedTitle;
    };
    const Case cases[] = {{"default title", {}, "删除"},
                          {"delegate's title", "取消关注", "取消关注"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before deleted a row, so the count and log are set back, and the reload makes
        // the table take them over.
        rows_->rows = {100};
        rows_->log.clear();
        rows_->deleteTitle = c.title;
        table_->reloadData();
        // Row 2 cannot be edited: a swipe there shows nothing.
        EventGenerator::swipe(centreOf({0, 2}) + QPointF(100, 0),
                              centreOf({0, 2}) - QPointF(100, 0), 0.2, 10);
        EXPECT_EQ(table_->cellForRowAtIndexPath({0, 2})->deleteConfirmationButton(), nullptr);

        EventGenerator::swipe(centreOf({0, 1}) + QPointF(100, 0),
                              centreOf({0, 1}) - QPointF(100, 0), 0.2, 10);
        advance(0.5);
        View* button = table_->cellForRowAtIndexPath({0, 1})->deleteConfirmationButton();
        ASSERT_NE(button, nullptr);
        ASSERT_EQ(button->subviews().size(), 1u);
        EXPECT_EQ(button->subviews().front()->displayedText(), c.expectedTitle);
        EXPECT_TRUE(rows_->log.isEmpty());  // the swipe selected nothing

        // The tap goes through commitEditingStyle, which logs the path, lowers the count and has
        // the table remove the row; hence 99 rows.
        EventGenerator::tap(*button);
        EXPECT_EQ(rows_->log, QStringList{"delete 0-1"});
        EXPECT_EQ(table_->numberOfRowsInSection(0), 99);
        advance(0.5);
    }
}

TEST_F(TableViewTest, ATapBesideTheDeleteButtonPutsItAwayWithoutSelecting) {
    table_->reloadData();
    EventGenerator::swipe(centreOf({0, 1}) + QPointF(100, 0), centreOf({0, 1}) - QPointF(100, 0),
                          0.2, 10);
    advance(0.5);
    ASSERT_NE(table_->cellForRowAtIndexPath({0, 1})->deleteConfirmationButton(), nullptr);
    // Row 5 could be selected at any other time. While a delete button is out, the tap is used up
    // in putting it away.
    EventGenerator::tap(centreOf({0, 5}));
    advance(0.5);
    EXPECT_EQ(table_->cellForRowAtIndexPath({0, 1})->deleteConfirmationButton(), nullptr);
    EXPECT_TRUE(rows_->log.isEmpty());
}

TEST_F(TableViewTest, EditingShowsControlsAndDraggingAHandleMovesTheRow) {
    table_->reloadData();
    // Without animation the controls and frames have their final state at once and can be read
    // without advancing time.
    table_->setEditing(true, false);
    const auto odd = table_->cellForRowAtIndexPath({0, 1});
    const auto even = table_->cellForRowAtIndexPath({0, 2});
    EXPECT_NE(odd->deleteControl(), nullptr);
    EXPECT_EQ(even->deleteControl(), nullptr);  // not editable
    // Being movable does not depend on being editable: the even row has a handle but no delete
    // control.
    EXPECT_NE(even->reorderControl(), nullptr);
    EXPECT_EQ(odd->contentView()->frame().left(), 38);

    // Drag row 1's handle down by a little over two rows.
    View* handle = odd->reorderControl();
    const QPointF from = handle->convertPointTo(handle->bounds().center(), nullptr);
    EventGenerator::swipe(from, from + QPointF(0, 100), 0.4, 10);
    // The middle of row 1 is at 66, and 100 points further down is 166, inside row 3, which covers
    // 132 to 176.
    EXPECT_EQ(rows_->log, QStringList{"move 0-1 0-3"});
    EXPECT_EQ(table_->contentOffset(), QPointF(0, 0));  // the list did not scroll

    // The delete control asks for confirmation first.
    rows_->log.clear();
    View* control = table_->cellForRowAtIndexPath({0, 3})->deleteControl();
    ASSERT_NE(control, nullptr);
    EventGenerator::tap(*control);
    advance(0.5);
    View* button = table_->cellForRowAtIndexPath({0, 3})->deleteConfirmationButton();
    ASSERT_NE(button, nullptr);
    EventGenerator::tap(*button);
    EXPECT_EQ(rows_->log, QStringList{"delete 0-3"});

    table_->setEditing(false, false);
    // Leaving editing mode takes the control away and gives the content view back the 38 points it
    // had made room with.
    EXPECT_EQ(table_->cellForRowAtIndexPath({0, 1})->deleteControl(), nullptr);
    EXPECT_EQ(table_->cellForRowAtIndexPath({0, 1})->contentView()->frame().left(), 0);
}

}  // namespace
