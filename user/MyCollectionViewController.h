#pragma once
// "我的收藏": the user's favourites as the content server keeps them, page by
// page, each row labelled with its kind ("新闻", "视频", "直播", "图集"). A tap opens the item: the
// article page for articles and video articles, the live-event page for live events, the photo
// browser for everything else (after asking for the gallery). A left swipe on a row uncovers
// "取消收藏", which removes the favourite on the server and then its row. The list is asked for
// again every time the page comes into view, since favourites change on other pages.
//
// Pushed by the router after the login check; owned by the outer navigation stack. While a row
// shows its button, the stack's swipe-back is off ("IsGesture" "0"); it comes back when the row
// closes or the page leaves.

#include "platform/foundation/Dict.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "user/SWTableViewCell.h"

#include <QString>

#include <memory>

namespace common {
class PagedList;
class PagedTableBinding;
}  // namespace common

namespace user {

class MyCollectionViewController : public ui::ViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate,
                                   public SWTableViewCellDelegate {
  public:
    static constexpr double kRowHeight = 100;

    MyCollectionViewController();
    ~MyCollectionViewController() override;

    void viewDidLoad() override;
    /// The bar, then the first page again (unless one is on its way).
    void viewWillAppear(bool animated) override;
    /// Turns the stack's swipe-back on again.
    void viewWillDisappear(bool animated) override;

    /// Asks for page 1; its answer replaces the rows (answers to earlier requests are dropped).
    void loadNewData();
    /// Asks for the page after the last one asked for; its rows are appended. A page that fails
    /// is asked for again by the next load-more.
    void loadMoreData();
    /// Pops the page, animated.
    void back();

    /// The label of a favourite's kind.
    [[nodiscard]] static QString kindLabel(const QString& type);

    // Table -----------------------------------------------------------------------------------
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    /// Opens the favourite of the row.
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& path) override;

    // Rows ------------------------------------------------------------------------------------
    /// "取消收藏": removes the favourite of the row on the server, then its row. A refused or
    /// failed removal says so and leaves the row as it is, open.
    void didTriggerRightUtilityButtonWithIndex(SWTableViewCell& cell, std::size_t index) override;
    /// The stack's swipe-back is off while a row shows its button.
    void scrollingToState(SWTableViewCell& cell, SWCellState state) override;

    // State, for tests ------------------------------------------------------------------------
    [[nodiscard]] const foundation::Array& items() const;
    /// The number of the page last asked for.
    [[nodiscard]] int page() const;
    [[nodiscard]] const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& tipsView() const { return tipsView_; }

    UI_CLASS_NAME(MyCollectionViewController)

  private:
    [[nodiscard]] UtilityButtons rightButtons() const;
    void setUpTopBar(bool animated);

    std::unique_ptr<common::PagedList> list_;
    std::unique_ptr<common::PagedTableBinding> binding_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::ImageView> tipsView_;
};

}  // namespace user
