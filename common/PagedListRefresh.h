#pragma once

// Ends the pull-to-refresh header and the load-more footer of a scroll view once the paged list
// it shows is no longer loading what each of them stands for.

#include "common/PagedList.h"
#include "platform/ui/RefreshFooter.h"
#include "platform/ui/RefreshHeader.h"
#include "platform/ui/ScrollView.h"

namespace common {

inline void endRefreshing(ui::ScrollView& scrollView, const PagedList& list) {
    if (!list.refreshing()) {
        if (const auto& header = scrollView.refreshHeader()) header->endRefreshing();
    }
    if (!list.loadingMore()) {
        if (const auto& footer = scrollView.refreshFooter()) footer->endRefreshing();
    }
}

}  // namespace common
