/*
 * Draws an on/off switch and slides its thumb between the two ends. The on state changes at once,
 * while the drawn position follows it: directly, or through a repeating timer that calls tick().
 * Colour, inner white area and thumb are all drawn from that one position, so they move together.
 */
#include "platform/ui/Switch.h"

#include <QPainter>

#include <algorithm>

namespace ui {

namespace {

constexpr double kFrameInterval = 1.0 / 60.0;
const QColor kOffBorder = rgb(229, 229, 234);

QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                            static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

}  // namespace

Switch::Switch() : Switch(QRectF()) {}

Switch::Switch(const QRectF& frame) : Control(QRectF(frame.topLeft(), QSizeF(kWidth, kHeight))) {}

void Switch::setOn(bool on, bool animated) {
    on_ = on;
    if (!animated) {
        // A slide still running would otherwise go on moving the thumb after this.
        timer_.stop();
        position_ = on ? 1 : 0;
        return;
    }
    // Starts from where the thumb is now, so a switch turned back halfway does not jump.
    from_ = position_;
    start_ = foundation::RunLoop::main().now();
    timer_.start(kFrameInterval, true, [this] { tick(); });
}

void Switch::tick() {
    const double target = on_ ? 1 : 0;
    // The clock counts Unix seconds: allow for rounding at the last frame.
    const double elapsed = foundation::RunLoop::main().now() - start_ + 1e-6;
    // Progress comes from the clock and not from a count of ticks, so late ticks do not lengthen
    // the slide.
    const double t = std::clamp(elapsed / kToggleDuration, 0.0, 1.0);
    // Speeds up, then slows down: a quarter of the time covers 0.125 of the way, half covers 0.5
    // and three quarters 0.875.
    const double eased = t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    position_ = from_ + (target - from_) * eased;
    if (t >= 1) {
        position_ = target;
        timer_.stop();
    }
}

void Switch::endTracking(const Touch&) {
    if (!isTouchInside()) return;
    setOn(!on_, true);
    // Sent while the thumb may still be moving; isOn() already gives the new state.
    sendActionsForControlEvents(ValueChanged);
}

QSizeF Switch::sizeThatFits(const QSizeF&) const {
    return {kWidth, kHeight};
}

void Switch::draw(QPainter& painter, const QRectF& rect) {
    const double radius = rect.height() / 2;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(mix(kOffBorder, onTint_, position_));
    painter.drawRoundedRect(rect, radius, radius);
    // The white inside of the off track shrinks away as the switch turns on.
    const double inner = (1 - position_) * (radius - 1.5);
    if (inner > 0.1) {
        painter.setBrush(Qt::white);
        const QRectF hole(rect.center() - QPointF(rect.width() / 2 - 1.5, inner),
                          QSizeF(rect.width() - 3, inner * 2));
        painter.drawRoundedRect(hole, inner, inner);
    }
    const double d = rect.height() - 3;
    // At 51 x 31 the thumb is 28 wide and travels 51 - 3 - 28 = 20 points, from 1.5 to 21.5.
    const double x = rect.left() + 1.5 + (rect.width() - 3 - d) * position_;
    const QRectF thumb(x, rect.top() + 1.5, d, d);
    painter.setBrush(QColor(0, 0, 0, 35));
    painter.drawEllipse(thumb.translated(0, 2));
    painter.setBrush(thumbTint_);
    painter.setPen(QPen(QColor(0, 0, 0, 25), 0.5));
    painter.drawEllipse(thumb);
    painter.restore();
}

}  // namespace ui
