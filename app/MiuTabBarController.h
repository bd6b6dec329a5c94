#pragma once
// The root screen: a tab bar controller whose platform bar is covered by a MiuTabBar. A tab
// change records an analytics event with the tab's title.

#include "app/MiuTabBar.h"
#include "platform/ui/TabBarController.h"

#include <QStringList>

namespace app {

class MiuTabBarController : public ui::TabBarController, public MiutabbarProtocol {
  public:
    MiuTabBarController();

    /// A controller whose bar has one button per item (title -> image base name). The caller
    /// sets the view controllers afterwards, in the same order.
    static std::shared_ptr<MiuTabBarController> initWithControllerItme(const QVariantList& items);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void ChangeControllerWithIndex(qint64 index) override;
    /// Hides (true) or shows (false) the red dot on the last tab.
    void setTipsView(bool hidden);

    [[nodiscard]] MiuTabBar& Miutabbar() { return *miutabbar_; }
    [[nodiscard]] qint64 currentIndex() const { return currentIndex_; }
    [[nodiscard]] const QStringList& nameArray() const { return nameArray_; }
    UI_CLASS_NAME(MiuTabBarController)

  private:
    std::shared_ptr<MiuTabBar> miutabbar_;
    qint64 currentIndex_ = 0;
    QStringList nameArray_;
};

}  // namespace app
