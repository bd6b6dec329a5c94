/*
 * Draws the ring from cached geometry, which several setters rebuild as they store a value. An
 * animated fill is not stepped frame by frame: setProgress records a start time and a target, and
 * each draw works out the visible length from the clock. The repeating timer runs beside that and
 * advances only the percentage text, so the text and the ring keep separate time.
 */
#include "app/ZFProgressView.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

constexpr double kDotArc = 0.0081;  // degrees: a dot is an arc this short, drawn by the line cap

}  // namespace

ZFProgressView::ZFProgressView(const QRectF& frame, int style, const QImage& image)
    : ui::View(frame), style_(style) {
    if (style == 3) image_ = image;
    layoutViews();
    setGapWidth(10);
    const double width = style == 3 ? 3 : 5;
    setProgressLineWidth(width);
    setBackgourndLineWidth(width);
    setPercentage(0);
    setOffset(0);
    sumSteps_ = 0;
    setStep(0.1);
    // Starts the first fill, so it comes after the step and widths it relies on. It goes through
    // setProgress to setPercentage, which replaces the 0 above with 1 and rebuilds both circles
    // with the final widths.
    setTimeDuration(5);
}

void ZFProgressView::layoutViews() {
    setBackgroundColor(QColor());
}

void ZFProgressView::setPercentage(double percentage) {
    percentage_ = percentage;
    setProgressCircleLine();
    setBackgroundCircleLine();
}

void ZFProgressView::setGapWidth(double degrees) {
    // Must be above zero, since both dot counts divide 360 by it.
    gapWidth_ = degrees;
    setProgressCircleLine();
    setBackgroundCircleLine();
}

void ZFProgressView::setProgressLineWidth(double width) {
    progressLineWidth_ = width;
    setProgressCircleLine();
    setBackgroundCircleLine();
}

void ZFProgressView::setBackgourndLineWidth(double width) {
    backgourndLineWidth_ = width;
}

void ZFProgressView::setLineWidth(double width) {
    // Both radii keep the old widths until a setter that rebuilds the circles runs, such as
    // setPercentage.
    progressLineWidth_ = width;
    backgourndLineWidth_ = width;
}

void ZFProgressView::setTimeDuration(double seconds) {
    timeDuration_ = seconds;
    setProgress(1.0, true);
}

void ZFProgressView::setImage(const QImage& image) {
    image_ = image;
    style_ = 3;
    layoutViews();
}

void ZFProgressView::setBackgroundCircleLine() {
    // Half the width is taken off so that the stroke's outer edge, not its middle, meets the
    // bounds: 100 wide with a line of 5 gives 47.5. A positive offset draws the ring further in.
    trackRadius_ = (bounds().width() - backgourndLineWidth_) / 2 - offset_;
    if (style_ == 1 || style_ == 2) trackDots_ = static_cast<int>(std::ceil(360.0 / gapWidth_)) + 1;
}

void ZFProgressView::setProgressCircleLine() {
    progressRadius_ = (bounds().width() - progressLineWidth_) / 2 - offset_;
    if (style_ == 1 || style_ == 2) {
        // One dot stands at the top even at 0. With a gap of 10, a half gives 18 + 1 = 19 dots and
        // a full ring 37, the last falling on the first. The minimum holds a percentage above 1 to
        // the full ring's count.
        progressDots_ = std::min(static_cast<int>(std::ceil(360.0 / gapWidth_ * percentage_)) + 1,
                                 static_cast<int>(std::ceil(360.0 / gapWidth_)) + 1);
    }
}

void ZFProgressView::setProgress(double progress, bool animated) {
    setPercentage(progress);
    if (!animated) {
        animating_ = false;
        strokeEnd_ = percentage_;
        progressText_ = QString::asprintf("%.0f%%", percentage_ * 100);
        return;
    }
    const bool dotted = style_ == 1 || style_ == 2;
    // In the dotted styles progressDots_ already carries the percentage, so the animation runs to
    // 1 to reveal all of those dots; the plain ring runs to the percentage itself.
    animationTo_ = dotted ? 1.0 : percentage_;
    strokeEnd_ = animationTo_;
    animationStart_ = foundation::RunLoop::main().now();
    animating_ = true;
    ++fillAnimations_;
    timer_.stop();
    // The timer is a member: it stops when the view goes, so the callback never outlives it.
    timer_.start(step_, true, [this] { numberAnimation(); });
}

void ZFProgressView::numberAnimation() {
    sumSteps_ += step_;
    // The tolerance absorbs rounding in the repeated additions: fifty steps of 0.1 may add up to
    // slightly less than 5.
    if (sumSteps_ >= timeDuration_ - 1e-9) {
        timer_.stop();
        return;
    }
    progressText_ = QString::asprintf("%.0f%%", (percentage_ / timeDuration_ * sumSteps_) * 100);
}

double ZFProgressView::presentedStrokeEnd() const {
    if (!animating_ || timeDuration_ <= 0) return strokeEnd_;
    // Linear in time: 2.5 s into a 5 s fill to 0.8 gives 0.4. Once the time is up strokeEnd_ is
    // returned, which setProgress has already set to the target.
    const double t = (foundation::RunLoop::main().now() - animationStart_) / timeDuration_;
    if (t >= 1) return strokeEnd_;
    return std::max(0.0, t) * animationTo_;
}

QPainterPath ZFProgressView::dots(double radius, int count) const {
    QPainterPath path;
    const QPointF c = bounds().center();
    for (int k = 0; k < count; ++k) {
        const double startDeg = std::min(k * gapWidth_, 360.0);
        const double endDeg = std::min(k * (gapWidth_ + kDotArc), 360.0);
        // Angles from the top, clockwise: Qt counts counter-clockwise from three o'clock.
        const double a = (startDeg - 90) * M_PI / 180;
        // Keeps the segment from having no length where both angles are equal: at k = 0, and where
        // both are held at 360.
        const double b = (std::max(endDeg, startDeg + kDotArc) - 90) * M_PI / 180;
        path.moveTo(c + QPointF(std::cos(a), std::sin(a)) * radius);
        path.lineTo(c + QPointF(std::cos(b), std::sin(b)) * radius);
    }
    return path;
}

void ZFProgressView::draw(QPainter& painter, const QRectF& rect) {
    painter.save();
    const QPointF c = rect.center();
    if (style_ == 3 && !image_.isNull()) {
        QPainterPath clip;
        clip.addEllipse(rect);
        painter.setClipPath(clip);
        painter.drawImage(rect, image_);
        // Lifts the picture's circular clip so that it does not cut the ring's strokes.
        painter.setClipping(false);
    }
    const bool dotted = style_ == 1 || style_ == 2;
    const Qt::PenCapStyle cap = style_ == 2 ? Qt::RoundCap : Qt::SquareCap;
    QPen track(backgroundStrokeColor_, backgourndLineWidth_, Qt::SolidLine, cap,
               style_ == 2 ? Qt::RoundJoin : Qt::MiterJoin);
    QPen progress(progressStrokeColor_, progressLineWidth_, Qt::SolidLine, cap,
                  style_ == 2 ? Qt::RoundJoin : Qt::MiterJoin);
    painter.setBrush(Qt::NoBrush);
    const double end = presentedStrokeEnd();
    if (dotted) {
        painter.setPen(track);
        painter.drawPath(dots(trackRadius_, trackDots_));
        painter.setPen(progress);
        // The small addition keeps a product that rounding left just under a whole number from
        // losing a dot. Halfway through, 37 dots show 18.
        const int shown = static_cast<int>(std::floor(progressDots_ * end + 1e-9));
        painter.drawPath(dots(progressRadius_, shown));
    } else {
        painter.setPen(track);
        painter.drawEllipse(c, trackRadius_, trackRadius_);
        if (end > 0) {
            painter.setPen(progress);
            const QRectF arc(c.x() - progressRadius_, c.y() - progressRadius_, 2 * progressRadius_,
                             2 * progressRadius_);
            // Qt takes sixteenths of a degree, with zero at three o'clock and negative spans
            // clockwise. A quarter is 0.25 * 360 * 16 = 1440, drawn as -1440 from the top.
            painter.drawArc(arc, 90 * 16, -static_cast<int>(std::round(end * 360 * 16)));
        }
    }
    painter.restore();
}

}  // namespace app
