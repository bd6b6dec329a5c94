#pragma once
// The table view's and the collection view's bookkeeping of the cells on screen, keyed by index
// path: lookups both ways, the lists they report, and the recycling of cells that left the view.
// Used by their implementations only.

#include "platform/ui/IndexPath.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ui::visible_cells {

template <class Cell>
using Map = std::map<IndexPath, std::shared_ptr<Cell>>;

/// The cell shown for an index path, or null.
template <class Cell>
[[nodiscard]] std::shared_ptr<Cell> find(const Map<Cell>& visible, const IndexPath& path) {
    const auto it = visible.find(path);
    return it != visible.end() ? it->second : nullptr;
}

/// The index path a shown cell stands at.
template <class Cell>
[[nodiscard]] std::optional<IndexPath> pathOf(const Map<Cell>& visible, const Cell* cell) {
    for (const auto& [path, shown] : visible) {
        if (shown.get() == cell) return path;
    }
    return std::nullopt;
}

/// The shown cells, in index path order.
template <class Cell>
[[nodiscard]] std::vector<std::shared_ptr<Cell>> cells(const Map<Cell>& visible) {
    std::vector<std::shared_ptr<Cell>> list;
    list.reserve(visible.size());
    for (const auto& [path, cell] : visible) list.push_back(cell);
    return list;
}

/// The index paths of the shown cells, in order.
template <class Cell>
[[nodiscard]] std::vector<IndexPath> paths(const Map<Cell>& visible) {
    std::vector<IndexPath> list;
    list.reserve(visible.size());
    for (const auto& [path, cell] : visible) list.push_back(path);
    return list;
}

/// Hands every shown cell whose path is not in `wanted` (sorted) to `enqueue`, first, so that
/// the cells of the paths coming into view can reuse them.
template <class Cell, class Enqueue>
void recycleAllBut(Map<Cell>& visible, const std::vector<IndexPath>& wanted, Enqueue enqueue) {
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

}  // namespace ui::visible_cells
