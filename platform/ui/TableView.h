#pragma once
// A table: a vertical scroll view of rows in sections, with section headers and footers, a
// table header and footer view, and cells from a weak data source. Row offsets are computed
// once per reload (prefix sums); only the rows in view have cells, found by binary search, and
// cells that scroll away wait in a reuse pool by identifier. A tap selects a row; editing shows
// delete controls and reorder handles; a left swipe on an editable row shows the delete
// confirmation. Its superview owns it like any view.

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

#include <QColor>
#include <QString>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ui {

class TableView;

/// Where a table's rows and cells come from. Held weakly.
class TableViewDataSource {
  public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSections(TableView&) { return 1; }
    virtual int numberOfRowsInSection(TableView&, int section) = 0;
    /// A cell for the row, from `dequeueReusableCellWithIdentifier` or new.
    virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath&) = 0;
    /// A section title; when not empty, the section gets a header showing it.
    virtual QString titleForHeaderInSection(TableView&, int section) {
        (void)section;
        return {};
    }
    virtual bool canEditRowAtIndexPath(TableView&, const IndexPath&) { return false; }
    /// The user confirmed a deletion (or an insertion) of the row.
    virtual void commitEditingStyle(TableView&, TableViewCell::EditingStyle, const IndexPath&) {}
    virtual bool canMoveRowAtIndexPath(TableView&, const IndexPath&) { return false; }
    /// The user dragged a row to a new place; `to` is its index path after the move.
    virtual void moveRowAtIndexPath(TableView&, const IndexPath& from, const IndexPath& to) {
        (void)from;
        (void)to;
    }
};

/// What a page decides about a table's rows and hears of them. Held weakly.
class TableViewDelegate : public ScrollViewDelegate {
  public:
    /// The row's height; none means the table's `rowHeight`.
    virtual std::optional<double> heightForRowAtIndexPath(TableView&, const IndexPath&) {
        return std::nullopt;
    }
    /// Section header and footer heights; none means the table's defaults.
    virtual std::optional<double> heightForHeaderInSection(TableView&, int section) {
        (void)section;
        return std::nullopt;
    }
    virtual std::optional<double> heightForFooterInSection(TableView&, int section) {
        (void)section;
        return std::nullopt;
    }
    /// Views for section headers and footers, asked when the section comes into view.
    virtual std::shared_ptr<View> viewForHeaderInSection(TableView&, int section) {
        (void)section;
        return nullptr;
    }
    virtual std::shared_ptr<View> viewForFooterInSection(TableView&, int section) {
        (void)section;
        return nullptr;
    }
    virtual void willDisplayCell(TableView&, TableViewCell&, const IndexPath&) {}
    virtual void didSelectRowAtIndexPath(TableView&, const IndexPath&) {}
    virtual void didDeselectRowAtIndexPath(TableView&, const IndexPath&) {}
    virtual TableViewCell::EditingStyle editingStyleForRowAtIndexPath(TableView&,
                                                                      const IndexPath&) {
        return TableViewCell::EditingStyle::Delete;
    }
    virtual QString titleForDeleteConfirmationButton(TableView&, const IndexPath&) {
        return QStringLiteral("删除");
    }
};

class TableView : public ScrollView {
  public:
    enum class Style { Plain, Grouped };
    enum class SeparatorStyle { None, SingleLine };
    enum class ScrollPosition { None, Top, Middle, Bottom };
    static constexpr double kDefaultRowHeight = 44;

    explicit TableView(const QRectF& frame = {}, Style style = Style::Plain);
    ~TableView() override;

    [[nodiscard]] Style style() const { return style_; }
    UI_CLASS_NAME(TableView)

    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
    [[nodiscard]] std::shared_ptr<TableViewDataSource> dataSource() const {
        return dataSource_.lock();
    }
    /// The delegate; it also hears the scroll view's calls.
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate);
    [[nodiscard]] std::shared_ptr<TableViewDelegate> delegate() const { return delegate_.lock(); }

    // Measures (a reload applies changes) ---------------------------------------------------
    double rowHeight = kDefaultRowHeight;
    /// Header height when the delegate gives none: used for grouped sections, and for plain
    /// sections that have a title.
    double sectionHeaderHeight;
    /// Footer height when the delegate gives none: used for grouped sections only.
    double sectionFooterHeight;
    bool allowsSelection = true;
    /// Above 0, a reload measures the rows only down to a screen below the view: the others stand
    /// at this height until they come near the view, or until the turns after the reload have
    /// measured them, a few at a time, so a long table opens at the cost of what it shows first.
    /// The rows always come in exactly where their measured heights place them.
    double estimatedRowHeight = 0;

    // Decoration ----------------------------------------------------------------------------
    [[nodiscard]] SeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(SeparatorStyle style);
    [[nodiscard]] const QColor& separatorColor() const { return separatorColor_; }
    void setSeparatorColor(const QColor& color);
    /// A view above the first section, as high as its frame.
    [[nodiscard]] const std::shared_ptr<View>& tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(const std::shared_ptr<View>& view);
    /// A view below the last section, as high as its frame.
    [[nodiscard]] const std::shared_ptr<View>& tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(const std::shared_ptr<View>& view);
    /// A view behind the rows that stays put while they scroll.
    [[nodiscard]] const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(const std::shared_ptr<View>& view);

    // Data ----------------------------------------------------------------------------------
    /// A cell waiting for reuse with the identifier (its `prepareForReuse` called), or null.
    [[nodiscard]] std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(
        const QString& identifier);
    /// A cell of the class `Cell` waiting under `Cell::kIdentifier`, or a new one made from
    /// `args` (which give a new cell that identifier).
    template <class Cell, class... Args>
    [[nodiscard]] std::shared_ptr<Cell> dequeue(Args&&... args) {
        if (auto cell = std::dynamic_pointer_cast<Cell>(
                dequeueReusableCellWithIdentifier(Cell::kIdentifier)))
            return cell;
        return make<Cell>(std::forward<Args>(args)...);
    }
    /// Asks the data source again for everything; clears the selection.
    void reloadData();
    /// Asks again for the rows' heights and cells.
    void reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths);
    void reloadSections(const std::vector<int>& sections);
    /// Row changes and deleted sections: the table reloads.
    void insertRowsAtIndexPaths(const std::vector<IndexPath>& paths);
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths);
    /// Sections the data source gained at these indexes (counted after the insertion): only
    /// they are measured, the others move with them, and cells and headers in view that moved
    /// are asked for again; cells that stayed are kept. With `keepRowsInView` the offset moves
    /// by what came in above the first section in view, so that the rows the reader sees stay
    /// where they are. Any other change of the sections (or a table not laid out yet) reloads.
    void insertSections(const std::vector<int>& sections, bool keepRowsInView = false);
    void deleteSections(const std::vector<int>& sections);
    [[nodiscard]] int numberOfSections() const { return static_cast<int>(sections_.size()); }
    [[nodiscard]] int numberOfRowsInSection(int section) const;

    // Geometry and cells --------------------------------------------------------------------
    /// The cell of a row in view, or null.
    [[nodiscard]] std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& path) const;
    [[nodiscard]] std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
    /// The row at a point in the table's coordinates (content coordinates).
    [[nodiscard]] std::optional<IndexPath> indexPathForRowAtPoint(const QPointF& point) const;
    /// The cells in view, in row order.
    [[nodiscard]] std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
    [[nodiscard]] std::vector<IndexPath> indexPathsForVisibleRows() const;
    /// The row's rectangle in content coordinates (null for a row that does not exist).
    [[nodiscard]] QRectF rectForRowAtIndexPath(const IndexPath& path) const;
    /// The header view of a section in view, or null.
    [[nodiscard]] View* headerViewForSection(int section) const;
    void scrollToRowAtIndexPath(const IndexPath& path, ScrollPosition position, bool animated);

    // Selection -----------------------------------------------------------------------------
    /// Selects a row (none: clears the selection) without telling the delegate, and scrolls it
    /// into view at the position.
    void selectRowAtIndexPath(const std::optional<IndexPath>& path, bool animated,
                              ScrollPosition position = ScrollPosition::None);
    void deselectRowAtIndexPath(const IndexPath& path, bool animated);
    [[nodiscard]] std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }

    // Editing -------------------------------------------------------------------------------
    [[nodiscard]] bool isEditing() const { return editing_; }
    /// Shows or hides the delete controls and reorder handles of the rows that have them.
    void setEditing(bool editing, bool animated);

    void layoutSubviews() override;
    void touchesBegan(const Touches& touches) override;
    void touchesMoved(const Touches& touches) override;
    void touchesEnded(const Touches& touches) override;
    void touchesCancelled(const Touches& touches) override;

  protected:
    void contentOffsetDidChange() override;
    void draggingWillBegin() override;

  private:
    class SwipeToDelete;

    /// A section's place: `top` and `rowTops` are counted from `sectionsOrigin_`.
    struct Section {
        double top = 0;
        double headerHeight = 0;
        std::vector<double> rowTops;  // one more than the rows: the last is where they end
        double footerHeight = 0;

        [[nodiscard]] int rows() const { return static_cast<int>(rowTops.size()) - 1; }
        [[nodiscard]] double rowsTop() const { return top + headerHeight; }
        [[nodiscard]] double rowsBottom() const { return rowTops.back(); }
        [[nodiscard]] double bottom() const { return rowsBottom() + footerHeight; }
    };

    void recomputeGeometry();
    /// Puts `count` sections the data source gained at its start above the others, which keep
    /// their geometry and move down by changing `sectionsOrigin_` alone; returns what came in
    /// above them.
    double prependSections(TableViewDataSource& source, TableViewDelegate* d, std::size_t count);
    /// Lays the sections out again with the `added` ones (sorted, counted after the insertion)
    /// measured among the others; rows and headers in view that moved are asked for again.
    /// Returns how far the section `anchor` (an index before the insertion) moved.
    double moveSections(TableViewDataSource& source, TableViewDelegate* d,
                        const std::vector<int>& added, std::size_t anchor);
    /// The geometry of section `s` starting at `top` (counted from `sectionsOrigin_`).
    [[nodiscard]] Section measureSection(TableViewDataSource& source, TableViewDelegate* d, int s,
                                         double top);
    /// Section `s` at `top` with its rows at the estimated height.
    [[nodiscard]] Section estimateSection(TableViewDataSource& source, TableViewDelegate* d, int s,
                                          double top);
    /// Measures the estimated sections that start above `y`, or at least the first `count`, and
    /// moves those below by what that changed.
    void measureThrough(double y, std::size_t count = 0);
    /// Measures the estimated sections in the next turns, a few milliseconds' worth in each.
    void measureLater();
    void layoutRows();
    void placeSupplementaryViews(const QRectF& visible);
    [[nodiscard]] std::vector<IndexPath> indexPathsIn(double top, double bottom) const;
    [[nodiscard]] bool isValid(const IndexPath& path) const;
    std::shared_ptr<TableViewCell> makeCell(const IndexPath& path);
    void configureEditing(TableViewCell& cell, const IndexPath& path, bool animated);
    void enqueue(const std::shared_ptr<TableViewCell>& cell);
    void recycleVisibleCells();
    void relayoutIfLoaded();

    void selectByUser(const IndexPath& path);
    [[nodiscard]] bool canSwipeToDelete(const IndexPath& path) const;
    void showDeleteConfirmation(const IndexPath& path);
    void hideDeleteConfirmation(bool animated);
    void confirmDelete(const TableViewCell* cell);
    void handleReorder(TableViewCell* cell, PanGestureRecognizer& pan);
    [[nodiscard]] IndexPath destinationForMove(double y, const IndexPath& from) const;

    Style style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> delegate_;
    SeparatorStyle separatorStyle_ = SeparatorStyle::SingleLine;
    QColor separatorColor_{200, 199, 204};
    std::shared_ptr<View> tableHeaderView_;
    std::shared_ptr<View> tableFooterView_;
    std::shared_ptr<View> backgroundView_;

    bool needsReload_ = true;
    std::deque<Section> sections_;
    /// Where the sections' positions are counted from in the content: sections added above the
    /// others move them all by this alone.
    double sectionsOrigin_ = 0;
    std::size_t measured_ = 0;  // the sections measured exactly, from the first; the rest estimated
    bool measuringLater_ = false;
    double footerTop_ = 0;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
    std::map<QString, std::vector<std::shared_ptr<TableViewCell>>> reusePool_;
    std::map<int, std::shared_ptr<View>> headerViews_;
    std::map<int, std::shared_ptr<View>> footerViews_;

    std::optional<IndexPath> selected_;
    std::optional<IndexPath> touchedRow_;  // highlighted under a finger
    bool editing_ = false;
    std::optional<IndexPath> confirming_;  // the row showing its delete confirmation
    std::shared_ptr<SwipeToDelete> swipe_;
    TableViewCell* reorderCell_ = nullptr;
    IndexPath reorderFrom_;
    QPointF reorderStartCenter_;
};

}  // namespace ui
