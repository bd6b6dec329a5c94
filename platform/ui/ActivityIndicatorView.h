#pragma once
// A spinning activity indicator: twelve spokes fading round a circle, turned one spoke at a
// time by a timer while animating. Hidden while stopped when `hidesWhenStopped` (the default).
// Owned by its superview.

#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

#include <QColor>

namespace ui {

class ActivityIndicatorView : public View {
  public:
    /// Large white (37 points), white and grey (20 points).
    enum class Style { WhiteLarge, White, Gray };
    static constexpr int kSpokes = 12;
    static constexpr double kSpokeInterval = 1.0 / kSpokes;  ///< one turn a second

    explicit ActivityIndicatorView(Style style = Style::White);

    [[nodiscard]] Style style() const { return style_; }
    /// Changes the style; the colour and the size follow it.
    void setStyle(Style style);
    [[nodiscard]] const QColor& color() const { return color_; }
    void setColor(const QColor& color) { color_ = color; }

    void startAnimating();
    void stopAnimating();
    [[nodiscard]] bool isAnimating() const { return timer_.isActive(); }
    [[nodiscard]] bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);
    /// The angle of the brightest spoke in degrees, clockwise from the top.
    [[nodiscard]] double angle() const { return step_ * 360.0 / kSpokes; }

    [[nodiscard]] QSizeF sizeThatFits(const QSizeF& size) const override;
    void draw(QPainter& painter, const QRectF& rect) override;
    UI_CLASS_NAME(ActivityIndicatorView)

  private:
    Style style_;
    QColor color_;
    bool hidesWhenStopped_ = true;
    int step_ = 0;
    foundation::Timer timer_;
};

}  // namespace ui
