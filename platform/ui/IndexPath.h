#pragma once
// The place of a row (tables) or an item (collection views): a section and a position in it.

#include <compare>
#include <ostream>

namespace ui {

struct IndexPath {
    int section = 0;
    int row = 0;

    /// The row under the name collection views use.
    [[nodiscard]] int item() const { return row; }
    auto operator<=>(const IndexPath&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const IndexPath& path) {
    return out << '[' << path.section << ", " << path.row << ']';
}

}  // namespace ui
