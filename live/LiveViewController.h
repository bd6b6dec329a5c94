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

#include "common/PagedListPage.h"
#include "live/LiveRequests.h"
#include "platform/foundation/Dict.h"
#include "platform/foundation/Subscription.h"
#include "platform/ui/TableView.h"

#include <QString>

#include <memory>

namespace live {

class LiveViewController : public common::PagedListPage {
  public:
    /// The list of all live events, the tab root.
    LiveViewController();
    /// A list of one kind.
    explicit LiveViewController(EventList kind);

    void viewDidLoad() override;
    /// Sets up the bar: the back button and "我的直播", or the create button and "直播".
    void viewWillAppear(bool animated) override;
    /// After a delete in the user's own list, every live-event list reloads.
    void viewDidDisappear(bool animated) override;

    /// The create button: the login page when logged out or when the server no longer knows the
    /// session, else the reporter check that opens the create page.
    void addLive();
    /// Pushes the edit page for the event.
    void modify(const foundation::Dict& event);
    /// Asks "确认删除"; "删除" deletes that event (by its id, wherever its row is by then). The
    /// alert's tag is the row.
    void deleteMyLive(const foundation::Dict& event, int row);

    // --- Table -----------------------------------------------------------------------------------
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& path) override;

    // --- State, for tests ------------------------------------------------------------------------
    [[nodiscard]] EventList kind() const { return kind_; }
    [[nodiscard]] bool isMine() const;

    UI_CLASS_NAME(LiveViewController)

  private:
    void setUpTopBar(bool animated);
    void sendDelete(const QString& id);

    EventList kind_;
    /// Set by a successful delete; the next disappearance tells every list to reload.
    bool isDeleteMyLive_ = false;
    foundation::Lifetime lifetime_;
};

}  // namespace live
