/*
 * Shows one page at a time behind a bar of equally wide tabs. The bar turns a tap into an index
 * and passes it to its callback, which the controller binds to setSelectedIndex. That method swaps
 * the page views beneath the bar and copies the index back into the bar for drawing. The bar's
 * items and the controller's pages are filled together by setViewControllers, so an index means
 * the same tab in both.
 */
#include "platform/ui/TabBarController.h"

#include "platform/ui/Screen.h"

#include <QPainter>

namespace ui {

TabBar::TabBar()
    : View(QRectF(0, Screen::main().height() - kHeight, Screen::main().width(), kHeight)) {
    setBackgroundColor(QColor(248, 248, 248));
}

void TabBar::draw(QPainter& painter, const QRectF& rect) {
    if (items.empty()) return;
    painter.save();
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    const double w = rect.width() / static_cast<double>(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        painter.setPen(static_cast<int>(i) == selectedIndex ? tintColor() : QColor(146, 146, 146));
        painter.drawText(
            QRectF(rect.left() + w * static_cast<double>(i), rect.top(), w, rect.height() - 4),
            Qt::AlignHCenter | Qt::AlignBottom, items[i].title);
    }
    painter.restore();
}

void TabBar::touchesEnded(const Touches& touches) {
    if (items.empty() || touches.empty()) return;
    const QPointF p = touches.front()->locationIn(this);
    if (!bounds().contains(p)) return;
    // Truncation picks the tab: with 4 items in a width of 320 each is 80 wide, and a tap at x 170
    // gives 2.125, so index 2.
    const int index =
        static_cast<int>(p.x() / (bounds().width() / static_cast<double>(items.size())));
    if (onSelect) onSelect(index);
}

TabBarController::TabBarController() {
    bar_ = make<TabBar>();
    // The setter is virtual, so taps also pass through a subclass's override.
    bar_->onSelect = [this](int index) { setSelectedIndex(index); };
}

void TabBarController::loadView() {
    setView(make<View>(Screen::main().bounds()));
    view()->addSubview(bar_);
}

void TabBarController::setViewControllers(
    const std::vector<std::shared_ptr<ViewController>>& controllers) {
    for (const auto& old : tabs_) {
        // A page whose view was not loaded is left that way; asking for its view here could load
        // it just to remove it.
        if (old->isViewLoaded()) old->view()->removeFromSuperview();
        old->removeFromParentViewController();
    }
    tabs_ = controllers;
    loadViewIfNeeded();
    bar_->items.clear();
    for (const auto& c : tabs_) {
        addChildViewController(c);
        c->didMoveToParentViewController(this);
        bar_->items.push_back(c->tabBarItem());
    }
    // With -1 the call below is not dropped as "already selected", and no page of the former set
    // is taken for the one going away.
    selected_ = -1;
    if (!tabs_.empty()) setSelectedIndex(0);
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
    if (selected_ < 0 || selected_ >= static_cast<int>(tabs_.size())) return nullptr;
    return tabs_[static_cast<std::size_t>(selected_)];
}

void TabBarController::setSelectedIndex(int index) {
    if (index < 0 || index >= static_cast<int>(tabs_.size()) || index == selected_) return;
    const auto from = selectedViewController();
    const auto to = tabs_[static_cast<std::size_t>(index)];
    // Read once, before the swap, so that begun appearance transitions are matched by ended ones.
    const bool onScreen = isVisible();
    if (onScreen) {
        if (from) from->beginAppearanceTransition(false, false);
        to->beginAppearanceTransition(true, false);
    }
    selected_ = index;
    bar_->selectedIndex = index;
    const auto toView = to->view();
    toView->setFrame(view()->bounds());
    view()->insertSubviewBelow(toView, bar_.get());
    if (from && from->isViewLoaded()) from->view()->removeFromSuperview();
    if (onScreen) {
        if (from) from->endAppearanceTransition();
        to->endAppearanceTransition();
    }
}

void TabBarController::setTabBarHidden(bool hidden) {
    bar_->setHidden(hidden);
}

bool TabBarController::isTabBarHidden() const {
    return bar_->isHidden();
}

std::vector<ViewController*> TabBarController::childrenForAppearance() const {
    if (const auto selected = selectedViewController()) return {selected.get()};
    return {};
}

}  // namespace ui
