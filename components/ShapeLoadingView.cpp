/*
 * Moves a square through six timed steps. startAnimating starts a repeating timer whose ticks call
 * animateNextStep; that takes the row stepNumber_ points at and lets loadingAnimation perform the
 * movement. stopAnimating resets the step, place and colour, so that a new start begins with the
 * first fall.
 */
#include "components/ShapeLoadingView.h"

#include "components/ComponentStyle.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Font.h"

#include <numbers>

namespace components {
namespace {

constexpr double kShapeSize = 31;

}  // namespace

ShapeLoadingView::ShapeLoadingView(const QRectF& frame, const QString& title)
    : ui::View(frame), titleString_(title) {
    const double w = frame.width();
    const double h = frame.height();

    shapView_ = ui::make<ui::ImageView>(QRectF(w / 2 - 15, 0, kShapeSize, kShapeSize));
    shapView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    shapView_->setBackgroundColor(kOrange);
    addSubview(shapView_);

    // Wider than the view, so that the title may reach past both sides.
    titleLabel_ = ui::make<ui::Label>(QRectF(-15, h - 20, w + 30, 20));
    titleLabel_->setTextColor(Qt::white);
    titleLabel_->setTextAlignment(Qt::AlignCenter);
    titleLabel_->setFont(common::detailFont());
    titleLabel_->setText(titleString_);
    addSubview(titleLabel_);

    // These are centre heights, half a side in from each end. With h = 100 they are 15.5 and 54.5:
    // at the bottom the square ends at 70, 10 above the title.
    fromValue_ = kShapeSize / 2;
    toValue_ = h - 30 - kShapeSize / 2;
    setAlpha(0);
}

void ShapeLoadingView::startAnimating() {
    // A repeated start leaves the running timer and the current step alone.
    if (isAnimating_) return;
    isAnimating_ = true;
    setAlpha(1);
    timer_.start(kStepSeconds, /*repeats=*/true, [this] { animateNextStep(); });
}

void ShapeLoadingView::stopAnimating() {
    isAnimating_ = false;
    timer_.stop();
    stepNumber_ = 0;
    setAlpha(0);
    ui::Animation::removeAll(shapView_.get());
    shapView_->setCenter(QPointF(shapView_->center().x(), fromValue_));
    shapView_->setTransform(QTransform());
    shapView_->setBackgroundColor(kOrange);
}

bool ShapeLoadingView::inSight() const {
    if (window() == nullptr) return false;
    // A hidden or fully transparent ancestor hides this view too, so the walk goes up to the root.
    for (const ui::View* view = this; view != nullptr; view = view->superview()) {
        if (view->isHidden() || view->alpha() <= 0) return false;
    }
    return true;
}

void ShapeLoadingView::animateNextStep() {
    // A loader out of sight (a stopped player put away) takes no step, so it keeps no
    // animation running; it goes on from its step once it shows again.
    if (!inSight()) return;
    struct Step {
        QColor colour;
        bool falls;
    };
    // Falls and rises alternate, and each fall keeps the colour of the rise before it. The last
    // row rises in orange and the first falls in orange, so the wrap from 5 to 0 shows no break.
    static const Step kSteps[] = {
        {kOrange, true}, {kBlue, false}, {kBlue, true},
        {kGreen, false}, {kGreen, true}, {kOrange, false},
    };
    const Step& step = kSteps[stepNumber_];
    shapView_->setBackgroundColor(step.colour);
    if (step.falls) {
        loadingAnimation(fromValue_, toValue_, ui::Animation::CurveEaseIn);
    } else {
        loadingAnimation(toValue_, fromValue_, ui::Animation::CurveEaseOut);
    }
    stepNumber_ = (stepNumber_ + 1) % 6;
}

void ShapeLoadingView::loadingAnimation(double from, double to, unsigned curve) {
    ui::Animation::removeAll(shapView_.get());
    const double x = shapView_->center().x();
    // The jump back to upright is not seen: a plain square turned by a quarter looks the same as
    // an unturned one.
    ui::Animation::performWithoutAnimation([&] {
        shapView_->setCenter(QPointF(x, from));
        shapView_->setTransform(QTransform());
    });
    // The movement lasts as long as the timer's period, so one ends about when the next tick
    // begins another.
    ui::Animation::animate(kStepSeconds, 0, curve, [&] {
        shapView_->setCenter(QPointF(x, to));
        shapView_->setTransform(QTransform().rotateRadians(std::numbers::pi / 2));
    });
}

}  // namespace components
