/*
 * Turns a picture inside a circular frame by working out its angle from a clock on each timer
 * tick, not by adding a step per tick, so a late tick does not slow the turn. Starting and pausing
 * rewrite the clock's speed, begin time and offset, from which the angle is derived. With a badge
 * set, a pause takes hold only after the badge has faded in.
 */
#include "media/LumoRoundView.h"

#include "media/MediaStyle.h"

#include "common/Guard.h"
#include "platform/ui/Animation.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace media {

namespace {
constexpr double kFrameInterval = 1.0 / 60.0;
constexpr double kRingWidth = 15.0;
}  // namespace

LumoRoundView::LumoRoundView(const QRectF& frame) : ui::View(frame) {
    initLumoRound();
}

void LumoRoundView::initLumoRound() {
    const double w = frame().width();
    const double h = frame().height();
    setClipsToBounds(true);
    setUserInteractionEnabled(true);
    layer().cornerRadius = w / 2;
    layer().borderWidth = 1;
    layer().borderColor = Qt::gray;

    roundImageView_ = ui::make<ui::ImageView>(QRectF(0, 0, w, h));
    roundImageView_->setCenter(QPointF(w / 2, h / 2));
    roundImageView_->setContentMode(ui::ContentMode::ScaleToFill);
    addSubview(roundImageView_);

    QImage ring(QSize(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))),
                QImage::Format_ARGB32_Premultiplied);
    ring.fill(Qt::transparent);
    {
        QPainter painter(&ring);
        painter.setRenderHint(QPainter::Antialiasing);
        // The pen is centred on the outline, so half its width falls outside the circle: at a view
        // width of 100 it covers radii 42.5 to 57.5, and only the part up to 50 shows.
        painter.setPen(QPen(kRingShade, kRingWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(w / 2, h / 2), w / 2, w / 2);
    }
    ringView_ = ui::make<ui::ImageView>(QRectF(0, 0, w, h));
    ringView_->setCenter(QPointF(w / 2, h / 2));
    ringView_->setImage(ring);
    addSubview(ringView_);

    if (rotationDuration == 0) rotationDuration = 8.0F;
    duration_ = rotationDuration;
    if (!isPlay_) speed_ = 0;
}

double LumoRoundView::localTime() const {
    return (foundation::RunLoop::main().now() - beginTime_) * speed_ + timeOffset_;
}

double LumoRoundView::angle() const {
    const double turns = localTime() / duration_;
    // Dropping the whole turns keeps the result below one turn: at 8 s a turn, a local time of 10
    // s is 1.25 turns and gives π/2.
    return 2 * std::numbers::pi * (turns - std::floor(turns));
}

void LumoRoundView::applyAngle() {
    QTransform turn;
    turn.rotateRadians(angle());
    roundImageView_->setTransform(turn);
}

void LumoRoundView::setIsPlay(bool play) {
    isPlay_ = play;
    if (play) {
        startRotation();
    } else {
        pauseRotation();
    }
}

void LumoRoundView::startRotation() {
    speed_ = 1;
    // With a begin time of 0 the local time is now + offset, so taking the offset away again
    // leaves now as the begin time. At now = 1000 with offset 10, c is 1010, the begin time 1000,
    // and the local time starts at 10.
    beginTime_ = 0;
    const double o = timeOffset_;
    const double c = localTime();
    beginTime_ = c - o;
    applyAngle();
    frameTimer_.start(kFrameInterval, /*repeats=*/true,
                      common::guard(this, [](LumoRoundView& cover) { cover.applyAngle(); }));
    if (const auto badge = playStateView) {
        badge->setImageNamed(QStringLiteral("start"));
        ui::Animation::animate(
            common::kFadeDuration, [badge] { badge->setAlpha(1); },
            [badge](bool) {
                ui::Animation::animate(kBadgeFadeOutDuration, [badge] { badge->setAlpha(0); });
            });
    }
}

void LumoRoundView::pauseRotation() {
    const auto freeze = [](LumoRoundView& cover) {
        // Read before the speed becomes 0: the clock multiplies by the speed, so afterwards it
        // would return only the old offset.
        const double p = cover.localTime();
        cover.speed_ = 0;
        cover.timeOffset_ = p;
        cover.frameTimer_.stop();
        cover.applyAngle();
    };
    const auto badge = playStateView;
    if (!badge) {
        // Without a badge the fade-in has nothing to show: the picture stops at once.
        freeze(*this);
        return;
    }
    badge->setImageNamed(QStringLiteral("pause"));
    // The picture goes on turning during the fade-in, with touches off; the completion turns them
    // on again and freezes the angle.
    setUserInteractionEnabled(false);
    ui::Animation::animate(
        common::kFadeDuration, [badge] { badge->setAlpha(1); },
        common::guard(this, [badge, freeze](LumoRoundView& cover, bool) {
            cover.setUserInteractionEnabled(true);
            ui::Animation::animate(kBadgeFadeOutDuration, [badge, freeze, &cover] {
                badge->setAlpha(0);
                freeze(cover);
            });
        }));
}

}  // namespace media
