/*
 * Runs one video player over a page's poster, from the first play to its teardown. A play request
 * makes the controller when there is none, puts its view into the holder and starts it. From then
 * on the controller reports back through notifications and blocks, which fade the view out or
 * return it to the holder. A null controller_ means there is nothing to pause, fade or drop.
 */
#include "media/EmbeddedPlayer.h"

#include "media/ProgrammeSupport.h"

#include "common/Guard.h"
#include "common/Style.h"
#include "common/Toast.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animation.h"
#include "platform/ui/View.h"

namespace media {

EmbeddedPlayer::EmbeddedPlayer(Options options, std::weak_ptr<ui::View> holder)
    : options_(std::move(options)), holder_(std::move(holder)) {}

// The dismiss block is cleared before the stop, so nothing the stop sets off can call into an
// object being destroyed.
EmbeddedPlayer::~EmbeddedPlayer() {
    if (controller_) {
        controller_->setDimissCompleteBlock({});
        controller_->stop();
    }
}

void EmbeddedPlayer::make() {
    if (controller_) return;
    using Player = components::KRVideoPlayerController;
    controller_ = Player::create(options_.frame, {.atEnd = Player::AtEnd::LeavesFullScreen,
                                                  .endPost = options_.endPost,
                                                  .handBackPost = options_.handBackPost});
    controller_->setDimissCompleteBlock(common::guard(this, [](EmbeddedPlayer& player) {
        if (!player.controller_) return;
        player.controller_->view()->setAlpha(0);
        player.controller_->stop();
        player.controller_->view()->removeFromSuperview();
    }));
    controller_->view()->setAlpha(0);
    // A medium that cannot be played: the poster comes back with a message.
    controller_->setPlaybackFailedBlock(
        common::guard(this, [](EmbeddedPlayer& player, const av::MoviePlayerError&) {
            common::Toast::showText(QStringLiteral("视频无法播放"));
            player.videoEnded();
        }));
    // Only this page's own player ends or hands back this page's video.
    posts_.clear();
    auto& center = foundation::NotificationCenter::defaultCenter();
    // The address serves only to identify the sender, so the observers belong to this one
    // controller and must be replaced together with it.
    const void* sender = controller_.get();
    posts_ += center.observe(
        options_.endPost,
        common::guard(this, [](EmbeddedPlayer& player,
                               const foundation::Notification&) { player.videoEnded(); }),
        sender);
    posts_ += center.observe(
        options_.handBackPost,
        common::guard(this, [](EmbeddedPlayer& player,
                               const foundation::Notification&) { player.takeBack(); }),
        sender);
}

void EmbeddedPlayer::play(QString& networkKind, const std::optional<QUrl>& url) {
    checkNetworkBeforePlaying(networkKind);
    make();
    // Before each start the view is put back in its frame and holder, wherever an earlier playback
    // left it.
    takeBack();
    if (url) controller_->setContentURL(*url);
    controller_->playButtonClick();
    const auto view = controller_->view();
    if (options_.fadeIn) {
        // The animation captures the view rather than the controller, because drop() may reset
        // controller_ during the fade.
        ui::Animation::animate(common::kFadeDuration, [view] { view->setAlpha(1); });
    } else {
        view->setAlpha(1);
    }
}

void EmbeddedPlayer::pause() {
    if (controller_) controller_->pause();
}

void EmbeddedPlayer::drop() {
    if (!controller_) return;
    controller_->stop();
    // Cleared before dismiss(), so that the block's own stop and removal do not run during a
    // deliberate drop.
    controller_->setDimissCompleteBlock({});
    controller_->dismiss();
    controller_.reset();
    posts_.clear();
}

void EmbeddedPlayer::videoEnded() {
    if (controller_) fadeOutPlayer(*controller_);
}

void EmbeddedPlayer::takeBack() {
    const auto holder = holder_.lock();
    if (!controller_ || !holder) return;
    const auto view = controller_->view();
    view->setFrame(options_.frame);
    holder->addSubview(view);
}

}  // namespace media
