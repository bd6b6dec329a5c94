#pragma once
// Accessors of a view's frame by edge, centre and size, in points. Setters move or resize the
// view and keep the rest of its frame.

#include "platform/ui/View.h"

namespace common {

[[nodiscard]] double left(const ui::View& view);
void setLeft(ui::View& view, double x);
[[nodiscard]] inline double x(const ui::View& view) {
    return left(view);
}
inline void setX(ui::View& view, double value) {
    setLeft(view, value);
}
[[nodiscard]] double top(const ui::View& view);
void setTop(ui::View& view, double y);
[[nodiscard]] inline double y(const ui::View& view) {
    return top(view);
}
inline void setY(ui::View& view, double value) {
    setTop(view, value);
}
/// Origin x + width; setting it moves the view without resizing it.
[[nodiscard]] double right(const ui::View& view);
void setRight(ui::View& view, double right);
/// Origin y + height; setting it moves the view without resizing it.
[[nodiscard]] double bottom(const ui::View& view);
void setBottom(ui::View& view, double bottom);
[[nodiscard]] double centerX(const ui::View& view);
void setCenterX(ui::View& view, double x);
[[nodiscard]] double centerY(const ui::View& view);
void setCenterY(ui::View& view, double y);
[[nodiscard]] double width(const ui::View& view);
void setWidth(ui::View& view, double width);
[[nodiscard]] double height(const ui::View& view);
void setHeight(ui::View& view, double height);
[[nodiscard]] QPointF origin(const ui::View& view);
void setOrigin(ui::View& view, const QPointF& origin);
[[nodiscard]] QSizeF size(const ui::View& view);
void setSize(ui::View& view, const QSizeF& size);

}  // namespace common
