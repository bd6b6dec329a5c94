/*
 * Covers the platform's tab bar with a MiuTabBar and acts as its delegate, turning each reported
 * index into the selected view controller. Controllers are made through initWithControllerItme,
 * because the delegate link needs a shared owner that does not exist yet inside the constructor.
 */
#include "app/MiuTabBarController.h"

#include "platform/kits/Analytics.h"
#include "platform/ui/NavigationController.h"

namespace app {

MiuTabBarController::MiuTabBarController() {
    miutabbar_ = ui::make<MiuTabBar>(tabBar().bounds());
    tabBar().addSubview(miutabbar_);
}

std::shared_ptr<MiuTabBarController> MiuTabBarController::initWithControllerItme(
    const QVariantList& items) {
    auto controller = std::make_shared<MiuTabBarController>();
    // Shares ownership with the controller but points at its protocol base; the bar keeps it
    // weakly, so the two do not own each other.
    controller->miutabbar_->delegate =
        std::shared_ptr<MiutabbarProtocol>(controller, controller.get());
    controller->miutabbar_->SetupItemsWithItem(items);
    return controller;
}

void MiuTabBarController::viewDidLoad() {
    nameArray_ = {QStringLiteral("新闻"), QStringLiteral("看电视"), QStringLiteral("直播"),
                  QStringLiteral("爆料"), QStringLiteral("我的")};
}

void MiuTabBarController::viewWillAppear(bool animated) {
    if (ui::NavigationController* outer = navigationController())
        outer->setNavigationBarHidden(true, animated);
    // Iterates over a copy, since removing a view changes the subview list.
    for (const auto& v : std::vector(tabBar().subviews())) {
        if (v->isControl()) v->removeFromSuperview();
    }
}

void MiuTabBarController::ChangeControllerWithIndex(qint64 index) {
    // Only the event depends on the names; an index without one, or any index before viewDidLoad,
    // still selects its tab.
    if (index >= 0 && index < nameArray_.size()) {
        kits::Analytics::shared().event(QStringLiteral("MobClick_mainView_button"),
                                        nameArray_.at(static_cast<qsizetype>(index)));
    }
    setSelectedIndex(static_cast<int>(index));
    currentIndex_ = index;
}

void MiuTabBarController::setTipsView(bool hidden) {
    if (ui::View* dot = miutabbar_->tipsView()) dot->setHidden(hidden);
}

}  // namespace app
