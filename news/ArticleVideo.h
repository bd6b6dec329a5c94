#pragma once
// The article page's video: the poster under the header's source line with its play button, the
// player that plays the article's "video" in place over it (components/EmbeddedPlayer), and the
// network check before a play (none: a toast and no play; cellular: a short notice, then the
// play). The network kind is the one every article page shares.
//
// Held by NewsDetailViewController, which places the poster and is its host.

#include "platform/foundation/Dict.h"

#include <QString>

#include <memory>

namespace components {
class EmbeddedPlayer;
class KRVideoPlayerController;
}  // namespace components

namespace ui {
class Button;
class ImageView;
class View;
}  // namespace ui

namespace news {

/// What the video asks of its page.
class ArticleVideoHost {
  public:
    virtual ~ArticleVideoHost() = default;
    /// What the page shows: its "video" is played, its "poster" shown.
    [[nodiscard]] virtual const foundation::Dict& record() const = 0;
    /// False once the page has left its navigation stack: the play button does nothing then.
    [[nodiscard]] virtual bool acceptsAnswers() const = 0;
};

class ArticleVideo : public std::enable_shared_from_this<ArticleVideo> {
  public:
    explicit ArticleVideo(std::weak_ptr<ArticleVideoHost> host);
    ~ArticleVideo();

    /// Makes the player (its view stays clear until it plays) and reads the network kind.
    void build();
    /// Lays the poster at `top` in the header (again, when the header is laid out again) for a
    /// record with a "video"; a record without one has no poster.
    void layPoster(double top);
    /// Puts the poster, if there is one, into `view`.
    void showPoster(ui::View& view) const;
    /// Takes the poster and its play button off the page.
    void removePoster();

    /// The play button: after the network check, plays the record's "video".
    void play();
    /// The page leaves the screen: only covered (`covered`), a playing video pauses; else the
    /// player stops and is dropped (a later play makes a new one).
    void pageLeaving(bool covered);
    /// Reads the network kind again.
    void checkNetwork();

    [[nodiscard]] const std::shared_ptr<ui::ImageView>& poster() const { return poster_; }
    [[nodiscard]] const std::shared_ptr<ui::Button>& playButton() const { return playButton_; }
    /// The player of now, or null before the first play and after it was dropped.
    [[nodiscard]] std::shared_ptr<components::KRVideoPlayerController> controller() const;
    [[nodiscard]] bool acceptsAnswers() const;

    /// The network kind, one of common/NetworkKind.h's; "" until the first read.
    [[nodiscard]] static QString networkKind();
    /// Back to no kind read (tests).
    static void resetNetworkKind();

  private:
    std::weak_ptr<ArticleVideoHost> host_;
    std::shared_ptr<components::EmbeddedPlayer> player_;
    std::shared_ptr<ui::ImageView> poster_;
    std::shared_ptr<ui::Button> playButton_;
};

}  // namespace news
