#pragma once
// The loading animation of the embedded video player: a small square that falls, bounces and
// tumbles above a one-line title, taking a new colour each time it leaves the floor. Invisible
// until started. Owned by the player's control overlay.

#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <QColor>
#include <QString>

#include <memory>

namespace components {

class ShapeLoadingView : public ui::View {
  public:
    static inline const QColor kOrange = ui::rgb(252, 181, 84);
    static inline const QColor kBlue = ui::rgb(87, 210, 239);
    static inline const QColor kGreen = ui::rgb(103, 221, 173);
    static constexpr double kStepSeconds = 0.5;

    ShapeLoadingView(const QRectF& frame, const QString& title);

    /// Shows the view and starts the steps; the first movement begins 0.5 s later.
    void startAnimating();
    /// Hides the view, stops the steps and puts the square back, orange, for the next start.
    void stopAnimating();
    [[nodiscard]] bool isAnimating() const { return isAnimating_; }
    /// The step the next tick performs, 0 to 5.
    [[nodiscard]] int stepNumber() const { return stepNumber_; }
    [[nodiscard]] const QString& titleString() const { return titleString_; }

    /// One tick: colours the square and moves it for this step, then counts on.
    void animateNextStep();

    [[nodiscard]] const std::shared_ptr<ui::ImageView>& shapeView() const { return shapView_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    /// The square's centre height at the top and at the bottom of its bounce.
    [[nodiscard]] double fromValue() const { return fromValue_; }
    [[nodiscard]] double toValue() const { return toValue_; }
    UI_CLASS_NAME(ShapeLoadingView)

  private:
    /// Whether the view can be seen: in a window, with no hidden or transparent view on the way.
    [[nodiscard]] bool inSight() const;
    void loadingAnimation(double from, double to, unsigned curve);

    QString titleString_;
    bool isAnimating_ = false;
    int stepNumber_ = 0;
    foundation::Timer timer_;
    std::shared_ptr<ui::ImageView> shapView_;
    std::shared_ptr<ui::Label> titleLabel_;
    double fromValue_ = 0;
    double toValue_ = 0;
};

}  // namespace components
