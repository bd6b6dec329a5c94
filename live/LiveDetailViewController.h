#pragma once
// The page of one live event: a 16:9 header with the event's cover (or, for an event with live
// streams, the player that plays them in place), two tabs, "直播" (the timeline of entries, newest
// first) and "评论" (the comments), a table for each, the tip "↑上面有新消息哦" when the timeline
// grew above a reader who has scrolled down, and an overlay that dims the page while the keyboard
// is up. Readers (neither the event's owner nor a role-2 user) get the timeline refreshed every
// "refreshtime" seconds while the page is on screen.
//
// Pushed by the router (and the favourites list) with the event's id, its cover URL and the
// tapped row (its "title", "liverolename" and "nickname" fill the header before the event
// arrives); owned by the navigation stack. Nothing else holds it: the auto-refresh timer, the
// player's handlers and the refresh controls reach it weakly, and the timer stops while the page
// is off screen and starts again when it comes back.
//
// Once the event has loaded, the bottom bars come up (`initKeyboard`): on "直播" the bar that opens
// the add menu (photo, album, short video, voice, text), for those who may post; on "评论" the
// bar that opens the comment input. The input bar rises over the keyboard with the page dimmed
// under it; it sends a comment, or on "直播" the edited text of an entry (`currentModifyDic`).
// The pickers and the short-video recorder lead to the entry upload page; once that has sent
// its entry, the tab that is showing reloads. The entry actions (play a voice entry in
// place, one at a time; show a video in the full-screen preview; delete or edit an own entry)
// act on the entry the tapped row showed. The header's report and share buttons open the report
// alert and the share card, whose collect button adds the event to the user's favourites or
// takes it out again. The page tells its alerts (report, cellular warning, delete confirmation)
// apart by tag.

#include "components/ArticleActionBar.h"
#include "components/YFInputBar.h"
#include "platform/device/ImagePickerController.h"
#include "platform/foundation/Dict.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Subscription.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace av {
class MoviePlayerBackend;
}

namespace components {
class KRVideoPlayerController;
}

namespace ui {
class TapGestureRecognizer;
class TextField;
}  // namespace ui

namespace live {
class PopMenu;
}

namespace live {

class LiveDetailViewController : public ui::ViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public components::YFInputBarDelegate,
                                 public device::ImagePickerControllerDelegate,
                                 public ui::AlertViewDelegate,
                                 public components::SamplePopupViewDelegate {
  public:
    /// What a row's button asks of the page.
    enum class EntryAction { Delete, Modify, ShowVideo, PlayAudio };
    /// The reader's offset beyond which a new first entry shows the tip.
    static constexpr double kTipOffset = 180;
    /// The offset below which the tip hides.
    static constexpr double kTipHideOffset = 20;
    /// The height a timeline row stands at until it is measured.
    static constexpr double kEstimatedEntryHeight = 220;

    LiveDetailViewController(const QString& liveID, const QString& imageURL,
                             const foundation::Dict& shareData);
    ~LiveDetailViewController() override;

    void viewDidLoad() override;
    /// Keyboard avoidance off, navigation bar hidden, a fresh album picker; nothing the page
    /// presented counts as up any more; the auto-refresh timer starts again when the page had
    /// one before it left the screen.
    void viewWillAppear(bool animated) override;
    /// Window level back to normal; unless a picker of the page is being presented, the timer
    /// stops and keyboard avoidance comes back; a playing stream pauses.
    void viewWillDisappear(bool animated) override;

    // Frame --------------------------------------------------------------------------------
    /// Builds the header, the tabs, the tables, the tip and the overlay (once, from viewDidLoad).
    void initTable();
    /// Builds the posting controls of the loaded event (the bottom bars), then applies the
    /// posting rights.
    void initKeyboard();
    /// Applies the posting rights on the "直播" tab: the timeline ends above the add-entry bar
    /// when the user may add entries, else at the bottom of the screen.
    void setKeyboard();
    /// Whether `user` (a stored UserRecord) may add entries to `event` (a LiveRecord): logged
    /// in, and role 2, or role 1 and the event's owner. Only a hint for the screen: the server
    /// decides who may post.
    [[nodiscard]] static bool mayPostEntries(const foundation::Dict& user,
                                             const foundation::Dict& event);
    /// The tab switch: 0 "直播", 1 "评论".
    void selectTab(int index);
    /// The selected tab's stripe in the tab control: under its title, as wide as the text.
    [[nodiscard]] QRectF tabStripe(int index) const;
    /// The header's play button: starts the stream set in the player.
    void playVideo();
    /// A thumbnail of the stream strip: plays the stream at `index`.
    void playLiveVideo(int index);
    /// The tip's button: scrolls the timeline to its first entry (below the stream strip).
    void newMessageScrollToTop();
    void checkNetworkChange();
    void reachabilityChanged();
    /// The back button: pops the page.
    void back();

    // Loading ------------------------------------------------------------------------------
    /// "sendtext" and "freshdata" reload the tab that is showing one entry longer; anything else
    /// is the full load of the event.
    void loadNewData(const QString& type);
    /// Asks the tab that is showing 15 entries longer.
    void loadMoreData();
    /// The auto-refresh tick: reloads the timeline (only while it is showing).
    void freshData();
    /// Replaces the timeline with a tick's entries; when entries arrived above a reader who has
    /// scrolled down, the rows the reader sees stay where they are.
    void replaceTimeline(const foundation::Array& entries);

    // Composing ----------------------------------------------------------------------------
    /// The most photos the album hands to one entry.
    static constexpr int kMaxAlbumPhotos = 4;
    /// Seconds between the upload page's "refreshMediaData" and the reload.
    static constexpr double kReloadAfterUpload = 0.2;
    /// Makes the player of voice entries; no voice entry has been started.
    void initPlayer();
    /// The comment bar: the input bar titled "写评论", raised.
    void showCommKeyboard();
    /// Raises the input bar with the keyboard and dims the page under it (also for an entry's
    /// edit, once its text is in the bar and the entry in `currentModifyDic`).
    void showKeyboard();
    /// Lowers the keyboard and the input bar; the dimming goes.
    void dismissKeyBoard();
    /// The input bar's send (10001) or close (10002) button.
    void sendBtnPress(components::YFInputBar& inputBar, ui::Button& button,
                      const QString& inputString) override;
    /// Saves `text` as the text of the entry in `currentModifyDic` (its body for a text entry,
    /// else its caption), then reloads the timeline.
    void modifyDescription(const QString& text);
    /// Reloads the timeline as long as it is, after a saved edit.
    void updateDetail();
    /// The add-entry bar: shows the add menu (once: a tap while it shows does nothing).
    void showMenu();
    /// The add menu's "照片拍摄", "图片相册" and "小视频".
    void camera_photo();
    void pickPhoto();
    void pickVideo();
    void didFinishPickingMedia(device::ImagePickerController& picker,
                               const device::PickedMedia& media) override;
    void didFinishPickingMultipleMedia(device::ImagePickerController& picker,
                                       const std::vector<device::PickedMedia>& media) override;
    void didCancel(device::ImagePickerController& picker) override;
    /// Makes the album picker the page presents, bound to the page.
    void refreshDelegate();
    /// The short-video recorder's clip ({"image": [poster], "url": the MP4's path}): the
    /// upload page in "video" mode.
    void VideoMediaUoload(const foundation::Notification& notification);
    /// The upload page has sent an entry: the tab that is showing reloads a moment later.
    void refreshMediaData();
    void sendContent();
    /// The entry whose text the input bar edits; set by the entry's modify action.
    void setCurrentModifyDic(const foundation::Dict& entry) { currentModifyDic_ = entry; }
    [[nodiscard]] const foundation::Dict& currentModifyDic() const { return currentModifyDic_; }
    /// The input bar (null before the event has loaded); its title and text view take the text
    /// to edit.
    [[nodiscard]] const std::shared_ptr<components::YFInputBar>& inputBar() const {
        return inputBar_;
    }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& addMediaView() const {
        return addMediaView_;
    }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& addCommView() const { return addCommView_; }
    [[nodiscard]] const std::shared_ptr<ui::View>& overView() const { return overView_; }
    /// The add menu, made on its first use.
    [[nodiscard]] const std::shared_ptr<PopMenu>& popMenu() const { return popMenu_; }
    [[nodiscard]] const std::shared_ptr<device::ImagePickerController>& albumPicker() const {
        return ipc_;
    }
    [[nodiscard]] bool isPhotoSelect() const { return isPhotoSelect_; }

    /// Told of every row button before the page acts on it: the entry (as the row showed it)
    /// and its section.
    std::function<void(EntryAction, const foundation::Dict& entry, int section)> onEntryAction;

    // Entry actions ------------------------------------------------------------------------
    /// Alert tags: the report alert and the cellular warning; any other tag is a delete
    /// confirmation.
    static constexpr int kReportAlertTag = 99999;
    static constexpr int kCellularAlertTag = 987654321;
    /// The voice bar of the entry in section `tag`: plays it in place, stopping any other; a tap
    /// on the one that is sounding stops it, on one still loading starts it over.
    void playAudio(int tag, const foundation::Dict& entry);
    /// A video entry: the full-screen preview, presented over the page.
    void showVideo(const foundation::Dict& entry);
    /// Asks "确认删除"; confirmed, the entry is deleted on the server and leaves the timeline.
    void deleteMedia(int tag, const foundation::Dict& entry);
    /// Loads the entry's text (a text entry) or caption into the input bar and raises it.
    void modify(const foundation::Dict& entry);
    /// The title and the text the input bar gets for editing `entry`.
    struct EntryEdit {
        QString title;
        QString text;
    };
    [[nodiscard]] static EntryEdit editTextFor(const foundation::Dict& entry);
    /// The header's report button: the alert that asks for a reason (nothing is sent).
    void report();
    void reportReason();
    /// The header's share button: the share card with the collect button.
    void share();
    void dismissPopup();
    /// A share card button: 0 to 3 share to that platform, 4 cancels, 5 toggles the favourite.
    void ButtonClick(int tag, ui::Button& button) override;
    /// What a share card button sends (platform 0: nothing), from the event's detail.
    [[nodiscard]] static components::ArticleShare shareFor(int tag, const foundation::Dict& detail);
    /// The end of any movie player's movie: a voice entry that plays stops with it.
    void movieFinishedCallback();
    void didDismissWithButtonIndex(ui::AlertView& alert, int index) override;
    /// Whether the voice entry of `section` is the one sounding now.
    [[nodiscard]] bool isVoicePlaying(int section) const;
    [[nodiscard]] const std::shared_ptr<av::MoviePlayerBackend>& player() const { return player_; }
    [[nodiscard]] int currentIndex() const { return currentIndex_; }

    // Tables -------------------------------------------------------------------------------
    int numberOfSections(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                  const ui::IndexPath& path) override;
    std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView& tableView,
                                                     int section) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

    // State, for tests and the page's bars -------------------------------------------------
    [[nodiscard]] const QString& liveID() const { return liveID_; }
    [[nodiscard]] const QString& imageURL() const { return imageURL_; }
    [[nodiscard]] const foundation::Dict& shareData() const { return recevicedDataDic_; }
    [[nodiscard]] const foundation::Dict& dataDic() const { return dataDic_; }
    [[nodiscard]] const foundation::Array& dataArray() const { return dataArray_; }
    [[nodiscard]] const foundation::Array& commentArray() const { return dataArray_comm_; }
    [[nodiscard]] const foundation::Array& liveDataArray() const { return liveDataArray_; }
    [[nodiscard]] bool isHasLive() const { return isHasLive_; }
    [[nodiscard]] bool isDetail() const { return isDetail_; }
    [[nodiscard]] const std::shared_ptr<ui::TableView>& detailTable() const {
        return tableView_detail_;
    }
    [[nodiscard]] const std::shared_ptr<ui::TableView>& commentTable() const {
        return tableView_comm_;
    }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& headerImageView() const {
        return headerImageView_;
    }
    [[nodiscard]] const std::shared_ptr<ui::Label>& titleLabel() const { return titleLab_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& participate() const { return participate_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& tipsLabel() const { return tipsLabel_; }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& tipsView1() const { return tipsView1_; }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& tipsView2() const { return tipsView2_; }
    [[nodiscard]] const std::shared_ptr<ui::Button>& playButton() const { return playButton_; }
    [[nodiscard]] const std::shared_ptr<ui::SegmentedControl>& segmentedControl() const {
        return segmentedControl_;
    }
    [[nodiscard]] components::KRVideoPlayerController* videoController() const {
        return videoController_.get();
    }
    /// The height of the stream strip over the timeline; 0 without one.
    [[nodiscard]] int stripHeight() const { return stripHeight_; }
    /// Whether the auto-refresh timer runs, and its period (0: the page has none).
    [[nodiscard]] bool isAutoRefreshing() const;
    [[nodiscard]] double autoRefreshPeriod() const { return autoRefreshPeriod_; }
    /// Set while the page presents its camera, album or recorder: leaving the screen for them
    /// keeps the timer and the keyboard setting.
    void setPhotoSelect(bool presenting) { isPhotoSelect_ = presenting; }
    /// The network state of every live-event page: "wifinet", "3gnet", "nonet" or "" before the
    /// first change; for tests.
    [[nodiscard]] static QString networkState();
    static void setNetworkStateForTesting(const QString& state);

    UI_CLASS_NAME(LiveDetailViewController)

  private:
    void buildHeader(double W, double V);
    void buildStreamStrip();
    void applyDetail(const foundation::Dict& data);
    void startAutoRefresh();
    void stopAutoRefresh();
    void startStream();
    void showTimelineEmptyState(bool animated, bool hideForStreams);
    void showCommentEmptyState();
    void requestTimeline(int perpage, std::function<void(const foundation::Array&)> done,
                         std::function<void()> failed);
    void requestComments(int perpage, std::function<void(const foundation::Array&)> done,
                         std::function<void()> failed);
    void endRefreshing(ui::TableView& table, bool header, bool footer);
    [[nodiscard]] QString timelineEmptyImage() const;
    [[nodiscard]] std::shared_ptr<ui::TableViewCell> entryCell(ui::TableView& tableView,
                                                               int section);
    void entryButton(EntryAction action, int section, const foundation::Dict& entry);
    void observeMovieFinish();
    void stopVoice();
    void setVoiceIndicator(int section, bool on);
    void sendDelete(const foundation::Dict& entry);
    void removeEntry(const QString& entryId);
    void toggleFavourite();
    // Composing
    void requestDeviceAccess();
    void observeUploads();
    void presentUpload(const QString& type, std::vector<QImage> images, const QString& text);
    void menuItemSelected(const QString& title);

    QString liveID_;
    QString imageURL_;
    foundation::Dict recevicedDataDic_;
    foundation::Dict dataDic_;
    foundation::Array dataArray_;
    foundation::Array dataArray_comm_;
    foundation::Array liveDataArray_;
    bool isHasLive_ = false;
    bool isDetail_ = true;
    bool isPhotoSelect_ = false;
    bool loaded_ = false;
    bool tickInFlight_ = false;
    int currentIndex_ = -1;
    double currentScrollSize_ = 0;
    int stripHeight_ = 0;
    double autoRefreshPeriod_ = 0;

    std::shared_ptr<ui::TableView> tableView_detail_;
    std::shared_ptr<ui::TableView> tableView_comm_;
    std::shared_ptr<ui::SegmentedControl> segmentedControl_;
    std::shared_ptr<ui::View> segmentIndicator_;
    std::shared_ptr<ui::ImageView> headerImageView_;
    std::shared_ptr<ui::Label> tipsLabel_;
    std::shared_ptr<ui::ImageView> tipsView1_;
    std::shared_ptr<ui::ImageView> tipsView2_;
    std::shared_ptr<ui::Label> titleLab_;
    std::shared_ptr<ui::Label> participate_;
    std::shared_ptr<ui::ImageView> participateImageView_;
    std::shared_ptr<ui::View> overView_;
    std::shared_ptr<ui::Button> backButton_;
    std::shared_ptr<ui::Button> shareButton_;
    std::shared_ptr<ui::Button> reportButton_;
    std::shared_ptr<ui::Button> playButton_;
    /// The bottom bars and the input bar, built once the event has loaded; null before.
    std::shared_ptr<ui::ImageView> addMediaView_;
    std::shared_ptr<ui::Button> addMediaButton_;
    std::shared_ptr<ui::ImageView> addCommView_;
    std::shared_ptr<ui::Button> addCommButton_;
    std::shared_ptr<components::YFInputBar> inputBar_;
    std::shared_ptr<PopMenu> popMenu_;
    foundation::Dict currentModifyDic_;
    std::shared_ptr<device::ImagePickerController> ipc_;
    std::shared_ptr<ui::TapGestureRecognizer> tapRecognizer_;
    std::shared_ptr<ui::TextField> reportField_;
    std::shared_ptr<av::MoviePlayerBackend> player_;
    std::shared_ptr<components::KRVideoPlayerController> videoController_;
    std::unique_ptr<foundation::Timer> timer_;
    foundation::Lifetime lifetime_;
};

}  // namespace live
