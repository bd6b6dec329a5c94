/*
 * Carries list answers to the table and user pulls to the list. The constructor takes over the
 * list's two callbacks and the destructor gives them up, so a list serves one binding at a time.
 * The list is held by reference and must outlive the binding, while the table is held weakly and
 * each step is skipped once it is gone.
 */
#include "common/PagedTableBinding.h"

#include "common/MJChiBaoZiHeader.h"
#include "platform/ui/Animation.h"
#include "platform/ui/RefreshFooter.h"
#include "platform/ui/TableView.h"

namespace common {

PagedTableBinding::PagedTableBinding(const std::shared_ptr<ui::TableView>& table, PagedList& list,
                                     Options options)
    : table_(table), list_(list), options_(std::move(options)) {
    list_.setChanged([this](const PagedList::Change& change) { listChanged(change); });
    list_.setFailed([this](const PagedList::Failure& failure) { listFailed(failure); });
    if (options_.loadMore)
        table->setRefreshFooter(std::make_shared<ui::RefreshFooter>(options_.loadMore));
    if (options_.refresh) restartRefresh();
}

PagedTableBinding::~PagedTableBinding() {
    // Both callbacks capture this binding, so an answer arriving after its destruction would
    // otherwise call into freed memory.
    list_.setChanged({});
    list_.setFailed({});
}

void PagedTableBinding::restartRefresh() {
    const auto table = table_.lock();
    if (!table || !options_.refresh) return;
    auto header = std::make_shared<MJChiBaoZiHeader>(options_.refresh);
    table->setRefreshHeader(header);
    header->beginRefreshing();
}

void PagedTableBinding::endRefreshing() {
    const auto table = table_.lock();
    if (!table) return;
    if (!list_.refreshing()) {
        if (const auto& header = table->refreshHeader()) header->endRefreshing();
    }
    const auto& footer = table->refreshFooter();
    if (!footer) return;
    // Nothing after the last page: the footer says so and asks no more.
    if (list_.atEnd()) {
        footer->endRefreshingWithNoMoreData();
    } else if (!list_.loadingMore()) {
        footer->endRefreshing();
    }
}

void PagedTableBinding::listChanged(const PagedList::Change& change) {
    const auto table = table_.lock();
    if (!table) return;
    if (change.replaced) {
        // The reset has to precede endRefreshing below, which may mark the end again. With
        // EndRule::ShortPage and a page size of 20, a first page of 7 items clears the old mark
        // here and sets it anew there.
        if (const auto& footer = table->refreshFooter()) footer->resetNoMoreData();
        if (const auto tips = options_.emptyTips) {
            const double alpha = list_.isEmpty() ? 1 : 0;
            ui::Animation::animate(kTipsFadeDuration, [tips, alpha] { tips->setAlpha(alpha); });
        }
    }
    // When `show` returns true it has updated the table itself, and the reload is skipped. A
    // change that neither replaced the items nor brought rows needs no reload either, but still
    // ends the header and footer.
    const bool shown = options_.show && options_.show(change);
    if (!shown && (change.replaced || change.newRows > 0)) table->reloadData();
    endRefreshing();
    if (options_.changed) options_.changed(change);
}

void PagedTableBinding::listFailed(const PagedList::Failure& failure) {
    endRefreshing();
    if (options_.failed) options_.failed(failure);
}

}  // namespace common
