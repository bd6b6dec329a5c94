#pragma once
// Gesture recognizers: they watch the touches that go to their view (and its subviews) and turn
// them into taps, long presses, pans, swipes and pinches. The window feeds them; when one
// recognizes its gesture, the others on the same touches fail unless their delegates allow
// simultaneous recognition, and the touches are cancelled in the view.

#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

#include <QPointF>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

class GestureRecognizer;

/// What a page decides about its recognizers. Held weakly.
class GestureRecognizerDelegate {
  public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
    /// Whether the recognizer sees a touch at all; asked when the touch begins.
    virtual bool shouldReceiveTouch(GestureRecognizer&, const Touch&) { return true; }
    virtual bool shouldRecognizeSimultaneouslyWith(GestureRecognizer&, GestureRecognizer&) {
        return false;
    }
};

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
  public:
    enum class State { Possible, Began, Changed, Ended, Cancelled, Failed };
    using Action = std::function<void(GestureRecognizer&)>;

    explicit GestureRecognizer(Action action = {});
    virtual ~GestureRecognizer();

    /// Adds an action called at every state change that matters (began, changed, ended,
    /// cancelled; a discrete gesture's recognition).
    void addTarget(Action action) { actions_.push_back(std::move(action)); }
    [[nodiscard]] State state() const { return state_; }
    [[nodiscard]] View* view() const { return view_; }
    [[nodiscard]] bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    [[nodiscard]] bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    [[nodiscard]] std::shared_ptr<GestureRecognizerDelegate> delegate() const {
        return delegate_.lock();
    }
    /// This recognizer recognizes only once `other` has failed.
    void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);
    /// The centroid of the touches, in a view's coordinates (the window's when null).
    [[nodiscard]] QPointF locationInView(const View* view) const;
    [[nodiscard]] int numberOfTouches() const { return static_cast<int>(touches_.size()); }
    /// The kind, for the automation interface and logs.
    [[nodiscard]] virtual QString kind() const { return QStringLiteral("GestureRecognizer"); }

    // The window's side ---------------------------------------------------------------------
    void attachedTo(View* view) { view_ = view; }
    void receiveTouchesBegan(const Touches& touches);
    void receiveTouchesMoved(const Touches& touches);
    void receiveTouchesEnded(const Touches& touches);
    void receiveTouchesCancelled(const Touches& touches);
    /// Back to Possible once its touches are over.
    void resetIfDone();
    [[nodiscard]] bool hasRecognized() const;
    [[nodiscard]] bool isWaitingForFailureOfOthers() const;
    /// Called by the window when another recognizer took the touches.
    void failBecauseOtherRecognized();
    [[nodiscard]] const std::vector<std::weak_ptr<GestureRecognizer>>& requiredToFail() const {
        return requiredToFail_;
    }
    /// Called by the window when a recognizer this one waits for has failed.
    void otherFailed();

  protected:
    virtual void touchesBegan(const Touches& touches) { (void)touches; }
    virtual void touchesMoved(const Touches& touches) { (void)touches; }
    virtual void touchesEnded(const Touches& touches) { (void)touches; }
    virtual void touchesCancelled(const Touches& touches);
    virtual void reset() {}
    /// Moves to a state; Began and Ended ask the delegate and the recognizers to wait for.
    void setState(State state);
    [[nodiscard]] const std::vector<Touch*>& touches() const { return touches_; }

  private:
    void fire();
    void remember();

    std::vector<Action> actions_;
    State state_ = State::Possible;
    View* view_ = nullptr;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
    std::vector<std::weak_ptr<GestureRecognizer>> requiredToFail_;
    std::vector<Touch*> touches_;
    std::optional<State> pending_;         // a recognition waiting for others to fail
    std::optional<QPointF> lastLocation_;  // where the touches were when they ended
};

/// A tap: touch down and up without moving far, `numberOfTapsRequired` times in a row.
class TapGestureRecognizer : public GestureRecognizer {
  public:
    using GestureRecognizer::GestureRecognizer;
    int numberOfTapsRequired = 1;
    int numberOfTouchesRequired = 1;
    [[nodiscard]] QString kind() const override { return QStringLiteral("TapGestureRecognizer"); }

  protected:
    void touchesBegan(const Touches& touches) override;
    void touchesMoved(const Touches& touches) override;
    void touchesEnded(const Touches& touches) override;
    void reset() override;

  private:
    int taps_ = 0;
    QPointF start_;
    foundation::Timer tooSlow_;
};

/// A press held for `minimumPressDuration` seconds without moving more than
/// `allowableMovement` points; continuous until the finger lifts.
class LongPressGestureRecognizer : public GestureRecognizer {
  public:
    using GestureRecognizer::GestureRecognizer;
    double minimumPressDuration = 0.5;
    double allowableMovement = 10;
    [[nodiscard]] QString kind() const override {
        return QStringLiteral("LongPressGestureRecognizer");
    }

  protected:
    void touchesBegan(const Touches& touches) override;
    void touchesMoved(const Touches& touches) override;
    void touchesEnded(const Touches& touches) override;
    void reset() override;

  private:
    QPointF start_;
    foundation::Timer hold_;
};

/// A drag: begins after the finger moved 10 points; reports translation and velocity.
class PanGestureRecognizer : public GestureRecognizer {
  public:
    using GestureRecognizer::GestureRecognizer;
    [[nodiscard]] QPointF translationInView(const View* view) const;
    void setTranslation(const QPointF& translation, const View* view);
    /// Points per second, from the last moves.
    [[nodiscard]] QPointF velocityInView(const View* view) const;
    [[nodiscard]] QString kind() const override { return QStringLiteral("PanGestureRecognizer"); }

  protected:
    void touchesBegan(const Touches& touches) override;
    void touchesMoved(const Touches& touches) override;
    void touchesEnded(const Touches& touches) override;
    void reset() override;

  private:
    QPointF origin_;  // window coordinates where the translation is zero
    QPointF last_;
    double lastTime_ = 0;
    QPointF velocity_;
};

/// A quick stroke in one direction (at least 50 points within 0.5 s, mostly along it).
class SwipeGestureRecognizer : public GestureRecognizer {
  public:
    enum Direction : unsigned { Right = 1, Left = 2, Up = 4, Down = 8 };
    using GestureRecognizer::GestureRecognizer;
    unsigned direction = Right;
    [[nodiscard]] QString kind() const override { return QStringLiteral("SwipeGestureRecognizer"); }

  protected:
    void touchesBegan(const Touches& touches) override;
    void touchesMoved(const Touches& touches) override;
    void touchesEnded(const Touches& touches) override;

  private:
    QPointF start_;
    double startTime_ = 0;
};

/// Two fingers moving apart or together; `scale` is their distance over the starting one.
class PinchGestureRecognizer : public GestureRecognizer {
  public:
    using GestureRecognizer::GestureRecognizer;
    double scale = 1.0;
    double velocity = 0.0;
    [[nodiscard]] QString kind() const override { return QStringLiteral("PinchGestureRecognizer"); }

  protected:
    void touchesBegan(const Touches& touches) override;
    void touchesMoved(const Touches& touches) override;
    void touchesEnded(const Touches& touches) override;
    void reset() override;

  private:
    double startDistance_ = 0;
    double lastTime_ = 0;
};

}  // namespace ui
