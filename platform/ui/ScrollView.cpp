/*
 * Turns touches, wheel steps and requests from code into one content offset, which is the origin
 * of the view's bounds. The pan recognizer drives a drag, whose release hands over to a
 * deceleration or spring; eased animations share the same timer, so at most one motion runs at a
 * time and starting one stops the former. The moves made here go through `applyContentOffset`,
 * which tells the delegate and then the observers, a refresh header and footer among them. These
 * may move or release the view, so the code holds it alive and looks at its state again after
 * calling them.
 */
#include "platform/ui/ScrollView.h"

#include "platform/ui/Animation.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/RefreshFooter.h"
#include "platform/ui/RefreshHeader.h"

#include <QLineF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr double kTickInterval = 1.0 / 60.0;
// A tick is cut into steps this short, about four each, which keeps the spring's step-by-step sums
// close to the smooth curve.
constexpr double kSubstep = 1.0 / 240.0;
constexpr double kSpringOmega = 12.0;    // stiffness of the spring back and of page snapping
constexpr double kStopVelocity = 10.0;   // points per second below which decay ends
constexpr double kSettleDistance = 0.5;  // points from a spring's rest that count as there
constexpr double kSettleVelocity = 20.0;
constexpr double kPagingFlickVelocity = 250.0;
constexpr double kRubberBand = 0.55;
constexpr double kIndicatorThickness = 2.5;
constexpr double kIndicatorMinimumLength = 36.0;

double now() {
    return foundation::RunLoop::main().now();
}

// How far content moves when the finger pulls `distance` past an edge of a `dimension` view.
double band(double distance, double dimension) {
    if (dimension <= 0) return 0;
    // Pulling 100 points past the edge of a 600-point view moves the content about 50; the result
    // nears the view's size without reaching it.
    return (1.0 - 1.0 / (distance * kRubberBand / dimension + 1.0)) * dimension;
}

// The finger distance that produced a banded distance.
double unband(double banded, double dimension) {
    if (dimension <= 0) return 0;
    // The cap keeps the division finite when the content stands a whole view or more past its
    // edge.
    const double ratio = std::min(banded / dimension, 0.99);
    return dimension / kRubberBand * (1.0 / (1.0 - ratio) - 1.0);
}

double easeInOut(double t) {
    t = std::clamp(t, 0.0, 1.0);
    // Two halves of a parabola meet at the middle: 0.25 gives 0.125 and 0.75 gives 0.875.
    return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
}

bool isActive(const GestureRecognizer& r) {
    return r.state() == GestureRecognizer::State::Began ||
           r.state() == GestureRecognizer::State::Changed;
}

bool simultaneous(GestureRecognizer& a, GestureRecognizer& b) {
    if (const auto d = a.delegate(); d && d->shouldRecognizeSimultaneouslyWith(a, b)) return true;
    if (const auto d = b.delegate(); d && d->shouldRecognizeSimultaneouslyWith(b, a)) return true;
    return false;
}

}  // namespace

// The drag recognizer: a pan that does not begin across an axis the view cannot scroll, nor
// while a recognizer of a view inside it already took the touch; it tells the view when
// fingers touch down and lift.
class ScrollView::PanRecognizer final : public PanGestureRecognizer {
  public:
    using PanGestureRecognizer::PanGestureRecognizer;
    [[nodiscard]] QString kind() const override {
        return QStringLiteral("ScrollViewPanGestureRecognizer");
    }

  protected:
    void touchesBegan(const Touches& touches) override {
        // True when this event's touches are the only ones down, so a second finger landing later
        // does not count as a new touch-down.
        const bool first = numberOfTouches() == static_cast<int>(touches.size());
        const bool possible = state() == State::Possible;
        PanGestureRecognizer::touchesBegan(touches);
        // A finger added before the pan has begun moves the start too. The state was read before
        // the base class ran, which may change it.
        if (possible) start_ = locationInView(nullptr);
        if (first) {
            if (ScrollView* owner = this->owner()) owner->touchDown();
        }
    }

    void touchesMoved(const Touches& touches) override {
        ScrollView* owner = this->owner();
        if (state() == State::Possible && owner != nullptr && numberOfTouches() > 0) {
            const QPointF here = locationInView(nullptr);
            if (QLineF(here, start_).length() >= 10) {
                // The difference of two converted points is free of the content offset and lies
                // along the view's own axes.
                const QPointF delta = owner->convertPointFrom(here, nullptr) -
                                      owner->convertPointFrom(start_, nullptr);
                if (!owner->panMayBegin(delta, this->touches().front())) {
                    setState(State::Failed);
                    return;
                }
            }
        }
        PanGestureRecognizer::touchesMoved(touches);
    }

    void touchesEnded(const Touches& touches) override {
        // Counted before the base class runs, which may drop the lifted touches from its list.
        // `touchUp` comes after it, so that it finds a motion the release has already started.
        const bool last = touches.size() >= this->touches().size();
        PanGestureRecognizer::touchesEnded(touches);
        if (last) {
            if (ScrollView* owner = this->owner()) owner->touchUp();
        }
    }

    void touchesCancelled(const Touches& touches) override {
        const bool last = touches.size() >= this->touches().size();
        PanGestureRecognizer::touchesCancelled(touches);
        if (last) {
            if (ScrollView* owner = this->owner()) owner->touchUp();
        }
    }

  private:
    // Null while the recognizer is on no view, or on one that is not a scroll view; hence the
    // checks above.
    [[nodiscard]] ScrollView* owner() const { return dynamic_cast<ScrollView*>(view()); }

    QPointF start_;
};

// Lets pinching begin only with a zooming view, alongside the drag.
class ScrollView::PinchDelegate final : public GestureRecognizerDelegate {
  public:
    explicit PinchDelegate(ScrollView* owner) : owner_(owner) {}

    bool gestureRecognizerShouldBegin(GestureRecognizer&) override {
        const auto d = owner_->delegate();
        // Equal scale limits leave nothing to zoom, so pinching is refused even when the delegate
        // names a view.
        return d && d->viewForZooming(*owner_) != nullptr &&
               owner_->maximumZoomScale > owner_->minimumZoomScale;
    }

    bool shouldRecognizeSimultaneouslyWith(GestureRecognizer&, GestureRecognizer& other) override {
        return &other == owner_->pan_.get();
    }

  private:
    ScrollView* owner_;  // owns this delegate
};

ScrollView::ScrollView() {
    setUp();
}

ScrollView::ScrollView(const QRectF& frame) : View(frame) {
    setUp();
}

ScrollView::~ScrollView() = default;

void ScrollView::setUp() {
    pan_ = std::make_shared<PanRecognizer>(
        [this](GestureRecognizer& r) { handlePan(static_cast<PanGestureRecognizer&>(r)); });
    addGestureRecognizer(pan_);
    pinch_ = std::make_shared<PinchGestureRecognizer>(
        [this](GestureRecognizer& r) { handlePinch(static_cast<PinchGestureRecognizer&>(r)); });
    pinchDelegate_ = std::make_shared<PinchDelegate>(this);
    pinch_->setDelegate(pinchDelegate_);
    addGestureRecognizer(pinch_);
}

const std::shared_ptr<PanGestureRecognizer>& ScrollView::panGestureRecognizer() const {
    return pan_;
}

const std::shared_ptr<PinchGestureRecognizer>& ScrollView::pinchGestureRecognizer() const {
    return pinch_;
}

// --- Content -------------------------------------------------------------------------------

void ScrollView::setContentSize(const QSizeF& size) {
    if (size == contentSize_) return;
    contentSize_ = size;
    placeRefreshViews();
    notify(Event::SizeChanged);
    // Content that shrank leaves no empty space at the end once the view is at rest.
    if (!dragging_ && !tracking_ && motion_ == Motion::None) {
        // The limits are read only after the event, as a refresh footer may answer it by changing
        // the bottom inset.
        const QPointF offset = contentOffset();
        const QPointF lowest = minimumContentOffset();
        const QPointF highest = maximumContentOffset();
        QPointF clamped = offset;
        // Content cut from 1000 to 500 points in a 400-point view at offset 600 moves it to 100.
        // Offsets before the start are left alone.
        if (offset.x() > highest.x() && offset.x() > lowest.x()) clamped.setX(highest.x());
        if (offset.y() > highest.y() && offset.y() > lowest.y()) clamped.setY(highest.y());
        if (clamped != offset) applyContentOffset(clamped);
    }
    setNeedsLayout();
}

void ScrollView::setContentOffset(const QPointF& offset, bool animated) {
    if (animated) {
        // Already there: no animation starts, so no end is reported to the delegate.
        if (offset == contentOffset()) return;
        startOffsetAnimation(offset, kScrollAnimationDuration, true);
        return;
    }
    // A deceleration is left running; its next tick goes on from the new offset.
    if (motion_ == Motion::Animating) stopMotion();
    applyContentOffset(offset);
}

void ScrollView::animateContentOffset(const QPointF& offset, double seconds) {
    if (seconds <= 0) {
        if (motion_ == Motion::Animating) stopMotion();
        applyContentOffset(offset);
        return;
    }
    // Starts even when the offset is already right, so a caller can use it to replace a running
    // motion; the delegate hears of no end.
    startOffsetAnimation(offset, seconds, false);
}

void ScrollView::setContentInset(const EdgeInsets& inset) {
    if (inset == contentInset_) return;
    // Only the limits change here. The offset stays, and a caller who wants the content to follow,
    // such as the refresh header, moves it itself.
    contentInset_ = inset;
    setNeedsLayout();
}

QPointF ScrollView::minimumContentOffset() const {
    return {-contentInset_.left, -contentInset_.top};
}

QPointF ScrollView::maximumContentOffset() const {
    const QPointF lowest = minimumContentOffset();
    const QSizeF size = bounds().size();
    // 1000 points of content with a bottom inset of 44 in a 600-point view end at 444. Content
    // that fits gets the minimum as its maximum too, so the range is never turned round.
    return {std::max(lowest.x(), contentSize_.width() + contentInset_.right - size.width()),
            std::max(lowest.y(), contentSize_.height() + contentInset_.bottom - size.height())};
}

bool ScrollView::canScrollHorizontally() const {
    return alwaysBounceHorizontal ||
           contentSize_.width() + contentInset_.left + contentInset_.right >
               bounds().width() + 1e-6;
}

bool ScrollView::canScrollVertically() const {
    return alwaysBounceVertical ||
           contentSize_.height() + contentInset_.top + contentInset_.bottom >
               bounds().height() + 1e-6;
}

void ScrollView::setScrollEnabled(bool enabled) {
    scrollEnabled_ = enabled;
    pan_->setEnabled(enabled);
}

void ScrollView::applyContentOffset(const QPointF& offset) {
    if (offset == contentOffset()) return;
    const auto keep = weak_from_this().lock();  // a delegate may release the view
    // The bounds move before anyone is told, so the delegate, and after it the observers, read the
    // new offset.
    setBounds(QRectF(offset, bounds().size()));
    contentOffsetDidChange();
    if (const auto d = delegate()) d->scrollViewDidScroll(*this);
    notify(Event::OffsetChanged);
}

int ScrollView::addObserver(Observer observer) {
    const int id = nextObserverId_++;
    observers_.emplace_back(id, std::move(observer));
    return id;
}

foundation::Subscription ScrollView::observe(Observer observer) {
    const int id = addObserver(std::move(observer));
    // Held weakly, so a subscription may outlive the view. The view must already be owned by a
    // shared pointer, or the observer could not be found for removal.
    return foundation::Subscription([weak = weak_from_this(), id] {
        if (const auto view = std::static_pointer_cast<ScrollView>(weak.lock()))
            view->removeObserver(id);
    });
}

void ScrollView::removeObserver(int id) {
    std::erase_if(observers_, [id](const auto& entry) { return entry.first == id; });
}

void ScrollView::notify(Event event) {
    // Observers may come and go while they run: the loop walks a copy, passes over those removed
    // meanwhile and leaves new ones for the next event.
    const auto observers = observers_;
    for (const auto& [id, observer] : observers) {
        const bool stillThere =
            std::any_of(observers_.begin(), observers_.end(),
                        [id = id](const auto& entry) { return entry.first == id; });
        if (stillThere && observer) observer(event);
    }
}

// --- Gestures ------------------------------------------------------------------------------

bool ScrollView::panMayBegin(const QPointF& delta, const Touch* touch) const {
    if (!scrollEnabled_) return false;
    const bool horizontal = std::abs(delta.x()) > std::abs(delta.y());
    if (horizontal ? !canScrollHorizontally() : !canScrollVertically()) return false;
    // A view inside this one that already took the touch (a nested scroll view, a handle)
    // keeps it.
    if (touch != nullptr) {
        // Goes from the touched view up to, but not into, this one; a recognizer in progress on
        // the way wins unless a delegate lets both run.
        for (View* v = touch->view.lock().get(); v != nullptr && v != this; v = v->superview()) {
            for (const auto& r : v->gestureRecognizers()) {
                if (r == pan_ || !isActive(*r)) continue;
                if (!simultaneous(*r, *pan_)) return false;
            }
        }
    }
    return true;
}

void ScrollView::touchDown() {
    tracking_ = true;
    // Noted before the stop, which clears `motion_`.
    touchStoppedScrolling_ = motion_ != Motion::None;
    if (motion_ != Motion::None) stopMotion();
}

void ScrollView::touchUp() {
    tracking_ = false;
    // A drag still open, or a motion the release started, takes care of the rest position.
    if (dragging_ || motion_ != Motion::None) return;
    // A touch that stopped a bounce or a page snap lets it finish.
    const QPointF offset = contentOffset();
    const QPointF lowest = minimumContentOffset();
    const QPointF highest = maximumContentOffset();
    const bool outside = offset.x() < lowest.x() || offset.y() < lowest.y() ||
                         offset.x() > highest.x() || offset.y() > highest.y();
    if (pagingEnabled) {
        const QPointF target = pagingTarget({});
        if (target != offset) startDeceleration({}, target);
    } else if (outside) {
        startDeceleration({}, std::nullopt);
    }
}

void ScrollView::handlePan(PanGestureRecognizer& pan) {
    using State = GestureRecognizer::State;
    switch (pan.state()) {
        case State::Began: {
            stopMotion();
            const QPointF offset = contentOffset();
            const QPointF lowest = minimumContentOffset();
            const QPointF highest = maximumContentOffset();
            // Continue from where a bounce stands, as if the finger had pulled it there.
            const auto unbanded = [this](double value, double low, double high, double dimension) {
                // Undoes the banding, which exists only with `bounces`. Content standing 50 points
                // past the edge of a 600-point view starts as if pulled about 99, so the first
                // move does not jump.
                if (!bounces) return value;
                if (value < low) return low - unband(low - value, dimension);
                if (value > high) return high + unband(value - high, dimension);
                return value;
            };
            dragStart_ = QPointF(unbanded(offset.x(), lowest.x(), highest.x(), bounds().width()),
                                 unbanded(offset.y(), lowest.y(), highest.y(), bounds().height()));
            const QPointF t = pan.translationInView(this);
            lock_ = Lock::None;
            if (directionalLockEnabled && canScrollHorizontally() && canScrollVertically()) {
                // A start of 30 across and 10 down locks to horizontal, 20 and 15 to neither. The
                // choice holds for the whole drag.
                if (std::abs(t.y()) <= std::abs(t.x()) * 0.5) {
                    lock_ = Lock::Horizontal;
                } else if (std::abs(t.x()) <= std::abs(t.y()) * 0.5) {
                    lock_ = Lock::Vertical;
                }
            }
            dragging_ = true;
            const auto keep = weak_from_this().lock();
            draggingWillBegin();
            if (const auto d = delegate()) d->scrollViewWillBeginDragging(*this);
            notify(Event::DragBegan);
            // Observers hear of the drag before its first move: the refresh footer arms itself on
            // the one to act on the other.
            applyContentOffset(draggedOffset(t));
            break;
        }
        case State::Changed:
            if (dragging_) applyContentOffset(draggedOffset(pan.translationInView(this)));
            break;
        case State::Ended:
            // The offset runs against the finger: one going up at 800 points per second raises the
            // offset at 800.
            if (dragging_) endDragging(-pan.velocityInView(this));
            break;
        case State::Cancelled:
            // No speed, yet content outside its limits still springs back and a paged view still
            // snaps.
            if (dragging_) endDragging({});
            break;
        default:
            break;
    }
}

QPointF ScrollView::draggedOffset(const QPointF& translation) const {
    const QPointF current = contentOffset();
    // Worked out from the drag's start and not from the last step, so banding is not applied on
    // top of banding.
    const QPointF raw = dragStart_ - translation;
    const QPointF lowest = minimumContentOffset();
    const QPointF highest = maximumContentOffset();
    const auto place = [this](double value, double low, double high, double dimension) {
        if (value < low) return bounces ? low - band(low - value, dimension) : low;
        if (value > high) return bounces ? high + band(value - high, dimension) : high;
        return value;
    };
    const bool moveX = canScrollHorizontally() && lock_ != Lock::Vertical;
    const bool moveY = canScrollVertically() && lock_ != Lock::Horizontal;
    return {moveX ? place(raw.x(), lowest.x(), highest.x(), bounds().width()) : current.x(),
            moveY ? place(raw.y(), lowest.y(), highest.y(), bounds().height()) : current.y()};
}

void ScrollView::endDragging(const QPointF& releaseVelocity) {
    const auto keep = weak_from_this().lock();
    QPointF velocity = releaseVelocity;
    if (!canScrollHorizontally() || lock_ == Lock::Vertical) velocity.setX(0);
    if (!canScrollVertically() || lock_ == Lock::Horizontal) velocity.setY(0);

    const QPointF proposed = pagingEnabled ? pagingTarget(velocity) : projectedRest(velocity);
    QPointF target = proposed;
    // The delegate gets points per millisecond, so 1500 points per second arrive as 1.5. It may
    // change the target.
    if (const auto d = delegate()) d->scrollViewWillEndDragging(*this, velocity / 1000.0, &target);
    // Cleared before the event, so that a refresh header whose block ends at once finds no drag
    // and animates back to rest.
    dragging_ = false;
    notify(Event::DragEnded);
    if (motion_ != Motion::None) {
        // An observer started its own animation (a refresh header settling).
        if (const auto d = delegate()) d->scrollViewDidEndDragging(*this, false);
        return;
    }
    // Without paging or a changed target the content simply decays; otherwise a spring takes it to
    // the target.
    const bool toTarget = pagingEnabled || target != proposed;
    if (toTarget) {
        const QPointF lowest = minimumContentOffset();
        const QPointF highest = maximumContentOffset();
        target = QPointF(std::clamp(target.x(), lowest.x(), highest.x()),
                         std::clamp(target.y(), lowest.y(), highest.y()));
    }
    // Read afresh, since an observer of the drag's end may have changed the inset.
    const QPointF offset = contentOffset();
    const QPointF lowest = minimumContentOffset();
    const QPointF highest = maximumContentOffset();
    const bool outside = offset.x() < lowest.x() || offset.y() < lowest.y() ||
                         offset.x() > highest.x() || offset.y() > highest.y();
    const bool moving =
        std::abs(velocity.x()) > kStopVelocity || std::abs(velocity.y()) > kStopVelocity;
    // Content inside its limits, with no more than 10 points per second and no target elsewhere,
    // just stops.
    const bool willDecelerate = outside || moving || (toTarget && target != offset);
    if (const auto d = delegate()) d->scrollViewDidEndDragging(*this, willDecelerate);
    // Asked again, because the delegate may have begun a motion in the call above.
    if (willDecelerate && motion_ == Motion::None && !dragging_) {
        startDeceleration(velocity, toTarget ? std::optional<QPointF>(target) : std::nullopt);
    }
}

void ScrollView::handlePinch(PinchGestureRecognizer& pinch) {
    const auto d = delegate();
    View* zoomed = d ? d->viewForZooming(*this) : nullptr;
    if (zoomed == nullptr) return;
    using State = GestureRecognizer::State;
    if (pinch.state() == State::Began) {
        pinchStartScale_ = zoomScale_;
        // The point under the fingers in the zoomed view's own coordinates, held fixed for the
        // whole pinch.
        pinchAnchor_ = pinch.locationInView(zoomed);
    }
    if (pinch.state() != State::Began && pinch.state() != State::Changed) return;
    const QPointF visible = pinch.locationInView(this) - contentOffset();
    setZoomScale(pinchStartScale_ * pinch.scale, false);
    const QPointF lowest = minimumContentOffset();
    const QPointF highest = maximumContentOffset();
    // Puts the anchor back under the fingers: anchor 100 at scale 2, seen 80 points from the
    // view's edge, needs offset 120. `zoomScale_` is the scale after clamping, not the one asked
    // for.
    const QPointF wanted = pinchAnchor_ * zoomScale_ - visible;
    applyContentOffset(QPointF(std::clamp(wanted.x(), lowest.x(), highest.x()),
                               std::clamp(wanted.y(), lowest.y(), highest.y())));
}

bool ScrollView::scrollToTop() {
    if (!scrollsToTop) return false;
    const auto d = delegate();
    if (d && !d->scrollViewShouldScrollToTop(*this)) return false;
    const QPointF top(contentOffset().x(), -contentInset_.top);
    if (top == contentOffset()) {
        if (d) d->scrollViewDidScrollToTop(*this);
        return true;
    }
    startOffsetAnimation(top, kScrollAnimationDuration, false);
    // Set after the start, which clears it through `stopMotion`. At the end it makes the delegate
    // hear of reaching the top instead of an animation's end.
    scrollingToTop_ = true;
    return true;
}

bool ScrollView::scrollByWheel(const QPointF& deltaPoints) {
    if (!scrollEnabled_ || dragging_) return false;
    const QPointF offset = contentOffset();
    const QPointF lowest = minimumContentOffset();
    const QPointF highest = maximumContentOffset();
    QPointF wanted = offset;
    // An axis with no range is left alone, and the wheel does not pull past an edge.
    if (highest.x() > lowest.x())
        wanted.setX(std::clamp(offset.x() + deltaPoints.x(), lowest.x(), highest.x()));
    if (highest.y() > lowest.y())
        wanted.setY(std::clamp(offset.y() + deltaPoints.y(), lowest.y(), highest.y()));
    if (wanted == offset) return false;
    stopMotion();
    const auto keep = weak_from_this().lock();
    applyContentOffset(wanted);
    notify(Event::WheelScrolled);
    return true;
}

void ScrollView::setZoomScale(double scale, bool animated) {
    // The inner maximum keeps the range valid when the maximum scale is set below the minimum; the
    // minimum then wins.
    scale = std::clamp(scale, minimumZoomScale, std::max(minimumZoomScale, maximumZoomScale));
    const auto d = delegate();
    View* zoomed = d ? d->viewForZooming(*this) : nullptr;
    zoomScale_ = scale;
    if (zoomed == nullptr) return;
    const QSizeF size = zoomed->bounds().size();
    const auto change = [&] {
        zoomed->setTransform(QTransform::fromScale(scale, scale));
        // Keeps the scaled view's corner at the content's origin: 200 by 100 at scale 2 gets
        // centre (200, 100) and covers 400 by 200.
        zoomed->setCenter(QPointF(size.width() * scale / 2, size.height() * scale / 2));
    };
    if (animated) {
        Animation::animate(kScrollAnimationDuration, change);
    } else {
        change();
    }
    // Takes the final size at once, even when the view itself is animated towards it.
    setContentSize(size * scale);
}

// --- Motion --------------------------------------------------------------------------------

QPointF ScrollView::projectedRest(const QPointF& velocity) const {
    const double rate = std::clamp(decelerationRate, 0.5, 0.9999);
    // Sum of a speed that shrinks by the rate each millisecond: at 0.998, 1000 points per second
    // travel about 500 points. The clamp above keeps the logarithm away from zero.
    const double distanceFactor = 1.0 / (-1000.0 * std::log(rate));
    const QPointF rest = contentOffset() + velocity * distanceFactor;
    const QPointF lowest = minimumContentOffset();
    const QPointF highest = maximumContentOffset();
    return {std::clamp(rest.x(), lowest.x(), highest.x()),
            std::clamp(rest.y(), lowest.y(), highest.y())};
}

QPointF ScrollView::pagingTarget(const QPointF& velocity) const {
    const QPointF offset = contentOffset();
    const QPointF lowest = minimumContentOffset();
    const QPointF highest = maximumContentOffset();
    const auto page = [](double value, double v, double size, double low, double high) {
        if (size <= 0) return std::clamp(value, low, high);
        const double p = value / size;
        double target;
        // With 375-point pages and offset 500, a slow release goes to page 1 at 375, a flick
        // forwards to page 2 at 750 and a flick back to page 1.
        if (v > kPagingFlickVelocity) {
            target = std::floor(p) + 1;
        } else if (v < -kPagingFlickVelocity) {
            target = std::ceil(p) - 1;
        } else {
            target = std::round(p);
        }
        return std::clamp(target * size, low, high);
    };
    return {page(offset.x(), velocity.x(), bounds().width(), lowest.x(), highest.x()),
            page(offset.y(), velocity.y(), bounds().height(), lowest.y(), highest.y())};
}

void ScrollView::startOffsetAnimation(const QPointF& target, double seconds, bool reportEnd) {
    stopMotion();
    animationFrom_ = contentOffset();
    animationTo_ = target;
    animationStart_ = now();
    animationDuration_ = seconds;
    animationReportsEnd_ = reportEnd;
    motion_ = Motion::Animating;
    lastTick_ = animationStart_;
    timer_.start(kTickInterval, true, [this] { tick(); });
}

void ScrollView::startDeceleration(const QPointF& velocity, const std::optional<QPointF>& target) {
    stopMotion();
    const QPointF offset = contentOffset();
    x_ = Axis{offset.x(), velocity.x(), target ? std::optional<double>(target->x()) : std::nullopt,
              false};
    y_ = Axis{offset.y(), velocity.y(), target ? std::optional<double>(target->y()) : std::nullopt,
              false};
    motion_ = Motion::Decelerating;
    lastTick_ = now();
    timer_.start(kTickInterval, true, [this] { tick(); });
    const auto keep = weak_from_this().lock();
    // Called last, with the motion already running, so that the delegate can stop or replace it.
    if (const auto d = delegate()) d->scrollViewWillBeginDecelerating(*this);
}

// Tells no one: a motion that is stopped or replaced sends no end report.
void ScrollView::stopMotion() {
    timer_.stop();
    motion_ = Motion::None;
    scrollingToTop_ = false;
}

void ScrollView::stepAxis(Axis& axis, double dt, double minimum, double maximum) const {
    if (axis.done) return;
    double& p = axis.position;
    double& v = axis.velocity;
    // Damping of twice the frequency brings the spring to rest as fast as possible without
    // swinging: stiffness 144, damping 24.
    const double k = kSpringOmega * kSpringOmega;
    const double c = 2 * kSpringOmega;
    if (axis.target) {
        const double rest = *axis.target;
        v += (-k * (p - rest) - c * v) * dt;
        p += v * dt;
        if (!bounces) p = std::clamp(p, minimum, maximum);
        // Near and slow are both needed, or content rushing through its rest would stop there.
        if (std::abs(p - rest) < kSettleDistance && std::abs(v) < kSettleVelocity) {
            p = rest;
            v = 0;
            axis.done = true;
        }
        return;
    }
    // Beyond an edge the decay gives way to the spring, which is what makes a fast scroll bounce.
    if (p < minimum || p > maximum) {
        const double edge = p < minimum ? minimum : maximum;
        if (!bounces) {
            p = edge;
            v = 0;
            axis.done = true;
            return;
        }
        v += (-k * (p - edge) - c * v) * dt;
        p += v * dt;
        if (std::abs(p - edge) < kSettleDistance && std::abs(v) < kSettleVelocity) {
            p = edge;
            v = 0;
            axis.done = true;
        }
        return;
    }
    const double rate = std::clamp(decelerationRate, 0.5, 0.9999);
    // The rate is per millisecond, so the slowing does not depend on the step's length: 0.998 over
    // 1/240 second leaves about 0.992 of the speed.
    v *= std::pow(rate, dt * 1000.0);
    p += v * dt;
    if (!bounces && (p < minimum || p > maximum)) {
        p = std::clamp(p, minimum, maximum);
        v = 0;
        axis.done = true;
    } else if (std::abs(v) < kStopVelocity && p >= minimum && p <= maximum) {
        // Ends only inside the limits; a slow axis past an edge is left to the spring.
        v = 0;
        axis.done = true;
    }
}

void ScrollView::tick() {
    const auto keep = weak_from_this().lock();
    const double t = now();
    if (motion_ == Motion::Animating) {
        const double progress =
            animationDuration_ > 0 ? (t - animationStart_) / animationDuration_ : 1.0;
        if (progress >= 1.0) {
            applyContentOffset(animationTo_);
            // The move's callbacks may have stopped the animation, and then there is no end to
            // report.
            if (motion_ == Motion::Animating) finishAnimation();
            return;
        }
        const double f = easeInOut(progress);
        applyContentOffset(animationFrom_ + (animationTo_ - animationFrom_) * f);
        return;
    }
    if (motion_ != Motion::Decelerating) {
        timer_.stop();
        return;
    }
    // A stalled run loop counts as 0.1 second at most, so the content does not leap; a clock set
    // back counts as no time.
    const double dt = std::clamp(t - lastTick_, 0.0, 0.1);
    lastTick_ = t;
    // Code may have moved the offset since the last step: continue from where it is.
    const QPointF offset = contentOffset();
    x_.position = offset.x();
    y_.position = offset.y();
    const int steps = std::max(1, static_cast<int>(std::ceil(dt / kSubstep)));
    for (int i = 0; i < steps; ++i) {
        // Current limits, so the spring heads for the new edge when a refresh header gives its
        // inset back in mid-motion.
        const QPointF lowest = minimumContentOffset();
        const QPointF highest = maximumContentOffset();
        stepAxis(x_, dt / steps, lowest.x(), highest.x());
        stepAxis(y_, dt / steps, lowest.y(), highest.y());
    }
    applyContentOffset(QPointF(x_.position, y_.position));
    if (motion_ == Motion::Decelerating && x_.done && y_.done) finishDeceleration();
}

void ScrollView::finishDeceleration() {
    // Stopped before the report, so that the delegate can start a new motion from it.
    stopMotion();
    if (const auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
}

void ScrollView::finishAnimation() {
    // Copied first: stopping clears one flag, and a new animation started by the delegate would
    // overwrite the other.
    const bool reportEnd = animationReportsEnd_;
    const bool toTop = scrollingToTop_;
    stopMotion();
    const auto d = delegate();
    if (d && reportEnd) d->scrollViewDidEndScrollingAnimation(*this);
    if (d && toTop) d->scrollViewDidScrollToTop(*this);
}

// --- Refresh decorations -------------------------------------------------------------------

void ScrollView::setRefreshHeader(const std::shared_ptr<RefreshHeader>& header) {
    if (header == refreshHeader_) return;
    // The old header leaves first and takes its share of the inset with it.
    if (refreshHeader_) refreshHeader_->removeFromSuperview();
    refreshHeader_ = header;
    if (!header) return;
    // Lets content shorter than the view be pulled down too. It stays set when the header is
    // removed.
    alwaysBounceVertical = true;
    // A header asked to refresh before this starts doing so here, as it is attached.
    addSubview(header);
    placeRefreshViews();
}

void ScrollView::setRefreshFooter(const std::shared_ptr<RefreshFooter>& footer) {
    if (footer == refreshFooter_) return;
    if (refreshFooter_) refreshFooter_->removeFromSuperview();
    refreshFooter_ = footer;
    if (!footer) return;
    addSubview(footer);
    placeRefreshViews();
}

void ScrollView::placeRefreshViews() {
    const double width = bounds().width();
    if (refreshHeader_) {
        const double h = refreshHeader_->bounds().height();
        refreshHeader_->setFrame(QRectF(0, -h, width, h));
    }
    if (refreshFooter_) {
        const double h = refreshFooter_->bounds().height();
        refreshFooter_->setFrame(QRectF(0, contentSize_.height(), width, h));
    }
}

void ScrollView::boundsSizeChanged() {
    View::boundsSizeChanged();
    placeRefreshViews();
    notify(Event::SizeChanged);
}

void ScrollView::layoutSubviews() {
    placeRefreshViews();
}

std::optional<QRectF> ScrollView::clipOfSubview(const QRectF& frame) const {
    const QSizeF page = bounds().size();
    if (!pagingEnabled || page.isEmpty()) return std::nullopt;
    // The pages from the one holding the low edge to the one holding the high edge, at least
    // one; an edge within a hair of a page's edge lies on that edge.
    const auto pages = [](double low, double high, double size) {
        constexpr double kHair = 1e-6;
        // With 375-point pages a frame from 375 to 750 keeps to page 1, and one from 380 to 760
        // takes pages 1 and 2.
        const double first = std::floor(low / size + kHair);
        const double last = std::max(first + 1, std::ceil(high / size - kHair));
        return std::pair{first * size, last * size};
    };
    const QRectF f = frame.normalized();
    const auto [left, right] = pages(f.left(), f.right(), page.width());
    const auto [top, bottom] = pages(f.top(), f.bottom(), page.height());
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// --- Drawing -------------------------------------------------------------------------------

bool ScrollView::marksDisplayChanges() const {
    return !dragging_ && motion_ == Motion::None;
}

void ScrollView::drawOverlay(QPainter& painter, const QRectF& rect) {
    if (!dragging_ && motion_ == Motion::None) return;
    const QColor color(0, 0, 0, 90);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const QPointF lowest = minimumContentOffset();
    const QPointF highest = maximumContentOffset();
    const QPointF offset = rect.topLeft();
    const double radius = kIndicatorThickness / 2;
    if (showsVerticalScrollIndicator && highest.y() > lowest.y()) {
        const double track = rect.height() - 6;
        const double total = contentSize_.height() + contentInset_.top + contentInset_.bottom;
        // The bar shows the visible share: 600 of 3000 points on a 594-point track give 118.8,
        // with 36 as the least unless the track is shorter.
        const double length =
            std::min(track, std::max(kIndicatorMinimumLength, track * rect.height() / total));
        // Clamped so that the bar stays on its track while the content bounces; the range is above
        // zero by the check above.
        const double fraction =
            std::clamp((offset.y() - lowest.y()) / (highest.y() - lowest.y()), 0.0, 1.0);
        const QRectF bar(rect.right() - 3 - kIndicatorThickness,
                         rect.top() + 3 + (track - length) * fraction, kIndicatorThickness, length);
        painter.drawRoundedRect(bar, radius, radius);
    }
    if (showsHorizontalScrollIndicator && highest.x() > lowest.x()) {
        const double track = rect.width() - 6;
        const double total = contentSize_.width() + contentInset_.left + contentInset_.right;
        const double length =
            std::min(track, std::max(kIndicatorMinimumLength, track * rect.width() / total));
        const double fraction =
            std::clamp((offset.x() - lowest.x()) / (highest.x() - lowest.x()), 0.0, 1.0);
        const QRectF bar(rect.left() + 3 + (track - length) * fraction,
                         rect.bottom() - 3 - kIndicatorThickness, length, kIndicatorThickness);
        painter.drawRoundedRect(bar, radius, radius);
    }
    painter.restore();
}

}  // namespace ui
