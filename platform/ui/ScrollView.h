#pragma once
// A view whose bounds origin is the content offset: its subviews are the content, moved by
// dragging with its own pan recognizer, by code, or by the mouse wheel. Past the edges it
// rubber-bands when bouncing is on; on release it decelerates, snaps to pages or springs back,
// all on the run loop's clock. It reports to a weak delegate, and to offset observers that
// decorations (refresh header and footer) use. Its superview owns it like any view.

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Subscription.h"
#include "platform/ui/Types.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

class GestureRecognizer;
class GestureRecognizerDelegate;
class PanGestureRecognizer;
class PinchGestureRecognizer;
class RefreshFooter;
class RefreshHeader;
class ScrollView;

/// What a page hears from a scroll view. Held weakly; every call has an empty default.
class ScrollViewDelegate {
  public:
    virtual ~ScrollViewDelegate() = default;
    /// The offset changed: by a drag, a deceleration, an animation, the wheel or code.
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    /// The finger lifts; `velocity` is in points per millisecond, and the page may change where
    /// the scrolling comes to rest by writing `targetContentOffset`.
    virtual void scrollViewWillEndDragging(ScrollView&, const QPointF& velocity,
                                           QPointF* targetContentOffset) {
        (void)velocity;
        (void)targetContentOffset;
    }
    virtual void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) {
        (void)willDecelerate;
    }
    virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    /// An animated offset change made in code has finished.
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
    virtual bool scrollViewShouldScrollToTop(ScrollView&) { return true; }
    virtual void scrollViewDidScrollToTop(ScrollView&) {}
    /// The content view that pinching scales; none means no zooming.
    virtual View* viewForZooming(ScrollView&) { return nullptr; }
};

class ScrollView : public View {
  public:
    /// Deceleration rates: the fraction of the velocity kept per millisecond.
    static constexpr double kDecelerationNormal = 0.998;
    static constexpr double kDecelerationFast = 0.99;
    /// Duration of an animated `setContentOffset`.
    static constexpr double kScrollAnimationDuration = 0.3;

    /// What offset observers are told.
    enum class Event {
        OffsetChanged,  ///< the offset moved, for any reason
        SizeChanged,    ///< the content size or the view's size changed
        DragBegan,      ///< the user started dragging
        DragEnded,      ///< the finger lifted after a drag, before any deceleration
        WheelScrolled,  ///< the wheel moved the offset
    };
    using Observer = std::function<void(Event)>;

    ScrollView();
    explicit ScrollView(const QRectF& frame);
    ~ScrollView() override;

    UI_CLASS_NAME(ScrollView)

    // Content -------------------------------------------------------------------------------
    [[nodiscard]] QSizeF contentSize() const { return contentSize_; }
    /// Sets the content size; an offset left past the new end is pulled back when idle.
    void setContentSize(const QSizeF& size);
    [[nodiscard]] QPointF contentOffset() const { return bounds().topLeft(); }
    /// Moves the content; animated over 0.3 s, ending with did-end-scrolling-animation.
    void setContentOffset(const QPointF& offset, bool animated = false);
    /// Moves the content over the given seconds without the end-of-animation call, for
    /// decorations such as the refresh header.
    void animateContentOffset(const QPointF& offset, double seconds);
    [[nodiscard]] const EdgeInsets& contentInset() const { return contentInset_; }
    /// Changes the margins around the content; the offset stays where it is.
    void setContentInset(const EdgeInsets& inset);
    /// The smallest and largest offsets at rest.
    [[nodiscard]] QPointF minimumContentOffset() const;
    [[nodiscard]] QPointF maximumContentOffset() const;

    // Behaviour -----------------------------------------------------------------------------
    bool bounces = true;
    bool alwaysBounceVertical = false;
    bool alwaysBounceHorizontal = false;
    bool pagingEnabled = false;
    bool showsVerticalScrollIndicator = true;
    bool showsHorizontalScrollIndicator = true;
    bool scrollsToTop = true;
    bool directionalLockEnabled = false;
    double decelerationRate = kDecelerationNormal;
    [[nodiscard]] bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled);

    // State ---------------------------------------------------------------------------------
    /// A finger is down on the scroll view (it may not have moved yet).
    [[nodiscard]] bool isTracking() const { return tracking_; }
    [[nodiscard]] bool isDragging() const { return dragging_; }
    [[nodiscard]] bool isDecelerating() const { return motion_ == Motion::Decelerating; }
    /// Whether the view can move along an axis: content larger than the bounds minus the
    /// insets, or always-bounce on that axis.
    [[nodiscard]] bool canScrollHorizontally() const;
    [[nodiscard]] bool canScrollVertically() const;

    // Delegate and observers ----------------------------------------------------------------
    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    [[nodiscard]] std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
    /// Calls the observer at each event (offset and size changes, drag start and end, wheel)
    /// until the returned subscription ends (it may outlive the scroll view).
    [[nodiscard]] foundation::Subscription observe(Observer observer);
    /// The older form: returns an id for `removeObserver`.
    int addObserver(Observer observer);
    void removeObserver(int id);

    // Gestures ------------------------------------------------------------------------------
    /// The recognizer that drags the content; pages may observe it or wait for it to fail.
    [[nodiscard]] const std::shared_ptr<PanGestureRecognizer>& panGestureRecognizer() const;
    [[nodiscard]] const std::shared_ptr<PinchGestureRecognizer>& pinchGestureRecognizer() const;

    /// Scrolls to the top, animated, when scrolls-to-top is on and the delegate agrees; the
    /// delegate hears did-scroll-to-top at the end. Returns whether it scrolls.
    bool scrollToTop();
    /// Moves the offset by the wheel's amount (positive y towards the end), kept within range.
    /// Returns whether the offset moved.
    bool scrollByWheel(const QPointF& deltaPoints);

    // Zooming -------------------------------------------------------------------------------
    double minimumZoomScale = 1.0;
    double maximumZoomScale = 1.0;
    [[nodiscard]] double zoomScale() const { return zoomScale_; }
    /// Scales the delegate's zooming view within the limits; the content size follows.
    void setZoomScale(double scale, bool animated = false);

    // Refresh decorations -------------------------------------------------------------------
    /// Puts a pull-to-refresh header above the content (replacing the previous one); it turns
    /// on always-bounce-vertical so that short content can be pulled.
    void setRefreshHeader(const std::shared_ptr<RefreshHeader>& header);
    [[nodiscard]] const std::shared_ptr<RefreshHeader>& refreshHeader() const {
        return refreshHeader_;
    }
    /// Puts a load-more footer below the content (replacing the previous one).
    void setRefreshFooter(const std::shared_ptr<RefreshFooter>& footer);
    [[nodiscard]] const std::shared_ptr<RefreshFooter>& refreshFooter() const {
        return refreshFooter_;
    }

    void layoutSubviews() override;
    /// With paging on, a subview is drawn within the pages its frame lies on (its frame's
    /// edges taken out to the pages' edges): what a page holds never shows on its neighbours.
    [[nodiscard]] std::optional<QRectF> clipOfSubview(const QRectF& frame) const override;
    void drawOverlay(QPainter& painter, const QRectF& rect) override;
    /// At rest it draws no indicators; while dragged or moving they are drawn every frame.
    [[nodiscard]] bool marksDisplayChanges() const override;

  protected:
    /// Called after the offset changed, before the delegate and the observers hear of it;
    /// lists place their visible rows here.
    virtual void contentOffsetDidChange() {}
    /// Called when the user starts dragging, before the delegate hears of it.
    virtual void draggingWillBegin() {}
    /// Whether the last touch-down stopped a deceleration or animation (such a touch selects
    /// nothing).
    [[nodiscard]] bool touchStoppedScrolling() const { return touchStoppedScrolling_; }
    void boundsSizeChanged() override;

  private:
    class PanRecognizer;
    class PinchDelegate;
    enum class Motion { None, Decelerating, Animating };

    struct Axis {
        double position = 0;
        double velocity = 0;
        std::optional<double> target;  // a spring to this point instead of free decay
        bool done = true;
    };

    void setUp();
    void applyContentOffset(const QPointF& offset);
    void notify(Event event);
    void placeRefreshViews();

    // Gesture handling.
    [[nodiscard]] bool panMayBegin(const QPointF& delta, const Touch* touch) const;
    void touchDown();
    void touchUp();
    void handlePan(PanGestureRecognizer& pan);
    void handlePinch(PinchGestureRecognizer& pinch);
    [[nodiscard]] QPointF draggedOffset(const QPointF& translation) const;
    void endDragging(const QPointF& velocity);

    // Motion on the run loop's clock.
    void startOffsetAnimation(const QPointF& target, double seconds, bool reportEnd);
    void startDeceleration(const QPointF& velocity, const std::optional<QPointF>& target);
    void stopMotion();
    void tick();
    void stepAxis(Axis& axis, double dt, double minimum, double maximum) const;
    void finishDeceleration();
    void finishAnimation();
    [[nodiscard]] QPointF pagingTarget(const QPointF& velocity) const;
    [[nodiscard]] QPointF projectedRest(const QPointF& velocity) const;

    QSizeF contentSize_;
    EdgeInsets contentInset_;
    bool scrollEnabled_ = true;
    bool tracking_ = false;
    bool dragging_ = false;
    bool touchStoppedScrolling_ = false;
    Motion motion_ = Motion::None;
    std::weak_ptr<ScrollViewDelegate> delegate_;
    std::vector<std::pair<int, Observer>> observers_;
    int nextObserverId_ = 1;

    std::shared_ptr<PanGestureRecognizer> pan_;
    std::shared_ptr<PinchGestureRecognizer> pinch_;
    std::shared_ptr<GestureRecognizerDelegate> pinchDelegate_;
    QPointF dragStart_;  // the unbanded offset where the drag began
    enum class Lock { None, Horizontal, Vertical } lock_ = Lock::None;

    foundation::Timer timer_;
    double lastTick_ = 0;
    Axis x_;
    Axis y_;
    // Offset animation.
    QPointF animationFrom_;
    QPointF animationTo_;
    double animationStart_ = 0;
    double animationDuration_ = 0;
    bool animationReportsEnd_ = false;
    bool scrollingToTop_ = false;

    double zoomScale_ = 1.0;
    double pinchStartScale_ = 1.0;
    QPointF pinchAnchor_;

    std::shared_ptr<RefreshHeader> refreshHeader_;
    std::shared_ptr<RefreshFooter> refreshFooter_;
};

}  // namespace ui
