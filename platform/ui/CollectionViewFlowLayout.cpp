/*
 * Breaks items into lines and finds the ones in a given range. `layout` advances one position
 * through headers, insets and lines, and `rect` turns its along and across values into real
 * rectangles, so both scrolling directions share the code. With sizes and spacings that are not
 * negative the lines come out sorted, which the binary search in `itemsIn` relies on.
 */
#include "platform/ui/CollectionViewFlowLayout.h"

#include <algorithm>

namespace ui {

CollectionViewFlowLayout::Result CollectionViewFlowLayout::layout(
    const QSizeF& viewSize, const std::vector<std::vector<QSizeF>>& itemSizes) const {
    const bool vertical = scrollDirection == ScrollDirection::Vertical;
    // Work in (along, across) coordinates: along the scrolling direction and across it.
    const auto along = [vertical](const QSizeF& s) { return vertical ? s.height() : s.width(); };
    const auto across = [vertical](const QSizeF& s) { return vertical ? s.width() : s.height(); };
    const auto rect = [vertical](double a, double c, double alongSize, double acrossSize) {
        return vertical ? QRectF(c, a, acrossSize, alongSize) : QRectF(a, c, alongSize, acrossSize);
    };
    const double acrossView = across(viewSize);
    const double insetBefore = vertical ? sectionInset.top : sectionInset.left;
    const double insetAfter = vertical ? sectionInset.bottom : sectionInset.right;
    const double acrossStart = vertical ? sectionInset.left : sectionInset.top;
    const double acrossEnd = vertical ? sectionInset.right : sectionInset.bottom;
    // Insets larger than the view leave zero, not a negative width.
    const double available = std::max(0.0, acrossView - acrossStart - acrossEnd);

    Result result;
    // Sections without items keep their entry, so indexes match the caller's sections.
    result.items.resize(itemSizes.size());
    result.headers.resize(itemSizes.size());
    double position = 0;
    for (std::size_t s = 0; s < itemSizes.size(); ++s) {
        const auto& sizes = itemSizes[s];
        auto& frames = result.items[s];
        frames.resize(sizes.size());
        const double header = along(headerReferenceSize);
        if (header > 0) {
            result.headers[s] = rect(position, 0, header, acrossView);
            position += header;
        }
        position += insetBefore;
        std::size_t first = 0;
        bool anyLine = false;
        while (first < sizes.size()) {
            // Take as many items as fit across.
            std::size_t end = first + 1;
            // The first item is taken untested, so one wider than the view still gets a line and
            // the loop moves on. With 320 available and spacing 10, items of 100 use 100, 210,
            // then 320; a fourth would need 430 and starts the next line.
            double used = across(sizes[first]);
            while (end < sizes.size() &&
                   used + minimumInteritemSpacing + across(sizes[end]) <= available) {
                used += minimumInteritemSpacing + across(sizes[end]);
                ++end;
            }
            const auto count = end - first;
            double thickness = 0;
            double widths = 0;
            for (std::size_t i = first; i < end; ++i) {
                thickness = std::max(thickness, along(sizes[i]));
                widths += across(sizes[i]);
            }
            // Three items of 90 in 320 leave 50, so the gaps are 25 and the items start at 0, 115
            // and 230. A single item stays at the start, which also avoids dividing by zero.
            const double gap = count > 1
                                   ? std::max(minimumInteritemSpacing,
                                              (available - widths) / static_cast<double>(count - 1))
                                   : 0;
            // Only between lines of one section; sections are set apart by their insets.
            if (anyLine) position += minimumLineSpacing;
            anyLine = true;
            double c = acrossStart;
            for (std::size_t i = first; i < end; ++i) {
                // Centres smaller items in the line: 30 in a line of 50 starts 10 in.
                const double a = position + (thickness - along(sizes[i])) / 2;
                frames[i] = rect(a, c, along(sizes[i]), across(sizes[i]));
                c += across(sizes[i]) + gap;
            }
            result.lines.push_back(Result::Line{position, position + thickness, static_cast<int>(s),
                                                static_cast<int>(first), static_cast<int>(count)});
            position += thickness;
            first = end;
        }
        position += insetAfter;
    }
    result.contentSize = vertical ? QSizeF(acrossView, position) : QSizeF(position, acrossView);
    return result;
}

std::vector<IndexPath> CollectionViewFlowLayout::Result::itemsIn(double from, double to) const {
    std::vector<IndexPath> paths;
    auto it = std::partition_point(lines.begin(), lines.end(),
                                   [from](const Line& l) { return l.to <= from; });
    for (; it != lines.end() && it->from < to; ++it) {
        for (int i = 0; i < it->count; ++i) paths.push_back({it->section, it->firstItem + i});
    }
    return paths;
}

QRectF CollectionViewFlowLayout::Result::frameOf(const IndexPath& path) const {
    // Paths outside the layout get a null rectangle, so a path from before a reload can still be
    // asked about.
    if (path.section < 0 || path.section >= static_cast<int>(items.size())) return {};
    const auto& frames = items[static_cast<std::size_t>(path.section)];
    if (path.row < 0 || path.row >= static_cast<int>(frames.size())) return {};
    return frames[static_cast<std::size_t>(path.row)];
}

}  // namespace ui
