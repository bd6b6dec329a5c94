/*
 * Ties a component to the scroll view it is placed in. Arriving there stores a weak pointer and
 * passes the view's events to scrollViewEvent; leaving calls willDetach and then drops both.
 * stateDidChange hears only real changes of state, after the new one is stored.
 */
#include "platform/ui/RefreshComponent.h"

namespace ui {

RefreshComponent::RefreshComponent(double height) : View(QRectF(0, 0, 0, height)) {}

RefreshComponent::~RefreshComponent() = default;

ScrollView* RefreshComponent::scrollView() const {
    const auto view = scrollView_.lock();
    return view ? static_cast<ScrollView*>(view.get()) : nullptr;
}

void RefreshComponent::setState(RefreshState state) {
    if (state == state_) return;
    const RefreshState previous = state_;
    state_ = state;
    stateDidChange(previous);
}

void RefreshComponent::executeRefreshingBlock() {
    // Keeps the component alive until the block returns; lock gives null, not an exception, if no
    // shared pointer owns it.
    const auto keep = weak_from_this().lock();
    const Block block = block_;  // the block may replace itself or this component
    if (block) block();
}

void RefreshComponent::willMoveToSuperview(View* newSuperview) {
    ScrollView* current = scrollView();
    if (current == nullptr || current == newSuperview) return;
    // Runs before the pointer is cleared, so scrollView() still gives the old view here.
    willDetach();
    observer_.reset();
    scrollView_.reset();
}

void RefreshComponent::didMoveToSuperview() {
    auto* view = dynamic_cast<ScrollView*>(superview());
    if (view == nullptr || view == scrollView()) return;
    scrollView_ = view->weak_from_this();
    if (scrollView_.expired()) return;  // a scroll view not held by a shared pointer
    const std::weak_ptr<View> weakSelf = weak_from_this();
    observer_ = view->observe([weakSelf](ScrollView::Event event) {
        if (const auto self = weakSelf.lock())
            static_cast<RefreshComponent*>(self.get())->scrollViewEvent(event);
    });
    didAttach();
}

}  // namespace ui
