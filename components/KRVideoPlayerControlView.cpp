/*
 * Draws the button glyphs in code, builds the overlay's views and runs the fading of the two bars.
 * The constructor sizes the background picture and the loading overlay from the screen width,
 * while layoutSubviews places both bars and their contents from the current bounds. Taps, the
 * timer and the owner's calls meet in animateHide and animateShow, which go through fadeBars.
 * isBarShowing_ decides which fade may start, and it changes when a fade has ended, not when it
 * begins.
 */
#include "components/KRVideoPlayerControlView.h"

#include "common/Guard.h"
#include "components/ComponentStyle.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"

#include <QPainter>
#include <QPainterPath>

namespace components {
namespace {

enum class Glyph { Play, Pause, FullScreen, ShrinkScreen, Close };

// The buttons' artwork: white glyphs on a clear 40 x 40 point square.
QImage glyphImage(Glyph glyph) {
    constexpr double kSize = KRVideoPlayerControlView::kButtonSize;
    const double scale = ui::Screen::main().scale();
    // Sized in device pixels: at a scale of 3 the image is 120 x 120 pixels. The pixel ratio is
    // set before the painter is made, so the drawing below works in points from 0 to 40 whatever
    // the scale.
    QImage image(QSize(qRound(kSize * scale), qRound(kSize * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // A new QImage holds undefined pixels, so it has to be cleared before drawing.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    switch (glyph) {
        case Glyph::Play: {
            QPainterPath path;
            path.moveTo(15, 12);
            path.lineTo(28, 20);
            path.lineTo(15, 28);
            path.closeSubpath();
            p.drawPath(path);
            break;
        }
        case Glyph::Pause:
            // With the pen left on, the 2-point outline would add a point on each side and make
            // the 4-point bars 6 points wide.
            p.setPen(Qt::NoPen);
            p.drawRect(QRectF(14, 12, 4, 16));
            p.drawRect(QRectF(22, 12, 4, 16));
            break;
        case Glyph::FullScreen:
        case Glyph::ShrinkScreen: {
            p.setBrush(Qt::NoBrush);
            // Four corners pointing out (full screen) or in (shrink).
            const bool out = glyph == Glyph::FullScreen;
            const double a = 12;
            const double b = 28;
            const double l = 5;
            for (const QPointF corner :
                 {QPointF(a, a), QPointF(b, a), QPointF(a, b), QPointF(b, b)}) {
                // The signs turn the arms. For the corner (12, 12), full screen gives sx = sy = 1
                // and lines from (12, 12) to (17, 12) and (12, 17); shrink gives -1, moves the tip
                // to (17, 17) and draws to (12, 17) and (17, 12).
                const double sx = (corner.x() == a) == out ? 1 : -1;
                const double sy = (corner.y() == a) == out ? 1 : -1;
                const QPointF tip = out ? corner
                                        : QPointF(corner.x() + (corner.x() == a ? l : -l),
                                                  corner.y() + (corner.y() == a ? l : -l));
                p.drawLine(tip, tip + QPointF(sx * l, 0));
                p.drawLine(tip, tip + QPointF(0, sy * l));
            }
            break;
        }
        case Glyph::Close:
            p.drawLine(QPointF(14, 14), QPointF(26, 26));
            p.drawLine(QPointF(26, 14), QPointF(14, 26));
            break;
    }
    return image;
}

std::shared_ptr<ui::Button> glyphButton(Glyph glyph) {
    auto button = ui::make<ui::Button>(
        QRectF(0, 0, KRVideoPlayerControlView::kButtonSize, KRVideoPlayerControlView::kButtonSize));
    button->setImage(glyphImage(glyph));
    return button;
}

}  // namespace

KRVideoPlayerControlView::KRVideoPlayerControlView(const QRectF& frame) : ui::View(frame) {
    const double W = ui::Screen::main().width();

    bgImageView_ = ui::make<ui::ImageView>(QRectF(0, 0, W, W * 9 / 16 + 30));
    bgImageView_->setUserInteractionEnabled(true);
    bgImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    bgImageView_->setClipsToBounds(true);
    addSubview(bgImageView_);

    topBar_ = ui::make<ui::View>();
    closeButton_ = glyphButton(Glyph::Close);
    topBar_->addSubview(closeButton_);
    addSubview(topBar_);

    bottomBar_ = ui::make<ui::View>();
    bottomBar_->setBackgroundColor(common::kDimOverlay);
    playButton_ = glyphButton(Glyph::Play);
    pauseButton_ = glyphButton(Glyph::Pause);
    // Play and pause get the same frame in layoutSubviews, as do full screen and shrink, so one of
    // each pair starts hidden.
    pauseButton_->setHidden(true);
    fullScreenButton_ = glyphButton(Glyph::FullScreen);
    shrinkScreenButton_ = glyphButton(Glyph::ShrinkScreen);
    shrinkScreenButton_->setHidden(true);
    progressSlider_ = ui::make<ui::Slider>();
    progressSlider_->setThumbImage(QStringLiteral("kr-video-player-point"));
    progressSlider_->setMinimumTrackTintColor(Qt::white);
    progressSlider_->setMaximumTrackTintColor(Qt::lightGray);
    progressSlider_->setValue(0);
    progressSlider_->setContinuous(true);
    // layoutSubviews reads back the slider's height, set here, and the label's 10 points below,
    // and keeps both.
    progressSlider_->sizeToFit();
    timeLabel_ = ui::make<ui::Label>(QRectF(0, 0, 10, 10));
    timeLabel_->setFont(playerTimeFont());
    timeLabel_->setTextColor(Qt::white);
    timeLabel_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
             playButton_, pauseButton_, fullScreenButton_, shrinkScreenButton_, progressSlider_,
             timeLabel_}) {
        bottomBar_->addSubview(view);
    }
    addSubview(bottomBar_);

    indicatorView_ = ui::make<ui::ActivityIndicatorView>(ui::ActivityIndicatorView::Style::White);
    addSubview(indicatorView_);

    // At a screen width of 320 the picture area is 320 x 210, so the overlay sits at (110, 45).
    // layoutSubviews leaves it where it is; the owner may move it.
    loadingView_ =
        ui::make<ui::View>(QRectF((W - kLoadingWidth) / 2, (W * 9 / 16 + 30 - kLoadingHeight) / 2,
                                  kLoadingWidth, kLoadingHeight));
    addSubview(loadingView_);
    shapeView_ = ui::make<ShapeLoadingView>(QRectF(0, 0, kLoadingWidth, kLoadingHeight),
                                            QStringLiteral("精彩节目马上开始..."));
    loadingView_->addSubview(shapeView_);
    loadingView_->setAlpha(0);

    // The recognizer belongs to this view, so it never outlives it.
    addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer& tap) {
            if (tap.state() == ui::GestureRecognizer::State::Ended) onTap();
        }));
}

// The slider fills the gap between the play and full-screen buttons, so their frames must be set
// before it. The time label takes the right half of the slider's span, near the bottom of the bar.
// At a width of 320 the slider runs from 40 to 280 and the label from 160 to 280, at y = 28 to 38
// within the bar.
void KRVideoPlayerControlView::layoutSubviews() {
    const QRectF b = bounds();
    const double w = b.width();
    const double h = b.height();
    const double bw = kButtonSize;
    const double bh = kButtonSize;

    topBar_->setFrame(QRectF(b.left(), b.top(), w, kBarHeight));
    closeButton_->setFrame(QRectF(topBar_->bounds().width() - bw, 0, bw, bh));

    bottomBar_->setFrame(QRectF(b.left(), h - kBarHeight, w, kBarHeight));
    const double barWidth = bottomBar_->bounds().width();
    playButton_->setFrame(QRectF(0, kBarHeight / 2 - bh / 2, bw, bh));
    pauseButton_->setFrame(playButton_->frame());
    fullScreenButton_->setFrame(QRectF(barWidth - bw, kBarHeight / 2 - bh / 2, bw, bh));
    shrinkScreenButton_->setFrame(fullScreenButton_->frame());

    const double sliderHeight = progressSlider_->bounds().height();
    const double sliderLeft = playButton_->frame().right();
    const double sliderWidth = fullScreenButton_->frame().left() - sliderLeft;
    progressSlider_->setFrame(
        QRectF(sliderLeft, kBarHeight / 2 - sliderHeight / 2, sliderWidth, sliderHeight));

    const double labelHeight = timeLabel_->bounds().height();
    const QRectF slider = progressSlider_->frame();
    timeLabel_->setFrame(
        QRectF(slider.center().x(), kBarHeight - labelHeight - 2, slider.width() / 2, labelHeight));

    indicatorView_->setCenter(QPointF(w / 2, h / 2));
}

// The flag starts false, and with it animateHide and autoFadeOutControlBar would return at once,
// so bars that have not been through a fade have to be marked as showing here.
void KRVideoPlayerControlView::didMoveToSuperview() {
    isBarShowing_ = true;
}

void KRVideoPlayerControlView::animateHide() {
    if (!isBarShowing_) return;
    fadeBars(0, false);
}

void KRVideoPlayerControlView::animateShow() {
    if (isBarShowing_) return;
    fadeBars(1, true);
}

// The completion holds this view weakly and sets the flag whether or not the animation finished.
// Until it runs, isBarShowing_ keeps its old value: a tap during a fade-in takes the show path
// again, and a call to autoFadeOutControlBar in that time does nothing, since the completion makes
// that call itself.
void KRVideoPlayerControlView::fadeBars(double alpha, bool showing) {
    ui::Animation::animate(
        common::kFadeDuration,
        [&] {
            topBar_->setAlpha(alpha);
            bottomBar_->setAlpha(alpha);
        },
        common::guard(this, [showing](KRVideoPlayerControlView& controls, bool) {
            controls.isBarShowing_ = showing;
            if (showing) controls.autoFadeOutControlBar();
        }));
}

void KRVideoPlayerControlView::autoFadeOutControlBar() {
    if (!isBarShowing_) return;
    // Hiding by a tap leaves this schedule running; if it fires with the bars hidden, animateHide
    // returns without effect.
    autoHide_.start(kAutoHideSeconds, /*repeats=*/false, [this] { animateHide(); });
}

void KRVideoPlayerControlView::cancelAutoFadeOutControlBar() {
    autoHide_.stop();
}

void KRVideoPlayerControlView::onTap() {
    if (isBarShowing_) {
        animateHide();
    } else {
        animateShow();
    }
}

}  // namespace components
