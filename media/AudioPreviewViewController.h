#pragma once
// The audio programme page: a whole column (GET "radio/list") or one programme with its related
// programmes (GET "radio"). It shows the turning cover with play and
// pause over it, the progress slider with the elapsed and the total time, the column and the
// programme, the list "往期节目" (more of the column at its end) and the action bar (back and
// share only for a column). The current programme plays through a sound-only movie player: play,
// pause, seek, a 0.1 s progress, switching programmes (a row, next and previous of the remote
// controls), the lock screen's information, interruptions and the loss of the headphones pause
// it, and the end of a programme leaves it paused. Created by the router; owned by the
// navigation stack. Leaving the page stops and releases the player unless it is only covered (the
// comment page, the login page, the share card), when it pauses.

#include "common/PagedList.h"
#include "common/PagedTableBinding.h"
#include "common/Router.h"
#include "components/ArticleActionBar.h"
#include "platform/av/MoviePlayerBackend.h"
#include "platform/foundation/Dict.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Subscription.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <QString>

#include <memory>

namespace ui {
class Button;
class ImageView;
class Label;
class Slider;
}  // namespace ui

namespace media {

class LumoRoundView;

class AudioPreviewViewController : public ui::ViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate,
                                   public components::ArticleActionBarHost {
  public:
    AudioPreviewViewController(const foundation::Dict& data, common::Router::ContentPage page);
    ~AudioPreviewViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void play();
    void pause();
    void stop();
    /// Seeks to the slider's value, then plays (the slider's action).
    void volumeChange();
    /// One progress tick.
    void playProgress();
    /// Makes programme `index` of the list current and plays it 0.1 s later.
    void switchToProgrammeAtIndex(int index);
    void loadMoreData();
    /// A remote-control event.
    void remoteControlReceived(int subtype);
    void handleAudioSessionInterruption(unsigned state, unsigned type);
    void routeChangeReceived(unsigned reason);

    // Table
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
        return 60;
    }
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;

    // ArticleActionBarHost
    void back() override;
    void barWillCoverPage() override { isShowPhoto_ = true; }
    void sharePopupChanged(components::SharePopupState state) override;

    /// The position of the current programme in the list, shared by every audio page.
    [[nodiscard]] static int currentAudioIndex();
    static void setCurrentAudioIndex(int index);

    /// Whether the page shows a whole column rather than one programme.
    [[nodiscard]] bool isColumn() const { return isColumn_; }
    [[nodiscard]] const foundation::Dict& data() const { return dataDic_; }
    [[nodiscard]] const foundation::Array& programmes() const { return list_->items(); }
    [[nodiscard]] int durationTime() const { return durationTime_; }
    [[nodiscard]] bool isPlaying() const;
    [[nodiscard]] const std::shared_ptr<av::MoviePlayerBackend>& player() const {
        return streamPlayer_;
    }
    UI_CLASS_NAME(AudioPreviewViewController)

  private:
    std::shared_ptr<AudioPreviewViewController> self();
    void getInfo();
    void loaded(const foundation::Array& programmes, const foundation::Dict& current, int index);
    void initPlayer();
    void initBottomView();
    void showDuration(double seconds);
    void playingLook();
    void idleLook();
    void configNowPlayingInfoCenter();
    void activeAudioSession();
    void receiveRemoteControls();
    void playbackFinished(av::FinishReason reason);
    void releasePlayer();

    foundation::Dict dataDic_;
    bool isColumn_;
    int durationTime_ = 0;
    bool isShowPhoto_ = false;
    bool built_ = false;
    std::shared_ptr<av::MoviePlayerBackend> streamPlayer_;
    foundation::Timer progressUpdateTimer_;
    foundation::Timer switchTimer_;

    std::shared_ptr<ui::ImageView> bgImageview_;
    std::shared_ptr<LumoRoundView> roundView_;
    std::shared_ptr<ui::Label> subTitle_;
    std::shared_ptr<ui::ImageView> gifView_;
    std::shared_ptr<ui::Button> playButton_;
    std::shared_ptr<ui::Button> pauseButton_;
    std::shared_ptr<ui::Slider> progressSlider_;
    std::shared_ptr<ui::Label> currentLab_;
    std::shared_ptr<ui::Label> durationLab_;
    std::shared_ptr<ui::TableView> tableView_;
    /// The programmes of the list: the first page comes with the page's first answer, later
    /// pages of the column through the list.
    std::unique_ptr<common::PagedList> list_;
    std::unique_ptr<common::PagedTableBinding> binding_;
    std::shared_ptr<components::ArticleActionBar> actionBar_;
    foundation::Lifetime lifetime_;
};

}  // namespace media
