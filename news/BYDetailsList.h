#pragma once
// The channel editor beside the channel bar: the panel of my columns and, under "添加栏目", the
// hidden columns (BYDetailsList), and its title bar with the edit button (BYDeleteBar). The news
// tab builds both above the visible area and keeps the panel's highlight in step with the bar;
// every change a tile reports reaches the bar through the tab. Owned by the news tab root.

#include "news/BYListItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace news {

class BYDetailsList : public ui::ScrollView {
  public:
    using ui::ScrollView::ScrollView;

    /// Builds the grids: element 0 holds the names of my columns; the hidden ones come from
    /// the stored "BottomList".
    void setListAll(const QList<QStringList>& listAll);
    /// Moves the highlight to the tile of that name (none: nothing changes).
    void itemRespondFromListBarClickWithItemName(const QString& name);

    std::function<void()> longPressedBlock;
    std::function<void(int type, const QString& name, int index)> opertionFromItemBlock;

    [[nodiscard]] const ItemGroup& topView() const { return *topView_; }
    [[nodiscard]] const ItemGroup& bottomView() const { return *bottomView_; }
    [[nodiscard]] BYListItem* itemSelect() const { return itemSelect_; }
    [[nodiscard]] const std::shared_ptr<ui::View>& sectionHeaderView() const {
        return sectionHeaderView_;
    }

    UI_CLASS_NAME(BYDetailsList)

  private:
    std::shared_ptr<BYListItem> makeItem(const QString& name, const QRectF& frame, int location);

    std::shared_ptr<ItemGroup> topView_ = std::make_shared<ItemGroup>();
    std::shared_ptr<ItemGroup> bottomView_ = std::make_shared<ItemGroup>();
    std::shared_ptr<ui::View> sectionHeaderView_;
    BYListItem* itemSelect_ = nullptr;
};

class BYDeleteBar : public ui::View {
  public:
    /// A hidden title bar with the title "栏目", the hint and the edit button.
    explicit BYDeleteBar(const QRectF& frame);

    /// The edit button's action: switches the editor between normal and sort mode.
    void sortBtnClick(ui::Button& button);

    [[nodiscard]] const std::shared_ptr<ui::Label>& hitText() const { return hitText_; }
    [[nodiscard]] const std::shared_ptr<ui::Button>& sortBtn() const { return sortBtn_; }

    UI_CLASS_NAME(BYDeleteBar)

  private:
    void makeNewBar();

    std::shared_ptr<ui::Label> hitText_;
    std::shared_ptr<ui::Button> sortBtn_;
};

}  // namespace news
