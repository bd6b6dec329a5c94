#pragma once
// A slider: a value between a minimum and a maximum, shown as a thumb on a track (the part
// below the value in the minimum track tint, the rest in the maximum track tint). The thumb is a
// plain white disc, or a named picture given for the normal and the highlighted state. Dragging the
// thumb changes the value and sends ValueChanged: at every move when continuous, else when the
// finger lifts. Owned by its superview.

#include "platform/ui/Control.h"

#include <QColor>
#include <QImage>

namespace ui {

class Slider : public Control {
  public:
    static constexpr double kHeight = 31;
    static constexpr double kThumbDiameter = 28;

    Slider();
    explicit Slider(const QRectF& frame);

    [[nodiscard]] double value() const { return value_; }
    /// Sets the value, kept within the range; sends nothing.
    void setValue(double value);
    [[nodiscard]] double minimumValue() const { return minimum_; }
    void setMinimumValue(double minimum);
    [[nodiscard]] double maximumValue() const { return maximum_; }
    void setMaximumValue(double maximum);
    [[nodiscard]] bool isContinuous() const { return continuous_; }
    void setContinuous(bool continuous) { continuous_ = continuous; }

    /// The track left of the thumb; the tint colour when unset.
    [[nodiscard]] QColor minimumTrackTintColor() const;
    void setMinimumTrackTintColor(const QColor& color) {
        minimumTrackTint_ = color;
        setNeedsDisplay();
    }
    [[nodiscard]] const QColor& maximumTrackTintColor() const { return maximumTrackTint_; }
    void setMaximumTrackTintColor(const QColor& color) {
        maximumTrackTint_ = color;
        setNeedsDisplay();
    }
    [[nodiscard]] const QColor& thumbTintColor() const { return thumbTint_; }
    void setThumbTintColor(const QColor& color) {
        thumbTint_ = color;
        setNeedsDisplay();
    }

    /// Draws the named picture as the thumb in `state` (Normal, or Highlighted while it is
    /// dragged; a state without a picture of its own shows the normal one).
    void setThumbImage(const QString& name, ControlStates state = Normal);
    [[nodiscard]] QImage thumbImage(ControlStates state) const;

    /// Where the thumb is drawn, in bounds coordinates.
    [[nodiscard]] QRectF thumbRect() const;

    [[nodiscard]] QSizeF sizeThatFits(const QSizeF& size) const override;
    void draw(QPainter& painter, const QRectF& rect) override;
    [[nodiscard]] bool marksDisplayChanges() const override { return true; }
    UI_CLASS_NAME(Slider)

  protected:
    bool beginTracking(const Touch& touch) override;
    bool continueTracking(const Touch& touch) override;
    void endTracking(const Touch& touch) override;

  private:
    [[nodiscard]] double valueAt(double thumbCenterX) const;
    [[nodiscard]] QSizeF thumbSize() const;
    [[nodiscard]] QImage currentThumbImage() const;

    double value_ = 0;
    double minimum_ = 0;
    double maximum_ = 1;
    bool continuous_ = true;
    QColor minimumTrackTint_;
    QColor maximumTrackTint_ = rgb(183, 183, 183);
    QColor thumbTint_ = Qt::white;
    QImage normalThumb_;
    QImage highlightedThumb_;
    double grabOffset_ = 0;  // finger minus thumb centre, along x
    double valueAtTouchDown_ = 0;
};

}  // namespace ui
