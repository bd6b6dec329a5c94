#pragma once
// Small value types of the view toolkit. Geometry is in points, with Qt's point, size and rect.

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace ui {

/// Insets from the four edges of a rectangle.
struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    bool operator==(const EdgeInsets&) const = default;
};

/// How a view's content fits its bounds.
enum class ContentMode {
    ScaleToFill,
    ScaleAspectFit,
    ScaleAspectFill,
    Redraw,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

/// An opaque colour from 0-255 components, as the pages write them.
inline QColor rgb(int r, int g, int b, double alpha = 1.0) {
    QColor c(r, g, b);
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

/// Where a rectangle of `content` size lands inside `bounds` for a content mode.
[[nodiscard]] QRectF contentRect(const QRectF& bounds, const QSizeF& content, ContentMode mode);

}  // namespace ui
