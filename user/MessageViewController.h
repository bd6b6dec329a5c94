#pragma once
// "我的消息": the messages the content server keeps for the logged-in user, one row each, page by
// page. A tap on a row marks its message read and loads the first page again; a row's delete
// button asks "确认删除" and then deletes that message on the server, takes its row out and loads
// the first page again. An empty first page fades in a picture.
//
// Pushed by the router after the login check; owned by the outer navigation stack. The list is
// loaded when the page is built and again only after a pull, a mark-read or a delete.

#include "platform/foundation/Dict.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <QString>

#include <memory>

namespace common {
class PagedList;
}

namespace user {

class MessageViewController : public ui::ViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate {
  public:
    static constexpr double kRowHeight = 70;
    /// The time the empty-list picture takes to fade.

    MessageViewController();
    ~MessageViewController() override;

    void viewDidLoad() override;
    /// Sets up the bar; the list is not loaded again.
    void viewWillAppear(bool animated) override;

    /// Asks for page 1; its answer replaces the rows (answers to earlier requests are dropped).
    void loadNewData();
    /// Asks for the page after the last one asked for; its rows are appended. A page that fails
    /// is asked for again by the next load-more.
    void loadMoreData();
    /// Pops the page, animated.
    void back();

    /// The delete button of the row showing `message`: asks "确认删除"; "删除" deletes that
    /// message (by its id, wherever its row is by then), "取消" nothing. The alert's tag is the
    /// row.
    void deleteMessage(const foundation::Dict& message, int row);

    // Table -----------------------------------------------------------------------------------
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    /// Marks the message of the row read (also when it is read already).
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& path) override;

    // State, for tests ------------------------------------------------------------------------
    [[nodiscard]] const foundation::Array& items() const;
    /// The number of the page last asked for.
    [[nodiscard]] int page() const;
    [[nodiscard]] const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& tipsView() const { return tipsView_; }

    UI_CLASS_NAME(MessageViewController)

  private:
    void setUpTopBar(bool animated);
    void fadeTips(double alpha);
    void endRefreshing();
    void sendDelete(const QString& id);

    std::unique_ptr<common::PagedList> list_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::ImageView> tipsView_;
};

}  // namespace user
