#pragma once
// The search results for one keyword, page by page: pull down to ask the first page again, reach
// the end to ask the next. Rows are the content-list rows; a tap opens the item as the search
// column of the row routing says. An empty result shows the "nothing found" picture. The keyword
// is fixed for the page's life: a new search is a new page. Pushed by the router; the outer
// navigation stack owns it. The pages come through a paged list bound to the table: an answer for
// an older request (a next page asked before a newer first page, or a page of a page that has
// gone) changes nothing, and a next page that fails is asked again by the next load-more.

#include "common/PagedList.h"
#include "common/PagedTableBinding.h"
#include "news/ImageScrollView.h"
#include "news/ItemListSource.h"
#include "platform/foundation/Dict.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <QString>

#include <memory>

namespace ui {
class ImageView;
}

namespace news {

class SearchViewController : public ui::ViewController, public ImageScrollViewDelegate {
  public:
    explicit SearchViewController(const QString& keyword);
    ~SearchViewController() override;

    void viewDidLoad() override;
    /// Shows the stack's bar with the back button and the title "搜索".
    void viewWillAppear(bool animated) override;
    /// Hides the stack's bar again.
    void viewWillDisappear(bool animated) override;
    UI_CLASS_NAME(SearchViewController)

    void setUpTopBar();
    void back();
    /// Asks the first page again; its answer replaces the list.
    void loadNewData();
    /// Asks the page after the last one that came; its answer is appended.
    void loadMoreData();

    /// A tile of a video row's strip: posts "VideoPreview" with the tile's item.
    void showMaterial(qint64 index, const foundation::Dict& data) override;

    [[nodiscard]] const QString& keyword() const { return keyword_; }
    [[nodiscard]] const foundation::Array& dataArray() const { return list_->items(); }
    /// The number of the last page whose results came.
    [[nodiscard]] int page() const;
    [[nodiscard]] bool isAtEnd() const { return list_->atEnd(); }
    [[nodiscard]] const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& tipsView() const { return tipsView_; }

  private:
    QString keyword_;
    std::shared_ptr<ui::TableView> tableView_;
    // The table's rows: the results as the search column of the item table.
    std::shared_ptr<ItemListSource> rows_;
    std::unique_ptr<common::PagedList> list_;
    std::unique_ptr<common::PagedTableBinding> binding_;
    std::shared_ptr<ui::ImageView> tipsView_;
};

}  // namespace news
