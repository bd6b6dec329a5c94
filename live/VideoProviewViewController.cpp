/*
 * Builds a player, its poster and a control bar, and starts the video by itself once the player is
 * both playable and able to tell its length. Until then the bar stays hidden and the slider has no
 * range. While it plays, a one-second timer copies the player's position to the slider, the
 * elapsed time and the buffered line. At the end the video goes back to the start and either plays
 * again or pauses, depending on its rounded length. Leaving the page pauses the player and drops
 * the load callbacks and the timer.
 */
#include "live/VideoProviewViewController.h"

#include "common/Guard.h"
#include "live/LiveStyle.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Screen.h"

#include <cmath>

namespace live {

namespace {

using Page = VideoProviewViewController;

constexpr double kProgressLine = 2;  // the height of a progress bar's line

}  // namespace

// Leaves the poster picture null, which is how viewDidLoad knows that it has to be loaded from its
// address.
VideoProviewViewController::VideoProviewViewController(QString url, QString imageURL,
                                                       const foundation::Dict& data)
    : url_(QUrl(url)),
      imageURL_(std::move(imageURL)),
      width_(static_cast<int>(foundation::readInteger(data, QStringLiteral("width")))),
      height_(static_cast<int>(foundation::readInteger(data, QStringLiteral("height")))) {}

// The path is turned into a file URL, as a bare path would have no scheme for the player to open.
VideoProviewViewController::VideoProviewViewController(const QString& path, const QImage& image)
    : url_(QUrl::fromLocalFile(path)),
      image_(image),
      width_(image.width()),
      height_(image.height()) {}

VideoProviewViewController::~VideoProviewViewController() = default;

// Minutes are not carried into hours: 75 and 5 give "75:05".
QString VideoProviewViewController::getTime(int minutes, int seconds) {
    const auto part = [](int value) {
        return value > 9 ? QString::number(value) : QStringLiteral("0%1").arg(value);
    };
    return QStringLiteral("%1:%2").arg(part(minutes), part(seconds));
}

// The box takes the full width and is centred vertically. 1280 x 720 on a 375 x 667 screen is
// about 210.9 high and starts at about 228. If either side is 0 the height is 0.75 x 375 = 281.25,
// which also avoids a division by zero. A very tall video gets a negative top and is cut equally
// above and below. The product is taken in 64 bits so that two large sides cannot overflow.
QRectF VideoProviewViewController::videoBox(int w, int h, double W, double H) {
    const double boxHeight = static_cast<long long>(w) * h != 0 ? h * (W / w) : 0.75 * W;
    return {0, (H - boxHeight) / 2, W, boxHeight};
}

void VideoProviewViewController::viewDidLoad() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    view()->setBackgroundColor(Qt::black);
    const QRectF box = videoBox(width_, height_, W, H);

    poster_ = ui::make<ui::ImageView>(box);
    poster_->setContentMode(ui::ContentMode::ScaleAspectFill);
    poster_->setClipsToBounds(true);
    if (image_.isNull()) {
        ui::loadInto(poster_, imageURL_, ui::namedImage(QStringLiteral("zov_pic_slide")),
                     common::guard(this, [](Page& page, const QImage& picture) {
                         page.poster_->setImage(picture);
                     }));
    } else {
        poster_->setImage(image_);
    }
    view()->addSubview(poster_);

    // Stops 60 points above the bottom, where the control bar goes, so a tap on the bar does not
    // close the page.
    auto close = ui::make<ui::Button>(QRectF(0, 0, W, H - 60));
    close->setBackgroundColor(Qt::transparent);
    close->setAccessibilityIdentifier(QStringLiteral("preview.close"));
    close->addTarget(common::guard(this, [](Page& page, ui::Control&) { page.dismissView(); }),
                     ui::Control::TouchUpInside);
    view()->addSubview(close);

    player_ = av::MoviePlayerBackend::create();
    // The callbacks are set before the address, so that no early report is missed. Being playable
    // and knowing the length can come in either order, so both callbacks try to start and ready_
    // lets only one succeed.
    player_->onLoadStateChange = common::guard(this, [](VideoProviewViewController& self) {
        if ((self.player_->loadState() & av::LoadState::kPlayable) != 0 && !self.ready_)
            self.readyToPlay();
        self.loadedTimeRangesChanged();
    });
    player_->onDurationAvailable = common::guard(this, [](VideoProviewViewController& self) {
        if ((self.player_->loadState() & av::LoadState::kPlayable) != 0 && !self.ready_)
            self.readyToPlay();
    });
    player_->onFinish =
        common::guard(this, [](VideoProviewViewController& self, av::FinishReason reason,
                               const std::optional<av::MoviePlayerError>&) {
            // Only a real end rewinds; a stop for another reason must not start the loop again.
            if (reason == av::FinishReason::PlaybackEnded) self.playbackFinished();
        });
    player_->setContentURL(url_);
    player_->prepareToPlay();
    // The picture goes over the poster; the close button below it still takes the taps.
    player_->view()->setFrame(box);
    player_->view()->setContentMode(ui::ContentMode::ScaleAspectFill);
    player_->view()->setClipsToBounds(true);
    player_->view()->setUserInteractionEnabled(false);
    view()->addSubview(player_->view());

    // Placed 31 points under a centred 4:3 box, whatever the shape of this video, and invisible
    // until the first end of playback.
    tipsLabel_ = ui::make<ui::Label>(QRectF(0, (H - 0.75 * W) / 2 + 0.75 * W + 31, W, 21));
    tipsLabel_->setFont(common::bodyFont());
    tipsLabel_->setTextColor(Qt::white);
    tipsLabel_->setTextAlignment(Qt::AlignHCenter);
    tipsLabel_->setBackgroundColor(Qt::transparent);
    tipsLabel_->setText(QStringLiteral("轻触退出"));
    tipsLabel_->setAlpha(0);
    tipsLabel_->setUserInteractionEnabled(false);
    view()->addSubview(tipsLabel_);

    bottomView_ = ui::make<ui::View>(QRectF(0, H - 60, W, 60));
    bottomView_->setBackgroundColor(kPreviewBar);
    // Shown by readyToPlay, once there is a length to put in it.
    bottomView_->setHidden(true);
    bottomView_->setAccessibilityIdentifier(QStringLiteral("preview.bar"));
    view()->addSubview(bottomView_);

    playButton_ = ui::make<ui::Button>(QRectF(10, 0, 38, 47));
    playButton_->setImage(QStringLiteral("video-player-play"));
    playButton_->setAccessibilityIdentifier(QStringLiteral("preview.play"));
    playButton_->addTarget(
        common::guard(this, [](Page& page, ui::Control&) { page.playButtonChangeStatus(); }),
        ui::Control::TouchUpInside);
    bottomView_->addSubview(playButton_);
    const auto timeLabel = [this](const QRectF& frame, Qt::Alignment alignment) {
        auto label = ui::make<ui::Label>(frame);
        label->setTextColor(Qt::white);
        label->setTextAlignment(alignment);
        label->setFont(common::detailFont());
        label->setText(QStringLiteral("00:00"));
        bottomView_->addSubview(label);
        return label;
    };
    labelTime_ = timeLabel(QRectF(50, 13, 50, 21), Qt::AlignLeft);
    totallabelTime_ = timeLabel(QRectF(W - 60, 13, 50, 21), Qt::AlignRight);
    // A progress bar draws its line at the top of its frame, on the slider's centre line, so the
    // thumb rides on the buffered part.
    progressTrack_ = ui::make<ui::View>(QRectF(98, 22, W - 158, 10));
    progressTrack_->setUserInteractionEnabled(false);
    // The line covers 22 to 24 in the bar and the slider 8 to 38, so both are centred on 23.
    auto groove = ui::make<ui::View>(QRectF(0, 0, W - 158, kProgressLine));
    groove->setBackgroundColor(common::withAlpha(Qt::white, 0.3));
    progressFill_ = ui::make<ui::View>(QRectF(0, 0, 0, kProgressLine));
    progressFill_->setBackgroundColor(kBufferedBar);
    groove->addSubview(progressFill_);
    progressTrack_->addSubview(groove);
    bottomView_->addSubview(progressTrack_);
    slider_ = ui::make<ui::Slider>(QRectF(98, 8, W - 158, 30));
    slider_->setMinimumValue(0);
    // With a range of 0 to 0 the thumb cannot move until the length is known.
    slider_->setMaximumValue(0);
    // The slider's own tracks are invisible so that the groove and the buffered part behind them
    // show through.
    slider_->setMinimumTrackTintColor(Qt::transparent);
    slider_->setMaximumTrackTintColor(Qt::transparent);
    slider_->setThumbImage(QStringLiteral("zov_baoliao_1"), ui::Control::Normal);
    slider_->setThumbImage(QStringLiteral("zov_baoliao_1"), ui::Control::Highlighted);
    slider_->setContinuous(true);
    slider_->setAccessibilityIdentifier(QStringLiteral("preview.slider"));
    slider_->addTarget(common::guard(this, [](Page& page, ui::Control&) { page.handleSlider(); }),
                       ui::Control::ValueChanged);
    bottomView_->addSubview(slider_);
}

// Without a length it returns with ready_ still false, so that the next callback tries again. The
// length is rounded before it is compared with the limit: 11.4 s counts as 11 and loops, 11.5 s
// counts as 12 and does not.
void VideoProviewViewController::readyToPlay() {
    const double seconds = player_->duration();
    if (seconds <= 0) return;
    ready_ = true;
    const int duration = static_cast<int>(seconds + 0.5);
    isLongTime_ = duration > kLoopLimit;
    bottomView_->setHidden(false);
    totalMovieDuration_ = duration;
    totallabelTime_->setText(getTime(duration / 60, duration % 60));
    slider_->setMaximumValue(duration);
    // Earlier reports of loaded data were dropped for want of a length, so the buffered part is
    // brought up to date here.
    loadedTimeRangesChanged();
    play();
}

void VideoProviewViewController::loadedTimeRangesChanged() {
    // Until the length is known nothing is shown as buffered.
    if (totalMovieDuration_ <= 0) return;
    setProgress(player_->playableDuration() / totalMovieDuration_);
}

void VideoProviewViewController::setProgress(double value) {
    // The clamp is needed because the total is rounded: 11.4 s loaded of a total of 11 would give
    // 1.04 and a fill wider than its groove.
    progress_ = std::clamp(value, 0.0, 1.0);
    progressFill_->setFrame(
        QRectF(0, 0, progressTrack_->frame().width() * progress_, kProgressLine));
}

void VideoProviewViewController::play() {
    // The selected state is the page's record of playing or paused: playButtonChangeStatus decides
    // by it, so play and pause must both keep it right.
    playButton_->setSelected(true);
    playButton_->setImage(QStringLiteral("video-player-pause"));
    player_->play();
    progressUpdateTimer_.start(1, true,
                               common::guard(this, [](Page& page) { page.playProgress(); }));
}

// The timer is left running, so the buffered part goes on growing on screen while the video is
// paused.
void VideoProviewViewController::pause() {
    playButton_->setSelected(false);
    playButton_->setImage(QStringLiteral("video-player-play"));
    player_->pause();
}

void VideoProviewViewController::playButtonChangeStatus() {
    if (playButton_->isSelected()) {
        pause();
    } else {
        play();
    }
}

void VideoProviewViewController::playProgress() {
    if (!player_) return;
    // The fraction is dropped, so at 5.9 s both the slider and the label show 5.
    const int seconds = static_cast<int>(player_->currentPlaybackTime());
    slider_->setValue(seconds);
    labelTime_->setText(getTime(seconds / 60, seconds % 60));
    // The player reports no change of what it has loaded: it is asked as the position moves.
    loadedTimeRangesChanged();
}

void VideoProviewViewController::handleSlider() {
    // Seeks to whole seconds, the same steps the timer gives the slider.
    player_->setCurrentPlaybackTime(std::floor(slider_->value()));
    player_->play();
}

// The rewind comes first, so that a loop starts from the beginning and a longer video rests there
// with the play picture showing. An 8 s video plays again; a 30 s one waits for the button.
void VideoProviewViewController::playbackFinished() {
    player_->setCurrentPlaybackTime(0);
    if (isLongTime_) {
        pause();
    } else {
        play();
    }
    // The label is captured by value, which keeps it alive for the animation even if the page
    // goes. Nothing fades it out again.
    ui::Animation::animate(0.3, [label = tipsLabel_] { label->setAlpha(1); });
}

void VideoProviewViewController::dismissView() {
    dismissViewController(true);
}

// A load callback arriving after this point could call readyToPlay, which would start the video
// and the timer on a page that is leaving. Clearing both callbacks and stopping the timer prevents
// that.
void VideoProviewViewController::viewWillDisappear(bool animated) {
    if (player_) {
        player_->pause();
        player_->onLoadStateChange = nullptr;
        player_->onDurationAvailable = nullptr;
    }
    progressUpdateTimer_.stop();
    ui::ViewController::viewWillDisappear(animated);
}

}  // namespace live
