#pragma once
// The TV page of the watch-TV tab: the start picture with its play button, covered by the TV
// player once a channel plays; under it the grid of the ten live channels and the recommended
// video columns. Every stream address is signed (salt from the settings, expiry four hours ahead,
// device id) and renewed before each of the player's bounded tries; while a channel plays a
// heartbeat goes to the live host every 5 s with the token in an enciphered report. A child of
// the tab (WatchTVViewController), which forwards the player's timer notifications to it.

#include "media/LiveStreams.h"
#include "media/WatchTVPage.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

#include <memory>

namespace foundation {
class HttpTask;
}

namespace media {

class LiveTVPage : public WatchTVPage {
  public:
    explicit LiveTVPage(PlayerMaker makePlayer = {});
    ~LiveTVPage() override;

    /// The TV player: its play and close drive the tab's timers, it asks for a renewed address
    /// before each try, and it hands its view back to the tab after full screen.
    [[nodiscard]] static components::KRVideoPlayerController::Options playerOptions();

    /// Plays the current channel, or channel 0 when none was chosen (the play button).
    void playVideo();
    /// Plays the channel of a grid button's tag.
    void changeChannel(int tag);
    /// Signs the current channel's address anew and gives it to the player.
    void resetToken();
    /// Sends one heartbeat.
    void heartBit();
    /// Starts the heartbeat: one at once, then one every 5 s.
    void startTimer();
    void cancelTimer();
    /// Shows the start picture that the lottery's status chooses.
    void applyStartPicture();
    /// Puts the player's view back over the start picture (it left full screen).
    void hideBarAndButton();

    void pause() override;
    void stop() override;
    void pageShown() override;
    void pageLeft() override;
    void showMaterial(int position, const foundation::Dict& column) override;

    [[nodiscard]] int currentIndexV() const { return currentIndex_v_; }
    [[nodiscard]] const QString& token() const { return token_; }
    [[nodiscard]] bool isHeartbeatRunning() const { return connectTimer_.isActive(); }
    [[nodiscard]] int heartbeatsSent() const { return heartbeatsSent_; }
    [[nodiscard]] bool usesAlternativeBackgrounds() const { return usesAlternativeBackgrounds_; }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& startView() const { return startView_; }
    [[nodiscard]] const std::shared_ptr<ui::Button>& playButton() const { return playButton_; }
    UI_CLASS_NAME(LiveTVPage)

  protected:
    void buildPlayerArea() override;
    [[nodiscard]] int ownRowCount() const override { return 1; }
    [[nodiscard]] double ownRowHeight() const override;
    [[nodiscard]] std::shared_ptr<ui::TableViewCell> ownCell(ui::TableView& table,
                                                             int row) override;

  private:
    void showPlayer();
    /// The status overlay of a play on the cellular network.
    void showCellularNotice();
    void playbackFailed();
    void markChannelButtons(ui::View* cell);
    void signRow(int index, const QString& expiry, const QString& deviceId);

    std::shared_ptr<ui::ImageView> startView_;
    std::shared_ptr<ui::Button> playButton_;
    std::shared_ptr<foundation::HttpTask> heartbeatTask_;
    QString token_;
    foundation::Timer connectTimer_;
    int currentIndex_v_ = kNothingChosen;
    int heartbeatsSent_ = 0;
    bool usesAlternativeBackgrounds_ = false;
};

}  // namespace media
