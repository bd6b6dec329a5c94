#pragma once
// Pages side by side behind a tab bar; one is shown at a time.

#include "platform/ui/ViewController.h"

#include <functional>

namespace ui {

/// The default tab bar: 49 points at the bottom, one item per page.
class TabBar : public View {
  public:
    static constexpr double kHeight = 49;
    TabBar();
    UI_CLASS_NAME(TabBar)
    void draw(QPainter& painter, const QRectF& rect) override;
    std::vector<TabBarItem> items;
    int selectedIndex = 0;
    std::function<void(int)> onSelect;
    void touchesEnded(const Touches& touches) override;
};

class TabBarController : public ViewController {
  public:
    TabBarController();

    void setViewControllers(const std::vector<std::shared_ptr<ViewController>>& controllers);
    [[nodiscard]] const std::vector<std::shared_ptr<ViewController>>& viewControllers() const {
        return tabs_;
    }
    [[nodiscard]] int selectedIndex() const { return selected_; }
    /// Shows another tab; the old one disappears and the new one appears.
    virtual void setSelectedIndex(int index);
    [[nodiscard]] std::shared_ptr<ViewController> selectedViewController() const;

    [[nodiscard]] TabBar& tabBar() { return *bar_; }
    /// Hides or shows the bar (pages pushed with `hidesBottomBarWhenPushed`).
    void setTabBarHidden(bool hidden);
    [[nodiscard]] bool isTabBarHidden() const;

    void loadView() override;
    UI_CLASS_NAME(TabBarController)

  protected:
    [[nodiscard]] std::vector<ViewController*> childrenForAppearance() const override;

  private:
    std::vector<std::shared_ptr<ViewController>> tabs_;
    std::shared_ptr<TabBar> bar_;
    int selected_ = -1;
};

}  // namespace ui
