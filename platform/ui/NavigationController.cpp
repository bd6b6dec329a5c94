/*
 * Keeps a stack of page controllers and shows the last one's view in a container, under a bar.
 * Push, pop and replace change the stack first and then, once the view is loaded, hand the
 * outgoing and incoming pages to transition, which places the views, pairs the appearance calls
 * and slides them if asked to and on screen. updateBar then copies the top page's item into the
 * bar and settles the tab bar, and reportPagesAbove gives the pages their new depth. Pages pushed
 * before the view loads wait in the stack for viewDidLoad.
 */
#include "platform/ui/NavigationController.h"

#include "platform/foundation/Memory.h"
#include "platform/ui/Animation.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"

#include <QPainter>

#include <algorithm>

namespace ui {

namespace {

constexpr double kPushDuration = 0.3;
constexpr double kItemGap = 8;

// The default back control: a chevron that pops the stack when tapped.
class BackControl : public View {
  public:
    BackControl() : View(QRectF(0, 0, 44, 44)) {}
    UI_CLASS_NAME(NavigationBackButton)
    [[nodiscard]] QString displayedText() const override { return QStringLiteral("返回"); }
    void draw(QPainter& painter, const QRectF& rect) override {
        painter.save();
        QPen pen(tintColor(), 2.5);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const QPointF c = rect.center();
        // Both strokes meet at the tip, 5 left of the centre; the arms end 4 right of it, 9 above
        // and 9 below.
        painter.drawLine(c + QPointF(4, -9), c + QPointF(-5, 0));
        painter.drawLine(c + QPointF(-5, 0), c + QPointF(4, 9));
        painter.restore();
    }
};

}  // namespace

// --- NavigationBar -------------------------------------------------------------------------

NavigationBar::NavigationBar() : View(QRectF(0, 0, Screen::main().width(), kHeight)) {
    setBackgroundColor(barTintColor);
}

// The old views must come off before the members are overwritten, as the members are the bar's
// only record of what the previous item added.
void NavigationBar::showItem(const NavigationItem& item, bool showsBack) {
    for (const auto& v : left_) v->removeFromSuperview();
    for (const auto& v : right_) v->removeFromSuperview();
    if (titleView_) titleView_->removeFromSuperview();
    if (back_) back_->removeFromSuperview();
    title_ = item.title;
    titleView_ = item.titleView;
    left_ = item.leftItems;
    right_ = item.rightItems;
    back_.reset();
    // A page's own left items take the place of the back control.
    if (showsBack && left_.empty() && !item.hidesBackButton) {
        back_ = make<BackControl>();
        // onBack_ is read when the tap comes, so a handler set after the item was shown still
        // counts.
        auto tap = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) {
            if (onBack_) onBack_();
        });
        back_->addGestureRecognizer(tap);
        addSubview(back_);
    }
    for (const auto& v : left_) addSubview(v);
    for (const auto& v : right_) addSubview(v);
    if (titleView_) addSubview(titleView_);
    setNeedsLayout();
}

// The top 20 points stay free, which leaves 44 of the 64. Item views keep their own size and are
// centred in that height: a view 24 high gets y = 20 + (44 - 24) / 2 = 30.
void NavigationBar::layoutSubviews() {
    const double top = 20;
    const double barHeight = bounds().height() - top;
    double x = kItemGap;
    if (back_) {
        back_->setFrame(QRectF(0, top, 44, barHeight));
        x = 44;
    }
    for (const auto& v : left_) {
        const QRectF f = v->frame();
        v->setFrame(QRectF(x, top + (barHeight - f.height()) / 2, f.width(), f.height()));
        x += f.width() + kItemGap;
    }
    // Right items run inward from the edge, so the first is the outermost. In a bar 375 wide,
    // items of 30 and 40 land at x = 337 and x = 289.
    double right = bounds().width() - kItemGap;
    for (const auto& v : right_) {
        const QRectF f = v->frame();
        right -= f.width();
        v->setFrame(QRectF(right, top + (barHeight - f.height()) / 2, f.width(), f.height()));
        right -= kItemGap;
    }
    if (titleView_) {
        const QRectF f = titleView_->frame();
        titleView_->setFrame(QRectF((bounds().width() - f.width()) / 2,
                                    top + (barHeight - f.height()) / 2, f.width(), f.height()));
    }
}

// The flag decides where pages begin, so the top page is resized at once. A bar that is not yet in
// a controller's view only stores the flag.
void NavigationBar::setTranslucent(bool translucent) {
    if (translucent_ == translucent) return;
    translucent_ = translucent;
    if (auto* navigation = dynamic_cast<NavigationController*>(
            superview() ? superview()->viewController() : nullptr)) {
        // A page without a loaded view is passed over; it gets its frame when viewDidLoad or
        // transition places it.
        if (const auto top = navigation->topViewController(); top && top->isViewLoaded()) {
            top->view()->setFrame(navigation->contentFrame());
        }
    }
}

void NavigationBar::draw(QPainter& painter, const QRectF& rect) {
    painter.save();
    painter.setPen(QColor(0, 0, 0, 40));
    painter.drawLine(QPointF(rect.left(), rect.bottom() - 0.25),
                     QPointF(rect.right(), rect.bottom() - 0.25));
    // The text is drawn only without a title view. The insets keep it centred and clear of the
    // back control: a 375 by 64 bar leaves 255 by 44.
    if (!titleView_ && !title_.isEmpty()) {
        QFont font = painter.font();
        font.setPixelSize(17);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(titleColor);
        painter.drawText(
            QRectF(rect.left() + 60, rect.top() + 20, rect.width() - 120, rect.height() - 20),
            Qt::AlignCenter, title_);
    }
    painter.restore();
}

// --- NavigationController ------------------------------------------------------------------

NavigationController::NavigationController() = default;

// A virtual call made in a constructor runs this class's version even for a derived object; the
// qualified name says so openly. A null root leaves the stack empty.
NavigationController::NavigationController(const std::shared_ptr<ViewController>& root) {
    NavigationController::pushViewController(root, false);
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
    return stack_.empty() ? nullptr : stack_.back();
}

// Looks one level deep: what the presented controller itself presents is not followed.
std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
    const auto top = topViewController();
    if (top && top->presentedViewController()) return top->presentedViewController();
    return top;
}

// The bar is made here and not in the constructor, so navigationBar(), which dereferences bar_,
// may be called only after this.
void NavigationController::loadView() {
    setView(make<View>(Screen::main().bounds()));
    bar_ = make<NavigationBar>();
    // Calls the virtual pop, so an override in a subclass also handles the back control.
    bar_->setOnBack([this] { popViewControllerAnimated(true); });
}

void NavigationController::viewDidLoad() {
    // The bar goes in first: contentFrame takes its bounds from the bar's superview, and the page
    // is inserted relative to the bar.
    view()->addSubview(bar_);
    if (const auto top = topViewController()) {
        const auto child = top->view();
        child->setFrame(contentFrame());
        view()->insertSubviewBelow(child, bar_.get());
    }
    updateBar();
}

// Only the top page is named, so covered pages are left out. The pointer is borrowed from stack_,
// which owns the page.
std::vector<ViewController*> NavigationController::childrenForAppearance() const {
    if (stack_.empty()) return {};
    return {stack_.back().get()};
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller,
                                              bool animated) {
    // A null page or one already in the stack is ignored, and a page therefore never gets two
    // places through a push.
    if (!controller || std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) return;
    // Read before push_back, which makes the new page the top.
    const auto from = topViewController();
    addChildViewController(controller);
    stack_.push_back(controller);
    // Called once the stack holds the page, so a page that asks finds itself on top.
    controller->didMoveToParentViewController(this);
    if (isViewLoaded()) transition(from, controller, true, animated, {});
    updateBar();
    reportPagesAbove();
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
    // The root stays: with one page or none there is nothing to pop.
    if (stack_.size() <= 1) return nullptr;
    const auto popped = stack_.back();
    stack_.pop_back();
    const auto to = stack_.back();
    // The captured pointer keeps the page alive through the slide, and it loses its parent only
    // when the slide ends. The stack has already dropped it, so topViewController names the page
    // beneath from the start.
    const auto cleanup = [popped] {
        popped->willMoveToParentViewController(nullptr);
        popped->removeFromParentViewController();
        foundation::releaseFreeMemorySoon();  // what the closed page leaves behind
    };
    if (isViewLoaded()) {
        transition(popped, to, false, animated, cleanup);
    } else {
        cleanup();
    }
    updateBar();
    reportPagesAbove();
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const ViewController* controller, bool animated) {
    const auto it = std::find_if(stack_.begin(), stack_.end(),
                                 [&](const auto& c) { return c.get() == controller; });
    // An unknown page, or one already on top, changes nothing.
    if (it == stack_.end() || it + 1 == stack_.end()) return {};
    // Copied before the erase, which would release the stack's hold on these pages. With A, B, C,
    // D and a pop to B this holds C and D; only D and B take part in the slide.
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
    const auto from = stack_.back();
    stack_.erase(it + 1, stack_.end());
    const auto cleanup = [popped] {
        for (const auto& p : popped) {
            p->willMoveToParentViewController(nullptr);
            p->removeFromParentViewController();
        }
        foundation::releaseFreeMemorySoon();  // what the closed pages leave behind
    };
    if (isViewLoaded()) {
        transition(from, stack_.back(), false, animated, cleanup);
    } else {
        cleanup();
    }
    updateBar();
    reportPagesAbove();
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(
    bool animated) {
    // front() must not be called on an empty vector. With the root alone, popToViewController
    // finds it on top and returns an empty list.
    if (stack_.empty()) return {};
    return popToViewController(stack_.front().get(), animated);
}

void NavigationController::setViewControllers(
    const std::vector<std::shared_ptr<ViewController>>& controllers, bool animated) {
    const auto from = topViewController();
    for (const auto& old : stack_) {
        // Only pages absent from the new list lose their parent; those kept go through
        // addChildViewController again below.
        if (std::find(controllers.begin(), controllers.end(), old) == controllers.end()) {
            old->removeFromParentViewController();
        }
    }
    stack_.clear();
    for (const auto& c : controllers) {
        addChildViewController(c);
        stack_.push_back(c);
    }
    // A new top comes in as a push even if it lay deeper in the old stack. If the top stays the
    // same, only the bar and the page counts are renewed.
    if (isViewLoaded() && from != topViewController())
        transition(from, topViewController(), true, animated, {});
    updateBar();
    reportPagesAbove();
}

void NavigationController::setNavigationBarHidden(bool hidden, bool) {
    // Stored before the early return, so viewWillAppear can apply it when the stack comes back.
    barHidden_ = hidden;
    if (isDisappearing()) return;  // the bar and the page keep their place while the stack leaves
    if (bar_) bar_->setHidden(hidden);
    if (const auto top = topViewController(); top && top->isViewLoaded() && isViewLoaded()) {
        top->view()->setFrame(contentFrame());
    }
}

void NavigationController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (bar_) bar_->setHidden(barHidden_);
    if (const auto top = topViewController(); top && top->isViewLoaded())
        top->view()->setFrame(contentFrame());
}

// In a 375 by 667 container a shown, opaque bar gives y = 64 and height 603; a hidden or
// translucent one gives the whole container. Until the bar has a superview the screen's bounds
// stand in.
QRectF NavigationController::contentFrame() const {
    const QRectF full =
        bar_ && bar_->superview() ? bar_->superview()->bounds() : Screen::main().bounds();
    if (barHidden_ || !bar_ || bar_->isTranslucent()) return full;
    return full.adjusted(0, NavigationBar::kHeight, 0, 0);
}

void NavigationController::updateBar() {
    if (!bar_) return;
    if (const auto top = topViewController())
        bar_->showItem(top->navigationItem(), stack_.size() > 1);
    bar_->setHidden(barHidden_);
    if (TabBarController* tabs = tabBarController()) {
        // The root's wish is not asked. One page above it that wants the tab bar hidden is enough,
        // even when covered by another. An empty stack starts at begin(), since one step further
        // would pass the end.
        const bool hide = std::any_of(stack_.begin() + (stack_.empty() ? 0 : 1), stack_.end(),
                                      [](const auto& c) { return c->hidesBottomBarWhenPushed; });
        tabs->setTabBarHidden(hide);
    }
}

void NavigationController::reportPagesAbove() {
    // A page may change the stack as it hears.
    const std::vector<std::shared_ptr<ViewController>> stack = stack_;
    // Three pages hear 2, 1 and 0, from the root up.
    for (std::size_t i = 0; i < stack.size(); ++i) stack[i]->setPagesAbove(stack.size() - 1 - i);
}

void NavigationController::transition(const std::shared_ptr<ViewController>& from,
                                      const std::shared_ptr<ViewController>& to, bool forward,
                                      bool animated, std::function<void()> cleanup) {
    const auto container = view();
    // Read once, so that each begin call gets its matching end call even if visibility changes
    // during the slide.
    const bool onScreen = isVisible();
    const auto toView = to->view();
    // Taken before the appearance calls, which may change the layout, so the old page slides from
    // where it stood.
    const QRectF fromFrame = from && from->isViewLoaded() ? from->view()->frame() : contentFrame();
    toView->setFrame(contentFrame());
    container->insertSubviewBelow(toView, bar_.get());
    if (onScreen) {
        if (from) from->beginAppearanceTransition(false, animated);
        to->beginAppearanceTransition(true, animated);
        updateBar();  // the items the page set as it began to appear
    }
    // The page may have shown or hidden the bar, or made it opaque, as it began to appear: it
    // takes the place below the bar as it is now.
    const QRectF full = contentFrame();
    toView->setFrame(full);
    // Weak, so a running slide does not keep the controller alive; both pages are held strongly
    // until finish has run.
    const std::weak_ptr<ViewController> weakSelf = weak_from_this();
    const auto finish = [weakSelf, from, to, onScreen, full, cleanup](bool) {
        if (from && from->isViewLoaded() && from != to) {
            from->view()->removeFromSuperview();
            // The slide left this view off to the side, so its frame is put back for the next time
            // it is shown.
            from->view()->setFrame(full);
        }
        to->view()->setFrame(full);
        if (onScreen) {
            if (from) from->endAppearanceTransition();
            to->endAppearanceTransition();
        }
        if (const auto self = std::static_pointer_cast<NavigationController>(weakSelf.lock())) {
            self->transitioning_ = false;
        }
        if (cleanup) cleanup();
    };
    // With no old page, or off screen, there is nothing to slide: finish runs before this returns
    // and transitioning_ is not set here.
    if (!animated || !from || !onScreen) {
        finish(true);
        return;
    }
    transitioning_ = true;
    const double w = full.width();
    const auto fromView = from->view();
    if (forward) {
        // With a width of 375 a pushed page starts at x = 375 while the old one drifts to -112.5;
        // a pop runs the same path backwards.
        toView->setFrame(full.translated(w, 0));
    } else {
        // The earlier insert put this view over the old page; on a pop it must lie beneath, to be
        // uncovered.
        container->insertSubviewBelow(toView, fromView.get());
        toView->setFrame(full.translated(-w * 0.3, 0));
    }
    Animation::animate(
        kPushDuration, 0, Animation::CurveEaseOut,
        [&] {
            toView->setFrame(full);
            fromView->setFrame(fromFrame.translated(forward ? -w * 0.3 : w, 0));
        },
        finish);
}

}  // namespace ui
