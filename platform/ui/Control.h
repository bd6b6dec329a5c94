#pragma once
// The base of controls (buttons, sliders, switches, fields): enabled, selected and highlighted
// states, actions registered for control events, and the tracking of the finger that touched
// the control down. A finger still counts as inside within 70 points of the bounds. A disabled
// control passes its touches on to the next responder. Owned by its superview.

#include "platform/ui/View.h"

#include <functional>
#include <vector>

namespace ui {

class Control : public View {
  public:
    /// The events a control reports to its actions; combine them with `|`.
    enum ControlEvent : unsigned {
        TouchDown = 1u << 0,
        TouchUpInside = 1u << 6,
        TouchUpOutside = 1u << 7,
        TouchCancel = 1u << 8,
        ValueChanged = 1u << 12,
        EditingDidBegin = 1u << 16,
        EditingChanged = 1u << 17,
        EditingDidEnd = 1u << 18,
        AllControlEvents = 0xFFFFFFFFu,
    };
    using ControlEvents = unsigned;

    /// The states a control shows; Normal is none of the others.
    enum ControlState : unsigned {
        Normal = 0,
        Highlighted = 1u << 0,
        Disabled = 1u << 1,
        Selected = 1u << 2,
    };
    using ControlStates = unsigned;

    using Action = std::function<void(Control&)>;

    Control();
    explicit Control(const QRectF& frame);

    [[nodiscard]] bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    [[nodiscard]] bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    [[nodiscard]] bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    /// The combination of Highlighted, Disabled and Selected that holds now.
    [[nodiscard]] ControlStates state() const;

    /// Calls `action` with this control whenever one of `events` happens.
    void addTarget(Action action, ControlEvents events);
    /// Calls the actions registered for any of the events, in the order they were added.
    void sendActionsForControlEvents(ControlEvents events);
    /// Whether the finger that touched down is being followed, and whether it is inside now.
    [[nodiscard]] bool isTracking() const { return tracking_; }
    [[nodiscard]] bool isTouchInside() const { return touchInside_; }

    [[nodiscard]] bool isControl() const override { return true; }
    UI_CLASS_NAME(Control)

    void touchesBegan(const Touches& touches) override;
    void touchesMoved(const Touches& touches) override;
    void touchesEnded(const Touches& touches) override;
    void touchesCancelled(const Touches& touches) override;

  protected:
    /// Tracking hooks for kinds of controls. `beginTracking` returns whether to follow the
    /// finger; `continueTracking` whether to go on following it.
    virtual bool beginTracking(const Touch& touch) {
        (void)touch;
        return true;
    }
    virtual bool continueTracking(const Touch& touch) {
        (void)touch;
        return true;
    }
    virtual void endTracking(const Touch& touch) { (void)touch; }
    virtual void cancelTracking() {}
    /// Called after the enabled, selected or highlighted state changed.
    virtual void stateChanged() {}
    /// Whether a point (in bounds coordinates) counts as inside for a tracked finger.
    [[nodiscard]] bool isInsideForTracking(const QPointF& point) const;

  private:
    struct Target {
        Action action;
        ControlEvents events;
    };
    std::vector<Target> targets_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
};

}  // namespace ui
