#pragma once
// Binds a table view to the paged list it shows: the pull-to-refresh header and the load-more
// footer, the table reloaded with each answer that brought rows, the picture shown over an
// empty list, and the header and footer ended once the list is no longer loading what each
// stands for (the footer says "no more" at the end of the list until the next first page).
// The page owns it as a member declared after its list, and makes it once its table is built:
//
//   auto options = common::PagedTableBinding::pageOptions(this);  // loadNewData, loadMoreData
//   options.emptyTips = tipsView_;
//   binding_ = std::make_unique<common::PagedTableBinding>(tableView_, *list_, options);
//
// What a page does beyond that (a toast, an offline copy) it adds in `changed` and `failed`,
// which run after the binding's own handling.

#include "common/Guard.h"
#include "common/PagedList.h"

#include <functional>
#include <memory>

namespace ui {
class TableView;
class View;
}  // namespace ui

namespace common {

class PagedTableBinding {
  public:
    /// Seconds the empty-list picture takes to fade in or out.
    static constexpr double kTipsFadeDuration = 0.3;

    struct Options {
        /// The pull-to-refresh header's action; the header starts refreshing at once. No header
        /// when empty.
        std::function<void()> refresh;
        /// The load-more footer's action; no footer when empty.
        std::function<void()> loadMore;
        /// Shown over the list after a first page without items, hidden after one with items.
        std::shared_ptr<ui::View> emptyTips;
        /// Shows a change in the table itself (rows added in place, the reader's rows kept where
        /// they are) instead of the binding's reload; returns false to leave it to the binding.
        std::function<bool(const PagedList::Change&)> show;
        /// Run after the binding has handled an answer that changed the list.
        std::function<void(const PagedList::Change&)> changed;
        /// Run after the binding has handled a page that was refused or failed.
        std::function<void(const PagedList::Failure&)> failed;
    };

    /// Options whose header and footer call the page's `loadNewData` and `loadMoreData` while
    /// the page lives.
    template <class Page>
    [[nodiscard]] static Options pageOptions(Page* page) {
        Options options;
        options.refresh = guard(page, [](Page& owner) { owner.loadNewData(); });
        options.loadMore = guard(page, [](Page& owner) { owner.loadMoreData(); });
        return options;
    }

    PagedTableBinding(const std::shared_ptr<ui::TableView>& table, PagedList& list,
                      Options options);
    ~PagedTableBinding();
    PagedTableBinding(const PagedTableBinding&) = delete;
    PagedTableBinding& operator=(const PagedTableBinding&) = delete;

    /// Puts a new pull-to-refresh header on the table and starts it (a list that turned into
    /// another channel).
    void restartRefresh();
    /// Ends the header and the footer for what the list is no longer loading.
    void endRefreshing();

  private:
    void listChanged(const PagedList::Change& change);
    void listFailed(const PagedList::Failure& failure);

    std::weak_ptr<ui::TableView> table_;
    PagedList& list_;
    Options options_;
};

}  // namespace common
