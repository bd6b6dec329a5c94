#pragma once
// The add menu of a live event's page: a sheet over the page with a round button per item (an
// icon on a glowing disc of the item's colour, its title under it), three to a row from the
// bottom of the screen up, and a close button under them. The items rise into place with a
// spring when the menu shows and drop away when it goes; a tap on an item, on the close button
// or beside the items closes it. The selection handler runs once the menu has gone, with the
// chosen item. Made once by its page and shown again on each use.

#include "platform/ui/View.h"

#include <QColor>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace ui {
class Button;
}

namespace live {

struct PopMenuItem {
    QString title;
    QString iconName;
    QColor glowColor;
};

class PopMenu : public ui::View {
  public:
    /// The disc of an item, and the seconds an item takes to rise.
    static constexpr double kDiscSide = 64;
    static constexpr double kRiseSeconds = 0.5;

    PopMenu(const QRectF& frame, std::vector<PopMenuItem> items);

    /// Shows the menu in `container` (over everything in it), animated.
    void showMenuAtView(ui::View& container);
    /// Closes the menu, animated; `completion` runs once it has gone.
    void dismissMenu(std::function<void()> completion = {});
    /// From the start of `showMenuAtView` until the menu has gone.
    [[nodiscard]] bool isShowing() const { return showing_; }

    [[nodiscard]] const std::vector<PopMenuItem>& items() const { return items_; }
    /// The button of item `index`, for tests.
    [[nodiscard]] const std::shared_ptr<ui::Button>& itemButton(int index) const {
        return buttons_.at(static_cast<size_t>(index));
    }

    /// Runs with the chosen item's index and the item, after the menu has gone.
    std::function<void(int index, const PopMenuItem& item)> didSelectedItemCompletion;

    /// The resting frame of item `index` (disc and title) in a menu of this size.
    [[nodiscard]] QRectF itemFrame(int index) const;

    UI_CLASS_NAME(PopMenu)

  private:
    void select(int index);

    std::vector<PopMenuItem> items_;
    std::vector<std::shared_ptr<ui::View>> tiles_;
    std::vector<std::shared_ptr<ui::Button>> buttons_;
    std::shared_ptr<ui::View> backdrop_;
    std::shared_ptr<ui::Button> closeButton_;
    bool showing_ = false;
    bool closing_ = false;
};

}  // namespace live
