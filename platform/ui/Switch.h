#pragma once
// An on/off switch, 51 x 31 points: a rounded track filled with the on tint when on and a
// round thumb at the left (off) or right (on). A tap toggles it, moving the thumb over 0.2 s,
// and sends ValueChanged. Owned by its superview.

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Control.h"

#include <QColor>

namespace ui {

class Switch : public Control {
  public:
    static constexpr double kWidth = 51;
    static constexpr double kHeight = 31;
    static constexpr double kToggleDuration = 0.2;

    Switch();
    /// A switch at the frame's origin; its size is always 51 x 31.
    explicit Switch(const QRectF& frame);

    [[nodiscard]] bool isOn() const { return on_; }
    /// Turns the switch on or off (the thumb moves over 0.2 s when animated); sends nothing.
    void setOn(bool on, bool animated = false);

    [[nodiscard]] const QColor& onTintColor() const { return onTint_; }
    void setOnTintColor(const QColor& color) { onTint_ = color; }
    [[nodiscard]] const QColor& thumbTintColor() const { return thumbTint_; }
    void setThumbTintColor(const QColor& color) { thumbTint_ = color; }

    /// Where the thumb is drawn now: 0 at the off end, 1 at the on end.
    [[nodiscard]] double thumbPosition() const { return position_; }

    [[nodiscard]] QSizeF sizeThatFits(const QSizeF& size) const override;
    void draw(QPainter& painter, const QRectF& rect) override;
    UI_CLASS_NAME(Switch)

  protected:
    void endTracking(const Touch& touch) override;

  private:
    void tick();

    bool on_ = false;
    QColor onTint_ = rgb(76, 217, 100);
    QColor thumbTint_ = Qt::white;
    double position_ = 0;
    double from_ = 0;
    double start_ = 0;
    foundation::Timer timer_;
};

}  // namespace ui
