/*
 * Joins a movie player to its control overlay. The player's reports set the buttons, the loading
 * overlay and the progress timer; events from the controls come back through the click and slider
 * methods to play, pause or seek. Failures start a series of delayed tries, tracked by retryCount_
 * and retryTimer_. Full screen moves the player's view into the window and rotates it, with
 * isFullscreenMode_ and inTransition_ keeping the two directions from overlapping. An instance is
 * wired up by create, not by its constructor.
 */
#include "components/KRVideoPlayerController.h"

#include "common/Guard.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <cmath>
#include <iterator>
#include <numbers>

namespace components {
namespace {

// The key window, or the first shown window when there is no key window.
ui::Window* hostWindow() {
    if (ui::Window* key = ui::Window::keyWindow()) return key;
    const auto windows = ui::Window::visibleWindows();
    return windows.empty() ? nullptr : windows.front();
}

void setHostWindowLevel(double level) {
    if (ui::Window* window = hostWindow()) window->setWindowLevel(level);
}

// The format rounds to the nearest whole number, so callers floor first: 59.6 would print as 60.
// Minutes do not carry into hours: 3725 s gives 62:05.
QString minutesAndSeconds(double minutes, double seconds) {
    return QString::asprintf("%02.0f:%02.0f", minutes, seconds);
}

}  // namespace

std::shared_ptr<KRVideoPlayerController> KRVideoPlayerController::create(
    const QRectF& frame, Options options, std::shared_ptr<av::MoviePlayerBackend> player) {
    auto controller = std::make_shared<KRVideoPlayerController>(Made(), frame, std::move(options),
                                                                std::move(player));
    // The wiring follows construction because the control actions hold the controller weakly,
    // which needs a shared_ptr that already owns it.
    controller->configObserver();
    controller->configControlAction();
    controller->placeLoadingView(false);
    return controller;
}

KRVideoPlayerController::KRVideoPlayerController(Made, const QRectF& frame, Options options,
                                                 std::shared_ptr<av::MoviePlayerBackend> player)
    : options_(std::move(options)),
      player_(player ? std::move(player) : av::MoviePlayerBackend::create()) {
    view_ = player_->view();
    view_->setFrame(frame);
    view_->setBackgroundColor(Qt::black);
    videoControl_ = ui::make<KRVideoPlayerControlView>();
    view_->addSubview(videoControl_);
    videoControl_->setFrame(view_->bounds());
}

KRVideoPlayerController::~KRVideoPlayerController() = default;

void KRVideoPlayerController::configObserver() {
    // The movie player may outlive this object (its owner may keep it): its reports end with
    // this object.
    playerReports_ = foundation::Subscription([player = player_] {
        player->onPlaybackStateChange = nullptr;
        player->onLoadStateChange = nullptr;
        player->onReadyForDisplayChange = nullptr;
        player->onDurationAvailable = nullptr;
        player->onFinish = nullptr;
    });
    player_->onPlaybackStateChange = [this] { playbackStateChanged(); };
    player_->onLoadStateChange = [this] { loadStateChanged(); };
    player_->onDurationAvailable = [this] { durationAvailable(); };
    player_->onFinish = [this](av::FinishReason reason,
                               const std::optional<av::MoviePlayerError>& error) {
        movieFinished(reason, error);
    };
}

void KRVideoPlayerController::configControlAction() {
    // The controls live in the view, which may outlive this object: they hold it weakly.
    const auto action = [this](void (KRVideoPlayerController::*method)()) {
        return common::guard(
            this, [method](KRVideoPlayerController& player, ui::Control&) { (player.*method)(); });
    };
    const auto& control = *videoControl_;
    control.playButton()->addTarget(action(&KRVideoPlayerController::playButtonClick),
                                    ui::Control::TouchUpInside);
    control.pauseButton()->addTarget(action(&KRVideoPlayerController::pauseButtonClick),
                                     ui::Control::TouchUpInside);
    control.closeButton()->addTarget(action(&KRVideoPlayerController::closeButtonClick),
                                     ui::Control::TouchUpInside);
    control.fullScreenButton()->addTarget(action(&KRVideoPlayerController::fullScreenButtonClick),
                                          ui::Control::TouchUpInside);
    control.shrinkScreenButton()->addTarget(
        action(&KRVideoPlayerController::shrinkScreenButtonClick), ui::Control::TouchUpInside);
    control.progressSlider()->addTarget(
        action(&KRVideoPlayerController::progressSliderValueChanged), ui::Control::ValueChanged);
    control.progressSlider()->addTarget(action(&KRVideoPlayerController::progressSliderTouchBegan),
                                        ui::Control::TouchDown);
    // A finger lifted outside the slider ends the drag too; otherwise the pause made at its start
    // would last.
    control.progressSlider()->addTarget(action(&KRVideoPlayerController::progressSliderTouchEnded),
                                        ui::Control::TouchUpInside | ui::Control::TouchUpOutside);
    setProgressSliderMaxMinValues();
    monitorVideoPlayback();
}

// Playback ------------------------------------------------------------------------------------

void KRVideoPlayerController::setContentURL(const QUrl& url) {
    // Stopping first also cancels a waiting try, which would otherwise start the new address on
    // the old stream's schedule.
    stop();
    // A new address from the owner starts a fresh series of tries, unless the owner renews the
    // address of the failing stream for the try under way: that try still counts.
    if (!renewingForRetry_) retryCount_ = 0;
    // While ended_ is set, a Stopped report does not bring up the loading overlay; a new stream
    // needs it again.
    ended_ = false;
    player_->setContentURL(url);
}

// Also the last step of a retry, so playPosts go out again with each try. The buttons change at
// once, without waiting for the player's report.
void KRVideoPlayerController::playButtonClick() {
    for (const QString& name : options_.playPosts) post(name);
    videoControl_->playButton()->setHidden(true);
    videoControl_->pauseButton()->setHidden(false);
    play();
}

void KRVideoPlayerController::pauseButtonClick() {
    pause();
    videoControl_->playButton()->setHidden(false);
    videoControl_->pauseButton()->setHidden(true);
}

void KRVideoPlayerController::play() {
    // A play by hand takes the place of the waiting try, so the stream is not started a second
    // time. retryCount_ stays as it is: the try itself comes through here, and a reset would make
    // the series endless.
    retryTimer_.stop();
    ended_ = false;
    player_->play();
}

void KRVideoPlayerController::pause() {
    retryTimer_.stop();
    player_->pause();
}

void KRVideoPlayerController::stop() {
    retryTimer_.stop();
    player_->stop();
}

void KRVideoPlayerController::playbackStateChanged() {
    auto& control = *videoControl_;
    switch (player_->playbackState()) {
        case av::PlaybackState::Playing:
            // Playing can be reported before enough is buffered. The load state is a set of flags,
            // hence the test with &; while the flag is missing, the overlay stays up until
            // loadStateChanged sees it.
            if (player_->loadState() & av::LoadState::kPlaythroughOK) {
                setLoadingShown(false);
            } else if (options_.showsLoading) {
                setLoadingShown(true);
            }
            control.pauseButton()->setHidden(false);
            control.playButton()->setHidden(true);
            startDurationTimer();
            control.autoFadeOutControlBar();
            break;
        case av::PlaybackState::Stopped:
            control.pauseButton()->setHidden(true);
            control.playButton()->setHidden(false);
            stopDurationTimer();
            // Of this call and the later autoFadeOutControlBar, one takes effect. If the bars
            // show, this one returns and the other restarts the 5 s; if they are hidden, the other
            // returns and the end of the fade schedules the hiding.
            control.animateShow();
            if (options_.showsLoading && !ended_) setLoadingShown(true);
            control.autoFadeOutControlBar();
            break;
        case av::PlaybackState::Paused:
        case av::PlaybackState::Interrupted:
        case av::PlaybackState::SeekingForward:
        case av::PlaybackState::SeekingBackward:
            control.pauseButton()->setHidden(true);
            control.playButton()->setHidden(false);
            break;
    }
}

void KRVideoPlayerController::loadStateChanged() {
    if (!(player_->loadState() & av::LoadState::kPlaythroughOK)) return;
    retryCount_ = 0;  // the stream plays: a later failure starts a fresh series of tries
    if (options_.showsLoading) setLoadingShown(false);
}

// Reasons other than a playback error count as the end of the movie. An error report without
// details goes on as a default MoviePlayerError.
void KRVideoPlayerController::movieFinished(av::FinishReason reason,
                                            const std::optional<av::MoviePlayerError>& error) {
    if (reason == av::FinishReason::PlaybackError) {
        playbackFailed(error.value_or(av::MoviePlayerError{}));
        return;
    }
    // An ended movie shows its last picture and the play button: nothing loads any more (the
    // player reported "stopped", which shows the loading overlay, just before the end).
    ended_ = true;
    setLoadingShown(false);
    switch (options_.atEnd) {
        case AtEnd::Stays:
            break;
        case AtEnd::Closes:
            setHostWindowLevel(ui::kWindowLevelNormal);
            dismiss();
            break;
        case AtEnd::LeavesFullScreen:
            post(options_.endPost);
            setHostWindowLevel(ui::kWindowLevelNormal);
            shrinkScreenButtonClick();
            break;
    }
}

// Waits kRetryDelays[0] after the first failure, kRetryDelays[1] after the second and so on. With
// n delays, failure n + 1 in a row gives up, while a permanent error gives up at once.
// loadStateChanged or a new address from the owner ends the row.
void KRVideoPlayerController::playbackFailed(const av::MoviePlayerError& error) {
    if (error.isPermanent() || retryCount_ >= static_cast<int>(std::size(kRetryDelays))) {
        // The stopped player's bars with the play button, rather than a black picture; no
        // loading overlay, since nothing is loading any more.
        stop();
        // Comes after stop(), since a Stopped report with ended_ false would show the overlay.
        setLoadingShown(false);
        videoControl_->animateShow();
        // A copy is called, so the block stays alive even if the owner replaces it during the
        // call.
        if (const auto failed = playbackFailedBlock_) failed(error);
        return;
    }
    retryTimer_.start(kRetryDelays[retryCount_++], /*repeats=*/false, [this] {
        // Before each try the owner may renew the stream's signed address.
        renewingForRetry_ = true;
        // The flag spans just this post: an owner that calls setContentURL from its handler keeps
        // the count, one that calls it later starts a new series.
        post(options_.retryPost);
        renewingForRetry_ = false;
        playButtonClick();
    });
}

// Layout and full screen -------------------------------------------------------------------

void KRVideoPlayerController::setFrame(const QRectF& frame) {
    view_->setFrame(frame);
    // The controls are placed in the view's own coordinates, hence the origin (0, 0). Layout is
    // forced at once so that, inside an animation block, the bars and buttons move with the view.
    videoControl_->setFrame(QRectF(0, 0, frame.width(), frame.height()));
    videoControl_->setNeedsLayout();
    videoControl_->layoutIfNeeded();
}

void KRVideoPlayerController::setBottomBarHidden(bool hidden) {
    // Both bars follow, the top one with the close button included.
    if (hidden) {
        videoControl_->animateHide();
    } else {
        videoControl_->animateShow();
    }
}

void KRVideoPlayerController::showInWindow() {
    ui::Window* window = hostWindow();
    if (!window) return;
    window->setWindowLevel(ui::kWindowLevelStatusBar);
    window->addSubview(view_);
    view_->setAlpha(0);
    ui::Animation::animate(kAnimationSeconds, [this] { view_->setAlpha(1); });
    ui::Application::shared().setStatusBarHidden(true);
}

void KRVideoPlayerController::fullScreenButtonClick() {
    // Refused until the completion clears inTransition_, so that a second tap cannot save the
    // full-screen frame as originFrame_.
    if (isFullscreenMode_ || inTransition_) return;
    inTransition_ = true;
    showInWindow();
    placeLoadingView(true);
    originFrame_ = view_->frame();
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    ui::Animation::animate(
        kAnimationSeconds,
        [&] {
            // A frame with swapped sides, centred on the screen: for 320 x 568 it is (-124, 124,
            // 568, 320), whose centre is (160, 284). Turned by 90 degrees about that centre it
            // covers the screen exactly. The way back resets the transform before the frame, so
            // the frame is set on an unrotated view both times.
            setFrame(QRectF((W - H) / 2, (H - W) / 2, H, W));
            view_->setTransform(QTransform().rotateRadians(std::numbers::pi / 2));
        },
        common::guard(this, [](KRVideoPlayerController& player, bool) {
            player.isFullscreenMode_ = true;
            player.inTransition_ = false;
            player.videoControl_->fullScreenButton()->setHidden(true);
            player.videoControl_->shrinkScreenButton()->setHidden(false);
        }));
}

void KRVideoPlayerController::shrinkScreenButtonClick() {
    if (!isFullscreenMode_ || inTransition_) return;
    inTransition_ = true;
    placeLoadingView(false);
    setHostWindowLevel(ui::kWindowLevelNormal);
    ui::Animation::animate(
        kAnimationSeconds,
        [this] {
            view_->setTransform(QTransform());
            setFrame(originFrame_);
        },
        common::guard(this, [](KRVideoPlayerController& player, bool) {
            player.isFullscreenMode_ = false;
            player.inTransition_ = false;
            player.videoControl_->fullScreenButton()->setHidden(false);
            player.videoControl_->shrinkScreenButton()->setHidden(true);
        }));
    // The owner puts the view back into its page.
    if (options_.ownerPlacesViewAfterFullScreen) {
        // Runs as the animation starts, not when it ends; handBackPost is not sent in this case.
        if (const auto block = shrinkScreenCompleteBlock_) block();
        return;
    }
    view_->removeFromSuperview();
    post(options_.handBackPost);
}

void KRVideoPlayerController::closeButtonClick() {
    dismiss();
}

// From full screen this also runs the shrinking, with its hand-back; when embedded that call
// returns at once, so the window level is set here again. Playback is not stopped, just the
// progress timer. The view is removed after its fade, and then the owner's block runs.
void KRVideoPlayerController::dismiss() {
    post(options_.closePost);
    stopDurationTimer();
    shrinkScreenButtonClick();
    setHostWindowLevel(ui::kWindowLevelNormal);
    ui::Animation::animate(
        kAnimationSeconds, [this] { view_->setAlpha(0); },
        common::guard(this, [](KRVideoPlayerController& player, bool) {
            player.view_->removeFromSuperview();
            if (const auto block = player.dimissCompleteBlock_) block();
        }));
    ui::Application::shared().setStatusBarHidden(false);
}

void KRVideoPlayerController::setLoadingShown(bool shown) {
    videoControl_->loadingView()->setAlpha(shown ? 1 : 0);
    if (shown) {
        videoControl_->shapeView()->startAnimating();
    } else {
        videoControl_->shapeView()->stopAnimating();
    }
}

// In full screen the view is rotated, so its width is the screen's height: for 320 x 568 the
// overlay goes to (234, 100). Embedded, with a loadingAreaExtra of 30, the area is 210 high and
// the overlay goes to (110, 45).
void KRVideoPlayerController::placeLoadingView(bool fullScreen) {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    const double w = KRVideoPlayerControlView::kLoadingWidth;
    const double h = KRVideoPlayerControlView::kLoadingHeight;
    QPointF origin((H - w) / 2, (W - h) / 2);
    if (!fullScreen) {
        // The picture area the overlay is centred in.
        const double pictureHeight = W * 9 / 16 + options_.loadingAreaExtra;
        origin = QPointF((W - w) / 2, (pictureHeight - h) / 2);
    }
    videoControl_->loadingView()->setFrame(QRectF(origin, QSizeF(w, h)));
}

void KRVideoPlayerController::post(const QString& name) const {
    if (name.isEmpty()) return;
    // Named as the sender, so that an owner can tell its own player's posts from another's.
    foundation::NotificationCenter::defaultCenter().post(name, {}, {}, this);
}

// Progress ------------------------------------------------------------------------------------

void KRVideoPlayerController::progressSliderTouchBegan() {
    // Playback holds during the drag, and the bars stay up under the finger.
    pause();
    videoControl_->cancelAutoFadeOutControlBar();
}

// Moves the label along with the thumb; the seek waits for the end of the drag, so a drag makes
// one seek and not many.
void KRVideoPlayerController::progressSliderValueChanged() {
    setTimeLabelValues(std::floor(videoControl_->progressSlider()->value()),
                       std::floor(player_->duration()));
}

void KRVideoPlayerController::progressSliderTouchEnded() {
    player_->setCurrentPlaybackTime(std::floor(videoControl_->progressSlider()->value()));
    // Starts playback even if it was paused before the drag; play() also clears ended_, so an
    // ended movie can go on from the new place.
    play();
    videoControl_->autoFadeOutControlBar();
}

// The length known: the slider spans it. A programme that plays before its length is known (a
// playlist the server is still making) had its progress timer stopped at the first tick, which
// saw no length: it runs again now, or the time and the thumb would never move.
void KRVideoPlayerController::durationAvailable() {
    setProgressSliderMaxMinValues();
    // Without a length the first tick would stop the timer again, hence the check on duration,
    // which is also false for NaN.
    if (player_->playbackState() == av::PlaybackState::Playing && !isProgressTimerRunning() &&
        player_->duration() > 0) {
        startDurationTimer();
    }
}

void KRVideoPlayerController::setProgressSliderMaxMinValues() {
    videoControl_->progressSlider()->setMinimumValue(0);
    videoControl_->progressSlider()->setMaximumValue(player_->duration());
}

void KRVideoPlayerController::monitorVideoPlayback() {
    const double current = std::floor(player_->currentPlaybackTime());
    const double total = std::floor(player_->duration());
    setTimeLabelValues(current, total);
    videoControl_->progressSlider()->setValue(current);
}

// For 75 and 200 the label reads 01:15/03:20, with a ratio of 0.375. A length of 0 gives an
// infinite or NaN ratio, and comparisons with NaN are false, hence the explicit tests. An unknown
// length and reaching the end both reset the label and stop the timer, which startDurationTimer
// has to set going again.
void KRVideoPlayerController::setTimeLabelValues(double current, double total) {
    const QString elapsed = minutesAndSeconds(std::floor(current / 60), std::fmod(current, 60));
    const QString whole =
        minutesAndSeconds(std::floor(total / 60), std::floor(std::fmod(total, 60)));
    auto& label = *videoControl_->timeLabel();
    label.setText(elapsed + QLatin1Char('/') + whole);
    const double ratio = current / total;
    if (std::isnan(current) || std::isnan(total) || std::isnan(ratio) || total <= 0 || ratio >= 1) {
        label.setText(QStringLiteral("00:00/00:00"));
        stopDurationTimer();
    }
}

void KRVideoPlayerController::startDurationTimer() {
    durationTimer_.start(kProgressInterval, /*repeats=*/true, [this] { monitorVideoPlayback(); });
}

void KRVideoPlayerController::stopDurationTimer() {
    durationTimer_.stop();
}

}  // namespace components
