#pragma once
// The automatic load-more footer: a 44-point strip right below a scroll view's content. When
// the user's scrolling brings the content's end within its height of the visible bottom, it
// starts refreshing and calls its block; the owner ends refreshing, or ends it for good with
// "no more data". While the content is shorter than the view it hides (and gives back the
// inset it adds) and a drag released past the content's end starts it instead; it shows under
// the content while it refreshes. Attach with `ScrollView::setRefreshFooter`, which holds it.

#include "platform/ui/RefreshComponent.h"

#include <QString>

namespace ui {

class Label;

class RefreshFooter : public RefreshComponent {
  public:
    static constexpr double kHeight = 44;

    RefreshFooter();
    explicit RefreshFooter(Block refreshingBlock);

    /// Starts refreshing at once and calls the block.
    void beginRefreshing();
    void endRefreshing();
    /// Ends refreshing and stops loading more until `resetNoMoreData`.
    void endRefreshingWithNoMoreData();
    void resetNoMoreData();

    /// The label's text for the current state.
    [[nodiscard]] QString stateText() const;
    [[nodiscard]] const std::shared_ptr<Label>& stateLabel() const { return stateLabel_; }

    UI_CLASS_NAME(RefreshFooter)
    void layoutSubviews() override;

  protected:
    void stateDidChange(RefreshState previous) override;
    void scrollViewEvent(ScrollView::Event event) override;
    void didAttach() override;
    void willDetach() override;
    void boundsSizeChanged() override;

  private:
    void updateVisibility();
    void loadMoreIfNear();
    void loadMoreIfPulledPastEnd();
    [[nodiscard]] bool contentShorterThanView() const;

    std::shared_ptr<Label> stateLabel_;
    double insetAdded_ = 0;
    bool armed_ = false;  // a drag began since the last load
};

}  // namespace ui
