#pragma once
// The live-event list, one row per event with its cover, title, author and date, page by page
// (a pull loads page 1 again, the footer the next page; a row that a later page repeats moves to
// its place there). A tap opens the event's page.
//
// Two kinds (`EventList`): all events, the root of the "直播" tab, made once at start-up and kept
// by the tab bar, with the create button in its bar (the login check first); or the user's own
// events, pushed by the router after the login check, where every row also offers
// delete (after "确认删除") and edit. Both reload page 1 whenever "refreshMainLiveData" is posted.
// A delete names the event that was confirmed, wherever its row is by the time the answer comes.

#include "live/LiveRequests.h"
#include "platform/foundation/Dict.h"
#include "platform/foundation/Subscription.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <QString>

#include <memory>

namespace common {
class PagedList;
class PagedTableBinding;
}  // namespace common

namespace live {

class LiveViewController : public ui::ViewController,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate {
  public:
    /// The list of all live events, the tab root.
    LiveViewController();
    /// A list of one kind.
    explicit LiveViewController(EventList kind);
    ~LiveViewController() override;

    void viewDidLoad() override;
    /// Sets up the bar: the back button and "我的直播", or the create button and "直播".
    void viewWillAppear(bool animated) override;
    /// After a delete in the user's own list, every live-event list reloads.
    void viewDidDisappear(bool animated) override;

    /// Asks for page 1; its answer replaces the rows (answers to earlier requests are dropped).
    void loadNewData();
    /// Asks for the page after the last one asked for; its rows are appended, rows it repeats
    /// move to their new place.
    void loadMoreData();
    /// The create button: the login page when logged out or when the server no longer knows the
    /// session, else the reporter check that opens the create page.
    void addLive();
    /// Pops the list, animated.
    void back();
    /// Pushes the edit page for the event.
    void modify(const foundation::Dict& event);
    /// Asks "确认删除"; "删除" deletes that event (by its id, wherever its row is by then). The
    /// alert's tag is the row.
    void deleteMyLive(const foundation::Dict& event, int row);

    // --- Table -----------------------------------------------------------------------------------
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& path) override;

    // --- State, for tests ------------------------------------------------------------------------
    [[nodiscard]] EventList kind() const { return kind_; }
    [[nodiscard]] bool isMine() const;
    [[nodiscard]] const foundation::Array& items() const;
    /// The number of the page last asked for.
    [[nodiscard]] int page() const;
    [[nodiscard]] const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& tipsView() const { return tipsView_; }

    UI_CLASS_NAME(LiveViewController)

  private:
    void setUpTopBar(bool animated);
    void sendDelete(const QString& id);

    EventList kind_;
    std::unique_ptr<common::PagedList> list_;
    std::unique_ptr<common::PagedTableBinding> binding_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::ImageView> tipsView_;
    /// Set by a successful delete; the next disappearance tells every list to reload.
    bool isDeleteMyLive_ = false;
    foundation::Lifetime lifetime_;
};

}  // namespace live
