/*
 * Finds where content of a given size lands in a view's bounds, by one of three routes: stretched
 * to the bounds, scaled evenly about the centre, or kept at its own size against an edge, a corner
 * or the centre.
 */
#include "platform/ui/Types.h"

#include <algorithm>

namespace ui {

QRectF contentRect(const QRectF& bounds, const QSizeF& content, ContentMode mode) {
    // Both divisions below need a width and a height above zero, so content lacking either simply
    // gets the bounds.
    if (content.isEmpty()) return bounds;
    const double w = content.width();
    const double h = content.height();
    switch (mode) {
        case ContentMode::ScaleToFill:
        case ContentMode::Redraw:
            return bounds;
        case ContentMode::ScaleAspectFit:
        case ContentMode::ScaleAspectFill: {
            const double sx = bounds.width() / w;
            const double sy = bounds.height() / h;
            // The smaller ratio shows all the content, the larger covers the bounds. Content of
            // 200x100 in bounds of 100x100 has ratios 0.5 and 1: fit gives 100x50, fill gives
            // 200x100 and overhangs by 50 points left and right.
            const double s =
                mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
            const QSizeF size(w * s, h * s);
            return QRectF(bounds.center() - QPointF(size.width() / 2, size.height() / 2), size);
        }
        default:
            break;
    }
    // Starts centred on both axes; the switch below replaces only the axes its mode names.
    double x = bounds.center().x() - w / 2;
    double y = bounds.center().y() - h / 2;
    switch (mode) {
        case ContentMode::Top:
            y = bounds.top();
            break;
        case ContentMode::Bottom:
            y = bounds.bottom() - h;
            break;
        case ContentMode::Left:
            x = bounds.left();
            break;
        case ContentMode::Right:
            x = bounds.right() - w;
            break;
        case ContentMode::TopLeft:
            x = bounds.left();
            y = bounds.top();
            break;
        case ContentMode::TopRight:
            x = bounds.right() - w;
            y = bounds.top();
            break;
        case ContentMode::BottomLeft:
            x = bounds.left();
            y = bounds.bottom() - h;
            break;
        case ContentMode::BottomRight:
            x = bounds.right() - w;
            y = bounds.bottom() - h;
            break;
        default:
            break;
    }
    return QRectF(x, y, w, h);
}

}  // namespace ui
