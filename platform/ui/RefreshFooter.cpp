/*
 * Decides from the scroll view's events when to load more, and keeps the label, the strip's
 * visibility and the scroll view's bottom inset in step with the refresh state. A drag or wheel
 * step arms loading by nearness and a load disarms it, so one drag starts at most one such load.
 * `insetAdded_` records how much of the bottom inset is the footer's own, so that exactly that
 * share can be given back on detaching.
 */
#include "platform/ui/RefreshFooter.h"

#include "platform/ui/Font.h"
#include "platform/ui/Label.h"

namespace ui {

RefreshFooter::RefreshFooter() : RefreshComponent(kHeight) {
    stateLabel_ = make<Label>();
    stateLabel_->setFont(systemFont(14, true));
    stateLabel_->setTextColor(QColor(90, 90, 90));
    stateLabel_->setTextAlignment(Qt::AlignHCenter);
    stateLabel_->setText(stateText());
    addSubview(stateLabel_);
    setHidden(true);
}

RefreshFooter::RefreshFooter(Block refreshingBlock) : RefreshFooter() {
    setRefreshingBlock(std::move(refreshingBlock));
}

QString RefreshFooter::stateText() const {
    switch (state()) {
        case RefreshState::Refreshing:
        case RefreshState::WillRefresh:
            return QStringLiteral("加载中...");
        case RefreshState::NoMoreData:
            return QStringLiteral("没有更多数据了");
        default:
            return QStringLiteral("上拉加载更多");
    }
}

void RefreshFooter::beginRefreshing() {
    // Only a running refresh blocks a new one: a call after `NoMoreData` starts loading again. The
    // state changes before the block runs, so a block that ends refreshing at once takes effect.
    if (isRefreshing()) return;
    setState(RefreshState::Refreshing);
    executeRefreshingBlock();
}

void RefreshFooter::endRefreshing() {
    if (isRefreshing()) setState(RefreshState::Idle);
}

void RefreshFooter::endRefreshingWithNoMoreData() {
    setState(RefreshState::NoMoreData);
}

void RefreshFooter::resetNoMoreData() {
    if (state() == RefreshState::NoMoreData) setState(RefreshState::Idle);
}

void RefreshFooter::stateDidChange(RefreshState) {
    stateLabel_->setText(stateText());
    updateVisibility();
}

void RefreshFooter::layoutSubviews() {
    stateLabel_->setFrame(QRectF(QPointF(0, 0), bounds().size()));
}

void RefreshFooter::boundsSizeChanged() {
    RefreshComponent::boundsSizeChanged();
    layoutSubviews();
}

void RefreshFooter::scrollViewEvent(ScrollView::Event event) {
    ScrollView* view = scrollView();
    if (view == nullptr) return;
    updateVisibility();
    switch (event) {
        case ScrollView::Event::DragBegan:
            armed_ = true;
            break;
        case ScrollView::Event::DragEnded:
            loadMoreIfPulledPastEnd();
            break;
        case ScrollView::Event::OffsetChanged:
            // Moves made by code are ignored here; after a load the rest of the same drag and its
            // deceleration no longer count, even if the answer comes meanwhile.
            if (armed_ && (view->isDragging() || view->isDecelerating())) loadMoreIfNear();
            break;
        case ScrollView::Event::WheelScrolled:
            armed_ = true;
            loadMoreIfNear();
            break;
        default:
            break;
    }
}

void RefreshFooter::loadMoreIfNear() {
    const ScrollView* view = scrollView();
    if (view == nullptr || state() != RefreshState::Idle || isHidden()) return;
    const double visibleBottom = view->contentOffset().y() + view->bounds().height();
    // With 1000 points of content, a 600-point view and the 44-point strip, loading starts from
    // offset 356, where 44 points remain below the visible bottom.
    if (view->contentSize().height() - visibleBottom > bounds().height()) return;
    armed_ = false;
    beginRefreshing();
}

void RefreshFooter::loadMoreIfPulledPastEnd() {
    // A list shorter than the view never nears its end by scrolling: the finger pulling its
    // content up past the end asks for more.
    const ScrollView* view = scrollView();
    if (view == nullptr || state() != RefreshState::Idle || !contentShorterThanView()) return;
    if (view->contentOffset().y() <= view->maximumContentOffset().y()) return;
    armed_ = false;
    beginRefreshing();
}

bool RefreshFooter::contentShorterThanView() const {
    const ScrollView* view = scrollView();
    if (view == nullptr) return false;
    const EdgeInsets inset = view->contentInset();
    // The footer's own share is left out, or the answer would flip with it: 580 points of content
    // in a 600-point view count as shorter, but would not once 44 points of inset were counted.
    const double room = view->bounds().height() - inset.top - (inset.bottom - insetAdded_);
    return view->contentSize().height() < room;
}

void RefreshFooter::updateVisibility() {
    ScrollView* view = scrollView();
    if (view == nullptr) return;
    const bool shorter = contentShorterThanView();
    // Under short content it shows only while it loads, and needs no room of its own.
    setHidden(shorter && !isRefreshing());
    const double wanted = shorter ? 0 : bounds().height();
    if (wanted == insetAdded_) return;
    EdgeInsets inset = view->contentInset();
    // Only the difference is applied, so an inset set by the owner in the meantime stays.
    inset.bottom += wanted - insetAdded_;
    insetAdded_ = wanted;
    view->setContentInset(inset);
}

void RefreshFooter::didAttach() {
    updateVisibility();
}

void RefreshFooter::willDetach() {
    ScrollView* view = scrollView();
    if (view != nullptr && insetAdded_ > 0) {
        EdgeInsets inset = view->contentInset();
        inset.bottom -= insetAdded_;
        view->setContentInset(inset);
    }
    insetAdded_ = 0;
    setHidden(true);
}

}  // namespace ui
