#pragma once
// The view tree. A view has a frame in its superview's coordinates, bounds with an origin that
// shifts its content, a transform about its centre that applies to its subtree, alpha, a
// background colour and layer properties. Views do not clip unless asked. Views are held by
// shared pointers: a superview owns its subviews, and a view knows its superview weakly.

#include "platform/ui/Types.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QTransform>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

/// Declares the class name a view or a view controller reports to the automation interface
/// ("class" in the view tree): `UI_CLASS_NAME(LoginViewController)` in the class body.
#define UI_CLASS_NAME(Name)                            \
    [[nodiscard]] QString className() const override { \
        return QStringLiteral(#Name);                  \
    }

namespace ui {

class GestureRecognizer;
class View;
class ViewController;
class Window;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

/// One finger on the screen, from touch-down to lift.
struct Touch {
    int id = 0;
    TouchPhase phase = TouchPhase::Began;
    QPointF windowLocation;
    QPointF previousWindowLocation;
    QPointF startWindowLocation;
    double timestamp = 0;
    int tapCount = 1;
    std::weak_ptr<View> view;  ///< the view hit when the touch began
    Window* window = nullptr;

    /// The location in a view's coordinates (the window's when `view` is null).
    [[nodiscard]] QPointF locationIn(const View* view) const;
    [[nodiscard]] QPointF previousLocationIn(const View* view) const;
};

using Touches = std::vector<Touch*>;

/// Something that takes touches and motions, and passes what it does not handle on.
class Responder {
  public:
    virtual ~Responder() = default;
    /// The next responder: a view's controller (if it is a controller's root view), else its
    /// superview; a controller's next is its view's superview.
    [[nodiscard]] virtual Responder* nextResponder() const { return nullptr; }
    virtual void touchesBegan(const Touches& touches);
    virtual void touchesMoved(const Touches& touches);
    virtual void touchesEnded(const Touches& touches);
    virtual void touchesCancelled(const Touches& touches);
    /// A shake of the device ended.
    virtual void motionShakeEnded();

    [[nodiscard]] virtual bool canBecomeFirstResponder() const { return false; }
    /// Makes this the window's first responder (keyboard input goes to it).
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    [[nodiscard]] bool isFirstResponder() const;
    /// The window the responder is in, if any.
    [[nodiscard]] virtual Window* responderWindow() const { return nullptr; }
    /// Called when the responder became or stopped being first (keyboards show and hide).
    virtual void becameFirstResponder() {}
    virtual void resignedFirstResponder() {}
};

/// Layer properties of a view.
struct Layer {
    double cornerRadius = 0;
    double borderWidth = 0;
    QColor borderColor = Qt::black;
    QColor shadowColor = Qt::black;
    double shadowOpacity = 0;
    QPointF shadowOffset{0, -3};
    double shadowRadius = 3;
};

class View : public Responder, public std::enable_shared_from_this<View> {
  public:
    View();
    explicit View(const QRectF& frame);
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Geometry ------------------------------------------------------------------------------
    /// The frame in the superview's coordinates (the bounding box when transformed).
    [[nodiscard]] QRectF frame() const;
    void setFrame(const QRectF& frame);
    [[nodiscard]] QRectF bounds() const { return bounds_; }
    void setBounds(const QRectF& bounds);
    [[nodiscard]] QPointF center() const { return center_; }
    void setCenter(const QPointF& center);
    [[nodiscard]] const QTransform& transform() const { return transform_; }
    void setTransform(const QTransform& transform);

    // Hierarchy -----------------------------------------------------------------------------
    [[nodiscard]] View* superview() const { return superview_; }
    [[nodiscard]] const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
    void insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling);
    void insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling);
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    void removeFromSuperview();
    [[nodiscard]] bool isDescendantOf(const View* view) const;
    [[nodiscard]] virtual Window* window() const;
    [[nodiscard]] int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    /// This view or the first descendant (depth first) with the tag.
    [[nodiscard]] View* viewWithTag(int tag);

    // Appearance ----------------------------------------------------------------------------
    [[nodiscard]] double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    [[nodiscard]] bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    /// The background colour; an invalid colour is clear.
    [[nodiscard]] const QColor& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& color);
    [[nodiscard]] bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips);
    [[nodiscard]] ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode) { contentMode_ = mode; }
    [[nodiscard]] Layer& layer() { return layer_; }
    [[nodiscard]] const Layer& layer() const { return layer_; }
    [[nodiscard]] const QColor& tintColor() const;
    /// Every view below that draws with the tint is drawn again at the next frame.
    void setTintColor(const QColor& color);

    // Touches -------------------------------------------------------------------------------
    [[nodiscard]] bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    [[nodiscard]] bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }
    /// The deepest visible, interactive view under the point (in this view's coordinates);
    /// hidden views, views below alpha 0.01 and views with interaction off take no touches.
    [[nodiscard]] virtual View* hitTest(const QPointF& point);
    [[nodiscard]] virtual bool pointInside(const QPointF& point) const;
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const GestureRecognizer* recognizer);
    [[nodiscard]] const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers()
        const {
        return recognizers_;
    }

    // Layout and drawing --------------------------------------------------------------------
    /// Places the subviews; called before drawing when the layout was marked as needed.
    virtual void layoutSubviews() {}
    void setNeedsLayout();
    /// Lays out this view when marked, then every subview below it that is marked; subtrees with
    /// nothing marked are not visited.
    void layoutIfNeeded();
    [[nodiscard]] virtual QSizeF sizeThatFits(const QSizeF& size) const;
    void sizeToFit();
    /// Draws the view's own content (after its background) in bounds coordinates.
    virtual void draw(QPainter& painter, const QRectF& rect);
    /// Draws over the subviews (scroll indicators, focus rings); nothing by default.
    virtual void drawOverlay(QPainter& painter, const QRectF& rect);
    /// What the view's own drawing (draw, drawOverlay) shows changed: its place on the screen is
    /// drawn again at the next frame. Changes of its geometry, alpha, colours, layer, hiding,
    /// subviews and animations are seen without it.
    void setNeedsDisplay() { ++displayVersion_; }
    /// Counts the setNeedsDisplay() calls; frames compare it.
    [[nodiscard]] std::uint32_t displayVersion() const { return displayVersion_; }
    /// True while the view's own drawing shows nothing that changes without a setNeedsDisplay()
    /// call or a change of the view's own properties. The screen redraws views that draw content
    /// of their own and say false here at every frame. A subclass overriding draw or
    /// drawOverlay of a class that says true marks its own changes too, or says false. Overrides
    /// do not call View::draw or View::drawOverlay (they draw nothing).
    [[nodiscard]] virtual bool marksDisplayChanges() const { return false; }
    /// Where the view's own drawing may reach, in bounds coordinates: its bounds, unless the
    /// class draws beyond them (a picture filling past the edges of a view that does not clip).
    [[nodiscard]] virtual QRectF ownDrawingExtent() const { return bounds_; }
    /// A rectangle in bounds coordinates that the view's own drawing fills with opaque pixels,
    /// hiding what lies below, where the class knows one (nothing by default).
    [[nodiscard]] virtual QRectF opaqueDrawingRect() const { return {}; }
    /// The rectangle in bounds coordinates that a subview standing at `frame` (in the same
    /// coordinates) is drawn within, besides the clips of this view and those above it; none by
    /// default. A pager gives each page its own pages, so that none draws into its neighbours.
    [[nodiscard]] virtual std::optional<QRectF> clipOfSubview(const QRectF& frame) const {
        (void)frame;
        return std::nullopt;
    }
    /// This view and its subtree as an image, at the given scale (the screen's by default).
    [[nodiscard]] QImage renderImage(double scale = 0) const;
    /// The area the view and its subtree cover when drawn (bounds, shadow, subviews not clipped
    /// away), in bounds coordinates; nothing while an animation moves a view of the subtree, as
    /// what is drawn then is not where the views stand. Drawing skips subtrees out of sight by it.
    /// A view draws its own content inside its bounds.
    [[nodiscard]] std::optional<QRectF> drawnExtent() const;
    /// The view's place or its subtree changed in a way the views above cannot see (an animation
    /// began or ended): the extents kept above it are measured again.
    void invalidateExtent();
    /// The drawn extent of each subview in this view's bounds coordinates, in the order of
    /// `subviews()` (unbounded for a subview without one), kept between frames with
    /// `drawnExtent`: drawing tests these rectangles and touches only the subviews that may show.
    [[nodiscard]] const std::vector<QRectF>& subviewExtents() const {
        if (!subviewsExtentValid_) measureSubviews();
        return subviewExtents_;
    }

    // Coordinates ---------------------------------------------------------------------------
    /// Converts a point from this view's coordinates to another view's (the window's when null).
    [[nodiscard]] QPointF convertPointTo(const QPointF& point, const View* view) const;
    [[nodiscard]] QPointF convertPointFrom(const QPointF& point, const View* view) const;
    [[nodiscard]] QRectF convertRectTo(const QRectF& rect, const View* view) const;
    [[nodiscard]] QRectF convertRectFrom(const QRectF& rect, const View* view) const;
    /// The mapping from this view's bounds coordinates to the root's coordinates.
    [[nodiscard]] QTransform transformToRoot() const;
    /// The mapping from this view's bounds coordinates to its superview's bounds coordinates.
    [[nodiscard]] QTransform transformToSuperview() const;

    // Description ---------------------------------------------------------------------------
    [[nodiscard]] const QString& accessibilityIdentifier() const {
        return accessibilityIdentifier_;
    }
    void setAccessibilityIdentifier(const QString& id) { accessibilityIdentifier_ = id; }
    /// The class name shown by the automation interface; subclasses declare theirs with
    /// UI_CLASS_NAME.
    [[nodiscard]] virtual QString className() const { return QStringLiteral("View"); }
    /// Text shown by the view (labels, buttons, fields), for the automation interface.
    [[nodiscard]] virtual QString displayedText() const { return {}; }
    /// The named image the view shows, if any.
    [[nodiscard]] virtual QString displayedImageName() const { return {}; }
    /// The controller whose root view this is, if any.
    [[nodiscard]] ViewController* viewController() const { return controller_; }
    void setViewController(ViewController* controller) { controller_ = controller; }

    /// True for controls (buttons, sliders, switches): a superview's tap recognizer leaves
    /// their touches alone.
    [[nodiscard]] virtual bool isControl() const { return false; }
    /// True only for windows, the roots of the trees that are drawn.
    [[nodiscard]] virtual bool isWindow() const { return false; }

    [[nodiscard]] Responder* nextResponder() const override;
    [[nodiscard]] Window* responderWindow() const override { return window(); }

  protected:
    virtual void willMoveToSuperview(View* newSuperview) { (void)newSuperview; }
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}
    /// Called after the bounds size changed.
    virtual void boundsSizeChanged() { setNeedsLayout(); }

  private:
    friend struct DisplayAccess;  // the compositor's
    // Whether the base draw and drawOverlay were reached while drawing a view: if so, the view's
    // class draws nothing of its own. Set while drawing, on the drawing thread.
    static bool& baseDrawingReached();

    void attach(const std::shared_ptr<View>& view, std::size_t index);
    void detachFromSuperview();
    void notifyWindowChange();
    void measureSubviews() const;
    // The kept extents of this view's subviews no longer hold (nor those of the views above).
    void invalidateSubviewExtents();

    QPointF center_;
    QRectF bounds_;
    QTransform transform_;
    View* superview_ = nullptr;
    std::vector<std::shared_ptr<View>> subviews_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    int tag_ = 0;
    double alpha_ = 1.0;
    bool hidden_ = false;
    QColor backgroundColor_;
    bool clipsToBounds_ = false;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    Layer layer_;
    QColor tintColor_;
    bool userInteractionEnabled_ = true;
    bool multipleTouchEnabled_ = false;
    bool needsLayout_ = true;
    bool subtreeNeedsLayout_ = false;  // a view below is marked
    QString accessibilityIdentifier_;
    ViewController* controller_ = nullptr;
    // The subviews' drawn extents in bounds coordinates, one by one and their union, kept
    // between frames. When they are not valid here, they are not valid in any superview that
    // depends on them.
    mutable std::vector<QRectF> subviewExtents_;
    mutable QRectF subviewsExtent_;
    mutable bool subviewsExtentValid_ = false;
    mutable bool subviewsExtentBounded_ = true;
    // Frames tell views apart by this number, which no other view of the process had.
    const std::uint64_t identity_;
    std::uint32_t displayVersion_ = 0;
    // Learned from the first drawing: 0 not known yet, 1 nothing of its own, 2 content.
    mutable std::uint8_t ownDrawing_ = 0;
};

/// Makes a view of a kind: `auto label = ui::make<ui::Label>(QRectF(0, 0, 100, 20));`
template <typename T, typename... Args>
std::shared_ptr<T> make(Args&&... args) {
    return std::make_shared<T>(std::forward<Args>(args)...);
}

}  // namespace ui
