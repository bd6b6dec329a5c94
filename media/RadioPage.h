#pragma once
// The radio page of the watch-TV tab: the radio panel (artwork, previous, start and next, the
// equaliser) over the list of the nine stations and the recommended audio columns. The stations
// play through a sound-only player, show on the lock screen and answer the remote controls while
// the page lives; interruptions and the loss of the headphones pause them. A child of the tab
// (WatchTVViewController).

#include "media/LiveStreams.h"
#include "media/WatchTVPage.h"

#include "platform/foundation/Subscription.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

#include <memory>

namespace media {

class RadioPage : public WatchTVPage {
  public:
    explicit RadioPage(PlayerMaker makePlayer = {});

    /// The radio's player: no loading overlay; it hands its view back to the tab after full
    /// screen.
    [[nodiscard]] static components::KRVideoPlayerController::Options playerOptions();

    void viewDidLoad() override;

    /// Plays or pauses the current station (the start button).
    void audioStart();
    void next();
    void previous();
    /// Plays the station of a row.
    void selectStation(int row);
    /// A remote-control event (the lock screen, the headset, the desktop's media keys).
    void remoteControlReceived(int subtype);
    /// An interruption began (state 1) or ended (state 0).
    void handleAudioSessionInterruption(unsigned state, unsigned type);
    void routeChangeReceived(unsigned reason);

    void pause() override;
    void stop() override;
    void pageShown() override;
    void pageLeft() override;
    void showMaterial(int position, const foundation::Dict& column) override;

    [[nodiscard]] int currentIndex() const { return currentIndex_; }
    [[nodiscard]] const std::shared_ptr<ui::Button>& startButton() const { return startButton_; }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& gifView() const { return gifView_; }
    UI_CLASS_NAME(RadioPage)

  protected:
    void buildPlayerArea() override;
    [[nodiscard]] int ownRowCount() const override { return kRadioStationCount; }
    [[nodiscard]] double ownRowHeight() const override;
    [[nodiscard]] std::shared_ptr<ui::TableViewCell> ownCell(ui::TableView& table,
                                                             int row) override;
    void ownRowSelected(int row) override { selectStation(row); }

  private:
    void playingLook();
    void stoppedLook();
    void prepareAudioOutput();
    /// Makes this page the receiver of the remote-control events while it lives.
    void receiveRemoteControls();
    void configNowPlayingInfoCenter();
    void activeAudioSession();
    void playStation(int index);
    void willPlay();
    /// Scrolls the station list after a change by next (column 0), previous (1) or start (2).
    void scrollStationList(int index, int column);

    foundation::Lifetime lifetime_;
    std::shared_ptr<ui::View> AudioView_;
    std::shared_ptr<ui::ImageView> AudioImage_;
    std::shared_ptr<ui::Button> previousButton_;
    std::shared_ptr<ui::Button> nextButton_;
    std::shared_ptr<ui::Button> startButton_;
    std::shared_ptr<ui::ImageView> gifView_;
    int currentIndex_ = kNothingChosen;
};

}  // namespace media
