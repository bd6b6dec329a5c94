#pragma once
// The root of the watch-TV tab ("看电视"), made once at start-up and kept by the tab bar for the
// life of the application. Two horizontal pages chosen by a segmented control in the navigation
// bar: the TV page (start picture with its play button, covered by the TV player once a channel
// plays; the grid of ten live channels; recommended video columns) and the radio page (the radio
// panel; nine stations; recommended audio columns).
//
// Live TV: every stream address is signed (salt from the settings, expiry four hours ahead,
// device id) and renewed before each of the player's bounded tries; while a channel plays a
// heartbeat goes to the live host every 5 s with the token in an enciphered report. Radio: the
// stations play through a sound-only player, show on the lock screen and answer the remote
// controls; interruptions and the loss of the headphones pause them. Leaving the tab pauses
// everything and stops the heartbeat.

#include "media/LiveStreams.h"
#include "media/RecommendTableViewCell.h"

#include "components/KRVideoPlayerController.h"
#include "platform/foundation/Dict.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Subscription.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>

namespace foundation {
class HttpTask;
}

namespace media {

class WatchTVViewController : public ui::ViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate,
                              public RecommendTableViewCellDelegate {
  public:
    /// Injected makers of the two players (tests give scripted movie players); the defaults
    /// make Qt players.
    using PlayerMaker = std::function<std::shared_ptr<components::KRVideoPlayerController>(
        const QRectF&, const QString&)>;

    explicit WatchTVViewController(PlayerMaker makePlayer = {});
    ~WatchTVViewController() override;

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    // Page switching and lists -----------------------------------------------------------------
    void segmentSelected(int index);
    void pauseKDS();
    void getInfo();
    void showMaterial(int position, const foundation::Dict& column) override;
    void reachabilityChanged();
    void hideBarAndButton();

    // Live TV -----------------------------------------------------------------------------------
    void playVideo();
    void changeChannel(int tag);
    void resetToken();
    void heartBit();
    void startTimer();
    void cancelTimer();

    // Radio -------------------------------------------------------------------------------------
    void audioStart();
    void next();
    void previous();
    void selectStation(int row);
    void remoteControlReceived(int subtype);
    void handleAudioSessionInterruption(unsigned state, unsigned type);
    void routeChangeReceived(unsigned reason);

    // State, for tests and the automation tree ----------------------------------------------------
    [[nodiscard]] static bool isTVPage();
    [[nodiscard]] static const QString& networkKind();
    [[nodiscard]] int currentIndexV() const { return currentIndex_v_; }
    [[nodiscard]] int currentIndex() const { return currentIndex_; }
    [[nodiscard]] const QString& token() const { return token_; }
    [[nodiscard]] bool isHeartbeatRunning() const { return connectTimer_.isActive(); }
    [[nodiscard]] int heartbeatsSent() const { return heartbeatsSent_; }
    [[nodiscard]] bool usesAlternativeBackgrounds() const { return usesAlternativeBackgrounds_; }
    [[nodiscard]] const foundation::Array& recommendVideo() const { return Recommend_Video_; }
    [[nodiscard]] const foundation::Array& recommendAudio() const { return Recommend_Audio_; }
    [[nodiscard]] const std::shared_ptr<ui::ScrollView>& mainView() const { return mainView_; }
    [[nodiscard]] const std::shared_ptr<ui::TableView>& tableView1() const { return tableView1_; }
    [[nodiscard]] const std::shared_ptr<ui::TableView>& tableView2() const { return tableView2_; }
    [[nodiscard]] const std::shared_ptr<ui::SegmentedControl>& segmentedControl() const {
        return segment_;
    }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& startView() const { return startView_; }
    [[nodiscard]] const std::shared_ptr<ui::Button>& playButton() const { return playButton_; }
    [[nodiscard]] const std::shared_ptr<ui::Button>& startButton() const { return startButton_; }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& gifView() const { return gifView_; }
    [[nodiscard]] const std::shared_ptr<components::KRVideoPlayerController>& videoController()
        const {
        return videoController_;
    }
    [[nodiscard]] const std::shared_ptr<components::KRVideoPlayerController>& audioController()
        const {
        return audioController_;
    }
    UI_CLASS_NAME(WatchTVViewController)

    // Table data source and delegate
    // ----------------------------------------------------------------
    int numberOfSections(ui::TableView&) override { return 2; }
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& table,
                                                  const ui::IndexPath& path) override;
    std::optional<double> heightForHeaderInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView&, int section) override;
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) override;

  private:
    class PagerDelegate;

    void initSegment();
    void applyStartPicture();
    void buildRadio();
    void showPage(int page);
    void pagerStopped();
    void checkNetworkChange();
    void loadRecommend(const QString& path, bool video);
    void playingLook();
    void stoppedLook();
    void prepareAudioOutput();
    void configNowPlayingInfoCenter();
    void activeAudioSession();
    void playStation(int index);
    void stopTV();
    void scrollStationList(int index, int column);
    void showTVPlayer();
    /// The status overlay of a play on the cellular network, for 2.5 s.
    void showCellularNotice();
    void tvPlaybackFailed();
    void markChannelButtons(ui::View* cell);
    void signRow(int index, const QString& expiry, const QString& deviceId);
    [[nodiscard]] static QString expiryNow();

    PlayerMaker makePlayer_;
    std::shared_ptr<int> observerToken_ =
        std::make_shared<int>(0);  // the remote-control receiver's owner
    foundation::Lifetime lifetime_;
    std::shared_ptr<PagerDelegate> pagerDelegate_;
    std::shared_ptr<ui::ScrollView> mainView_;
    std::shared_ptr<ui::TableView> tableView1_;
    std::shared_ptr<ui::TableView> tableView2_;
    foundation::Array Recommend_Video_;
    foundation::Array Recommend_Audio_;
    std::shared_ptr<components::KRVideoPlayerController> videoController_;
    std::shared_ptr<components::KRVideoPlayerController> audioController_;
    std::shared_ptr<ui::View> AudioView_;
    std::shared_ptr<ui::ImageView> AudioImage_;
    std::shared_ptr<ui::Button> previousButton_;
    std::shared_ptr<ui::Button> nextButton_;
    std::shared_ptr<ui::Button> startButton_;
    std::shared_ptr<ui::ImageView> gifView_;
    std::shared_ptr<ui::ImageView> startView_;
    std::shared_ptr<ui::Button> playButton_;
    std::shared_ptr<ui::SegmentedControl> segment_;
    std::shared_ptr<foundation::HttpTask> heartbeatTask_;
    QString token_;
    foundation::Timer connectTimer_;
    int currentIndex_v_ = kNothingChosen;
    int currentIndex_ = kNothingChosen;
    int heartbeatsSent_ = 0;
    bool usesAlternativeBackgrounds_ = false;
};

}  // namespace media
