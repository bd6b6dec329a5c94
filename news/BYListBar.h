#pragma once
// The channel bar of the news tab: a horizontally scrolling row of channel titles, the selected
// one orange with an orange underline. A tap selects a title and tells the owner; the owner also
// selects titles when the pages are swiped, and hands on the channel editor's operations. Owned
// by the news tab root.

#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace news {

class BYListBar : public ui::ScrollView {
  public:
    using ItemClick = std::function<void(const QString& title, qint64 position)>;

    explicit BYListBar(const QRectF& frame);

    /// Shows the names; the title buttons are built on the first call only.
    void setVisibleItemList(const QStringList& list);
    /// Appends a title button.
    void makeItemWithTitle(const QString& name);
    /// Selects a title button (the buttons' action).
    void itemClick(ui::Button& button);
    /// Selects the title at a position.
    void itemClickByScrollerWithIndex(qint64 position);
    /// Carries out an editor operation: 0 select, 1 move, 2 move to end, 3 remove, 4 add.
    void operationFromBlock(int type, const QString& itemName, qint64 index);
    void switchPositionWithItemName(const QString& itemName, qint64 index);
    void removeItemWithTitle(const QString& name);
    /// The position of a name, or -1 when the bar does not show it.
    [[nodiscard]] qint64 findIndexOfListsWithTitle(const QString& name) const;
    void resetFrame();
    /// The width of a text in the system font of a size.
    [[nodiscard]] static double textWidth(const QFont& font, const QString& text);
    /// Where the bar scrolls after a selection at content x `x` with content width `C` on a
    /// screen `W` wide, when at least five channels are stored; none: it stays.
    [[nodiscard]] static std::optional<double> scrollTarget(double x, double C, double W);

    ItemClick listBarItemClickBlock;
    std::function<void()> arrowChange;

    [[nodiscard]] const QStringList& visibleItemList() const { return visibleItemList_; }
    [[nodiscard]] const std::vector<std::shared_ptr<ui::Button>>& btnLists() const {
        return btnLists_;
    }
    [[nodiscard]] ui::Button* btnSelect() const { return btnSelect_; }
    [[nodiscard]] const std::shared_ptr<ui::View>& btnBackView() const { return btnBackView_; }

    UI_CLASS_NAME(BYListBar)

  private:
    void scrollToSelection();

    QStringList visibleItemList_;
    std::vector<std::shared_ptr<ui::Button>> btnLists_;
    ui::Button* btnSelect_ = nullptr;
    std::shared_ptr<ui::View> btnBackView_;
    double maxWidth_ = 20;
};

}  // namespace news
