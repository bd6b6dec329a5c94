/*
 * Loads a page's root view on first use, tracks whether it is on screen, holds child pages and
 * shows pages modally. Appearance changes come in pairs: beginAppearanceTransition sends the
 * will-callbacks, endAppearanceTransition the did-callbacks, and both pass on to the children.
 * Presenting and dismissing run such a pair on both pages involved; the closing half sits in a
 * closure handed to the animation, or run at once without one. Parents own children and a
 * presenting page owns the presented one, while the pointers back are raw and cleared by hand.
 */
#include "platform/ui/ViewController.h"

#include "platform/ui/Animation.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace ui {

namespace {

constexpr double kModalDuration = 0.3;

}  // namespace

ViewController::ViewController() = default;

// The view, the children and the presented page may outlive this page if others share them, so
// their raw pointers back are cleared. A view that another controller has since taken is left
// alone.
ViewController::~ViewController() {
    if (view_ && view_->viewController() == this) view_->setViewController(nullptr);
    for (const auto& child : children_) child->parent_ = nullptr;
    if (presented_) presented_->presenting_ = nullptr;
}

// An override of loadView must not call view() before setView: view_ is still null then, so it
// would load again without end. From viewDidLoad the call is fine, as view_ is set by that time.
std::shared_ptr<View> ViewController::view() {
    if (!view_) {
        loadView();
        if (!view_) view_ = make<View>(Screen::main().bounds());
        view_->setViewController(this);
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(const std::shared_ptr<View>& view) {
    if (view_ && view_->viewController() == this) view_->setViewController(nullptr);
    view_ = view;
    if (view_) view_->setViewController(this);
}

void ViewController::loadView() {
    setView(make<View>(Screen::main().bounds()));
}

void ViewController::setTitle(const QString& title) {
    navigationItem_.title = title;
    tabBarItem_.title = title;
}

// The state changes before the callback, so a nested or repeated call in the same direction
// returns at once. Turning round halfway is allowed: a page that is Appearing can go straight to
// Disappearing.
void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    if (appearing) {
        if (appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing) return;
        loadViewIfNeeded();
        appearance_ = Appearance::Appearing;
        appearanceAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (appearance_ == Appearance::Disappeared || appearance_ == Appearance::Disappearing)
            return;
        appearance_ = Appearance::Disappearing;
        appearanceAnimated_ = animated;
        viewWillDisappear(animated);
    }
    for (ViewController* child : childrenForAppearance())
        child->beginAppearanceTransition(appearing, animated);
    if (appearing) childrenWillAppear();
}

// Takes the direction from the state and the animated flag from the matching begin. With no
// transition open it does nothing, so an extra call sends no second did-callback.
void ViewController::endAppearanceTransition() {
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(appearanceAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(appearanceAnimated_);
    } else {
        return;
    }
    for (ViewController* child : childrenForAppearance()) child->endAppearanceTransition();
}

// Reads the child's view_ directly, since view() would load it. Children whose view is not inside
// this page's view tree are left out and get no callbacks.
std::vector<ViewController*> ViewController::childrenForAppearance() const {
    std::vector<ViewController*> shown;
    for (const auto& child : children_) {
        if (child->isViewLoaded() && view_ && child->view_->isDescendantOf(view_.get())) {
            shown.push_back(child.get());
        }
    }
    return shown;
}

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
    if (!child || child.get() == this) return;
    if (child->parent_ == this) return;
    // Leaving the old parent first keeps a child in one parent's list at a time.
    child->removeFromParentViewController();
    child->willMoveToParentViewController(this);
    children_.push_back(child);
    child->parent_ = this;
}

void ViewController::removeFromParentViewController() {
    ViewController* parent = parent_;
    if (parent == nullptr) return;
    // The parent's list may hold the last reference; without this one, the erase could destroy the
    // page before didMoveToParentViewController runs.
    const auto keep = shared_from_this();
    parent_ = nullptr;
    std::erase_if(parent->children_, [this](const auto& c) { return c.get() == this; });
    didMoveToParentViewController(nullptr);
}

NavigationController* ViewController::navigationController() const {
    // Starts at the parent, so a navigation controller gets the one around it, not itself.
    for (ViewController* p = parent_; p != nullptr; p = p->parent_) {
        if (auto* nav = dynamic_cast<NavigationController*>(p)) return nav;
    }
    return nullptr;
}

void ViewController::setPagesAbove(std::size_t pages) {
    if (pages == pagesAbove_) return;
    pagesAbove_ = pages;
    pagesAboveChanged();
}

TabBarController* ViewController::tabBarController() const {
    for (ViewController* p = parent_; p != nullptr; p = p->parent_) {
        if (auto* tabs = dynamic_cast<TabBarController*>(p)) return tabs;
    }
    return nullptr;
}

ViewController* ViewController::topPresentedController() {
    ViewController* top = this;
    while (top->presented_) top = top->presented_.get();
    return top;
}

Responder* ViewController::nextResponder() const {
    if (view_ && view_->superview() != nullptr) return view_->superview();
    return parent_ != nullptr ? static_cast<Responder*>(parent_) : presenting_;
}

Window* ViewController::responderWindow() const {
    return view_ ? view_->window() : nullptr;
}

void ViewController::presentViewController(const std::shared_ptr<ViewController>& controller,
                                           bool animated, std::function<void()> completion) {
    if (!controller || controller->presenting_ != nullptr) return;
    // A page that already presents one passes the new page on to the topmost.
    ViewController* host = topPresentedController();
    Window* window = Window::keyWindow();
    if (window == nullptr) return;
    // Linked before view() below, so viewDidLoad can already ask for the presenting page.
    host->presented_ = controller;
    controller->presenting_ = host;

    const auto view = controller->view();
    const QRectF full = window->bounds();
    // Animated pages start one window height down: in a window 480 high, y goes from 480 to 0.
    view->setFrame(animated ? full.translated(0, full.height()) : full);
    host->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
    window->addSubview(view);
    const std::weak_ptr<ViewController> weakHost = host->shared_from_this();
    // Holds the new page strongly, so it lives until the animation ends, but the host weakly, so a
    // host freed meanwhile is skipped.
    const auto done = [weakHost, controller, completion = std::move(completion)](bool) {
        if (const auto h = weakHost.lock()) h->endAppearanceTransition();
        controller->endAppearanceTransition();
        if (completion) completion();
    };
    if (animated) {
        Animation::animate(
            kModalDuration, 0, Animation::CurveEaseOut, [&] { view->setFrame(full); }, done);
    } else {
        done(true);
    }
}

// If A presents B and B presents C, then A closes both, B closes only C, and C closes itself
// through its presenting page A or B that holds it, here B.
void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    // A presented page without its own presented page closes itself.
    ViewController* host = presented_ ? this : presenting_;
    // A page inside a container (the root of a presented stack) asks its container.
    if (host == nullptr && parent_ != nullptr) {
        parent_->dismissViewController(animated, std::move(completion));
        return;
    }
    if (host == nullptr || !host->presented_) {
        if (completion) completion();
        return;
    }
    const auto closing = host->presented_;
    // Pages presented above the one that closes go with it.
    std::vector<std::shared_ptr<ViewController>> stack;
    for (auto p = closing; p; p = p->presented_) stack.push_back(p);
    // With B and C stacked on A, B already disappeared when C covered it, so this call returns
    // early for B and only C gets viewWillDisappear.
    for (const auto& p : stack) p->beginAppearanceTransition(false, animated);
    host->beginAppearanceTransition(true, animated);
    const std::weak_ptr<ViewController> weakHost = host->shared_from_this();
    const auto done = [weakHost, stack, completion = std::move(completion)](bool) {
        // Goes from the topmost page down, cutting both links of each. The copies in stack keep
        // the pages alive while presented_ is reset.
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
            const auto& p = *it;
            if (p->view_) p->view_->removeFromSuperview();
            p->endAppearanceTransition();
            if (p->presenting_ != nullptr) p->presenting_->presented_.reset();
            p->presenting_ = nullptr;
        }
        if (const auto h = weakHost.lock()) h->endAppearanceTransition();
        if (completion) completion();
    };
    // Only the lowest closing page slides out; pages above it stay put until done removes them.
    if (animated && closing->view_) {
        const auto view = closing->view_;
        QRectF to = view->frame();
        to.moveTop(view->superview() != nullptr ? view->superview()->bounds().height()
                                                : to.height());
        Animation::animate(
            kModalDuration, 0, Animation::CurveEaseIn, [&] { view->setFrame(to); }, done);
    } else {
        done(true);
    }
}

}  // namespace ui
