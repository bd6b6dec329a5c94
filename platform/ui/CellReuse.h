#pragma once
// What the table view and the collection view share about their cells, for their
// implementations: the cells on screen keyed by index path, the pool of cells that scrolled
// away (per reuse identifier), and the tap that selects an item (the cell under a finger lights
// up; a finger that moves beyond the slop or lifts elsewhere selects nothing).

#include "platform/ui/IndexPath.h"
#include "platform/ui/View.h"

#include <QLineF>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ui::cells {

template <class Cell>
using Visible = std::map<IndexPath, std::shared_ptr<Cell>>;
template <class Cell>
using Pool = std::map<QString, std::vector<std::shared_ptr<Cell>>>;

/// Cells kept per reuse identifier.
inline constexpr std::size_t kPoolLimit = 64;
/// Points a finger may move and still select.
inline constexpr double kTouchSlop = 10;

// Cells on screen ----------------------------------------------------------------------------

/// The cell shown for an index path, or null.
template <class Cell>
[[nodiscard]] std::shared_ptr<Cell> find(const Visible<Cell>& visible, const IndexPath& path) {
    const auto it = visible.find(path);
    return it != visible.end() ? it->second : nullptr;
}

/// The index path a shown cell stands at.
template <class Cell>
[[nodiscard]] std::optional<IndexPath> pathOf(const Visible<Cell>& visible, const Cell* cell) {
    for (const auto& [path, shown] : visible) {
        if (shown.get() == cell) return path;
    }
    return std::nullopt;
}

/// The shown cells, in index path order.
template <class Cell>
[[nodiscard]] std::vector<std::shared_ptr<Cell>> list(const Visible<Cell>& visible) {
    std::vector<std::shared_ptr<Cell>> cells;
    cells.reserve(visible.size());
    for (const auto& [path, cell] : visible) cells.push_back(cell);
    return cells;
}

/// The index paths of the shown cells, in order.
template <class Cell>
[[nodiscard]] std::vector<IndexPath> paths(const Visible<Cell>& visible) {
    std::vector<IndexPath> list;
    list.reserve(visible.size());
    for (const auto& [path, cell] : visible) list.push_back(path);
    return list;
}

/// Hands every shown cell whose path is not in `wanted` (sorted) to `enqueue`, first, so that
/// the cells of the paths coming into view can reuse them.
template <class Cell, class Enqueue>
void recycleAllBut(Visible<Cell>& visible, const std::vector<IndexPath>& wanted, Enqueue enqueue) {
    for (auto it = visible.begin(); it != visible.end();) {
        if (std::binary_search(wanted.begin(), wanted.end(), it->first)) {
            ++it;
            continue;
        }
        const auto cell = it->second;
        it = visible.erase(it);
        enqueue(cell);
    }
}

// The reuse pool -----------------------------------------------------------------------------

/// A cell waiting with the identifier, its `prepareForReuse` called; null when none waits.
template <class Cell>
[[nodiscard]] std::shared_ptr<Cell> take(Pool<Cell>& pool, const QString& identifier) {
    const auto it = pool.find(identifier);
    if (it == pool.end() || it->second.empty()) return nullptr;
    auto cell = std::move(it->second.back());
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

/// Keeps a cell that left the view; cells without an identifier are not kept.
template <class Cell>
void put(Pool<Cell>& pool, const std::shared_ptr<Cell>& cell) {
    if (cell->reuseIdentifier().isEmpty()) return;
    auto& kept = pool[cell->reuseIdentifier()];
    if (kept.size() < kPoolLimit) kept.push_back(cell);
}

// Touch to select ----------------------------------------------------------------------------
// `touched` is the item whose cell lit up under a finger; `cellAt(path)` gives a shown cell.

/// A finger came down on the item at `path`: its cell lights up.
template <class Cell>
void touchBegan(std::optional<IndexPath>& touched, const IndexPath& path, Cell& cell) {
    touched = path;
    cell.setHighlighted(true);
}

/// The touch was taken away (a recognizer, a reload): the cell goes dark.
template <class CellAt>
void touchCancelled(std::optional<IndexPath>& touched, CellAt cellAt) {
    if (!touched) return;
    if (const auto cell = cellAt(*touched)) cell->setHighlighted(false);
    touched.reset();
}

/// A finger moved: beyond the slop (a drag no recognizer took) it selects nothing.
template <class CellAt>
void touchMoved(std::optional<IndexPath>& touched, const Touches& touches, CellAt cellAt) {
    if (!touched || touches.empty()) return;
    const Touch* touch = touches.front();
    if (QLineF(touch->windowLocation, touch->startWindowLocation).length() <= kTouchSlop) return;
    touchCancelled(touched, cellAt);
}

/// The finger lifted: the cell goes dark, and the item is returned when the finger lifted over
/// the item it came down on; `pathAt(point)` gives the item under a point of the view.
template <class CellAt, class PathAt>
[[nodiscard]] std::optional<IndexPath> touchEnded(std::optional<IndexPath>& touched,
                                                  const Touches& touches, const View* view,
                                                  CellAt cellAt, PathAt pathAt) {
    if (!touched || touches.empty()) return std::nullopt;
    const IndexPath path = *touched;
    touched.reset();
    if (const auto cell = cellAt(path)) cell->setHighlighted(false);
    if (pathAt(touches.front()->locationIn(view)) != std::optional<IndexPath>(path))
        return std::nullopt;
    return path;
}

}  // namespace ui::cells
