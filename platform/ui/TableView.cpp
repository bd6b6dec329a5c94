/*
 * Stacks a data source's sections and rows into positions and keeps cells for the rows in view,
 * recycling the others through a pool. Setting the data source or delegate marks the table for
 * reload; the next layout pass then computes the geometry and places cells, headers and footers,
 * while scrolling repeats just the placing. Positions are stored relative to a movable origin, and
 * sections past the first measured_ ones may hold estimated row heights until a layout, a scroll
 * to a row or a scheduled task measures them. Selection, swiping, editing and reordering find
 * their cells through the same map of shown rows.
 */
#include "platform/ui/TableView.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/CellReuse.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"

#include <QElapsedTimer>

#include <algorithm>
#include <limits>

namespace ui {

namespace {

/// The shown cell of a row, as the touch selection asks for it.
auto cellsOf(const TableView& view) {
    // The lambda refers to the table without owning it, so it must not outlive the table.
    return [&view](const IndexPath& path) { return view.cellForRowAtIndexPath(path); };
}

constexpr double kPlainHeaderHeight = 28;
constexpr double kGroupedHeaderHeight = 18;
constexpr double kGroupedFooterHeight = 18;
constexpr double kMoveSettleDuration = 0.25;

// The header of a plain section that has a title and no view of its own.
class SectionTitleHeader final : public View {
  public:
    explicit SectionTitleHeader(const QString& title) {
        setBackgroundColor(QColor(247, 247, 247));
        label_ = make<Label>();
        label_->setFont(systemFont(14, true));
        label_->setTextColor(QColor(60, 60, 60));
        label_->setText(title);
        addSubview(label_);
    }
    UI_CLASS_NAME(TableViewHeaderFooterView)
    void layoutSubviews() override {
        // 15 points are left free on both sides. In a view narrower than 30 points the label's
        // width becomes 0 instead of negative.
        label_->setFrame(QRectF(15, 0, std::max(0.0, bounds().width() - 30), bounds().height()));
    }

  private:
    std::shared_ptr<Label> label_;
};

// The caller's keep holds the table for as long as the raw pointer is used, so the table can't go
// away in the middle of a callback. The result is null once the table is gone. The cast is
// unchecked: the weak pointer must come from a TableView.
TableView* tableOf(const std::weak_ptr<View>& weak, std::shared_ptr<View>& keep) {
    keep = weak.lock();
    return static_cast<TableView*>(keep.get());
}

}  // namespace

// A left swipe on a row that can be deleted; it fails at once on other rows so that their
// touches stay with the other recognizers.
class TableView::SwipeToDelete final : public SwipeGestureRecognizer {
  public:
    SwipeToDelete()
        : SwipeGestureRecognizer([](GestureRecognizer& r) {
              // The handler receives the recognizer as its base type; the cast is valid because
              // this handler is installed on SwipeToDelete objects alone.
              auto& self = static_cast<SwipeToDelete&>(r);
              if (auto* table = dynamic_cast<TableView*>(self.view());
                  table != nullptr && self.row_) {
                  table->showDeleteConfirmation(*self.row_);
              }
          }) {
        direction = Left;
    }

  protected:
    void touchesBegan(const Touches& touches) override {
        SwipeGestureRecognizer::touchesBegan(touches);
        auto* table = dynamic_cast<TableView*>(view());
        // The row is fixed where the touch begins, so the confirmation opens on that row even if
        // the finger ends up over another one.
        row_ =
            table != nullptr ? table->indexPathForRowAtPoint(locationInView(table)) : std::nullopt;
        // A row can be set only when the table was found, so the table pointer is not null by the
        // time it is used here.
        if (!row_ || !table->canSwipeToDelete(*row_)) setState(State::Failed);
    }

  private:
    std::optional<IndexPath> row_;
};

TableView::TableView(const QRectF& frame, Style style)
    : ScrollView(frame),
      sectionHeaderHeight(style == Style::Grouped ? kGroupedHeaderHeight : kPlainHeaderHeight),
      sectionFooterHeight(style == Style::Grouped ? kGroupedFooterHeight : 0),
      style_(style) {
    setBackgroundColor(style == Style::Grouped ? QColor(239, 239, 244) : QColor(Qt::white));
    // A table follows a finger pulling it down even when its rows fit (and bounces back), so
    // that whatever watches its offset (a stretching header) sees the pull.
    alwaysBounceVertical = true;
    swipe_ = std::make_shared<SwipeToDelete>();
    addGestureRecognizer(swipe_);
}

TableView::~TableView() = default;

// Nothing is asked of the source yet. The reload waits for the next layout pass, so setting the
// source and the delegate one after the other costs one reload.
void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    needsReload_ = true;
    setNeedsLayout();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
    // The scroll view base gets the same object under its own delegate type, so one object hears
    // of both scrolling and rows. An expired or empty pointer clears both.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
    delegate_ = std::move(delegate);
    // Row, header and footer heights may come from the delegate, so the geometry computed with the
    // former one no longer holds.
    needsReload_ = true;
    setNeedsLayout();
}

// --- Decoration ----------------------------------------------------------------------------

void TableView::setSeparatorStyle(SeparatorStyle style) {
    separatorStyle_ = style;
    // Cells in view are updated here; those made later pick up the style and colour in makeCell.
    for (const auto& [path, cell] : visible_)
        cell->setSeparator(style == SeparatorStyle::SingleLine, separatorColor_);
}

void TableView::setSeparatorColor(const QColor& color) {
    separatorColor_ = color;
    setSeparatorStyle(separatorStyle_);
}

// The height the view has now decides where the first section starts. Resizing the view later
// moves the sections only when the geometry is computed again. Null removes the header.
void TableView::setTableHeaderView(const std::shared_ptr<View>& view) {
    if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
    tableHeaderView_ = view;
    if (view) addSubview(view);
    relayoutIfLoaded();
}

void TableView::setTableFooterView(const std::shared_ptr<View>& view) {
    if (tableFooterView_) tableFooterView_->removeFromSuperview();
    tableFooterView_ = view;
    if (view) addSubview(view);
    relayoutIfLoaded();
}

void TableView::setBackgroundView(const std::shared_ptr<View>& view) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = view;
    if (view) {
        // Index 0 puts it beneath everything else, and makeCell then inserts cells at index 1.
        // layoutRows fits it to the bounds again on every pass, so it stays in place while the
        // rows scroll.
        insertSubview(view, 0);
        view->setFrame(bounds());
    }
}

void TableView::relayoutIfLoaded() {
    // While a reload is pending the stored sections may belong to another data source, so
    // measuring now would be wasted; the reload will take the new header or footer into account.
    if (needsReload_) {
        setNeedsLayout();
        return;
    }
    recomputeGeometry();
    layoutRows();
}

// --- Data ----------------------------------------------------------------------------------

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(
    const QString& identifier) {
    return cells::take(reusePool_, identifier);
}

void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell) {
    // Forgetting the dragged cell makes handleReorder ignore the rest of that drag, which would
    // otherwise move a cell that is in the pool or already shows another row.
    if (cell.get() == reorderCell_) reorderCell_ = nullptr;
    cell->removeFromSuperview();
    cell->resetForReuse();
    cells::put(reusePool_, cell);
}

void TableView::recycleVisibleCells() {
    // The map is emptied before its cells are handed on, so no row counts as shown while its cell
    // is being reset. The explicit clear is needed because the content of a moved-from map is
    // unspecified.
    auto cells = std::move(visible_);
    visible_.clear();
    for (const auto& [path, cell] : cells) enqueue(cell);
    for (const auto& [section, view] : headerViews_) view->removeFromSuperview();
    for (const auto& [section, view] : footerViews_) view->removeFromSuperview();
    headerViews_.clear();
    footerViews_.clear();
}

// Throws away everything tied to row positions and builds it anew. The cells go to the pool before
// the layout asks for new ones, so the data source can reuse them at once. The selection is lost,
// since after a change of data the same path may name another row.
void TableView::reloadData() {
    // The data source and delegate are called below and may drop the last owner of the table; this
    // keeps it alive until the method returns.
    const auto keep = weak_from_this().lock();
    // Cleared before the work, so that a layout or scroll set off on the way places rows instead
    // of starting a second reload.
    needsReload_ = false;
    confirming_.reset();
    touchedRow_.reset();
    selected_.reset();
    recycleVisibleCells();
    recomputeGeometry();
    layoutRows();
}

// All heights are asked for again, not just those of the given rows, because a new height moves
// everything below it. Rows out of view need no more than that: their cells are made when they
// scroll in. The selection survives, and makeCell applies it to the replacement cell.
void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths) {
    if (needsReload_) {
        reloadData();
        return;
    }
    recomputeGeometry();
    for (const IndexPath& path : paths) {
        const auto it = visible_.find(path);
        if (it == visible_.end()) continue;
        // A copy of the shared pointer keeps the cell alive once its map entry is erased.
        const auto cell = it->second;
        visible_.erase(it);
        enqueue(cell);
    }
    layoutRows();
}

// Drops the shown headers, footers and cells of the given sections so that the layout at the end
// asks for them again. The paths are gathered first, because reloading the rows changes the map
// they are read from.
void TableView::reloadSections(const std::vector<int>& sections) {
    std::vector<IndexPath> paths;
    for (const auto& [path, cell] : visible_) {
        if (std::find(sections.begin(), sections.end(), path.section) != sections.end())
            paths.push_back(path);
    }
    for (const int section : sections) {
        if (const auto it = headerViews_.find(section); it != headerViews_.end()) {
            it->second->removeFromSuperview();
            headerViews_.erase(it);
        }
        if (const auto it = footerViews_.find(section); it != footerViews_.end()) {
            it->second->removeFromSuperview();
            footerViews_.erase(it);
        }
    }
    reloadRowsAtIndexPaths(paths);
}

// The paths are not used: the whole table reloads, which also clears the selection and an open
// delete confirmation. The data source must already report the new rows.
void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>&) {
    reloadData();
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>&) {
    reloadData();
}

// Adds sections without a full reload where the counts allow it. The data source must already
// include them, and the indexes are those after the insertion. Going from 3 sections to 5 with {1,
// 4} added works; if the source reports 6, the numbers don't fit and everything reloads. Unlike a
// reload, this keeps the selection, moved along to its section's new index.
void TableView::insertSections(const std::vector<int>& sections, bool keepRowsInView) {
    const auto source = dataSource_.lock();
    std::vector<int> added = sections;
    std::sort(added.begin(), added.end());
    // Duplicates must go, since the number of added sections is compared with the growth in count
    // below.
    added.erase(std::unique(added.begin(), added.end()), added.end());
    const int count = source ? std::max(0, source->numberOfSections(*this)) : 0;
    const auto before = static_cast<std::size_t>(numberOfSections());
    // Anything but sections added to a laid-out table whose other sections stayed reloads.
    if (needsReload_ || added.empty() || added.front() < 0 || added.back() >= count ||
        static_cast<std::size_t>(count) != before + added.size()) {
        reloadData();
        return;
    }
    const auto d = delegate_.lock();
    // The offset is taken into the sections' coordinates before the origin or the sections change;
    // afterwards it could no longer be compared with the old positions.
    const double top = contentOffset().y() - sectionsOrigin_;
    // The first section in view (or below it) keeps its place on screen when asked to.
    const auto anchor = static_cast<std::size_t>(
        std::partition_point(sections_.begin(), sections_.end(),
                             [top](const Section& s) { return s.bottom() <= top; }) -
        sections_.begin());
    const auto keep = weak_from_this().lock();
    double anchorShift = 0;
    // The indexes are sorted, unique and not negative, so the last one equals the size less one
    // exactly when they are 0, 1, 2 and so on without a gap: {0, 1} qualifies, {0, 2} does not.
    if (before > 0 && added.back() == static_cast<int>(added.size()) - 1) {
        // Sections above all the others (the newest of a list that grows at its top): those move
        // as one, and every row and header in view is asked for again.
        const double height = prependSections(*source, d.get(), added.size());
        if (anchor < before) anchorShift = height;
        recycleVisibleCells();
        const int gained = static_cast<int>(added.size());
        // Paths held by the table name rows, so they follow their sections: with two sections
        // gained, row 3 of section 0 becomes row 3 of section 2.
        for (auto* path : {&selected_, &touchedRow_, &confirming_}) {
            if (*path) (*path)->section += gained;
        }
    } else {
        anchorShift = moveSections(*source, d.get(), added, anchor);
    }
    // The content size must grow before the offset moves, so that the new offset is measured
    // against the longer content.
    setContentSize(
        QSizeF(bounds().width(),
               footerTop_ + (tableFooterView_ ? tableFooterView_->frame().height() : 0)));
    // An anchor equal to the old count means that no section was in view or below it, so there is
    // nothing to hold in place.
    if (keepRowsInView && anchor < before && anchorShift != 0) {
        // Moving the offset lays the rows out.
        setContentOffset(QPointF(contentOffset().x(), contentOffset().y() + anchorShift), false);
        return;
    }
    layoutRows();
}

// Puts sections in front without touching the stored positions of the others, so the cost depends
// on the new sections alone. Say the first section is stored at 50 with origin 0 and the new ones
// are 200 high: they are measured from 0, shifted by -150 to lie from -150 to 50, and the origin
// becomes 200. On screen they run from 50 to 250 and the former first section starts at 250. Needs
// at least one existing section.
double TableView::prependSections(TableViewDataSource& source, TableViewDelegate* d,
                                  std::size_t count) {
    std::vector<Section> fresh;
    fresh.reserve(count);
    double height = 0;
    for (std::size_t s = 0; s < count; ++s) {
        fresh.push_back(measureSection(source, d, static_cast<int>(s), height));
        height = fresh.back().bottom();
    }
    // The new sections end where the first of the others starts; the others move down by their
    // height through the origin.
    const double shift = sections_.front().top - height;
    // Walked backwards because each one is pushed to the front; the first new section goes in last
    // and ends up first.
    for (auto it = fresh.rbegin(); it != fresh.rend(); ++it) {
        it->top += shift;
        for (double& rowTop : it->rowTops) rowTop += shift;
        sections_.push_front(std::move(*it));
    }
    sectionsOrigin_ += height;
    footerTop_ += height;
    // The new sections are measured, and so are those that were from the first.
    measured_ += count;
    return height;
}

// Rebuilds the list with the added sections merged in, measuring those and merely shifting the
// others. Returns how far the anchor section moved, which the caller may add to the offset. The
// added indexes must be sorted and unique, because they are consumed in step with the new index s.
double TableView::moveSections(TableViewDataSource& source, TableViewDelegate* d,
                               const std::vector<int>& added, std::size_t anchor) {
    const int count = static_cast<int>(sections_.size() + added.size());
    std::deque<Section> old = std::move(sections_);
    sections_.clear();
    std::vector<int> moved(old.size());  // each old section's new index
    // The first section starts below the table header; the origin is subtracted because stored
    // positions don't include it.
    double y = (tableHeaderView_ ? tableHeaderView_->frame().height() : 0) - sectionsOrigin_;
    double anchorShift = 0;
    auto next = added.begin();
    std::size_t o = 0;
    const std::size_t wasMeasured = measured_;
    measured_ = 0;  // the sections measured from the first, now
    bool measuredSoFar = true;
    for (int s = 0; s < count; ++s) {
        const bool inserted = next != added.end() && *next == s;
        // Only an unbroken run from the first section counts as measured. With two of three old
        // sections measured and one added at index 1, the run covers new sections 0, 1 and 2 and
        // ends at the estimated one. An added section behind an estimated one is exact too, but
        // isn't counted and will be measured again.
        measuredSoFar = measuredSoFar && (inserted || o < wasMeasured);
        if (measuredSoFar) measured_ = static_cast<std::size_t>(s) + 1;
        if (inserted) {
            ++next;
            sections_.push_back(measureSection(source, d, s, y));
        } else {
            Section section = std::move(old[o]);
            const double shift = y - section.top;
            if (o == anchor) anchorShift = shift;
            section.top += shift;
            for (double& rowTop : section.rowTops) rowTop += shift;
            moved[o++] = s;
            sections_.push_back(std::move(section));
        }
        y = sections_.back().bottom();
    }
    footerTop_ = y + sectionsOrigin_;

    // Rows and headers that moved are asked for again when they come into view: what they show
    // may depend on their place.
    auto cells = std::move(visible_);
    visible_.clear();
    for (auto& [path, cell] : cells) {
        // A section whose index is unchanged had nothing inserted before it, so its cells still
        // stand at the right path and can stay.
        if (moved[static_cast<std::size_t>(path.section)] == path.section) {
            visible_.emplace(path, std::move(cell));
        } else {
            enqueue(cell);
        }
    }
    for (auto* views : {&headerViews_, &footerViews_}) {
        for (auto it = views->begin(); it != views->end();) {
            if (moved[static_cast<std::size_t>(it->first)] == it->first) {
                ++it;
                continue;
            }
            it->second->removeFromSuperview();
            // Erasing returns the next iterator; advancing the erased one would be invalid.
            it = views->erase(it);
        }
    }
    const auto follow = [&moved](std::optional<IndexPath>& path) {
        if (path) path->section = moved[static_cast<std::size_t>(path->section)];
    };
    follow(selected_);
    follow(touchedRow_);
    follow(confirming_);
    return anchorShift;
}

void TableView::deleteSections(const std::vector<int>&) {
    reloadData();
}

// Answers from the geometry last computed, not from the data source, so between a change of data
// and the reload it still gives the old count.
int TableView::numberOfRowsInSection(int section) const {
    if (section < 0 || section >= numberOfSections()) return 0;
    return sections_[static_cast<std::size_t>(section)].rows();
}

// Asks for every height in one section and stacks the rows from the given top. An empty answer
// from the delegate means "use the default", whereas 0 really means no height. Negative heights
// are raised to 0, which keeps the positions from ever decreasing; the binary searches over them
// depend on that.
TableView::Section TableView::measureSection(TableViewDataSource& source, TableViewDelegate* d,
                                             int s, double top) {
    Section section;
    section.top = top;
    double y = top;
    std::optional<double> header = d ? d->heightForHeaderInSection(*this, s) : std::nullopt;
    if (!header) {
        const bool titled = !source.titleForHeaderInSection(*this, s).isEmpty();
        // A plain section without a title gets no header space, while a grouped one gets its
        // default gap either way.
        header = style_ == Style::Grouped || titled ? sectionHeaderHeight : 0.0;
    }
    section.headerHeight = std::max(0.0, *header);
    y += section.headerHeight;
    const int rows = std::max(0, source.numberOfRowsInSection(*this, s));
    // There is one entry more than there are rows, so that row r always ends at entry r + 1. With
    // top 100, a header of 28 and two rows of 44, the entries are 128, 172 and 216.
    section.rowTops.resize(static_cast<std::size_t>(rows) + 1);
    for (int r = 0; r < rows; ++r) {
        section.rowTops[static_cast<std::size_t>(r)] = y;
        const std::optional<double> height =
            d ? d->heightForRowAtIndexPath(*this, {s, r}) : std::nullopt;
        y += std::max(0.0, height.value_or(rowHeight));
    }
    section.rowTops[static_cast<std::size_t>(rows)] = y;
    std::optional<double> footer = d ? d->heightForFooterInSection(*this, s) : std::nullopt;
    if (!footer) footer = style_ == Style::Grouped ? sectionFooterHeight : 0.0;
    section.footerHeight = std::max(0.0, *footer);
    return section;
}

// Like measureSection, but every row gets estimatedRowHeight, so the delegate isn't asked about
// single rows. Header, footer and row count are still the real ones; the default rules for them
// must stay the same as in measureSection, or sections would change for more than their rows when
// measured.
TableView::Section TableView::estimateSection(TableViewDataSource& source, TableViewDelegate* d,
                                              int s, double top) {
    Section section;
    section.top = top;
    std::optional<double> header = d ? d->heightForHeaderInSection(*this, s) : std::nullopt;
    if (!header) {
        const bool titled = !source.titleForHeaderInSection(*this, s).isEmpty();
        header = style_ == Style::Grouped || titled ? sectionHeaderHeight : 0.0;
    }
    section.headerHeight = std::max(0.0, *header);
    const int rows = std::max(0, source.numberOfRowsInSection(*this, s));
    section.rowTops.resize(static_cast<std::size_t>(rows) + 1);
    for (int r = 0; r <= rows; ++r)
        section.rowTops[static_cast<std::size_t>(r)] =
            top + section.headerHeight + r * estimatedRowHeight;
    std::optional<double> footer = d ? d->heightForFooterInSection(*this, s) : std::nullopt;
    if (!footer) footer = style_ == Style::Grouped ? sectionFooterHeight : 0.0;
    section.footerHeight = std::max(0.0, *footer);
    return section;
}

// Replaces estimates by real heights, in order from the first estimated section, until both the
// content position y and the section count are reached. Going in order means that whatever lies
// above a measured section is exact as well. Passing 0 for y leaves the decision to the count.
void TableView::measureThrough(double y, std::size_t count) {
    if (measured_ >= sections_.size()) return;
    // Callers give y in content coordinates; the stored tops lack the origin.
    y -= sectionsOrigin_;
    if (sections_[measured_].top >= y && measured_ >= count) return;
    const auto source = dataSource_.lock();
    if (!source) return;
    const auto d = delegate_.lock();
    double top = sections_[measured_].top;
    double oldBottom = top;
    std::size_t i = measured_;
    for (; i < sections_.size() && (top < y || i < count); ++i) {
        oldBottom = sections_[i].bottom();
        sections_[i] = measureSection(*source, d.get(), static_cast<int>(i), top);
        top = sections_[i].bottom();
    }
    measured_ = i;
    // Compares the end of the last section measured with where its estimate ended. If two sections
    // estimated at 440 each start at 1000 and turn out 500 and 460 high, the new end is 1960
    // against 1880, so everything below moves down by 80.
    const double delta = top - oldBottom;
    if (delta == 0) return;
    for (; i < sections_.size(); ++i) {
        sections_[i].top += delta;
        for (double& rowTop : sections_[i].rowTops) rowTop += delta;
    }
    footerTop_ += delta;
    // The content grows by the same amount, which keeps the height of the table footer in it
    // without adding it again.
    setContentSize(QSizeF(bounds().width(), contentSize().height() + delta));
}

// Works off the remaining estimates in short turns of the main run loop, so a long table doesn't
// block scrolling. The flag allows one scheduled turn at a time. A turn reads the table's state
// when it runs, so one scheduled before a reload simply carries on with the new sections.
void TableView::measureLater() {
    if (measuringLater_ || measured_ >= sections_.size()) return;
    measuringLater_ = true;
    // The scheduled task must not keep the table alive, so it holds a weak pointer and does
    // nothing if the table has gone.
    const std::weak_ptr<View> weak = weak_from_this();
    foundation::RunLoop::main().schedule(0, [weak] {
        std::shared_ptr<View> keep;
        TableView* table = tableOf(weak, keep);
        if (table == nullptr) return;
        // Cleared before the early return, so that measuring can be scheduled again later.
        table->measuringLater_ = false;
        // Without a data source nothing can be measured: the rows keep their estimates.
        if (table->needsReload_ || table->measured_ >= table->sections_.size() ||
            table->dataSource_.expired()) {
            return;
        }
        QElapsedTimer spent;
        spent.start();
        // A turn lasts about 3 milliseconds. The clock is looked at between steps of up to 16
        // sections, so a slow step can run past it.
        constexpr qint64 kBudgetNs = 3'000'000;
        while (table->measured_ < table->sections_.size() && spent.nsecsElapsed() < kBudgetNs)
            table->measureThrough(0, std::min(table->measured_ + 16, table->sections_.size()));
        // Schedules the next turn, or does nothing when no estimates are left.
        table->measureLater();
    });
}

// Computes the position of every section from the table header down and sets the content size. It
// touches no cells, so callers follow it with layoutRows. Without a data source there are no
// sections, and the content is just the table header and footer.
void TableView::recomputeGeometry() {
    const auto source = dataSource_.lock();
    const auto d = delegate_.lock();
    const int count = source ? std::max(0, source->numberOfSections(*this)) : 0;
    double y = tableHeaderView_ ? tableHeaderView_->frame().height() : 0;
    // With estimated heights, the rows down to a screen below the view are measured.
    const double exactTo = estimatedRowHeight > 0 ? bounds().bottom() + bounds().height()
                                                  : std::numeric_limits<double>::infinity();
    std::deque<Section> sections;
    // Positions are counted from the top of the content again, which undoes the shifts left by
    // sections added in front.
    sectionsOrigin_ = 0;
    measured_ = 0;
    for (int s = 0; s < count; ++s) {
        // The position never decreases from section to section, so the measured ones come first
        // without a gap, as measured_ requires.
        if (y < exactTo) {
            sections.push_back(measureSection(*source, d.get(), s, y));
            measured_ = sections.size();
        } else {
            sections.push_back(estimateSection(*source, d.get(), s, y));
        }
        y = sections.back().bottom();
    }
    sections_ = std::move(sections);
    if (measured_ < sections_.size()) measureLater();
    footerTop_ = y;
    if (tableFooterView_) y += tableFooterView_->frame().height();
    setContentSize(QSizeF(bounds().width(), y));
}

bool TableView::isValid(const IndexPath& path) const {
    return path.section >= 0 && path.section < numberOfSections() && path.row >= 0 &&
           path.row < sections_[static_cast<std::size_t>(path.section)].rows();
}

// Lists the rows that meet the given stretch of content, in order. Both searches are binary, so
// the cost follows the number of rows in view and hardly the length of the table.
std::vector<IndexPath> TableView::indexPathsIn(double top, double bottom) const {
    top -= sectionsOrigin_;
    bottom -= sectionsOrigin_;
    std::vector<IndexPath> paths;
    auto it = std::partition_point(sections_.begin(), sections_.end(),
                                   [top](const Section& s) { return s.bottom() <= top; });
    for (; it != sections_.end() && it->top < bottom; ++it) {
        const int section = static_cast<int>(it - sections_.begin());
        const auto& tops = it->rowTops;
        const auto after = std::upper_bound(tops.begin(), tops.end(), top);
        // Finds the last row starting at or above the top edge. With row tops 128, 172 and 216 and
        // an edge at 180, the first larger entry is number 2, so the row is 1. An edge within the
        // header gives -1, raised to 0; an edge past the last row gives the row count, and the
        // loop below adds nothing.
        int row = std::max(0, static_cast<int>(after - tops.begin()) - 1);
        for (; row < it->rows() && tops[static_cast<std::size_t>(row)] < bottom; ++row) {
            if (tops[static_cast<std::size_t>(row) + 1] > top) paths.push_back({section, row});
        }
    }
    return paths;
}

// --- Layout --------------------------------------------------------------------------------

void TableView::layoutSubviews() {
    ScrollView::layoutSubviews();
    if (needsReload_) {
        reloadData();
    } else {
        layoutRows();
    }
}

void TableView::contentOffsetDidChange() {
    // With a reload pending, the stored sections may not match the data source, and asking it for
    // their rows could name rows it doesn't have. The layout pass will reload instead.
    if (!needsReload_) layoutRows();
}

// Brings the views in line with the current bounds and is called on every scroll, so rows already
// shown are just repositioned. Calling it again without a change is harmless.
void TableView::layoutRows() {
    const QRectF visible = bounds();
    const double width = visible.width();
    if (contentSize().width() != width) setContentSize(QSizeF(width, contentSize().height()));
    if (backgroundView_) backgroundView_->setFrame(visible);
    if (tableHeaderView_) {
        // The header keeps its own height, since the sections were stacked below it with that
        // height.
        tableHeaderView_->setFrame(QRectF(0, 0, width, tableHeaderView_->frame().height()));
    }
    if (tableFooterView_) {
        tableFooterView_->setFrame(
            QRectF(0, footerTop_, width, tableFooterView_->frame().height()));
    }

    // Must come before the rows are chosen: measuring can move rows in and out of view. The extra
    // screen below keeps estimates away from the visible edge.
    measureThrough(visible.bottom() + visible.height());
    const std::vector<IndexPath> wanted = indexPathsIn(visible.top(), visible.bottom());
    // Rows that left the view go to the pool first, so the new ones can reuse their cells.
    cells::recycleAllBut(visible_, wanted, [this](const auto& cell) { enqueue(cell); });
    for (const IndexPath& path : wanted) {
        const auto it = visible_.find(path);
        if (it != visible_.end()) {
            // The dragged cell follows the finger; giving it its row's frame would make it jump
            // back on every scroll.
            if (it->second.get() != reorderCell_) it->second->setFrame(rectForRowAtIndexPath(path));
            continue;
        }
        makeCell(path);
    }
    placeSupplementaryViews(visible);
}

// Gets a cell from the data source and makes it ready for its row. Because the cell may come from
// the pool, separator, selection, editing state and callbacks are all set again here. Returns null
// when there is no data source or the row no longer needs a cell.
std::shared_ptr<TableViewCell> TableView::makeCell(const IndexPath& path) {
    const auto source = dataSource_.lock();
    if (!source) return nullptr;
    auto cell = source->cellForRowAtIndexPath(*this, path);
    if (!cell) {
        foundation::logLine(QStringLiteral("TableView: no cell for row %1 of section %2")
                                .arg(path.row)
                                .arg(path.section));
        cell = make<TableViewCell>();
    }
    // The data source may have reloaded or scrolled the table meanwhile.
    if (!isValid(path) || visible_.count(path) != 0) return nullptr;
    cell->setFrame(rectForRowAtIndexPath(path));
    cell->setSeparator(separatorStyle_ == SeparatorStyle::SingleLine, separatorColor_);
    cell->setSelected(selected_ == path, false);
    configureEditing(*cell, path, false);

    // The table owns the cell and the cell owns these callbacks, so a strong pointer back to the
    // table would form a cycle that is never freed. They capture the cell and not its path,
    // because the row it stands for can change; the path is looked up when the control is used.
    const std::weak_ptr<View> weakTable = weak_from_this();
    TableViewCell* raw = cell.get();
    cell->onDeleteControl_ = [weakTable, raw] {
        std::shared_ptr<View> keep;
        if (TableView* table = tableOf(weakTable, keep)) {
            if (const auto p = table->indexPathForCell(raw)) table->showDeleteConfirmation(*p);
        }
    };
    cell->onConfirmDelete_ = [weakTable, raw] {
        std::shared_ptr<View> keep;
        if (TableView* table = tableOf(weakTable, keep)) table->confirmDelete(raw);
    };
    cell->onReorder_ = [weakTable, raw](PanGestureRecognizer& pan) {
        std::shared_ptr<View> keep;
        if (TableView* table = tableOf(weakTable, keep)) table->handleReorder(raw, pan);
    };

    // Cells go in at the bottom, just above the background view, so that headers and other
    // subviews stay on top of them.
    if (cell->superview() != this) insertSubview(cell, backgroundView_ ? 1 : 0);
    // Recorded before the delegate is told, so that it can already look the cell up by its path.
    visible_[path] = cell;
    if (const auto d = delegate_.lock()) d->willDisplayCell(*this, *cell, path);
    return cell;
}

// Gives each section in view its header and footer. Views still needed are carried over into new
// maps, and what remains only in the old ones is removed at the end. These views are not pooled: a
// section that comes back into view is asked for them again.
void TableView::placeSupplementaryViews(const QRectF& visible) {
    const auto source = dataSource_.lock();
    const auto d = delegate_.lock();
    const double width = visible.width();
    // In the sections' positions, from their origin.
    const double origin = sectionsOrigin_;
    const double top = visible.top() - origin;
    const double bottom = visible.bottom() - origin;
    // Headers stick below the top inset, not under whatever covers that part of the view.
    const double stickTo = top + contentInset().top;
    std::map<int, std::shared_ptr<View>> headers;
    std::map<int, std::shared_ptr<View>> footers;
    auto it = std::partition_point(sections_.begin(), sections_.end(),
                                   [top](const Section& s) { return s.bottom() <= top; });
    for (; it != sections_.end() && it->top < bottom; ++it) {
        const int s = static_cast<int>(it - sections_.begin());
        if (it->headerHeight > 0) {
            auto view = headerViews_.count(s) != 0 ? headerViews_[s] : nullptr;
            if (!view) {
                view = d ? d->viewForHeaderInSection(*this, s) : nullptr;
                if (!view && source) {
                    const QString title = source->titleForHeaderInSection(*this, s);
                    if (!title.isEmpty()) view = make<SectionTitleHeader>(title);
                }
                if (view) addSubview(view);
            }
            if (view) {
                double y = it->top;
                if (style_ == Style::Plain) {
                    // A plain header sticks to the top while its section passes and is then pushed
                    // out by the section's end. For a section from 0 to 500 with a header of 28, a
                    // line at 300 puts the header at 300, while a line at 480 leaves it at 472.
                    y = std::max(it->top, std::min(stickTo, it->bottom() - it->headerHeight));
                }
                // A header view keeps its own height (it may be taller than its section's slot).
                const double h =
                    view->frame().height() > 0 ? view->frame().height() : it->headerHeight;
                view->setFrame(QRectF(0, y + origin, width, h));
                // Rows scroll beneath a sticking header, so it has to be above cells inserted
                // since the last pass.
                if (style_ == Style::Plain) bringSubviewToFront(view.get());
                headers[s] = view;
            }
        }
        if (it->footerHeight > 0) {
            auto view = footerViews_.count(s) != 0 ? footerViews_[s] : nullptr;
            if (!view && d) {
                view = d->viewForFooterInSection(*this, s);
                if (view) addSubview(view);
            }
            if (view) {
                const double h =
                    view->frame().height() > 0 ? view->frame().height() : it->footerHeight;
                view->setFrame(QRectF(0, it->rowsBottom() + origin, width, h));
                footers[s] = view;
            }
        }
    }
    for (const auto& [s, view] : headerViews_) {
        if (headers.count(s) == 0) view->removeFromSuperview();
    }
    for (const auto& [s, view] : footerViews_) {
        if (footers.count(s) == 0) view->removeFromSuperview();
    }
    headerViews_ = std::move(headers);
    footerViews_ = std::move(footers);
}

// --- Geometry and cells --------------------------------------------------------------------

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& path) const {
    return cells::find(visible_, path);
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const {
    return cells::pathOf(visible_, cell);
}

// Takes a point in content coordinates. Headers, footers and the space beyond the sections give no
// row. A point exactly on the border between two rows belongs to the lower one.
std::optional<IndexPath> TableView::indexPathForRowAtPoint(const QPointF& point) const {
    const double y = point.y() - sectionsOrigin_;
    const auto it = std::partition_point(sections_.begin(), sections_.end(),
                                         [y](const Section& s) { return s.bottom() <= y; });
    if (it == sections_.end() || y < it->rowsTop() || y >= it->rowsBottom()) return std::nullopt;
    const auto& tops = it->rowTops;
    const int row =
        static_cast<int>(std::upper_bound(tops.begin(), tops.end(), y) - tops.begin()) - 1;
    if (row < 0 || row >= it->rows()) return std::nullopt;
    return IndexPath{static_cast<int>(it - sections_.begin()), row};
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
    return cells::list(visible_);
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
    return cells::paths(visible_);
}

QRectF TableView::rectForRowAtIndexPath(const IndexPath& path) const {
    if (!isValid(path)) return {};
    const auto& tops = sections_[static_cast<std::size_t>(path.section)].rowTops;
    const auto r = static_cast<std::size_t>(path.row);
    // Adds the origin back, so the result is in content coordinates and can be used as a cell's
    // frame.
    return {0, tops[r] + sectionsOrigin_, bounds().width(), tops[r + 1] - tops[r]};
}

View* TableView::headerViewForSection(int section) const {
    const auto it = headerViews_.find(section);
    return it != headerViews_.end() ? it->second.get() : nullptr;
}

void TableView::scrollToRowAtIndexPath(const IndexPath& path, ScrollPosition position,
                                       bool animated) {
    // The path is meant for the current data, so a pending reload has to happen before it is
    // checked.
    if (needsReload_) reloadData();
    if (!isValid(path)) return;
    // The sections down to the target must be exact; otherwise replacing estimates above it would
    // move the row after the offset had been chosen.
    measureThrough(0, static_cast<std::size_t>(path.section) + 1);
    const QRectF rect = rectForRowAtIndexPath(path);
    const EdgeInsets& inset = contentInset();
    const double height = bounds().height();
    const double usable = height - inset.top - inset.bottom;
    const double offset = contentOffset().y();
    // With None the table moves just far enough to show the row: to the top if it starts above the
    // uncovered area, to the bottom if it ends below it, and not at all if it is in view.
    if (position == ScrollPosition::None) {
        if (rect.top() < offset + inset.top) {
            position = ScrollPosition::Top;
        } else if (rect.bottom() > offset + height - inset.bottom) {
            position = ScrollPosition::Bottom;
        } else {
            return;
        }
    }
    double y = offset;
    switch (position) {
        case ScrollPosition::Top:
            y = rect.top() - inset.top;
            break;
        case ScrollPosition::Middle:
            // Centres the row in the area the insets leave free. With a height of 600 and insets
            // of 64 and 50, 486 points are usable; a row centred at 1000 gives 1000 - 64 - 243 =
            // 693, which puts its middle 307 below the view's top.
            y = rect.center().y() - inset.top - usable / 2;
            break;
        case ScrollPosition::Bottom:
            y = rect.bottom() - height + inset.bottom;
            break;
        case ScrollPosition::None:
            break;
    }
    // Rows near either end may not reach the requested place, because the offset stays within the
    // scrollable range.
    y = std::clamp(y, minimumContentOffset().y(), maximumContentOffset().y());
    setContentOffset(QPointF(contentOffset().x(), y), animated);
}

// --- Selection -----------------------------------------------------------------------------

void TableView::selectRowAtIndexPath(const std::optional<IndexPath>& path, bool animated,
                                     ScrollPosition position) {
    if (needsReload_) reloadData();
    if (selected_ && selected_ != path) {
        if (const auto cell = cellForRowAtIndexPath(*selected_)) cell->setSelected(false, animated);
    }
    selected_ = path && isValid(*path) ? path : std::nullopt;
    if (!selected_) return;
    if (const auto cell = cellForRowAtIndexPath(*selected_)) cell->setSelected(true, animated);
    if (position != ScrollPosition::None) scrollToRowAtIndexPath(*selected_, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& path, bool animated) {
    // The highlight is taken off below even if another row is the selected one.
    if (selected_ == path) selected_.reset();
    if (const auto cell = cellForRowAtIndexPath(path)) cell->setSelected(false, animated);
}

// Selection by touch, with the delegate told about the old row before the new one. Touching the
// row that is already selected reports it again without a deselection.
void TableView::selectByUser(const IndexPath& path) {
    const auto keep = weak_from_this().lock();
    const auto d = delegate_.lock();
    if (selected_ && *selected_ != path) {
        // A copy, because deselectRowAtIndexPath resets selected_ and a reference into it would no
        // longer be valid for the call after it.
        const IndexPath old = *selected_;
        deselectRowAtIndexPath(old, false);
        if (d) d->didDeselectRowAtIndexPath(*this, old);
    }
    selected_ = path;
    if (const auto cell = cellForRowAtIndexPath(path)) cell->setSelected(true, false);
    if (d) d->didSelectRowAtIndexPath(*this, path);
}

// Decides what the touch may lead to. Where this returns early no row is recorded, and an open
// delete confirmation uses up the touch whatever it hits.
void TableView::touchesBegan(const Touches& touches) {
    touchedRow_.reset();
    if (touches.empty()) return;
    const Touch* touch = touches.front();
    if (confirming_) {
        // A touch anywhere but on the confirmation button puts it away and selects nothing.
        const auto cell = cellForRowAtIndexPath(*confirming_);
        View* button = cell ? cell->deleteConfirmationButton() : nullptr;
        const auto hit = touch->view.lock();
        if (button == nullptr || !hit || !hit->isDescendantOf(button)) hideDeleteConfirmation(true);
        return;
    }
    // A touch that just halted the scrolling is not meant for the row that happens to lie under
    // it.
    if (touchStoppedScrolling() || !allowsSelection || editing_) return;
    const auto path = indexPathForRowAtPoint(touch->locationIn(this));
    if (!path) return;
    if (const auto cell = cellForRowAtIndexPath(*path))
        cells::touchBegan(touchedRow_, *path, *cell);
}

void TableView::touchesMoved(const Touches& touches) {
    cells::touchMoved(touchedRow_, touches, cellsOf(*this));
}

void TableView::touchesEnded(const Touches& touches) {
    const auto path =
        cells::touchEnded(touchedRow_, touches, this, cellsOf(*this),
                          [this](const QPointF& point) { return indexPathForRowAtPoint(point); });
    if (path) selectByUser(*path);
}

void TableView::touchesCancelled(const Touches&) {
    cells::touchCancelled(touchedRow_, cellsOf(*this));
}

// --- Editing -------------------------------------------------------------------------------

void TableView::setEditing(bool editing, bool animated) {
    if (editing == editing_) return;
    editing_ = editing;
    // Closed before the cells are switched over, so that none keeps its confirmation button next
    // to the new controls.
    hideDeleteConfirmation(false);
    for (const auto& [path, cell] : visible_) configureEditing(*cell, path, animated);
}

// Outside editing mode both controls are off without asking anyone. Deleting needs the data
// source's consent and, if there is a delegate, its Delete style as well; moving is up to the data
// source alone.
void TableView::configureEditing(TableViewCell& cell, const IndexPath& path, bool animated) {
    const auto source = dataSource_.lock();
    const auto d = delegate_.lock();
    bool deletable = false;
    bool movable = false;
    if (editing_ && source) {
        deletable = source->canEditRowAtIndexPath(*this, path) &&
                    (!d || d->editingStyleForRowAtIndexPath(*this, path) ==
                               TableViewCell::EditingStyle::Delete);
        movable = source->canMoveRowAtIndexPath(*this, path);
    }
    cell.setEditingControls(editing_, deletable, movable, animated);
}

bool TableView::canSwipeToDelete(const IndexPath& path) const {
    const auto source = dataSource_.lock();
    // In editing mode deletion goes through the cell's own control, and a row without a shown cell
    // has nowhere to put the button.
    if (editing_ || !source || visible_.count(path) == 0) return false;
    // Asking does not change the table, but the data source and delegate take it by non-const
    // reference.
    auto& self = const_cast<TableView&>(*this);
    if (!source->canEditRowAtIndexPath(self, path)) return false;
    const auto d = delegate_.lock();
    return !d ||
           d->editingStyleForRowAtIndexPath(self, path) == TableViewCell::EditingStyle::Delete;
}

// Keeps at most one confirmation open. A touch in progress is cancelled, so that the swipe that
// opened the button doesn't also select the row.
void TableView::showDeleteConfirmation(const IndexPath& path) {
    const auto cell = cellForRowAtIndexPath(path);
    if (!cell) return;
    if (confirming_ && *confirming_ != path) hideDeleteConfirmation(true);
    cells::touchCancelled(touchedRow_, cellsOf(*this));
    const auto d = delegate_.lock();
    const QString title =
        d ? d->titleForDeleteConfirmationButton(*this, path) : QStringLiteral("删除");
    cell->showDeleteConfirmation(title, true);
    confirming_ = path;
}

void TableView::hideDeleteConfirmation(bool animated) {
    if (!confirming_) return;
    const auto cell = cellForRowAtIndexPath(*confirming_);
    // Forgotten even if the cell has scrolled away, or the next touch would still be taken as an
    // answer to it.
    confirming_.reset();
    if (!cell) return;
    cell->hideDeleteConfirmation(animated);
    // The cell was just found among the shown ones, so its path exists and can be dereferenced.
    if (editing_) configureEditing(*cell, *indexPathForCell(cell.get()), animated);
}

// Hands the deletion to the data source; the table removes nothing itself. The row stays until the
// source changes its data and calls one of the table's reload or delete methods. The path is
// copied out first, since that call may recycle the cell.
void TableView::confirmDelete(const TableViewCell* cell) {
    const auto keep = weak_from_this().lock();
    const auto path = indexPathForCell(cell);
    if (!path) return;
    hideDeleteConfirmation(false);
    if (const auto source = dataSource_.lock()) {
        source->commitEditingStyle(*this, TableViewCell::EditingStyle::Delete, *path);
    }
}

void TableView::draggingWillBegin() {
    hideDeleteConfirmation(true);
}

// --- Reordering ----------------------------------------------------------------------------

void TableView::handleReorder(TableViewCell* cell, PanGestureRecognizer& pan) {
    using State = GestureRecognizer::State;
    const auto keep = weak_from_this().lock();
    switch (pan.state()) {
        case State::Began: {
            const auto path = indexPathForCell(cell);
            const auto source = dataSource_.lock();
            if (!path || !source || !source->canMoveRowAtIndexPath(*this, *path)) return;
            reorderCell_ = cell;
            reorderFrom_ = *path;
            // Later moves add the whole translation to this starting point, so rounding or
            // clamping in one step doesn't carry into the next.
            reorderStartCenter_ = cell->center();
            bringSubviewToFront(cell);
            cell->setAlpha(0.9);
            break;
        }
        case State::Changed: {
            if (reorderCell_ != cell) return;
            const double y = std::clamp(reorderStartCenter_.y() + pan.translationInView(this).y(),
                                        0.0, contentSize().height());
            cell->setCenter(QPointF(reorderStartCenter_.x(), y));
            break;
        }
        case State::Ended:
        case State::Cancelled: {
            if (reorderCell_ != cell) return;
            // Released first, so that layout may place the cell again.
            reorderCell_ = nullptr;
            cell->setAlpha(1);
            const IndexPath from = reorderFrom_;
            // A cancelled drag counts as a drop on its own row, so the cell slides home below.
            const IndexPath to =
                pan.state() == State::Ended ? destinationForMove(cell->center().y(), from) : from;
            const auto source = dataSource_.lock();
            if (to == from || !source) {
                const QRectF home = rectForRowAtIndexPath(from);
                Animation::animate(kMoveSettleDuration, [&] { cell->setFrame(home); });
                return;
            }
            // The data source has to reorder its data before the reload reads it.
            source->moveRowAtIndexPath(*this, from, to);
            reloadData();
            break;
        }
        default:
            break;
    }
}

// Finds the path a dropped row gets, counted as if it had already been taken out of its old place.
// In its own section of 3 rows the last possible index is 2; in another section of 3 it is 3,
// which appends it.
IndexPath TableView::destinationForMove(double y, const IndexPath& from) const {
    if (sections_.empty()) return from;
    y -= sectionsOrigin_;
    auto it = std::partition_point(sections_.begin(), sections_.end(),
                                   [y](const Section& s) { return s.bottom() <= y; });
    // A drop below all sections goes to the last one.
    if (it == sections_.end()) --it;
    const int section = static_cast<int>(it - sections_.begin());
    const int last = it->rows() - (section == from.section ? 1 : 0);
    int row;
    if (y < it->rowsTop()) {
        row = 0;
    } else if (y >= it->rowsBottom()) {
        row = last;
    } else {
        const auto& tops = it->rowTops;
        row = static_cast<int>(std::upper_bound(tops.begin(), tops.end(), y) - tops.begin()) - 1;
    }
    // An empty section, or one whose single row is being moved, gives index 0; raising the upper
    // limit to 0 keeps the clamp's range valid.
    return {section, std::clamp(row, 0, std::max(0, last))};
}

}  // namespace ui
