#pragma once
// The flow layout of a collection view: items in lines across the scrolling direction, each
// line as full as the width allows with the space left over spread between its items, lines
// apart by the line spacing, sections one after another with their insets and an optional
// header. The layout is a pure function of the sizes it is given; the collection view keeps
// the result and asks it which items are in view. Held by value by its collection view.

#include "platform/ui/IndexPath.h"
#include "platform/ui/Types.h"

#include <QRectF>
#include <QSizeF>

#include <vector>

namespace ui {

class CollectionViewFlowLayout {
  public:
    enum class ScrollDirection { Vertical, Horizontal };

    /// Where everything goes, in content coordinates.
    struct Result {
        /// A row of items (a column when scrolling horizontally) with its extent along the
        /// scrolling direction.
        struct Line {
            double from = 0;
            double to = 0;
            int section = 0;
            int firstItem = 0;
            int count = 0;
        };
        std::vector<std::vector<QRectF>> items;  // by section, then item
        std::vector<QRectF> headers;             // by section; empty without a header
        std::vector<Line> lines;                 // in scrolling order
        QSizeF contentSize;

        /// The items whose lines reach into [from, to) along the scrolling direction.
        [[nodiscard]] std::vector<IndexPath> itemsIn(double from, double to) const;
        [[nodiscard]] QRectF frameOf(const IndexPath& path) const;
    };

    QSizeF itemSize{50, 50};
    double minimumLineSpacing = 10;
    double minimumInteritemSpacing = 10;
    EdgeInsets sectionInset;
    ScrollDirection scrollDirection = ScrollDirection::Vertical;
    /// The header's height (its width when scrolling horizontally); zero means no header.
    QSizeF headerReferenceSize;

    /// Lays out sections of items of the given sizes in a view of `viewSize`.
    [[nodiscard]] Result layout(const QSizeF& viewSize,
                                const std::vector<std::vector<QSizeF>>& itemSizes) const;
};

}  // namespace ui
