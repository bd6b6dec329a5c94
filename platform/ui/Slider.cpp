/*
 * Holds a value within a range and turns it into a thumb position and back. thumbRect() and
 * valueAt() are inverses and must change together, since drawing and grabbing use the first and
 * dragging the second. A touch is accepted near the thumb, then each move sets the value from the
 * finger's place, and lifting the finger applies the last move before any final event.
 */
#include "platform/ui/Slider.h"

#include "platform/ui/ImageNamed.h"

#include <QPainter>

#include <algorithm>

namespace ui {

namespace {

constexpr double kTrackHeight = 2;
constexpr double kGrabMargin = 10;  // the thumb can be grabbed a little outside itself

}  // namespace

Slider::Slider() = default;

Slider::Slider(const QRectF& frame) : Control(frame) {}

void Slider::setValue(double value) {
    // The upper bound is never below the lower one, as std::clamp requires.
    value_ = std::clamp(value, minimum_, std::max(minimum_, maximum_));
    setNeedsDisplay();
}

void Slider::setMinimumValue(double minimum) {
    minimum_ = minimum;
    // A minimum above the maximum pushes the maximum up: from 0 to 1, a minimum of 5 gives the
    // range 5 to 5, and setValue() then moves the value to 5.
    maximum_ = std::max(maximum_, minimum_);
    setValue(value_);
}

void Slider::setMaximumValue(double maximum) {
    maximum_ = maximum;
    minimum_ = std::min(minimum_, maximum_);
    setValue(value_);
}

QColor Slider::minimumTrackTintColor() const {
    return minimumTrackTint_.isValid() ? minimumTrackTint_ : tintColor();
}

void Slider::setThumbImage(const QString& name, ControlStates state) {
    (state == Highlighted ? highlightedThumb_ : normalThumb_) = namedImage(name);
    setNeedsDisplay();
}

QImage Slider::thumbImage(ControlStates state) const {
    // The state is compared as a whole, so Highlighted combined with another state gets the normal
    // picture.
    return state == Highlighted && !highlightedThumb_.isNull() ? highlightedThumb_ : normalThumb_;
}

QImage Slider::currentThumbImage() const {
    return thumbImage(isHighlighted() ? Highlighted : Normal);
}

QSizeF Slider::thumbSize() const {
    const QImage image = currentThumbImage();
    return image.isNull() ? QSizeF(kThumbDiameter, kThumbDiameter) : image.deviceIndependentSize();
}

QRectF Slider::thumbRect() const {
    const QRectF b = bounds();
    const QSizeF size = thumbSize();
    // The thumb's centre travels the width less one thumb, so the thumb stays inside the ends. At
    // 128 wide with a thumb of 28, the value 0.25 of 0 to 1 puts the centre at 14 + 100 * 0.25 =
    // 39.
    const double span = std::max(0.0, b.width() - size.width());
    const double fraction = maximum_ > minimum_ ? (value_ - minimum_) / (maximum_ - minimum_) : 0;
    const QPointF center(b.left() + size.width() / 2 + span * fraction, b.center().y());
    return {center - QPointF(size.width() / 2, size.height() / 2), size};
}

double Slider::valueAt(double thumbCenterX) const {
    const QRectF b = bounds();
    const double thumbWidth = thumbSize().width();
    const double span = b.width() - thumbWidth;
    // With no room to travel, there is no position to read a value from.
    if (span <= 0) return minimum_;
    const double fraction = std::clamp((thumbCenterX - b.left() - thumbWidth / 2) / span, 0.0, 1.0);
    return minimum_ + fraction * (maximum_ - minimum_);
}

bool Slider::beginTracking(const Touch& touch) {
    const QPointF p = touch.locationIn(this);
    const QRectF thumb = thumbRect();
    if (!thumb.adjusted(-kGrabMargin, -kGrabMargin, kGrabMargin, kGrabMargin).contains(p))
        return false;
    // Keeps the thumb from jumping to the finger. Grabbed at 45 with its centre at 39, the offset
    // is 6; a finger at 65 then means a centre of 59.
    grabOffset_ = p.x() - thumb.center().x();
    valueAtTouchDown_ = value_;
    return true;
}

bool Slider::continueTracking(const Touch& touch) {
    const double value = valueAt(touch.locationIn(this).x() - grabOffset_);
    if (value != value_) {
        // Written without setValue(), as valueAt() already keeps to the range.
        value_ = value;
        setNeedsDisplay();
        if (continuous_) sendActionsForControlEvents(ValueChanged);
    }
    return true;
}

void Slider::endTracking(const Touch& touch) {
    continueTracking(touch);
    // Compared with the value at touch down, so a drag that returns to its start sends nothing.
    if (!continuous_ && value_ != valueAtTouchDown_) sendActionsForControlEvents(ValueChanged);
}

QSizeF Slider::sizeThatFits(const QSizeF&) const {
    return {bounds().width(), kHeight};
}

void Slider::draw(QPainter& painter, const QRectF& rect) {
    const QRectF thumb = thumbRect();
    const double y = rect.center().y() - kTrackHeight / 2;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(maximumTrackTint_);
    painter.drawRoundedRect(QRectF(rect.left(), y, rect.width(), kTrackHeight), 1, 1);
    painter.setBrush(minimumTrackTintColor());
    // Painted over the full track and ended at the thumb's centre, where the thumb covers the
    // join.
    painter.drawRoundedRect(QRectF(rect.left(), y, thumb.center().x() - rect.left(), kTrackHeight),
                            1, 1);
    if (const QImage image = currentThumbImage(); !image.isNull()) {
        painter.drawImage(thumb, image);
        painter.restore();
        return;
    }
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawEllipse(thumb.translated(0, 1.5));
    painter.setBrush(thumbTint_);
    painter.setPen(QPen(QColor(0, 0, 0, 30), 0.5));
    painter.drawEllipse(thumb);
    painter.restore();
}

}  // namespace ui
