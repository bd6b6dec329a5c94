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

#include "common/PagedListPage.h"
#include "platform/foundation/Dict.h"
#include "platform/ui/TableView.h"
#include "user/SWTableViewCell.h"

#include <QString>

#include <memory>

namespace user {

class MyCollectionViewController : public common::PagedListPage, public SWTableViewCellDelegate {
  public:
    static constexpr double kRowHeight = 100;

    MyCollectionViewController();

    void viewDidLoad() override;
    /// The bar, then the first page again (unless one is on its way).
    void viewWillAppear(bool animated) override;
    /// Turns the stack's swipe-back on again.
    void viewWillDisappear(bool animated) override;

    /// The label of a favourite's kind.
    [[nodiscard]] static QString kindLabel(const QString& type);

    // Table -----------------------------------------------------------------------------------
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

    UI_CLASS_NAME(MyCollectionViewController)

  private:
    [[nodiscard]] UtilityButtons rightButtons() const;
};

}  // namespace user
