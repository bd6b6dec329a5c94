/*
 * Implements the view tree and what is derived from it: the responder chain, geometry, hierarchy
 * changes, hit testing, layout, drawing extents and coordinate mapping. Setters that can animate
 * report the old and new value to Animation while it collects, then store the new value at once.
 * Layout is lazy: marks travel up through the superviews, and layoutIfNeeded follows them down.
 * Drawn extents are cached by the superview and measured again on demand. Hierarchy changes all go
 * through attach and detachFromSuperview, apart from reordering, and their order of steps matters
 * because superview links are raw pointers while ownership lies in the subview lists.
 */
#include "platform/ui/View.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <QPainter>

#include <algorithm>

namespace ui {

// --- Touch ---------------------------------------------------------------------------------

QPointF Touch::locationIn(const View* view) const {
    return view != nullptr ? view->convertPointFrom(windowLocation, nullptr) : windowLocation;
}

QPointF Touch::previousLocationIn(const View* view) const {
    return view != nullptr ? view->convertPointFrom(previousWindowLocation, nullptr)
                           : previousWindowLocation;
}

// --- Responder -----------------------------------------------------------------------------

void Responder::touchesBegan(const Touches& touches) {
    // Touches climb the chain until an override keeps them; an override that does not call the
    // base ends their way there.
    if (Responder* next = nextResponder()) next->touchesBegan(touches);
}
void Responder::touchesMoved(const Touches& touches) {
    if (Responder* next = nextResponder()) next->touchesMoved(touches);
}
void Responder::touchesEnded(const Touches& touches) {
    if (Responder* next = nextResponder()) next->touchesEnded(touches);
}
void Responder::touchesCancelled(const Touches& touches) {
    if (Responder* next = nextResponder()) next->touchesCancelled(touches);
}
void Responder::motionShakeEnded() {
    if (Responder* next = nextResponder()) next->motionShakeEnded();
}

bool Responder::becomeFirstResponder() {
    Window* window = responderWindow();
    if (window == nullptr || !canBecomeFirstResponder()) return false;
    return window->makeFirstResponder(this);
}

// Reports success even when this was not the first responder; the window is asked only when it
// was, so another input keeps the keyboard.
bool Responder::resignFirstResponder() {
    Window* window = responderWindow();
    if (window != nullptr && window->firstResponder() == this) window->makeFirstResponder(nullptr);
    return true;
}

bool Responder::isFirstResponder() const {
    Window* window = responderWindow();
    return window != nullptr && window->firstResponder() == this;
}

// --- View ----------------------------------------------------------------------------------

namespace {

// Counts from 1, so 0 is not handed out as an identity.
std::uint64_t nextViewIdentity() {
    static std::uint64_t last = 0;
    return ++last;
}

}  // namespace

View::View() : identity_(nextViewIdentity()) {}

// During construction the virtual boundsSizeChanged reached through setFrame is View's own, not a
// subclass's override.
View::View(const QRectF& frame) : identity_(nextViewIdentity()) {
    setFrame(frame);
}

// Subviews may outlive this view through other shared pointers, so their raw link back is cleared.
View::~View() {
    for (const auto& child : subviews_) child->superview_ = nullptr;
    Animation::forget(this);
    // Any window may hold it as first responder, not only the key window.
    Window::forgetResponderEverywhere(this);
}

// The frame is not stored but computed from bounds size, centre and transform; the bounds origin
// plays no part. A 100x40 view centred at (50, 20) and turned by 90 degrees has the frame (30,
// -30) with size 40x100.
QRectF View::frame() const {
    const QRectF local(-bounds_.width() / 2, -bounds_.height() / 2, bounds_.width(),
                       bounds_.height());
    if (transform_.isIdentity()) return local.translated(center_);
    return transform_.mapRect(local).translated(center_);
}

void View::setFrame(const QRectF& frame) {
    // Read first, because frame() is computed from the fields overwritten below.
    const QRectF before = this->frame();
    if (Animation::isCollecting())
        Animation::record(this, Animation::Property::Frame, before, frame);
    const QSizeF oldSize = bounds_.size();
    // With a transform the frame only moves the view; its size stays.
    if (transform_.isIdentity()) bounds_.setSize(frame.size());
    center_ = frame.center();
    invalidateExtent();
    // A mere move does not get here, so it causes no layout of the subviews.
    if (oldSize != bounds_.size()) boundsSizeChanged();
}

// The centre stays, so a new size grows or shrinks the view about its middle, and a new origin
// shifts the subviews instead of the view. With the origin at (0, 50), a subview whose frame
// starts at y 60 appears 10 points below the top edge.
void View::setBounds(const QRectF& bounds) {
    if (Animation::isCollecting())
        Animation::record(this, Animation::Property::Bounds, bounds_, bounds);
    const QSizeF oldSize = bounds_.size();
    bounds_ = bounds;
    invalidateExtent();
    if (oldSize != bounds_.size()) boundsSizeChanged();
}

void View::setCenter(const QPointF& center) {
    if (Animation::isCollecting())
        Animation::record(this, Animation::Property::Center, center_, center);
    center_ = center;
    invalidateExtent();
}

void View::setTransform(const QTransform& transform) {
    if (Animation::isCollecting()) {
        Animation::record(this, Animation::Property::Transform, transform_, transform);
    }
    transform_ = transform;
    invalidateExtent();
}

void View::setAlpha(double alpha) {
    // Clamped before recording, so an animation ends at the value that is stored.
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (Animation::isCollecting())
        Animation::record(this, Animation::Property::Alpha, alpha_, alpha);
    alpha_ = alpha;
}

void View::setBackgroundColor(const QColor& color) {
    if (Animation::isCollecting()) {
        Animation::record(this, Animation::Property::BackgroundColor, backgroundColor_, color);
    }
    backgroundColor_ = color;
}

void View::setClipsToBounds(bool clips) {
    if (clips == clipsToBounds_) return;
    clipsToBounds_ = clips;
    // Clipping decides whether subviews count in drawnExtent, so what the superview has measured
    // is out of date.
    invalidateExtent();
}

void View::setTintColor(const QColor& color) {
    if (color == tintColor_) return;
    tintColor_ = color;
    // Which views below draw with it is not known here.
    Compositor::redrawEverything();
}

// The nearest valid tint wins, starting with this view; giving a view an invalid colour makes it
// inherit again. The reference may point into a superview and lasts only as long as that view
// does.
const QColor& View::tintColor() const {
    static const QColor kDefaultTint(0, 122, 255);
    for (const View* v = this; v != nullptr; v = v->superview_) {
        if (v->tintColor_.isValid()) return v->tintColor_;
    }
    return kDefaultTint;
}

// Hierarchy ---------------------------------------------------------------------------------

void View::attach(const std::shared_ptr<View>& view, std::size_t index) {
    // Null, the view itself and any view above this one are ignored, as the last two would close a
    // loop in the tree.
    if (!view || view.get() == this || isDescendantOf(view.get())) return;
    const std::shared_ptr<View> keep = view;  // removing it from its old place must not free it
    // Taken before the move, since window() climbs the superview links that are about to change.
    Window* oldWindow = view->window();
    // A new position among the same siblings calls no hooks and marks no layout; only the extents,
    // kept in subview order, must be measured again.
    if (view->superview_ == this) {
        auto& list = subviews_;
        const auto it = std::find(list.begin(), list.end(), view);
        const auto oldIndex = static_cast<std::size_t>(it - list.begin());
        list.erase(it);
        // Erasing moved the later entries down by one. In [A, B, C], moving A to index 2 lowers
        // the index to 1 and gives [B, A, C], so A still lands just before C.
        if (oldIndex < index) --index;
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(index, list.size())), view);
        invalidateSubviewExtents();
        return;
    }
    // The first hook runs with the old superview still in place, didMoveToSuperview with the new
    // one, and the window hooks last, only if the window differs.
    view->willMoveToSuperview(this);
    view->detachFromSuperview();
    subviews_.insert(
        subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())), view);
    view->superview_ = this;
    // Works through superview_, so it must follow the new link.
    view->invalidateExtent();
    view->didMoveToSuperview();
    if (oldWindow != view->window()) view->notifyWindowChange();
    // Also brings layoutIfNeeded to the new subview, whose earlier marks could not reach the views
    // above its new place.
    setNeedsLayout();
}

void View::addSubview(const std::shared_ptr<View>& view) {
    attach(view, subviews_.size());
}

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) {
    attach(view, index);
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling) {
    const auto it = std::find_if(subviews_.begin(), subviews_.end(),
                                 [&](const auto& v) { return v.get() == sibling; });
    // An unknown sibling puts the view in front of all others.
    attach(view, it == subviews_.end() ? subviews_.size()
                                       : static_cast<std::size_t>(it - subviews_.begin()) + 1);
}

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling) {
    const auto it = std::find_if(subviews_.begin(), subviews_.end(),
                                 [&](const auto& v) { return v.get() == sibling; });
    // An unknown sibling puts the view behind all others.
    attach(view, it == subviews_.end() ? 0 : static_cast<std::size_t>(it - subviews_.begin()));
}

void View::bringSubviewToFront(const View* view) {
    const auto it = std::find_if(subviews_.begin(), subviews_.end(),
                                 [&](const auto& v) { return v.get() == view; });
    if (it == subviews_.end()) return;
    auto keep = *it;
    subviews_.erase(it);
    subviews_.push_back(keep);
    invalidateSubviewExtents();
}

void View::sendSubviewToBack(const View* view) {
    const auto it = std::find_if(subviews_.begin(), subviews_.end(),
                                 [&](const auto& v) { return v.get() == view; });
    if (it == subviews_.end()) return;
    auto keep = *it;
    subviews_.erase(it);
    subviews_.insert(subviews_.begin(), keep);
    invalidateSubviewExtents();
}

void View::detachFromSuperview() {
    View* parent = superview_;
    if (parent == nullptr) return;
    auto& list = parent->subviews_;
    const auto it =
        std::find_if(list.begin(), list.end(), [&](const auto& v) { return v.get() == this; });
    // Must come before the link is cleared, as it reaches the old superview through it.
    invalidateExtent();
    superview_ = nullptr;
    if (it != list.end()) list.erase(it);  // may free this view: nothing may follow
}

void View::removeFromSuperview() {
    if (superview_ == nullptr) return;
    // The superview's list may hold the last reference; this one lets the hooks after the detach
    // run on a live view. It requires the view to be owned by a shared pointer.
    const auto keep = shared_from_this();
    Window* oldWindow = window();
    // An input leaving the window with its page gives up the keyboard, as it would on the phone;
    // the window keeps no pointer into the removed views.
    if (oldWindow != nullptr) oldWindow->resignResponderWithin(*this);
    willMoveToSuperview(nullptr);
    detachFromSuperview();
    didMoveToSuperview();
    if (oldWindow != nullptr) {
        oldWindow->forgetResponder(this);
        notifyWindowChange();
    }
}

// Runs from the top down, over a copy of the list so that a hook may add or remove subviews.
void View::notifyWindowChange() {
    didMoveToWindow();
    for (const auto& child : std::vector<std::shared_ptr<View>>(subviews_))
        child->notifyWindowChange();
}

bool View::isDescendantOf(const View* view) const {
    for (const View* v = this; v != nullptr; v = v->superview_) {
        if (v == view) return true;
    }
    return false;
}

Window* View::window() const {
    const View* root = this;
    while (root->superview_ != nullptr) root = root->superview_;
    // The cast relies on isWindow() being true only for Window; a tree whose root is not a window
    // gives null.
    return root->isWindow() ? static_cast<Window*>(const_cast<View*>(root)) : nullptr;
}

// Untagged views have tag 0, so a search for 0 ends at the first untagged view, often this one.
View* View::viewWithTag(int tag) {
    if (tag_ == tag) return this;
    for (const auto& child : subviews_) {
        if (View* found = child->viewWithTag(tag)) return found;
    }
    return nullptr;
}

// Touches -----------------------------------------------------------------------------------

bool View::pointInside(const QPointF& point) const {
    // Qt counts the edges as inside, so a point on the border between two neighbours lies in both.
    return bounds_.contains(point);
}

View* View::hitTest(const QPointF& point) {
    if (hidden_ || alpha_ < 0.01 || !userInteractionEnabled_) return nullptr;
    const bool inside = pointInside(point);
    // Without clipping, subviews standing outside the bounds can still be hit.
    if (clipsToBounds_ && !inside) return nullptr;
    // Later subviews lie in front, so they are asked first. For a 40x20 child centred at (60, 30),
    // the point (50, 25) becomes (10, 5) in its coordinates.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        View* child = it->get();
        // Most views are not transformed: a shift by centre and bounds origin is enough for them.
        const QPointF local = child->transform_.isIdentity()
                                  ? point - child->center_ + child->bounds_.center()
                                  : child->transformToSuperview().inverted().map(point);
        if (View* hit = child->hitTest(local)) return hit;
    }
    return inside ? this : nullptr;
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    if (!recognizer) return;
    // A recognizer serves one view at a time, so it leaves its old one first; adding it again to
    // the same view moves it to the end of the list.
    if (View* old = recognizer->view()) old->removeGestureRecognizer(recognizer.get());
    recognizers_.push_back(recognizer);
    recognizer->attachedTo(this);
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
    const auto it = std::find_if(recognizers_.begin(), recognizers_.end(),
                                 [&](const auto& r) { return r.get() == recognizer; });
    if (it == recognizers_.end()) return;
    auto keep = *it;
    recognizers_.erase(it);
    keep->attachedTo(nullptr);
}

Responder* View::nextResponder() const {
    if (controller_ != nullptr) return controller_;
    return superview_;
}

// Layout and drawing ------------------------------------------------------------------------

void View::setNeedsLayout() {
    needsLayout_ = true;
    for (View* v = superview_; v != nullptr; v = v->superview_) v->subtreeNeedsLayout_ = true;
}

void View::layoutIfNeeded() {
    if (!needsLayout_ && !subtreeNeedsLayout_) return;
    if (needsLayout_) {
        // Cleared before the call, so that a setNeedsLayout made inside layoutSubviews holds for
        // the next pass.
        needsLayout_ = false;
        layoutSubviews();
    }
    // Cleared after this view's own layout, whose marks on subviews are served by the loop below,
    // and before that loop, so that marks set during it survive.
    subtreeNeedsLayout_ = false;
    for (const auto& child : std::vector<std::shared_ptr<View>>(subviews_)) child->layoutIfNeeded();
}

QSizeF View::sizeThatFits(const QSizeF&) const {
    return bounds_.size();
}

void View::sizeToFit() {
    // Offers the current width and practically unlimited height. The base sizeThatFits returns the
    // current size, so a class without its own keeps its size.
    const QSizeF size = sizeThatFits(QSizeF(bounds_.width(), 1.0e6));
    const QRectF f = frame();
    setFrame(QRectF(f.topLeft(), size));
}

bool& View::baseDrawingReached() {
    // One flag per thread; the base methods only set it, so a reader has to clear it before
    // drawing.
    thread_local bool reached = false;
    return reached;
}

void View::draw(QPainter&, const QRectF&) {
    baseDrawingReached() = true;
}

void View::drawOverlay(QPainter&, const QRectF&) {
    baseDrawingReached() = true;
}

QImage View::renderImage(double scale) const {
    if (scale <= 0) scale = Screen::main().scale();
    return Compositor::render(*this, scale);
}

void View::invalidateExtent() {
    if (superview_ != nullptr) superview_->invalidateSubviewExtents();
}

void View::invalidateSubviewExtents() {
    for (View* v = this; v != nullptr && v->subviewsExtentValid_; v = v->superview_) {
        v->subviewsExtentValid_ = false;
    }
}

std::optional<QRectF> View::drawnExtent() const {
    if (Animation::isAnimating(*this)) return std::nullopt;
    QRectF own = bounds_;
    if (layer_.shadowOpacity > 0) {
        // The shadow reaches half its radius beyond the shifted bounds. With radius 3 and offset
        // (0, -3), bounds of 100x100 grow to x from -1.5 to 101.5 and y from -4.5 to 100.
        const double spread = layer_.shadowRadius / 2;
        own |= bounds_.translated(layer_.shadowOffset).adjusted(-spread, -spread, spread, spread);
    }
    // Clipped subviews cannot show beyond the bounds, so they are not measured.
    if (clipsToBounds_ || subviews_.empty()) return own;
    if (!subviewsExtentValid_) measureSubviews();
    // One subview without a known extent leaves the whole subtree without one.
    if (!subviewsExtentBounded_) return std::nullopt;
    return own | subviewsExtent_;
}

void View::measureSubviews() const {
    // Meets every rectangle it may be tested against.
    static const QRectF kUnbounded(-1e15, -1e15, 2e15, 2e15);
    subviewExtents_.resize(subviews_.size());
    QRectF all;
    bool bounded = true;
    for (std::size_t i = 0; i < subviews_.size(); ++i) {
        // Hidden subviews are measured as well, which is why setHidden need not invalidate
        // anything.
        const View& child = *subviews_[i];
        const std::optional<QRectF> extent = child.drawnExtent();
        if (!extent) {
            // The loop goes on, because each subview needs its entry at its own index.
            bounded = false;
            subviewExtents_[i] = kUnbounded;
            continue;
        }
        const QRectF placed = child.transform_.isIdentity()
                                  ? extent->translated(child.center_ - child.bounds_.center())
                                  : child.transformToSuperview().mapRect(*extent);
        subviewExtents_[i] = placed;
        all |= placed;
    }
    subviewsExtent_ = all;
    subviewsExtentBounded_ = bounded;
    subviewsExtentValid_ = true;
}

// Coordinates -------------------------------------------------------------------------------

QTransform View::transformToSuperview() const {
    // bounds coordinates -> centred local -> transform -> superview's bounds coordinates
    QTransform t;
    // Steps apply in the order written. For a 40x20 view centred at (60, 30) and scaled by 2, the
    // corner (0, 0) becomes (-20, -10), then (-40, -20), then (20, 10).
    t.translate(-bounds_.center().x(), -bounds_.center().y());
    t *= transform_;
    t *= QTransform::fromTranslate(center_.x(), center_.y());
    return t;
}

QTransform View::transformToRoot() const {
    QTransform t;
    // Stops below the window, so the result is in the window's bounds coordinates; for the window
    // itself it is the identity.
    for (const View* v = this; v != nullptr && !v->isWindow(); v = v->superview_) {
        t *= v->transformToSuperview();
    }
    return t;
}

QPointF View::convertPointTo(const QPointF& point, const View* view) const {
    // Goes by way of the root, so both views must be in the same tree for the result to mean
    // anything.
    const QPointF inRoot = transformToRoot().map(point);
    return view != nullptr ? view->transformToRoot().inverted().map(inRoot) : inRoot;
}

QPointF View::convertPointFrom(const QPointF& point, const View* view) const {
    const QPointF inRoot = view != nullptr ? view->transformToRoot().map(point) : point;
    // A view scaled to zero has no inverse; Qt then gives the identity, and the point comes back
    // in root coordinates.
    return transformToRoot().inverted().map(inRoot);
}

QRectF View::convertRectTo(const QRectF& rect, const View* view) const {
    // Under rotation each mapping yields the bounding box, so a rectangle converted there and back
    // can come out larger.
    const QRectF inRoot = transformToRoot().mapRect(rect);
    return view != nullptr ? view->transformToRoot().inverted().mapRect(inRoot) : inRoot;
}

QRectF View::convertRectFrom(const QRectF& rect, const View* view) const {
    const QRectF inRoot = view != nullptr ? view->transformToRoot().mapRect(rect) : rect;
    return transformToRoot().inverted().mapRect(inRoot);
}

}  // namespace ui
