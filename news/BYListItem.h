#pragma once
// One channel tile of the channel editor. A tap selects a visible column or moves a column
// between the visible and the hidden group, a long press switches the editor into its sort mode,
// and in sort mode a visible column can be dragged. After each change the tile lays the grid out
// again, stores both column lists ("TopList", "BottomList") and reports the change through
// `operationBlock`. The editor panel owns its tiles through its two groups.

#include "platform/foundation/Subscription.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"

#include <functional>
#include <memory>
#include <vector>

namespace news {

class BYListItem;
using ItemGroup = std::vector<std::shared_ptr<BYListItem>>;

class BYListItem : public ui::Button {
  public:
    using OperationBlock = std::function<void(int type, const QString& name, int index)>;

    using ui::Button::Button;
    ~BYListItem() override;

    /// Width of a tile on a screen `W` wide.
    [[nodiscard]] static double itemWidth(double W) { return (W - 100) / 4; }
    /// The grid frame of place `i` in the visible group, or in the hidden group below a visible
    /// group of `visibleCount` tiles.
    [[nodiscard]] static QRectF topFrame(int i, double W);
    [[nodiscard]] static QRectF bottomFrame(int i, int visibleCount, double W);
    /// Where the header between the groups starts for a visible group of `visibleCount` tiles.
    [[nodiscard]] static double topViewMaxY(int visibleCount);

    /// Stores the name and sets the tile up (title, gestures, delete mark, cover button).
    void setItemName(const QString& name);
    /// The editor's groups, shared by every tile, and its section header.
    void setGroups(std::shared_ptr<ItemGroup> topView, std::shared_ptr<ItemGroup> bottomView,
                   int location, std::weak_ptr<ui::View> hitTextLabel);

    void sortButtonClick();
    void longPress();
    void operationWithHidBtn();
    void operationWithoutHidBtn();
    void pangestureOperation(ui::PanGestureRecognizer& pan);
    void changeFromTopToBottom();
    void changeFromBottomToTop();
    [[nodiscard]] bool whetherInAreaWithArray(const ItemGroup& group, const QPointF& point) const;
    void animationForTopView();
    void animationForWholeView();

    std::function<void()> longPressBlock;
    OperationBlock operationBlock;

    [[nodiscard]] const QString& itemName() const { return itemName_; }
    [[nodiscard]] int location() const { return location_; }
    [[nodiscard]] bool isSortMode() const { return hiddenBtn_ && hiddenBtn_->isHidden(); }
    [[nodiscard]] const std::shared_ptr<ui::Button>& deleteBtn() const { return deleteBtn_; }
    [[nodiscard]] bool isDraggable() const { return gestureAttached_; }

    UI_CLASS_NAME(BYListItem)

  private:
    [[nodiscard]] ItemGroup& group() { return location_ == 0 ? *topView_ : *bottomView_; }
    void removeFromGroup();
    void attachGesture(bool attach);
    void report(int type, int index);

    QString itemName_;
    int location_ = 0;
    std::shared_ptr<ItemGroup> topView_;
    std::shared_ptr<ItemGroup> bottomView_;
    std::weak_ptr<ui::View> hitTextLabel_;
    std::shared_ptr<ui::Button> deleteBtn_;
    std::shared_ptr<ui::Button> hiddenBtn_;
    std::shared_ptr<ui::PanGestureRecognizer> gesture_;
    std::shared_ptr<ui::LongPressGestureRecognizer> longGesture_;
    bool gestureAttached_ = false;
    foundation::Subscription sortObserver_;  ///< "sortBtnClick", from the first naming on
};

}  // namespace news
