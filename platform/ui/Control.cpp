/*
 * Turns raw touches into a highlight, optional tracking and actions sent to registered targets. A
 * touch sequence sets its flags at the start, refreshes them on each move and clears them at the
 * end or on cancel. The setters report to stateChanged() only when a value really changes, so
 * repeated moves inside the control cost nothing there. While disabled, the control passes touches
 * to View.
 */
#include "platform/ui/Control.h"

namespace ui {

namespace {

// Widens each side of the bounds: with bounds of 100 x 40 at the origin, x from -70 to 170 and y
// from -70 to 110 still count as inside.
constexpr double kTrackingSlop = 70;

}  // namespace

Control::Control() = default;

Control::Control(const QRectF& frame) : View(frame) {}

void Control::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    stateChanged();
}

void Control::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    stateChanged();
}

void Control::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    stateChanged();
}

// Flags combine, so a disabled, selected control yields both bits.
Control::ControlStates Control::state() const {
    ControlStates s = Normal;
    if (highlighted_) s |= Highlighted;
    if (!enabled_) s |= Disabled;
    if (selected_) s |= Selected;
    return s;
}

void Control::addTarget(Action action, ControlEvents events) {
    if (action && events != 0) targets_.push_back({std::move(action), events});
}

void Control::sendActionsForControlEvents(ControlEvents events) {
    // An action may remove or release this control, or add targets: keep both steady.
    const auto keep = weak_from_this().lock();
    const auto targets = targets_;
    // One matching bit is enough, and a target runs once per send however many bits match. Targets
    // added by an action wait for the next send.
    for (const Target& t : targets) {
        if ((t.events & events) != 0) t.action(*this);
    }
}

bool Control::isInsideForTracking(const QPointF& point) const {
    return bounds()
        .adjusted(-kTrackingSlop, -kTrackingSlop, kTrackingSlop, kTrackingSlop)
        .contains(point);
}

void Control::touchesBegan(const Touches& touches) {
    if (!enabled_ || touches.empty()) {
        View::touchesBegan(touches);
        return;
    }
    const Touch& touch = *touches.front();
    touchInside_ = true;
    tracking_ = beginTracking(touch);
    setHighlighted(true);
    sendActionsForControlEvents(TouchDown);
}

void Control::touchesMoved(const Touches& touches) {
    if (!enabled_ || touches.empty()) {
        View::touchesMoved(touches);
        return;
    }
    const Touch& touch = *touches.front();
    touchInside_ = isInsideForTracking(touch.locationIn(this));
    setHighlighted(touchInside_);
    // Once continueTracking() returns false it is not asked again during this touch, but
    // highlighting and the final event go on.
    if (tracking_) tracking_ = continueTracking(touch);
}

void Control::touchesEnded(const Touches& touches) {
    if (!enabled_ || touches.empty()) {
        View::touchesEnded(touches);
        return;
    }
    const Touch& touch = *touches.front();
    touchInside_ = isInsideForTracking(touch.locationIn(this));
    const bool wasTracking = tracking_;
    tracking_ = false;
    setHighlighted(false);
    if (wasTracking) endTracking(touch);
    sendActionsForControlEvents(touchInside_ ? TouchUpInside : TouchUpOutside);
    touchInside_ = false;
}

void Control::touchesCancelled(const Touches& touches) {
    if (!enabled_) {
        View::touchesCancelled(touches);
        return;
    }
    // Needs no touch position, hence no check for an empty set.
    const bool wasTracking = tracking_;
    tracking_ = false;
    touchInside_ = false;
    setHighlighted(false);
    if (wasTracking) cancelTracking();
    sendActionsForControlEvents(TouchCancel);
}

}  // namespace ui
