#pragma once
// The live-event page's header: the event's 16:9 cover with its title and reporter, the back,
// share and report buttons, and, for an event with live streams, the player that plays them in
// place (its play button checks the network first: none, a toast; cellular, a warning to
// confirm) and the strip of the event's streams that the page shows over the timeline. The
// report button opens the alert that asks for a reason (nothing is sent).
//
// Held by LiveDetailViewController, which places `view()` and is its host.

#include "platform/foundation/Dict.h"
#include "platform/foundation/Subscription.h"

#include <QString>

#include <memory>

namespace components {
class EmbeddedPlayer;
class KRVideoPlayerController;
}  // namespace components

namespace ui {
class Button;
class ImageView;
class Label;
class TextField;
class View;
}  // namespace ui

namespace live {

/// What the header asks of its page.
class LiveEventHeaderHost {
  public:
    virtual ~LiveEventHeaderHost() = default;
    virtual void back() = 0;
    virtual void share() = 0;
    /// The report alert came up (true) or went (false): the input bar steps aside meanwhile.
    virtual void reportAlertShown(bool shown) = 0;
};

class LiveEventHeader : public std::enable_shared_from_this<LiveEventHeader> {
  public:
    /// `row` is the tapped row: its "title", "liverolename" and "nickname" show until the event
    /// has loaded.
    LiveEventHeader(std::weak_ptr<LiveEventHeaderHost> host, const QString& imageURL,
                    const foundation::Dict& row);
    ~LiveEventHeader();

    /// Builds the header `width` wide (once the header is owned by a shared pointer).
    void build(double width);
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& view() const { return view_; }

    /// Shows the loaded event: its title (unless the row gave one), its reporter and, when it
    /// has streams, the play button over the stream background with the first stream set.
    void showEvent(const foundation::Dict& event);
    [[nodiscard]] bool hasStreams() const { return !streams_.isEmpty(); }
    /// The strip of the event's streams (made by `showEvent` for two streams or more), to go
    /// over the timeline; null otherwise.
    [[nodiscard]] const std::shared_ptr<ui::View>& streamStrip() const { return strip_; }

    /// The play button: starts the stream set in the player, after the network check.
    void playVideo();
    /// A thumbnail of the stream strip: plays the stream at `index`.
    void playStream(int index);
    /// The page leaves the screen: a playing stream pauses.
    void pause();
    /// The report button: the alert that asks for a reason.
    void report();
    /// Whether the share button takes taps (not while the share card shows).
    void setShareEnabled(bool enabled);

    /// The cover the header shows until the event has loaded.
    [[nodiscard]] const QString& imageURL() const { return imageURL_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& titleLabel() const { return titleLab_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& participate() const { return participate_; }
    [[nodiscard]] const std::shared_ptr<ui::Button>& playButton() const { return playButton_; }
    [[nodiscard]] components::KRVideoPlayerController* videoController() const;

    /// The network kind every live-event header shares (its class's `common::classNetworkKind`):
    /// "wifinet", "3gnet", "nonet" or "" before the first change; for tests.
    [[nodiscard]] static QString networkState();
    static void setNetworkStateForTesting(const QString& state);

  private:
    void buildPlayer(double width, double height);
    void buildStreamStrip();
    void startStream();
    void reportClosed(int index);

    std::weak_ptr<LiveEventHeaderHost> host_;
    QString imageURL_;
    foundation::Dict row_;
    foundation::Array streams_;

    std::shared_ptr<ui::ImageView> view_;
    std::shared_ptr<ui::Label> titleLab_;
    std::shared_ptr<ui::Label> participate_;
    std::shared_ptr<ui::Button> playButton_;
    std::shared_ptr<ui::Button> backButton_;
    std::shared_ptr<ui::Button> shareButton_;
    std::shared_ptr<ui::Button> reportButton_;
    std::shared_ptr<ui::View> strip_;
    std::shared_ptr<ui::TextField> reportField_;
    std::shared_ptr<components::EmbeddedPlayer> player_;
    foundation::Lifetime lifetime_;
};

}  // namespace live
