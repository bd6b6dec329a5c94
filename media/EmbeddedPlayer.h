#pragma once
// The embedded player of a programme page (the video page and the column video page): made when
// the page first plays (or plays again after it dropped it), shown over the page's poster, faded
// out when its video ended or cannot be played, taken back into the page when it leaves the full
// screen, and stopped and dropped when the page leaves. The page owns it and calls it from its
// play button and its life cycle; the player's own posts and blocks reach it only while it
// lives, and only those of its own player.

#include "components/KRVideoPlayerController.h"
#include "platform/foundation/Subscription.h"

#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

namespace ui {
class View;
}  // namespace ui

namespace media {

class EmbeddedPlayer : public std::enable_shared_from_this<EmbeddedPlayer> {
  public:
    struct Options {
        /// What the player posts when its video ended (it leaves the full screen then), and when
        /// it gives its view back after the full screen.
        QString endPost;
        QString handBackPost;
        /// Where the player's view goes in the page's view that holds it.
        QRectF frame;
        /// Whether the view fades in when it plays, rather than showing at once.
        bool fadeIn = false;
    };

    EmbeddedPlayer(Options options, std::weak_ptr<ui::View> holder);
    ~EmbeddedPlayer();
    EmbeddedPlayer(const EmbeddedPlayer&) = delete;
    EmbeddedPlayer& operator=(const EmbeddedPlayer&) = delete;

    /// Makes the player unless there is one; its view stays clear until it plays.
    void make();
    /// Reads the network kind into `networkKind` (the cellular notice on a cellular network),
    /// makes the player if there is none, puts its view over the poster and plays `url`, or
    /// what the player holds when no url is given.
    void play(QString& networkKind, const std::optional<QUrl>& url = std::nullopt);
    /// The page is only covered: playback pauses.
    void pause();
    /// The page leaves: the player stops, goes away and is forgotten.
    void drop();

    /// The player of now, or null before the first play and after `drop()`.
    [[nodiscard]] const std::shared_ptr<components::KRVideoPlayerController>& controller() const {
        return controller_;
    }

  private:
    void videoEnded();
    void takeBack();

    Options options_;
    std::weak_ptr<ui::View> holder_;
    std::shared_ptr<components::KRVideoPlayerController> controller_;
    foundation::Lifetime posts_;
};

}  // namespace media
