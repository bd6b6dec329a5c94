#pragma once
// What the table view and the collection view share about their cells: the pool of cells that
// scrolled away, kept per reuse identifier, and the tap that selects an item (the cell under a
// finger lights up; a finger that moves beyond the slop or lifts elsewhere selects nothing).

#include "platform/ui/IndexPath.h"
#include "platform/ui/View.h"

#include <QLineF>
#include <QString>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

/// Cells waiting for reuse, per identifier; at most `kLimit` per identifier are kept.
template <class Cell>
class ReusePool {
  public:
    static constexpr std::size_t kLimit = 64;

    /// A cell waiting with the identifier, its `prepareForReuse` called; null when none waits.
    [[nodiscard]] std::shared_ptr<Cell> take(const QString& identifier) {
        const auto it = pool_.find(identifier);
        if (it == pool_.end() || it->second.empty()) return nullptr;
        auto cell = std::move(it->second.back());
        it->second.pop_back();
        cell->prepareForReuse();
        return cell;
    }

    /// Keeps a cell that left the view; cells without an identifier are not kept.
    void put(const std::shared_ptr<Cell>& cell) {
        if (cell->reuseIdentifier().isEmpty()) return;
        auto& pool = pool_[cell->reuseIdentifier()];
        if (pool.size() < kLimit) pool.push_back(cell);
    }

  private:
    std::map<QString, std::vector<std::shared_ptr<Cell>>> pool_;
};

/// The item under a finger, from touch-down to lift: `CellAt` is a callable that gives the
/// visible cell of an index path (or null).
class TouchSelection {
  public:
    /// Points a finger may move and still select.
    static constexpr double kSlop = 10;

    /// The item whose cell lit up under the finger, if any.
    [[nodiscard]] const std::optional<IndexPath>& touched() const { return touched_; }

    /// A finger came down on the item at `path`: its cell lights up.
    template <class Cell>
    void begin(const IndexPath& path, Cell& cell) {
        touched_ = path;
        cell.setHighlighted(true);
    }

    /// A finger moved: beyond the slop (a drag no recognizer took) it selects nothing.
    template <class CellAt>
    void moved(const Touch& touch, CellAt cellAt) {
        if (!touched_) return;
        if (QLineF(touch.windowLocation, touch.startWindowLocation).length() <= kSlop) return;
        cancel(cellAt);
    }

    /// The finger lifted: the cell goes dark, and the item is returned when the finger lifted
    /// over the item it came down on. `pathAt` gives the item under the lift point.
    template <class CellAt, class PathAt>
    [[nodiscard]] std::optional<IndexPath> ended(CellAt cellAt, PathAt pathAt) {
        if (!touched_) return std::nullopt;
        const IndexPath path = *touched_;
        touched_.reset();
        if (const auto cell = cellAt(path)) cell->setHighlighted(false);
        if (pathAt() != std::optional<IndexPath>(path)) return std::nullopt;
        return path;
    }

    /// The touch was taken away (a recognizer, a reload): the cell goes dark.
    template <class CellAt>
    void cancel(CellAt cellAt) {
        if (!touched_) return;
        if (const auto cell = cellAt(*touched_)) cell->setHighlighted(false);
        touched_.reset();
    }

    /// Forgets the item without touching its cell (after a reload made the cells anew).
    void reset() { touched_.reset(); }

  private:
    std::optional<IndexPath> touched_;
};

}  // namespace ui
