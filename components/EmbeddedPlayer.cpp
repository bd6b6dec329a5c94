/*
 * Runs one video player inside a page. `make()` creates the controller and wires its blocks and
 * posts, `play()` puts its view into the holder and starts it, and what the controller reports
 * later comes back through those blocks and posts to fade the view, put it back or stop it.
 * `controller_` is the state they share: while it is null there is no player, and pausing, fading
 * or dropping does nothing. The holder and the play button are held weakly, so each use has to
 * lock them first.
 */
#include "components/EmbeddedPlayer.h"

#include "common/Guard.h"
#include "common/Style.h"
#include "common/Toast.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animation.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace components {

namespace {

// Does nothing while the application has no key window.
void raiseToStatusBar() {
    if (ui::Window* window = ui::Window::keyWindow())
        window->setWindowLevel(ui::kWindowLevelStatusBar);
}

}  // namespace

// The way back from the full screen runs over `handBackPost`, which `make()` connects to
// `takeBack()`.
KRVideoPlayerController::Options EmbeddedPlayer::postingPlayer(const QString& endPost,
                                                               const QString& handBackPost) {
    return {.showsLoading = true,
            .loadingAreaExtra = 30,
            .atEnd = KRVideoPlayerController::AtEnd::LeavesFullScreen,
            .endPost = endPost,
            .ownerPlacesViewAfterFullScreen = false,
            .handBackPost = handBackPost,
            .playPosts = {},
            .closePost = QString(),
            .retryPost = QString()};
}

// Both post names that `make()` observes are empty here, so it subscribes to nothing; the view
// returns through the shrink block instead.
KRVideoPlayerController::Options EmbeddedPlayer::placedPlayer(
    double loadingAreaExtra, KRVideoPlayerController::AtEnd atEnd) {
    return {.showsLoading = true,
            .loadingAreaExtra = loadingAreaExtra,
            .atEnd = atEnd,
            .endPost = QString(),
            .ownerPlacesViewAfterFullScreen = true,
            .handBackPost = QString(),
            .playPosts = {},
            .closePost = QString(),
            .retryPost = QString()};
}

EmbeddedPlayer::EmbeddedPlayer(Options options, std::weak_ptr<ui::View> holder)
    : options_(std::move(options)), holder_(std::move(holder)) {}

EmbeddedPlayer::~EmbeddedPlayer() {
    // The blocks are cleared before `stop()`, so stopping cannot call into an object that is being
    // destroyed.
    if (controller_) {
        controller_->setDimissCompleteBlock({});
        controller_->setShrinkScreenCompleteBlock({});
        controller_->stop();
    }
}

// Only stores the views: a player already on show moves to the new holder at the next `takeBack()`
// or `play()`. Leaving out the button forgets the former one.
void EmbeddedPlayer::setHolder(std::weak_ptr<ui::View> holder, std::weak_ptr<ui::View> playButton) {
    holder_ = std::move(holder);
    playButton_ = std::move(playButton);
}

void EmbeddedPlayer::make() {
    if (controller_) return;
    controller_ = KRVideoPlayerController::create(options_.frame, options_.player);
    // After a dismissal the controller is kept, only stopped and with its view removed, so the
    // next `play()` uses it again and puts the view back.
    controller_->setDimissCompleteBlock(common::guard(this, [](EmbeddedPlayer& player) {
        if (!player.controller_) return;
        if (player.playButton_.lock()) {
            player.showPoster();
        } else {
            player.controller_->view()->setAlpha(0);
        }
        player.controller_->stop();
        player.controller_->view()->removeFromSuperview();
    }));
    controller_->setShrinkScreenCompleteBlock(common::guard(this, [](EmbeddedPlayer& player) {
        player.takeBack();
        if (player.options_.overStatusBar) raiseToStatusBar();
    }));
    // The view starts invisible; `play()` is what raises its alpha.
    controller_->view()->setAlpha(0);
    if (options_.failureNotice) {
        // A medium that cannot be played: the poster comes back with a message.
        controller_->setPlaybackFailedBlock(
            common::guard(this, [](EmbeddedPlayer& player, const av::MoviePlayerError&) {
                common::Toast::showText(QStringLiteral("视频无法播放"));
                player.videoEnded();
            }));
    }
    // Only this page's own player ends or hands back this page's video.
    posts_.clear();
    auto& center = foundation::NotificationCenter::defaultCenter();
    const void* sender = controller_.get();
    // `answer` is a plain function pointer that the stored block copies, so no block refers to
    // this function's locals after it returns.
    const auto observe = [&](const QString& name, void (*answer)(EmbeddedPlayer&)) {
        if (name.isEmpty()) return;
        posts_ += center.observe(
            name,
            common::guard(this, [answer](EmbeddedPlayer& player,
                                         const foundation::Notification&) { answer(player); }),
            sender);
    };
    observe(options_.player.endPost, [](EmbeddedPlayer& player) { player.videoEnded(); });
    observe(options_.player.handBackPost, [](EmbeddedPlayer& player) { player.takeBack(); });
}

void EmbeddedPlayer::play(const std::optional<QUrl>& url) {
    make();
    if (!holder_.lock()) return;
    if (options_.overStatusBar) raiseToStatusBar();
    // The view must be back in the holder first, because a dismissal removes it from there. The
    // url is set before the click, so that the click acts on the new content.
    takeBack();
    if (url) controller_->setContentURL(*url);
    controller_->playButtonClick();
    // The animation holds its own references to both views, so a `drop()` during the fade leaves
    // it nothing dangling.
    const auto view = controller_->view();
    const auto playButton = playButton_.lock();
    if (options_.fadeIn) {
        ui::Animation::animate(common::kFadeDuration, [view, playButton] {
            if (playButton) playButton->setAlpha(0);
            view->setAlpha(1);
        });
    } else {
        view->setAlpha(1);
    }
}

void EmbeddedPlayer::pause() {
    if (controller_) controller_->pause();
}

// Undoes the fade of `play()`. Unlike `videoEnded()` it also brings the play button back.
void EmbeddedPlayer::showPoster() {
    if (!controller_) return;
    const auto view = controller_->view();
    const auto playButton = playButton_.lock();
    ui::Animation::animate(common::kFadeDuration, [view, playButton] {
        if (playButton) playButton->setAlpha(1);
        view->setAlpha(0);
    });
}

void EmbeddedPlayer::drop() {
    if (!controller_) return;
    controller_->stop();
    // Cleared before `dismiss()`, whose block would otherwise start fading the poster for a player
    // about to be forgotten.
    controller_->setDimissCompleteBlock({});
    controller_->dismiss();
    controller_.reset();
    posts_.clear();
}

void EmbeddedPlayer::videoEnded() {
    if (!controller_) return;
    // The player stops and its view fades out.
    controller_->stop();
    const auto view = controller_->view();
    ui::Animation::animate(common::kFadeDuration, [view] { view->setAlpha(0); });
}

// Can be repeated without harm: it sets the same frame and holder again. Without a live holder the
// view stays where it is.
void EmbeddedPlayer::takeBack() {
    const auto holder = holder_.lock();
    if (!controller_ || !holder) return;
    const auto view = controller_->view();
    view->setFrame(options_.frame);
    holder->addSubview(view);
}

}  // namespace components
