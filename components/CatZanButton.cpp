/*
 * A tap on the image view drives the whole control through `zanAnimationPlay`: the liked state and
 * its picture flip first, then the owner's handler runs, then the score label floats and the image
 * pops. Because the handler runs before the score text is chosen, a `setIsZan` it makes also
 * decides between "+1" and "-1". Both animations hold their views by shared pointer, so their
 * blocks do not touch the button itself.
 */
#include "components/CatZanButton.h"

#include "components/ComponentStyle.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace components {

namespace {
constexpr double kScoreSeconds = 1.0;
constexpr double kPopSeconds = 0.5;
constexpr double kPopDamping = 0.3;
constexpr double kPopVelocity = 5;
constexpr double kPopSize = 45;
}  // namespace

CatZanButton::CatZanButton() : CatZanButton(QRectF(0, 0, 45, 45)) {}

CatZanButton::CatZanButton(const QRectF& frame)
    : CatZanButton(frame, ui::namedImage(QStringLiteral("zov_bt_like_b")),
                   ui::namedImage(QStringLiteral("zov_bt_like_a"))) {}

CatZanButton::CatZanButton(const QRectF& frame, const QImage& zanImage, const QImage& unZanImage)
    : ui::Control(frame), zanImage_(zanImage), unZanImage_(unZanImage) {
    setUp();
}

void CatZanButton::setUp() {
    const QRectF whole(0, 0, bounds().width(), bounds().height());
    imageView_ = ui::make<ui::ImageView>(whole);
    imageView_->setImage(unZanImage_);
    imageView_->setUserInteractionEnabled(true);
    tap_ = std::make_shared<ui::TapGestureRecognizer>(
        [this](ui::GestureRecognizer&) { zanAnimationPlay(); });
    imageView_->addGestureRecognizer(tap_);
    addSubview(imageView_);

    scoreLabel_ = ui::make<ui::Label>(whole.translated(0, -10));
    scoreLabel_->setTextAlignment(Qt::AlignHCenter);
    scoreLabel_->setFont(common::bodyFont());
    scoreLabel_->setAlpha(0);
    // The label overlaps the image and is added above it, so it must not take touches, or it would
    // swallow taps meant for the like.
    scoreLabel_->setUserInteractionEnabled(false);
    addSubview(scoreLabel_);
}

void CatZanButton::setIsZan(bool isZan) {
    isZan_ = isZan;
    imageView_->setImage(isZan_ ? zanImage_ : unZanImage_);
}

void CatZanButton::zanAnimationPlay() {
    setIsZan(!isZan_);
    if (clickHandler_) {
        const auto handler = clickHandler_;  // the handler may replace itself
        handler(*this);
    }

    const double w = bounds().width();
    const double h = bounds().height();
    const auto label = scoreLabel_;
    // A tap on a button not yet liked gives "+1" in orange; if the handler has already put the
    // state back, the same tap gives "-1".
    label->setText(isZan_ ? QStringLiteral("+1") : QStringLiteral("-1"));
    label->setTextColor(isZan_ ? kAccentOrange : kDarkText);
    ui::Animation::animate(
        kScoreSeconds,
        [label, w, h] {
            label->setAlpha(1);
            label->setFrame(QRectF(0, -20, w, h));
        },
        [label, w, h](bool) {
            label->setAlpha(0);
            label->setFrame(QRectF(0, -10, w, h));
        });

    if (type_ != 0) return;
    const auto image = imageView_;
    // Collapsing the image to nothing without animation gives the spring its start; it then grows
    // to kPopSize, 45 points, the side of the default frame.
    image->setBounds(QRectF(0, 0, 0, 0));
    ui::Animation::animateSpring(kPopSeconds, 0, kPopDamping, kPopVelocity,
                                 ui::Animation::CurveLinear,
                                 [image] { image->setBounds(QRectF(0, 0, kPopSize, kPopSize)); });
}

}  // namespace components
