#pragma once
// What the pull-to-refresh header and the load-more footer share: a state, the block they call
// when refreshing starts, and the scroll view they decorate, whose offset they follow through
// its observers while they are its subviews. The scroll view holds them (`setRefreshHeader`,
// `setRefreshFooter`); they know it weakly.

#include "platform/foundation/Subscription.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>

namespace ui {

enum class RefreshState {
    Idle = 1,
    Pulling = 2,  ///< pulled past the threshold: releasing starts refreshing
    Refreshing = 3,
    WillRefresh = 4,  ///< asked to refresh before it was attached to a scroll view
    NoMoreData = 5,
};

class RefreshComponent : public View {
  public:
    using Block = std::function<void()>;

    explicit RefreshComponent(double height);
    ~RefreshComponent() override;

    /// The block called each time refreshing starts.
    void setRefreshingBlock(Block block) { block_ = std::move(block); }
    [[nodiscard]] RefreshState state() const { return state_; }
    [[nodiscard]] bool isRefreshing() const {
        return state_ == RefreshState::Refreshing || state_ == RefreshState::WillRefresh;
    }
    /// The scroll view it decorates, while attached.
    [[nodiscard]] ScrollView* scrollView() const;

  protected:
    /// Moves to a state; `stateDidChange` follows when it differs.
    void setState(RefreshState state);
    virtual void stateDidChange(RefreshState previous) { (void)previous; }
    /// The scroll view reported an event.
    virtual void scrollViewEvent(ScrollView::Event event) { (void)event; }
    /// Attached to a scroll view, or about to leave it.
    virtual void didAttach() {}
    virtual void willDetach() {}
    /// Calls the refreshing block (the component stays alive while it runs).
    void executeRefreshingBlock();

    void willMoveToSuperview(View* newSuperview) override;
    void didMoveToSuperview() override;

  private:
    RefreshState state_ = RefreshState::Idle;
    Block block_;
    std::weak_ptr<View> scrollView_;
    foundation::Subscription observer_;  ///< on the scroll view it sits in
};

}  // namespace ui
