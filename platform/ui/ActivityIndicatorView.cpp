/*
 * Draws a ring of fading spokes and turns it by advancing one counter from a timer. The style
 * fixes both the colour and the side of the square, and changing it resizes the view about its
 * centre. The timer doubles as the record of whether the view is animating, so visibility is
 * decided from it rather than from a separate flag.
 */
#include "platform/ui/ActivityIndicatorView.h"

#include <QPainter>

#include <cmath>

namespace ui {

namespace {

double sideOf(ActivityIndicatorView::Style style) {
    return style == ActivityIndicatorView::Style::WhiteLarge ? 37 : 20;
}

}  // namespace

ActivityIndicatorView::ActivityIndicatorView(Style style)
    : View(QRectF(0, 0, sideOf(style), sideOf(style))), style_(style) {
    setStyle(style);
    setHidden(true);
}

void ActivityIndicatorView::setStyle(Style style) {
    style_ = style;
    // This replaces a colour chosen earlier through setColor.
    color_ = style == Style::Gray ? QColor(Qt::gray) : QColor(Qt::white);
    const QPointF c = center();
    const double side = sideOf(style);
    setFrame(QRectF(c.x() - side / 2, c.y() - side / 2, side, side));
}

void ActivityIndicatorView::startAnimating() {
    if (isAnimating()) return;
    setHidden(false);
    timer_.start(kSpokeInterval, true, [this] { step_ = (step_ + 1) % kSpokes; });
}

void ActivityIndicatorView::stopAnimating() {
    // step_ keeps its value, so the next start goes on from the same spoke.
    timer_.stop();
    if (hidesWhenStopped_) setHidden(true);
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    if (!isAnimating()) setHidden(hides);
}

QSizeF ActivityIndicatorView::sizeThatFits(const QSizeF&) const {
    const double side = sideOf(style_);
    return {side, side};
}

void ActivityIndicatorView::draw(QPainter& painter, const QRectF& rect) {
    const double side = std::min(rect.width(), rect.height());
    const double outer = side / 2;
    const double inner = outer * 0.5;
    const double width = side * 0.09;
    painter.save();
    painter.translate(rect.center());
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at `step_` is brightest; the ones behind it fade.
        const int behind = (step_ - i + kSpokes) % kSpokes;
        QColor c = color_;
        c.setAlphaF(static_cast<float>(color_.alphaF() * (1.0 - 0.75 * behind / (kSpokes - 1))));
        QPen pen(c, width);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const double a = i * 2 * M_PI / kSpokes;
        const QPointF dir(std::sin(a), -std::cos(a));
        // The round cap adds half the pen width, so the line stops that much short of the edge.
        painter.drawLine(dir * inner, dir * (outer - width / 2));
    }
    painter.restore();
}

}  // namespace ui
