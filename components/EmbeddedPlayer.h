#pragma once
// The embedded player of a page that plays a video in place (the article page, the video and
// column video pages, the live-event header): made when the page first plays (or plays again
// after it dropped it), shown in the view that holds it over the page's poster and its play
// button, faded out when its video ended or cannot be played, taken back into its holder when it
// leaves the full screen, and stopped and dropped when the page leaves. The page owns it and
// calls it from its play button and its life cycle; what the network kind makes a play do is the
// page's own, before it calls `play`. The player's own posts and blocks reach it only while it
// lives, and only those of its own player.

#include "components/KRVideoPlayerController.h"
#include "platform/foundation/Subscription.h"

#include <QRectF>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace ui {
class View;
}  // namespace ui

namespace components {

class EmbeddedPlayer : public std::enable_shared_from_this<EmbeddedPlayer> {
  public:
    struct Options {
        /// What the player does at the end and after the full screen, and what it posts; its
        /// `endPost` (the video ended: the player fades out) and `handBackPost` (its view comes
        /// back after the full screen), when named, reach this object from its own player only.
        KRVideoPlayerController::Options player;
        /// Where the player's view goes in the view that holds it.
        QRectF frame;
        /// Whether the view fades in when it plays (and the play button out), rather than
        /// showing at once.
        bool fadeIn = false;
        /// Whether a video that cannot be played says so ("视频无法播放") and fades out.
        bool failureNotice = false;
        /// Whether the window stays at the status bar's level while the player plays in the page
        /// and when it comes back from the full screen.
        bool overStatusBar = false;
    };

    /// A player that leaves the full screen when its video ended, posting `endPost`, and gives
    /// its view back after the full screen by posting `handBackPost` (the programme pages).
    [[nodiscard]] static KRVideoPlayerController::Options postingPlayer(
        const QString& endPost, const QString& handBackPost);
    /// A player whose view its owner puts back after the full screen, and that posts nothing
    /// (the article page, the live-event header).
    [[nodiscard]] static KRVideoPlayerController::Options placedPlayer(
        double loadingAreaExtra, KRVideoPlayerController::AtEnd atEnd);

    EmbeddedPlayer(Options options, std::weak_ptr<ui::View> holder);
    ~EmbeddedPlayer();
    EmbeddedPlayer(const EmbeddedPlayer&) = delete;
    EmbeddedPlayer& operator=(const EmbeddedPlayer&) = delete;

    /// The view that holds the player, and the page's play button over the same poster (which
    /// fades out as the player fades in, and back when it goes); for a page that builds its
    /// poster again.
    void setHolder(std::weak_ptr<ui::View> holder, std::weak_ptr<ui::View> playButton = {});

    /// Makes the player unless there is one; its view stays clear until it plays.
    void make();
    /// Makes the player if there is none and, when a holder is there, puts its view over the
    /// poster and plays `url`, or what the player holds when no url is given.
    void play(const std::optional<QUrl>& url = std::nullopt);
    /// The page is only covered: playback pauses.
    void pause();
    /// The play button fades back in and the player's view out; playback goes on.
    void showPoster();
    /// The page leaves: the player stops, goes away and is forgotten.
    void drop();

    /// The player of now, or null before the first play and after `drop()`.
    [[nodiscard]] const std::shared_ptr<KRVideoPlayerController>& controller() const {
        return controller_;
    }

  private:
    void videoEnded();
    void takeBack();

    Options options_;
    std::weak_ptr<ui::View> holder_;
    std::weak_ptr<ui::View> playButton_;
    std::shared_ptr<KRVideoPlayerController> controller_;
    foundation::Lifetime posts_;
};

}  // namespace components
