/*
 * Shows a data source's items as cells in a scroll view, holding cells only for what is in sight.
 * A reload asks for counts and sizes, lets the layout compute the frames, and ends in
 * `layoutItems`, which matches cells to the visible range. Scrolling repeats only that last step.
 * Cells that leave go to a pool and come back through the dequeue calls. Setting a data source or
 * delegate only marks a reload, which the next layout pass carries out.
 */
#include "platform/ui/CollectionView.h"

#include "platform/foundation/Log.h"
#include "platform/ui/CellReuse.h"

#include <algorithm>

namespace ui {

namespace {

/// The shown cell of an item, as the touch selection asks for it.
auto cellsOf(const CollectionView& view) {
    // Holds a reference to the view, so the lambda must not outlive it.
    return [&view](const IndexPath& path) { return view.cellForItemAtIndexPath(path); };
}

}  // namespace

CollectionView::CollectionView(const QRectF& frame, CollectionViewFlowLayout layout)
    : ScrollView(frame), layout_(std::move(layout)) {}

CollectionView::~CollectionView() = default;

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    needsReload_ = true;
    setNeedsLayout();
}

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> delegate) {
    // Has to come before the move below, which leaves `delegate` empty.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
    delegate_ = std::move(delegate);
    // Item sizes come from the delegate, so the present layout no longer holds.
    needsReload_ = true;
    setNeedsLayout();
}

void CollectionView::registerCellFactory(const QString& identifier, CellFactory factory) {
    factories_[identifier] = std::move(factory);
}

std::shared_ptr<CollectionViewCell> CollectionView::takeReusableCell(const QString& identifier) {
    return cells::take(reusePool_, identifier);
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(const QString& identifier,
                                                                        const IndexPath& path) {
    if (auto cell = takeReusableCell(identifier)) return cell;
    const auto factory = factories_.find(identifier);
    // An empty factory counts as unregistered, since calling an empty std::function throws.
    if (factory == factories_.end() || !factory->second) {
        foundation::logLine(
            QStringLiteral("CollectionView: no cell registered as \"%1\" (item %2 of section %3)")
                .arg(identifier)
                .arg(path.row)
                .arg(path.section));
        return nullptr;
    }
    auto cell = factory->second();
    // The cell carries its identifier from here on: `enqueue` gives the pool nothing but the cell.
    if (cell) cell->reuseIdentifier_ = identifier;
    return cell;
}

void CollectionView::enqueue(const std::shared_ptr<CollectionViewCell>& cell) {
    cell->removeFromSuperview();
    // Otherwise a cell recycled under a finger would show up pressed for another item.
    cell->setHighlighted(false);
    cells::put(reusePool_, cell);
}

void CollectionView::reloadData() {
    // The data source and delegate calls below may drop the last owner of this view; this keeps it
    // alive until the end. Null, without throwing, if no shared pointer owns the view.
    const auto keep = weak_from_this().lock();
    // Cleared before any callback: `layoutItems` discards new cells while the flag is set, and a
    // callback that sets it again asks for another reload.
    needsReload_ = false;
    touchedItem_.reset();
    auto cells = std::move(visible_);
    // A moved-from map has no specified content, so it is emptied explicitly.
    visible_.clear();
    for (const auto& [path, cell] : cells) enqueue(cell);

    const auto source = dataSource_.lock();
    const auto d = delegate_.lock();
    // Without a source there are no sections and the layout comes out empty. Negative counts
    // become zero, as the casts to std::size_t would turn them into huge sizes.
    const int sections = source ? std::max(0, source->numberOfSections(*this)) : 0;
    std::vector<std::vector<QSizeF>> sizes(static_cast<std::size_t>(sections));
    for (int s = 0; s < sections; ++s) {
        const int items = std::max(0, source->numberOfItemsInSection(*this, s));
        auto& list = sizes[static_cast<std::size_t>(s)];
        list.reserve(static_cast<std::size_t>(items));
        for (int i = 0; i < items; ++i) {
            const std::optional<QSizeF> size =
                d ? d->sizeForItemAtIndexPath(*this, {s, i}) : std::nullopt;
            list.push_back(size.value_or(layout_.itemSize));
        }
    }
    placedFor_ = bounds().size();
    placed_ = layout_.layout(placedFor_, sizes);
    setContentSize(placed_.contentSize);
    layoutItems();
}

// Answers from the last layout, not from the data source, so counts stay the old ones until a
// pending reload has run.
int CollectionView::numberOfItemsInSection(int section) const {
    if (section < 0 || section >= numberOfSections()) return 0;
    return static_cast<int>(placed_.items[static_cast<std::size_t>(section)].size());
}

void CollectionView::layoutSubviews() {
    ScrollView::layoutSubviews();
    // A new view size can break the lines elsewhere, so it takes a full reload; otherwise the
    // frames still hold and only the cells in view are brought up to date.
    if (needsReload_ || bounds().size() != placedFor_) {
        reloadData();
    } else {
        layoutItems();
    }
}

void CollectionView::contentOffsetDidChange() {
    // While a reload is pending, the frames may belong to an earlier data source; the layout pass
    // will place the cells.
    if (!needsReload_) layoutItems();
}

// The bounds move with the scrolling, so their edges are the visible range in content coordinates:
// bounds from 300 to 780 want the items of lines reaching into [300, 780). Cells outside are
// recycled first, so that the data source can dequeue them for the items coming in.
void CollectionView::layoutItems() {
    const QRectF visible = bounds();
    const bool vertical =
        layout_.scrollDirection == CollectionViewFlowLayout::ScrollDirection::Vertical;
    const std::vector<IndexPath> wanted = vertical
                                              ? placed_.itemsIn(visible.top(), visible.bottom())
                                              : placed_.itemsIn(visible.left(), visible.right());
    cells::recycleAllBut(visible_, wanted, [this](const auto& cell) { enqueue(cell); });
    const auto source = dataSource_.lock();
    for (const IndexPath& path : wanted) {
        if (const auto it = visible_.find(path); it != visible_.end()) {
            it->second->setFrame(placed_.frameOf(path));
            continue;
        }
        if (!source) break;
        const auto cell = source->cellForItemAtIndexPath(*this, path);
        // The data source may have run arbitrary code: if it asked for a reload or a nested layout
        // already filled this item, the new cell is dropped.
        if (!cell || needsReload_ || visible_.count(path) != 0) continue;
        cell->setFrame(placed_.frameOf(path));
        // Index 0 draws cells beneath the view's other subviews.
        if (cell->superview() != this) insertSubview(cell, 0);
        visible_[path] = cell;
    }
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(
    const IndexPath& path) const {
    return cells::find(visible_, path);
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell* cell) const {
    return cells::pathOf(visible_, cell);
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(const QPointF& point) const {
    const bool vertical =
        layout_.scrollDirection == CollectionViewFlowLayout::ScrollDirection::Vertical;
    const double a = vertical ? point.y() : point.x();
    // The tiny extent lets a line that starts exactly at the point match, since `itemsIn` leaves
    // out lines starting at the range's end. The frame test then rejects points in gaps between
    // items.
    for (const IndexPath& path : placed_.itemsIn(a, a + 1e-6)) {
        if (placed_.frameOf(path).contains(point)) return path;
    }
    return std::nullopt;
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() const {
    return cells::list(visible_);
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() const {
    return cells::paths(visible_);
}

void CollectionView::touchesBegan(const Touches& touches) {
    // Reset first, so that a touch that hits no item leaves nothing recorded from an earlier one.
    touchedItem_.reset();
    if (touches.empty() || touchStoppedScrolling()) return;
    const auto path = indexPathForItemAtPoint(touches.front()->locationIn(this));
    if (!path) return;
    if (const auto cell = cellForItemAtIndexPath(*path))
        cells::touchBegan(touchedItem_, *path, *cell);
}

void CollectionView::touchesMoved(const Touches& touches) {
    cells::touchMoved(touchedItem_, touches, cellsOf(*this));
}

void CollectionView::touchesEnded(const Touches& touches) {
    const auto path =
        cells::touchEnded(touchedItem_, touches, this, cellsOf(*this),
                          [this](const QPointF& point) { return indexPathForItemAtPoint(point); });
    if (!path) return;
    // The delegate may remove this view in answer to the tap; this holds it until the call
    // returns.
    const auto keep = weak_from_this().lock();
    if (const auto d = delegate_.lock()) d->didSelectItemAtIndexPath(*this, *path);
}

void CollectionView::touchesCancelled(const Touches&) {
    cells::touchCancelled(touchedItem_, cellsOf(*this));
}

}  // namespace ui
