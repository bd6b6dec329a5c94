#pragma once
// The page of one live event: the header (the event's cover, or the player of its live streams)
// over two tabs, "直播" (the timeline of entries) and "评论" (the comments), with the posting
// controls at the foot. The page is the host of four parts and routes between them:
// LiveEventHeader (header, streams, report), LiveTimeline (entries, paging, auto-refresh, entry
// actions, caption edits), LiveComments (comments, paging, sending) and LiveComposer (the bars,
// the input bar, the add menu, camera, album, recorder). The header's share button opens the
// share card, whose collect button adds the event to the favourites or takes it out again.
//
// Pushed by the router (and the favourites list) with the event's id, its cover URL and the
// tapped row (its "title", "liverolename" and "nickname" fill the header before the event
// arrives); owned by the navigation stack. The parts reach the page weakly.

#include "components/ArticleActionBar.h"
#include "live/LiveComments.h"
#include "live/LiveComposer.h"
#include "live/LiveEventHeader.h"
#include "live/LiveLoadMode.h"
#include "live/LiveTimeline.h"
#include "platform/foundation/Dict.h"
#include "platform/ui/ViewController.h"

#include <QString>

#include <memory>

namespace ui {
class SegmentedControl;
}  // namespace ui

namespace live {

class LiveDetailViewController : public ui::ViewController,
                                 public LiveEventHeaderHost,
                                 public LiveTimelineHost,
                                 public LiveCommentsHost,
                                 public LiveComposerHost,
                                 public components::ArticleActionBarHost {
  public:
    LiveDetailViewController(const QString& liveID, const QString& imageURL,
                             const foundation::Dict& shareData);
    ~LiveDetailViewController() override;

    void viewDidLoad() override;
    /// Keyboard avoidance off, navigation bar hidden, a fresh album picker; nothing the page
    /// presented counts as up any more; the auto-refresh starts again.
    void viewWillAppear(bool animated) override;
    /// Window level back to normal; unless a picker of the page is being presented, the timer
    /// stops and keyboard avoidance comes back; a playing stream and a voice entry stop.
    void viewWillDisappear(bool animated) override;

    /// `LoadMode::Event` loads the whole event; the others reload the tab that shows.
    void loadNewData(LoadMode mode);
    /// The tab switch: 0 "直播", 1 "评论".
    void selectTab(int index);
    /// Whether `user` (a stored UserRecord) may add entries to `event` (a LiveRecord): logged
    /// in, and role 2, or role 1 and the event's owner. Only a hint for the screen: the server
    /// decides who may post.
    [[nodiscard]] static bool mayPostEntries(const foundation::Dict& user,
                                             const foundation::Dict& event);

    /// The parts, made when the view loads.
    [[nodiscard]] LiveEventHeader& header() const { return *header_; }
    [[nodiscard]] LiveTimeline& timeline() const { return *timeline_; }
    [[nodiscard]] LiveComments& comments() const { return *comments_; }
    [[nodiscard]] LiveComposer& composer() const { return *composer_; }
    /// The share card and the favourite: the content pages' action bar, whose own view the page
    /// does not show (the header carries the share button; the card carries the collect button).
    [[nodiscard]] components::ArticleActionBar& actionBar() const { return *actionBar_; }

    // Share and favourite -------------------------------------------------------------------------
    /// The header's share button: the action bar's share card, with the collect button.
    void share() override;
    /// While the share card shows, the lists and the share button take no taps and a tap
    /// beside the card closes it.
    void sharePopupChanged(components::SharePopupState state) override;
    /// What a share card button sends (platform 0: nothing), from the event's detail.
    [[nodiscard]] static components::ArticleShare shareFor(int tag, const foundation::Dict& detail);

    // The parts' host -----------------------------------------------------------------------------
    void back() override;
    void reportAlertShown(bool shown) override;
    void present(const std::shared_ptr<ui::ViewController>& page, bool animated) override;
    void editEntryText(const QString& title, const QString& text) override;
    void commentSent() override;
    void commentNotSent(const QString& text) override;
    [[nodiscard]] std::shared_ptr<ui::ViewController> composerPage() override;
    void inputSent(const QString& text) override;
    void entryUploaded() override;

    UI_CLASS_NAME(LiveDetailViewController)

  private:
    void build();
    void applyDetail(const foundation::Dict& data);
    void layOutPosting();
    [[nodiscard]] QRectF tabStripe(int index) const;
    /// What the action bar acts on: the event's detail, named as a live event's favourite.
    [[nodiscard]] foundation::Dict favouriteRecord() const;

    QString liveID_;
    QString imageURL_;
    foundation::Dict row_;
    foundation::Dict detail_;
    bool timelineShowing_ = true;

    std::shared_ptr<LiveEventHeader> header_;
    std::shared_ptr<LiveTimeline> timeline_;
    std::shared_ptr<LiveComments> comments_;
    std::shared_ptr<LiveComposer> composer_;
    std::shared_ptr<components::ArticleActionBar> actionBar_;
    std::shared_ptr<ui::SegmentedControl> segmentedControl_;
    std::shared_ptr<ui::View> segmentIndicator_;
};

}  // namespace live
