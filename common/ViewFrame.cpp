/*
 * Reads and changes a view's position and size one value at a time. Edge, origin and size setters
 * go through changeFrame, while the centre setters use the view's own centre and pass the other
 * coordinate back unchanged.
 */
#include "common/ViewFrame.h"

namespace common {

namespace {

// Edits a copy of the frame and hands it back in a single setFrame, so the view never gets a
// half-changed one.
void changeFrame(ui::View& view, const std::function<void(QRectF&)>& change) {
    QRectF frame = view.frame();
    change(frame);
    view.setFrame(frame);
}

}  // namespace

double left(const ui::View& view) {
    return view.frame().x();
}
void setLeft(ui::View& view, double x) {
    changeFrame(view, [x](QRectF& f) { f.moveLeft(x); });
}
double top(const ui::View& view) {
    return view.frame().y();
}
void setTop(ui::View& view, double y) {
    changeFrame(view, [y](QRectF& f) { f.moveTop(y); });
}
double right(const ui::View& view) {
    return view.frame().x() + view.frame().width();
}
void setRight(ui::View& view, double r) {
    // The left edge follows from the width: with a width of 40, a right edge of 100 puts the left
    // at 60.
    changeFrame(view, [r](QRectF& f) { f.moveLeft(r - f.width()); });
}
double bottom(const ui::View& view) {
    return view.frame().y() + view.frame().height();
}
void setBottom(ui::View& view, double b) {
    changeFrame(view, [b](QRectF& f) { f.moveTop(b - f.height()); });
}
double centerX(const ui::View& view) {
    return view.center().x();
}
void setCenterX(ui::View& view, double x) {
    view.setCenter(QPointF(x, view.center().y()));
}
double centerY(const ui::View& view) {
    return view.center().y();
}
void setCenterY(ui::View& view, double y) {
    view.setCenter(QPointF(view.center().x(), y));
}
double width(const ui::View& view) {
    return view.frame().width();
}
void setWidth(ui::View& view, double w) {
    // QRectF::setWidth keeps the left edge: at x 10, going from width 40 to 60 moves the right
    // edge from 50 to 70.
    changeFrame(view, [w](QRectF& f) { f.setWidth(w); });
}
double height(const ui::View& view) {
    return view.frame().height();
}
void setHeight(ui::View& view, double h) {
    changeFrame(view, [h](QRectF& f) { f.setHeight(h); });
}
QPointF origin(const ui::View& view) {
    return view.frame().topLeft();
}
void setOrigin(ui::View& view, const QPointF& o) {
    changeFrame(view, [o](QRectF& f) { f.moveTopLeft(o); });
}
QSizeF size(const ui::View& view) {
    return view.frame().size();
}
void setSize(ui::View& view, const QSizeF& s) {
    changeFrame(view, [s](QRectF& f) { f.setSize(s); });
}

}  // namespace common
