#pragma once
// "我的消息": the messages the content server keeps for the logged-in user, one row each, page by
// page. A tap on a row marks its message read and loads the first page again; a row's delete
// button asks "确认删除" and then deletes that message on the server, takes its row out and loads
// the first page again. An empty first page fades in a picture.
//
// Pushed by the router after the login check; owned by the outer navigation stack. The list is
// loaded when the page is built and again only after a pull, a mark-read or a delete.

#include "common/PagedListPage.h"
#include "platform/foundation/Dict.h"
#include "platform/ui/TableView.h"

#include <QString>

#include <memory>

namespace user {

class MessageViewController : public common::PagedListPage {
  public:
    static constexpr double kRowHeight = 70;

    MessageViewController();

    void viewDidLoad() override;
    /// Sets up the bar; the list is not loaded again.
    void viewWillAppear(bool animated) override;

    /// The delete button of the row showing `message`: asks "确认删除"; "删除" deletes that
    /// message (by its id, wherever its row is by then), "取消" nothing. The alert's tag is the
    /// row.
    void deleteMessage(const foundation::Dict& message, int row);

    // Table -----------------------------------------------------------------------------------
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    /// Marks the message of the row read (also when it is read already).
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& path) override;

    UI_CLASS_NAME(MessageViewController)

  private:
    void sendDelete(const QString& id);
};

}  // namespace user
