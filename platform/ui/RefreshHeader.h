#pragma once
// The pull-to-refresh header: a 54-point strip above a scroll view's content. Pulled past its
// height it turns to Pulling; released there it starts refreshing: the content inset grows by
// its height (the offset settles over 0.25 s) and its block runs. The owner ends refreshing,
// which gives the inset back. A state label and a last-update label show what goes on. Attach
// with `ScrollView::setRefreshHeader`, which holds it.

#include "platform/ui/RefreshComponent.h"

#include <QString>

#include <optional>

namespace ui {

class Label;

class RefreshHeader : public RefreshComponent {
  public:
    static constexpr double kHeight = 54;
    static constexpr double kInsetAnimationDuration = 0.25;

    RefreshHeader();
    explicit RefreshHeader(Block refreshingBlock);

    /// Scrolls the header into view and starts refreshing (once attached, if not yet).
    void beginRefreshing();
    /// Back to idle; the inset added for refreshing is given back.
    void endRefreshing();
    /// How far the content is pulled towards the threshold, from 0 to 1.
    [[nodiscard]] double pullingPercent() const { return pullingPercent_; }

    /// The state label's text for the current state.
    [[nodiscard]] QString stateText() const;
    void setStateLabelHidden(bool hidden);
    /// The time refreshing last ended, if it has.
    [[nodiscard]] std::optional<double> lastUpdatedTime() const { return lastUpdatedTime_; }
    void setLastUpdatedTimeLabelHidden(bool hidden);
    [[nodiscard]] const std::shared_ptr<Label>& stateLabel() const { return stateLabel_; }
    [[nodiscard]] const std::shared_ptr<Label>& lastUpdatedTimeLabel() const { return timeLabel_; }

    UI_CLASS_NAME(RefreshHeader)
    void layoutSubviews() override;

  protected:
    void stateDidChange(RefreshState previous) override;
    /// The pull changed while idle or pulling.
    virtual void pullingPercentDidChange() {}
    void scrollViewEvent(ScrollView::Event event) override;
    void didAttach() override;
    void willDetach() override;
    void boundsSizeChanged() override;
    /// Where the labels' text starts on the left, for pictures placed beside it.
    [[nodiscard]] double textLeft() const;

  private:
    void startRefreshing();
    void updateLabels();
    [[nodiscard]] double restingInsetTop() const;

    double pullingPercent_ = 0;
    double insetAdded_ = 0;
    std::optional<double> lastUpdatedTime_;
    std::shared_ptr<Label> stateLabel_;
    std::shared_ptr<Label> timeLabel_;
};

}  // namespace ui
