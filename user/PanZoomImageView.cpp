/*
 * Moves an oversized picture across its view by computing its frame from the time elapsed. Setting
 * a picture stores the motion's values and restarts it, which starts two timers: one moves the
 * picture, the other counts down and at the end stops both and posts a notification. Each can also
 * be stopped alone.
 */
#include "user/PanZoomImageView.h"

#include "common/NotificationNames.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ImageView.h"

#include <algorithm>
#include <cmath>

namespace user {

namespace {

// The picture is this much larger than what just covers the view, so that it has room to drift
// in both directions even when its shape is the view's.
constexpr double kOverscan = 1.15;

}  // namespace

PanZoomImageView::PanZoomImageView(const QRectF& frame) : ui::View(frame) {
    setClipsToBounds(true);
    setUserInteractionEnabled(false);
    pictureView_ = ui::make<ui::ImageView>(QRectF(QPointF(0, 0), frame.size()));
    // Filling does not distort the picture, since `frameAt` keeps its proportions.
    pictureView_->setContentMode(ui::ContentMode::ScaleToFill);
    addSubview(pictureView_);
}

PanZoomImageView::~PanZoomImageView() = default;

void PanZoomImageView::animateWithImage(const QImage& image, double seconds, double startZoom,
                                        double endZoom, Course course) {
    image_ = image;
    // The lower bound keeps `step` from dividing by zero; zooms of zero or less become 1.
    seconds_ = std::max(seconds, kStepSeconds);
    startZoom_ = startZoom > 0 ? startZoom : 1;
    endZoom_ = endZoom > 0 ? endZoom : 1;
    course_ = course;
    pictureView_->setImage(image);
    restartMotion();
}

QRectF PanZoomImageView::frameAt(double progress) const {
    const QSizeF view = bounds().size();
    QSizeF picture = image_.isNull() ? view : image_.deviceIndependentSize();
    if (picture.isEmpty()) picture = view;
    const double cover = std::max(view.width() / picture.width(), view.height() / picture.height());
    const double zoom = startZoom_ + (endZoom_ - startZoom_) * progress;
    // A 400 x 400 picture in a 100 x 200 view has a cover of 0.5, so at zoom 1 it measures 230 x
    // 230 and can drift by 130 across and 30 down. Below a zoom of about 0.87 (1 / 1.15) it would
    // no longer cover the view.
    const QSizeF size = picture * (cover * kOverscan * zoom);
    // The picture's left/top edge for showing its left/top part (0) or its right/bottom part.
    const double leftX = 0;
    const double rightX = view.width() - size.width();
    const double topY = 0;
    const double bottomY = view.height() - size.height();
    QPointF from;
    QPointF to;
    switch (course_) {
        case Course::UpperLeftToLowerRight:
            from = {leftX, topY};
            to = {rightX, bottomY};
            break;
        case Course::UpperRightToLowerLeft:
            from = {rightX, topY};
            to = {leftX, bottomY};
            break;
        case Course::LowerLeftToUpperRight:
            from = {leftX, bottomY};
            to = {rightX, topY};
            break;
        case Course::LowerRightToUpperLeft:
            from = {rightX, bottomY};
            to = {leftX, topY};
            break;
    }
    return {from + (to - from) * progress, size};
}

void PanZoomImageView::restartMotion() {
    startedAt_ = foundation::RunLoop::main().now();
    pictureView_->setFrame(frameAt(0));
    stepTimer_.start(kStepSeconds, true, [this] { step(); });
    countdown_ = kCountdownStart;
    tickTimer_.start(1.0, true, [this] { tick(); });
    // It takes the count to 117 straight away; 0 is reached after 117 seconds and found one second
    // later.
    tick();  // the first tick comes at once
}

void PanZoomImageView::step() {
    // One way with an ease-out, then back the same way, and so on.
    const double elapsed = foundation::RunLoop::main().now() - startedAt_;
    // The place follows from the clock, so late steps add no drift. With 10 seconds a way, 15
    // elapsed give 1.5: the second way, half done, eased to 0.75 and turned round to 0.25.
    const double legs = elapsed / seconds_;
    const double leg = std::floor(legs);
    double t = legs - leg;
    const bool back = static_cast<long long>(leg) % 2 == 1;
    const double eased = 1 - (1 - t) * (1 - t);
    t = back ? 1 - eased : eased;
    pictureView_->setFrame(frameAt(t));
}

void PanZoomImageView::tick() {
    if (countdown_ > 0) {
        --countdown_;
        return;
    }
    // Both timers stop before the post, so an observer that restarts the motion is not stopped
    // again afterwards.
    stopTicking();
    freeze();
    foundation::NotificationCenter::defaultCenter().post(
        common::notifications::kLoginMotionChangeStatus);
}

void PanZoomImageView::stopTicking() {
    tickTimer_.stop();
}

void PanZoomImageView::freeze() {
    // The countdown goes on, and still posts when it runs out.
    stepTimer_.stop();
}

QRectF PanZoomImageView::pictureFrame() const {
    return pictureView_->frame();
}

}  // namespace user
