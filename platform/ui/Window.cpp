/*
 * Keeps the list of windows and the key one, tracks each window's first responder, and routes
 * touches to views and gesture recognizers. touchDown makes a record per touch id with the hit
 * view and the recognizers from that view outwards; moves and the release look it up by id, so a
 * touch stays with its first view wherever it goes. At each step the recognizers go first,
 * resolveRecognizers settles who keeps the touch, and the view hears of it only while it has not
 * been cancelled there. A sequence runs until no touch is left, and then finished recognizers are
 * reset.
 */
#include "platform/ui/Window.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Idle.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewController.h"

#include <QLineF>

#include <algorithm>

namespace ui {

namespace {

// Holds raw pointers in order of creation; the constructor adds a window and the destructor takes
// it out.
std::vector<Window*>& windows() {
    static std::vector<Window*> list;
    return list;
}

// Returns a reference to the pointer, so callers assign the key window through it.
Window*& key() {
    static Window* window = nullptr;
    return window;
}

// One delegate's consent is enough; each is asked with its own recognizer first.
bool allowsSimultaneous(GestureRecognizer& a, GestureRecognizer& b) {
    if (const auto d = a.delegate(); d && d->shouldRecognizeSimultaneouslyWith(a, b)) return true;
    if (const auto d = b.delegate(); d && d->shouldRecognizeSimultaneouslyWith(b, a)) return true;
    return false;
}

}  // namespace

Window::Window() : Window(Screen::main().bounds()) {}

// A window starts hidden, and makeKeyAndVisible later gives the root page its appearance
// callbacks.
Window::Window(const QRectF& frame) : View(frame) {
    windows().push_back(this);
    setHidden(true);
}

Window::~Window() {
    std::erase(windows(), this);
    if (key() == this) key() = nullptr;
}

void Window::setRootViewController(const std::shared_ptr<ViewController>& controller) {
    if (root_ == controller) return;
    if (root_ && root_->isViewLoaded()) root_->view()->removeFromSuperview();
    root_ = controller;
    if (!root_) return;
    const auto view = root_->view();
    view->setFrame(bounds());
    // In a hidden window the new page gets no appearance callbacks yet; makeKeyAndVisible sends
    // them when the window is shown.
    const bool shown = !isHidden();
    if (shown) root_->beginAppearanceTransition(true, false);
    addSubview(view);
    if (shown) root_->endAppearanceTransition();
}

void Window::makeKeyAndVisible() {
    // Read before unhiding, so calling this on a window already visible only makes it key and does
    // not repeat the page's callbacks.
    const bool wasHidden = isHidden();
    setHidden(false);
    key() = this;
    if (wasHidden && root_) {
        root_->beginAppearanceTransition(true, false);
        root_->endAppearanceTransition();
    }
}

bool Window::isKeyWindow() const {
    return key() == this;
}

Window* Window::keyWindow() {
    return key();
}

std::vector<Window*> Window::visibleWindows() {
    std::vector<Window*> shown;
    for (Window* w : windows()) {
        if (!w->isHidden()) shown.push_back(w);
    }
    // The stable sort keeps windows of equal level in order of creation, so the last entry is the
    // frontmost.
    std::stable_sort(shown.begin(), shown.end(), [](const Window* a, const Window* b) {
        return a->windowLevel() < b->windowLevel();
    });
    return shown;
}

void Window::closeLater(std::shared_ptr<Window> window) {
    if (!window) return;
    window->setHidden(true);
    if (key() == window.get()) key() = nullptr;
    // The empty task exists for its capture: it holds a reference to the window until the run loop
    // is done with it, so a window can be closed from within one of its own handlers.
    foundation::RunLoop::main().schedule(0, [window] {});
}

Window* Window::windowAt(const QPointF& screenPoint) {
    const auto shown = visibleWindows();
    // Searches from front to back. If no window is hit, the frontmost visible one is returned, and
    // null only when none is visible.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        Window* w = *it;
        if (w->hitTest(w->convertPointFrom(screenPoint, nullptr)) != nullptr) return w;
    }
    return shown.empty() ? nullptr : shown.back();
}

bool Window::makeFirstResponder(Responder* responder) {
    if (firstResponder_ == responder) return true;
    Responder* old = firstResponder_;
    // Cleared before the old responder is told, so during its callback the window has no first
    // responder. The notification comes last, when the new one is in place.
    firstResponder_ = nullptr;
    if (old != nullptr) old->resignedFirstResponder();
    firstResponder_ = responder;
    if (responder != nullptr) responder->becameFirstResponder();
    foundation::NotificationCenter::defaultCenter().post(kFirstResponderDidChangeNotification, {},
                                                         {}, this);
    return true;
}

// Drops the pointer without the callbacks or the notification that makeFirstResponder sends.
void Window::forgetResponder(const Responder* responder) {
    if (firstResponder_ == responder) firstResponder_ = nullptr;
}

void Window::forgetResponderEverywhere(const Responder* responder) {
    for (Window* w : windows()) w->forgetResponder(responder);
}

void Window::resignResponderWithin(const View& view) {
    // A first responder that is not a view, such as a page, fails the cast and is kept.
    const auto* responder = dynamic_cast<const View*>(firstResponder_);
    if (responder != nullptr && responder->isDescendantOf(&view)) makeFirstResponder(nullptr);
}

Responder* Window::nextResponder() const {
    return &Application::shared();
}

// --- Touches -------------------------------------------------------------------------------

void Window::touchDown(int id, const QPointF& point, double timestamp) {
    noteInput();
    if (active_.count(id) != 0) return;
    if (active_.empty()) {
        // A new sequence: recognizers that finished with the last one start over.
        for (const auto& weak : sequenceRecognizers_) {
            if (const auto r = weak.lock()) r->resetIfDone();
        }
        sequenceRecognizers_.clear();
    }
    // Brings frames up to date first, so the hit test does not work on an old layout.
    layoutIfNeeded();
    View* hit = hitTest(point);
    Active& a = active_[id];
    a.touch.id = id;
    a.touch.phase = TouchPhase::Began;
    a.touch.windowLocation = point;
    a.touch.previousWindowLocation = point;
    a.touch.startWindowLocation = point;
    a.touch.timestamp = timestamp;
    a.touch.window = this;
    // Taps close together in time and place count up, as double taps.
    if (timestamp - lastTapTime_ < 0.35 && QLineF(point, lastTapPoint_).length() < 20) {
        ++tapCount_;
    } else {
        tapCount_ = 1;
    }
    a.touch.tapCount = tapCount_;
    if (hit == nullptr) hit = this;
    // Shares ownership, so the view lives as long as the touch record even if it leaves the tree.
    a.view = hit->shared_from_this();
    a.touch.view = a.view;

    // Recognizers of the view and its ancestors. A superview's tap does not take a control's
    // touches.
    for (View* v = hit; v != nullptr; v = v->superview()) {
        for (const auto& r : v->gestureRecognizers()) {
            if (!r->isEnabled()) continue;
            if (v != hit && hit->isControl() && dynamic_cast<TapGestureRecognizer*>(r.get()))
                continue;
            const auto d = r->delegate();
            if (d && !d->shouldReceiveTouch(*r, a.touch)) continue;
            a.recognizers.push_back(r);
            sequenceRecognizers_.push_back(r);
        }
    }
    Touch* t = &a.touch;
    // Loops over a copy, so a callback that changes the record's list does not disturb the
    // iteration.
    for (const auto& r : std::vector(a.recognizers)) r->receiveTouchesBegan({t});
    resolveRecognizers(a);
    if (!a.cancelledInView) a.view->touchesBegan({t});
}

Window::Active* Window::moveTouch(int id, const QPointF& point, double timestamp,
                                  TouchPhase phase) {
    noteInput();
    const auto it = active_.find(id);
    if (it == active_.end()) return nullptr;
    Active& a = it->second;
    a.touch.previousWindowLocation = a.touch.windowLocation;
    a.touch.windowLocation = point;
    a.touch.timestamp = timestamp;
    a.touch.phase = phase;
    return &a;
}

void Window::touchMove(int id, const QPointF& point, double timestamp) {
    Active* moved = moveTouch(id, point, timestamp, TouchPhase::Moved);
    if (moved == nullptr) return;
    Active& a = *moved;
    Touch* t = &a.touch;
    for (const auto& r : std::vector(a.recognizers)) r->receiveTouchesMoved({t});
    resolveRecognizers(a);
    if (!a.cancelledInView) a.view->touchesMoved({t});
}

void Window::touchUp(int id, const QPointF& point, double timestamp) {
    Active* ended = moveTouch(id, point, timestamp, TouchPhase::Ended);
    if (ended == nullptr) return;
    Active& a = *ended;
    lastTapTime_ = timestamp;
    lastTapPoint_ = point;
    Touch* t = &a.touch;
    for (const auto& r : std::vector(a.recognizers)) r->receiveTouchesEnded({t});
    resolveRecognizers(a);
    // The record is destroyed by the erase, so what the view still needs is copied out first. By
    // the time the view gets touchesEnded, the touch no longer counts as active.
    const auto view = a.view;
    const bool cancelled = a.cancelledInView;
    Touch copy = a.touch;
    active_.erase(id);
    if (!cancelled) view->touchesEnded({&copy});
    endSequenceIfDone();
}

void Window::cancelAllTouches() {
    // Moved out before any callback, so handlers already find no active touches.
    auto all = std::move(active_);
    active_.clear();
    for (auto& [id, a] : all) {
        a.touch.phase = TouchPhase::Cancelled;
        Touch* t = &a.touch;
        for (const auto& r : a.recognizers) r->receiveTouchesCancelled({t});
        if (!a.cancelledInView) a.view->touchesCancelled({t});
    }
    endSequenceIfDone();
}

// Each recognizer that has recognized makes the others fail, apart from those that already failed
// or were cancelled, those allowed to run alongside it, and deeper ones that have recognized too.
void Window::resolveRecognizers(Active& a) {
    // Recognizers are listed from the touched view outwards, so when two recognize in the same
    // step the deeper one keeps the touch.
    const auto list = a.recognizers;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& r = list[i];
        if (!r->hasRecognized()) continue;
        for (std::size_t j = 0; j < list.size(); ++j) {
            const auto& other = list[j];
            if (other == r) continue;
            const auto s = other->state();
            if (s == GestureRecognizer::State::Failed || s == GestureRecognizer::State::Cancelled)
                continue;
            if (allowsSimultaneous(*r, *other)) continue;
            // With a recognized inner one at 0 and a recognized outer one at 1, the outer one's
            // turn (i = 1, j = 0) leaves the inner one alone.
            if (other->hasRecognized() && j < i) continue;  // a deeper one already has it
            other->failBecauseOtherRecognized();
        }
        // The flag makes sure the view gets touchesCancelled once per touch, however many
        // recognizers claim it.
        if (r->cancelsTouchesInView() && !a.cancelledInView) {
            a.cancelledInView = true;
            Touch* t = &a.touch;
            a.touch.phase = TouchPhase::Cancelled;
            a.view->touchesCancelled({t});
            a.touch.phase = TouchPhase::Moved;
        }
    }
}

void Window::endSequenceIfDone() {
    if (!active_.empty()) return;
    // The list is kept here; the next touchDown goes through it again before clearing it, which
    // catches recognizers that finish only after the last release.
    for (const auto& weak : sequenceRecognizers_) {
        if (const auto r = weak.lock()) r->resetIfDone();
    }
}

void Window::shake() {
    Responder* target = firstResponder_;
    if (target == nullptr && root_) {
        // The page the user sees hears it: down through the shown stacks and tabs.
        ViewController* shown = root_->topPresentedController();
        // Steps down until a page is no container or has nothing inside: from a tab bar to its
        // selected navigation controller, then to that one's top page.
        for (;;) {
            std::shared_ptr<ViewController> inner;
            if (const auto* navigation = dynamic_cast<NavigationController*>(shown)) {
                inner = navigation->topViewController();
            } else if (const auto* tabs = dynamic_cast<TabBarController*>(shown)) {
                inner = tabs->selectedViewController();
            }
            if (!inner) break;
            shown = inner.get();
        }
        target = shown;
    }
    if (target != nullptr) target->motionShakeEnded();
}

}  // namespace ui
