#pragma once
// The live-event page's timeline: the event's entries, newest first, one section of one row each
// (the section header carries the icon of the entry's kind), paged by asking the first page
// longer (a pull or a post one entry longer, the footer 15 longer), refreshed every
// "refreshtime" seconds for readers while it shows, with the tip "↑上面有新消息哦" when entries
// arrived above a reader who has scrolled down. A refresh that brings entries above unchanged
// ones adds only their rows, whatever the timeline's length. The rows' buttons act on the entry
// the row showed: a voice entry plays in place (one at a time), a video opens the full-screen
// preview, pictures open the photo browser, an own entry is deleted after a confirmation or its
// text is edited in the page's input bar and saved here.
//
// Held by LiveDetailViewController, which places `table()` and `newMessageTip()` and is its host.

#include "common/PagedList.h"
#include "common/PagedTableBinding.h"
#include "platform/foundation/Dict.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Subscription.h"
#include "platform/ui/TableView.h"

#include <QString>

#include <functional>
#include <memory>

namespace av {
class MoviePlayerBackend;
}

namespace ui {
class ImageView;
class Label;
class ViewController;
}  // namespace ui

namespace live {

enum class LoadMode;

/// What the timeline asks of its page.
class LiveTimelineHost {
  public:
    virtual ~LiveTimelineHost() = default;
    /// Presents the video preview or the photo browser over the page.
    virtual void present(const std::shared_ptr<ui::ViewController>& page, bool animated) = 0;
    /// An own entry's edit: `text` goes into the input bar titled `title`, which comes up.
    virtual void editEntryText(const QString& title, const QString& text) = 0;
};

class LiveTimeline : public ui::TableViewDataSource,
                     public ui::TableViewDelegate,
                     public std::enable_shared_from_this<LiveTimeline> {
  public:
    /// What a row's button asks.
    enum class EntryAction { Delete, Modify, ShowVideo, PlayAudio };
    /// The reader's offset beyond which a new first entry shows the tip.
    static constexpr double kTipOffset = 180;
    /// The offset below which the tip hides.
    static constexpr double kTipHideOffset = 20;
    /// The height a row stands at until it is measured.
    static constexpr double kEstimatedEntryHeight = 220;

    LiveTimeline(std::weak_ptr<LiveTimelineHost> host, const QString& eventId);
    /// The event whose entries this timeline shows.
    [[nodiscard]] const QString& eventId() const { return eventId_; }
    ~LiveTimeline() override;

    /// Builds the table at `frame` and the tip `tipCentreX` centred at `tipTop` (once the
    /// timeline is owned by a shared pointer).
    void build(const QRectF& frame, double tipCentreX, double tipTop);
    [[nodiscard]] const std::shared_ptr<ui::TableView>& table() const { return table_; }
    /// The tip "↑上面有新消息哦"; a tap scrolls to the first entry.
    [[nodiscard]] const std::shared_ptr<ui::Label>& newMessageTip() const { return tip_; }
    /// The picture over an empty timeline.
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& emptyTips() const { return emptyTips_; }

    /// The loaded event: its entries, its streams' strip (null: none) over the rows, and for a
    /// reader the auto-refresh every "refreshtime" seconds.
    void showEvent(const foundation::Dict& event, bool hasStreams,
                   const std::shared_ptr<ui::View>& strip);
    /// Asks the entries again, one longer (`LoadMode::AfterPost` then scrolls to the first).
    void refresh(LoadMode mode);
    /// Asks 15 entries more.
    void loadMore();
    /// The auto-refresh tick: asks the entries again while the timeline shows and no request
    /// of the list is out.
    void tick();
    /// The tab comes up (true) or goes; shown, the table reloads and the empty picture follows.
    void setShowing(bool showing);
    /// Scrolls to the first entry, below the stream strip.
    void scrollToFirstEntry();
    [[nodiscard]] const foundation::Array& entries() const { return list_.items(); }
    /// Puts `entries` in place as a whole list that came (what a refresh does with its answer).
    void showEntries(const foundation::Array& entries);

    /// Whether the auto-refresh timer runs, and its period (0: none).
    [[nodiscard]] bool isAutoRefreshing() const;
    [[nodiscard]] double autoRefreshPeriod() const { return autoRefreshPeriod_; }
    /// Starts the timer again (the page is back on screen) when the timeline has a period.
    void resumeAutoRefresh();
    void stopAutoRefresh();

    // Entry actions -------------------------------------------------------------------------------
    /// Told of every row button before the timeline acts on it.
    std::function<void(EntryAction, const foundation::Dict& entry, int section)> onEntryAction;
    /// The voice bar of the entry in `section`: plays it in place, stopping any other; a tap on
    /// the one that is sounding stops it, on one still loading starts it over.
    void playAudio(int section, const foundation::Dict& entry);
    [[nodiscard]] bool isVoicePlaying(int section) const;
    /// The section of the voice entry last started (-1: none).
    [[nodiscard]] int voiceSection() const { return voiceSection_; }
    [[nodiscard]] const std::shared_ptr<av::MoviePlayerBackend>& voicePlayer() const {
        return player_;
    }
    /// Stops the player and the last started entry's indicator, whatever their state.
    void stopVoice();
    /// Stops the voice entry that sounds, if one does (none still loading).
    void stopSoundingVoice();
    /// Asks "确认删除"; confirmed, the entry is deleted on the server and leaves the timeline.
    void deleteEntry(int section, const foundation::Dict& entry);
    /// Starts the edit of `entry`'s text (a text entry) or caption in the page's input bar.
    void editEntry(const foundation::Dict& entry);
    /// The entry being edited (empty: none).
    [[nodiscard]] const foundation::Dict& editedEntry() const { return editedEntry_; }
    void setEditedEntry(const foundation::Dict& entry) { editedEntry_ = entry; }
    /// Saves `text` as the edited entry's text, then reloads the timeline as long as it is.
    void saveEdit(const QString& text);
    /// The title and the text the input bar gets for editing `entry`.
    struct EntryEdit {
        QString title;
        QString text;
    };
    [[nodiscard]] static EntryEdit editTextFor(const foundation::Dict& entry);

    // Table ---------------------------------------------------------------------------------------
    int numberOfSections(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                  const ui::IndexPath& path) override;
    std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView& tableView,
                                                     int section) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

  private:
    /// What the request out is for.
    enum class Asked { Nothing, Tick, AfterPost, Pull, Edit };

    bool showChange(const common::PagedList::Change& change);
    void showEmptyState(bool hideForStreams);
    [[nodiscard]] QString emptyImage() const;
    void entryButton(EntryAction action, int section, const foundation::Dict& entry);
    void setVoiceIndicator(int section, bool on);
    void sendDelete(const foundation::Dict& entry);
    void removeEntry(const QString& entryId);

    std::weak_ptr<LiveTimelineHost> host_;
    QString eventId_;
    foundation::Dict event_;
    common::PagedList list_;
    std::unique_ptr<common::PagedTableBinding> binding_;
    Asked asked_ = Asked::Nothing;
    bool showing_ = true;
    bool hasStreams_ = false;
    double scrolled_ = 0;
    int stripHeight_ = 0;
    double autoRefreshPeriod_ = 0;
    int voiceSection_ = -1;
    foundation::Dict editedEntry_;

    std::shared_ptr<ui::TableView> table_;
    std::shared_ptr<ui::Label> tip_;
    std::shared_ptr<ui::ImageView> emptyTips_;
    std::shared_ptr<av::MoviePlayerBackend> player_;
    std::unique_ptr<foundation::Timer> timer_;
    foundation::Lifetime lifetime_;
};

}  // namespace live
