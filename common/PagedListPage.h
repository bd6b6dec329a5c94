#pragma once
// A page that is one paged list: the table over the page's view, bound to its `PagedList` with the
// refresh header, the load-more footer and the picture over an empty list, and the bar of a
// pushed page (back button and title). The message list, the favourites, the live-event lists
// and the tip-off lists derive from it and add their rows, their bar and what a row does.
//
// Owned by the navigation stack that shows it, like any page. A subclass builds the list from its
// `viewDidLoad` with `buildList`, which starts the first page through the header.

#include "common/PagedList.h"
#include "platform/foundation/Dict.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace common {

class PagedTableBinding;

class PagedListPage : public ui::ViewController,
                      public ui::TableViewDataSource,
                      public ui::TableViewDelegate {
  public:
    explicit PagedListPage(PagedList::Options options);
    ~PagedListPage() override;

    /// Asks for page 1; its answer replaces the rows (answers to earlier requests are dropped).
    void loadNewData();
    /// Asks for the page after the last one asked for; its rows are appended.
    void loadMoreData();
    /// Pops the page, animated.
    void back();

    /// One row per item of the list.
    int numberOfRowsInSection(ui::TableView&, int section) override;

    // State, for tests --------------------------------------------------------------------------
    [[nodiscard]] const foundation::Array& items() const;
    /// The number of the page last asked for.
    [[nodiscard]] int page() const;
    [[nodiscard]] const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& tipsView() const { return tipsView_; }

  protected:
    /// Adds the table at `tableFrame` (this page its data source and delegate, named
    /// `identifier` for automation, an empty footer) with the picture `tipsImage` at `tipsFrame`
    /// over it while the list is empty, binds it to the list and starts the first page. Once,
    /// from `viewDidLoad`.
    void buildList(const QRectF& tableFrame, const QRectF& tipsFrame, const QString& tipsImage,
                   const QString& identifier);
    /// The bar of a pushed page: shown, opaque, the back button (`back`) and `title`.
    void setUpPushedBar(bool animated, const QString& title);
    /// Asks "确认删除" ("取消", "删除") with `row` as the alert's tag; "删除" runs `confirmed`.
    static void confirmDelete(int row, std::function<void()> confirmed);

    /// The item of `row`; none for a row outside the list.
    [[nodiscard]] std::optional<foundation::Dict> itemAt(int row) const;
    [[nodiscard]] PagedList& list() { return *list_; }
    [[nodiscard]] const PagedList& list() const { return *list_; }

  private:
    std::unique_ptr<PagedList> list_;
    std::unique_ptr<PagedTableBinding> binding_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::ImageView> tipsView_;
};

}  // namespace common
