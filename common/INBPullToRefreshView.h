#pragma once
// A stretchy picture header for a table page: the picture sits above the table, grows when the
// table is pulled down, darkens as the table scrolls up until only a bar's height of it remains,
// and runs a refresh handler when pulled far enough. No screen installs it yet.

#include "platform/foundation/Subscription.h"
#include "platform/ui/ImageView.h"

#include <functional>
#include <memory>

namespace ui {
class ScrollView;
class ViewController;
}  // namespace ui

namespace common {

class INBPullToRefreshView : public ui::ImageView {
  public:
    using Handler = std::function<void(INBPullToRefreshView&)>;
    enum State { Idle = 0, Refreshing = 2 };

    INBPullToRefreshView(const QRectF& frame, std::weak_ptr<ui::ScrollView> tableView);
    ~INBPullToRefreshView() override;

    /// Ends a refresh: the inset returns to the resting height.
    void stopAnimation();
    /// Follows the table's offset (stretch, darkening, refresh start).
    void contentOffsetChanged();

    double maxImageHeight = 0;
    double refreshThreshold = 50;
    Handler pullToRefreshHandler;
    [[nodiscard]] int state() const { return state_; }
    [[nodiscard]] double progress() const { return progress_; }
    [[nodiscard]] ui::View& blurEffectView() { return *blur_; }
    UI_CLASS_NAME(INBPullToRefreshView)

  private:
    std::weak_ptr<ui::ScrollView> table_;
    std::shared_ptr<ui::View> blur_;
    foundation::Subscription observer_;  ///< on the table's scrolling; ends with the view
    int state_ = Idle;
    double progress_ = 0;
};

/// Installs the header on a page above its table: the table's top inset leaves room for the
/// picture, whose resting height is `height`.
std::shared_ptr<INBPullToRefreshView> addPullToRefresh(
    ui::ViewController& page, double height, const QImage& image,
    const std::shared_ptr<ui::ScrollView>& tableView, INBPullToRefreshView::Handler handler);

}  // namespace common
