/*
 * Drives tap, long press, pan, swipe and pinch recognition through one state machine. The receive
 * methods keep touches_ up to date and pass events to the subclass, which measures movement and
 * asks setState for a new state. There a step is refused, held until other recognizers fail, or
 * reported to the actions through fire. A recognizer that waits stays Possible with its step in
 * pending_ and an entry in the waiting list; notifyFailure wakes it when another one fails. Once
 * the fingers are up, resetIfDone brings a finished recognizer back to Possible.
 */
#include "platform/ui/GestureRecognizer.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Recognizers holding a recognition until others fail.
std::vector<std::weak_ptr<GestureRecognizer>>& waiting() {
    static std::vector<std::weak_ptr<GestureRecognizer>> list;
    return list;
}

void notifyFailure() {
    // A copy, because otherFailed can run actions that change the list while it is walked. Entries
    // that no longer wait, or whose recognizer is gone, are erased afterwards.
    auto list = waiting();
    for (const auto& weak : list) {
        if (const auto r = weak.lock()) r->otherFailed();
    }
    std::erase_if(waiting(), [](const auto& w) {
        const auto r = w.lock();
        return !r || !r->isWaitingForFailureOfOthers();
    });
}

double distance(const QPointF& a, const QPointF& b) {
    return QLineF(a, b).length();
}

}  // namespace

GestureRecognizer::GestureRecognizer(Action action) {
    if (action) actions_.push_back(std::move(action));
}

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled && (state_ == State::Began || state_ == State::Changed))
        setState(State::Cancelled);
}

void GestureRecognizer::requireGestureRecognizerToFail(
    const std::shared_ptr<GestureRecognizer>& other) {
    // Later read through lock(), so a recognizer that has been destroyed no longer blocks this
    // one.
    requiredToFail_.push_back(other);
}

QPointF GestureRecognizer::locationInView(const View* view) const {
    if (touches_.empty()) return lastLocation_ ? *lastLocation_ : QPointF();
    QPointF sum;
    for (const Touch* t : touches_) sum += t->windowLocation;
    const QPointF centroid = sum / static_cast<double>(touches_.size());
    return view != nullptr ? view->convertPointFrom(centroid, nullptr) : centroid;
}

void GestureRecognizer::receiveTouchesBegan(const Touches& touches) {
    for (Touch* t : touches) touches_.push_back(t);
    touchesBegan(touches);
}

void GestureRecognizer::receiveTouchesMoved(const Touches& touches) {
    touchesMoved(touches);
}

void GestureRecognizer::receiveTouchesEnded(const Touches& touches) {
    touchesEnded(touches);
    // The lifted fingers stay in touches_ until the subclass has run and their centroid is
    // remembered; removing them earlier would lose the end position.
    remember();
    std::erase_if(touches_, [&](Touch* t) {
        return std::find(touches.begin(), touches.end(), t) != touches.end();
    });
}

void GestureRecognizer::receiveTouchesCancelled(const Touches& touches) {
    touchesCancelled(touches);
    remember();
    std::erase_if(touches_, [&](Touch* t) {
        return std::find(touches.begin(), touches.end(), t) != touches.end();
    });
}

void GestureRecognizer::remember() {
    if (!touches_.empty()) {
        QPointF sum;
        for (const Touch* t : touches_) sum += t->windowLocation;
        lastLocation_ = sum / static_cast<double>(touches_.size());
    }
}

void GestureRecognizer::touchesCancelled(const Touches&) {
    if (state_ == State::Began || state_ == State::Changed) {
        setState(State::Cancelled);
    } else if (state_ == State::Possible) {
        setState(State::Failed);
    }
}

void GestureRecognizer::resetIfDone() {
    // A recognizer with a held step is still Possible and is left untouched below, so it can fire
    // after the fingers are up. The state is set directly, which runs no actions.
    if (!touches_.empty()) return;
    if (state_ == State::Ended || state_ == State::Cancelled || state_ == State::Failed) {
        state_ = State::Possible;
        pending_.reset();
        reset();
    }
}

bool GestureRecognizer::hasRecognized() const {
    return state_ == State::Began || state_ == State::Changed || state_ == State::Ended;
}

bool GestureRecognizer::isWaitingForFailureOfOthers() const {
    return pending_.has_value();
}

void GestureRecognizer::failBecauseOtherRecognized() {
    if (state_ == State::Possible) {
        pending_.reset();
        setState(State::Failed);
    } else if (state_ == State::Began || state_ == State::Changed) {
        setState(State::Cancelled);
    }
}

void GestureRecognizer::otherFailed() {
    if (!pending_) return;
    for (const auto& weak : requiredToFail_) {
        const auto other = weak.lock();
        if (other && other->state() != State::Failed) return;
    }
    const State s = *pending_;
    pending_.reset();
    // Written directly, since setState has already asked the delegate about this step and would go
    // through the required recognizers again.
    state_ = s;
    fire();
}

void GestureRecognizer::setState(State state) {
    const bool recognizing =
        state_ == State::Possible && (state == State::Began || state == State::Ended);
    if (recognizing) {
        const auto d = delegate_.lock();
        if (!enabled_ || (d && !d->gestureRecognizerShouldBegin(*this))) {
            // The state must be Failed before notifyFailure, because recognizers waiting for this
            // one read it in otherFailed.
            state_ = State::Failed;
            notifyFailure();
            return;
        }
        bool mustWait = false;
        for (const auto& weak : requiredToFail_) {
            const auto other = weak.lock();
            if (!other) continue;
            if (other->hasRecognized()) {
                state_ = State::Failed;
                notifyFailure();
                return;
            }
            if (other->state() == State::Possible) mustWait = true;
        }
        if (mustWait) {
            // While waiting, state_ is still Possible, so a subclass may ask to begin again. The
            // first request is kept, and only an Ended replaces a held Began.
            if (pending_ && state == State::Ended && *pending_ == State::Began) {
                pending_ = State::Ended;
            } else if (!pending_) {
                pending_ = state;
                waiting().push_back(weak_from_this());
            }
            return;
        }
    }
    if (pending_ && (state == State::Changed || state == State::Ended)) {
        if (state == State::Ended) pending_ = State::Ended;
        return;  // still waiting: keep the latest step for when the others fail
    }
    if (pending_ && (state == State::Failed || state == State::Cancelled)) {
        // Giving up while waiting discards the held step; no action has seen it, so none is told.
        pending_.reset();
        state_ = State::Failed;
        notifyFailure();
        return;
    }
    const State before = state_;
    state_ = state;
    if (state == State::Failed) {
        notifyFailure();
        return;
    }
    // Actions hear of a cancellation only if the gesture was under way.
    if (state == State::Cancelled && before != State::Began && before != State::Changed) return;
    fire();
}

void GestureRecognizer::fire() {
    // An action may drop the last owner of this recognizer or change its actions, so both are held
    // for the loop. The recognizer must be owned by a shared_ptr, or shared_from_this throws.
    const auto keep = shared_from_this();
    const auto actions = actions_;
    for (const auto& action : actions) action(*this);
}

// --- Tap -----------------------------------------------------------------------------------

void TapGestureRecognizer::touchesBegan(const Touches&) {
    tooSlow_.stop();
    if (static_cast<int>(touches().size()) > numberOfTouchesRequired) {
        setState(State::Failed);
        return;
    }
    // Later taps are measured against the place of the first, so a double tap has to stay within
    // 10 points of it. During the first tap each added finger moves the start to the new centroid.
    if (taps_ == 0) start_ = locationInView(nullptr);
}

void TapGestureRecognizer::touchesMoved(const Touches&) {
    if (state() == State::Possible && distance(locationInView(nullptr), start_) > 10)
        setState(State::Failed);
}

void TapGestureRecognizer::touchesEnded(const Touches& ended) {
    if (state() != State::Possible) return;
    if (ended.size() < touches().size()) return;  // wait for the last finger
    if (distance(locationInView(nullptr), start_) > 10) {
        setState(State::Failed);
        return;
    }
    // With two taps required, the first lift leaves taps_ at 1 and gives the next finger 0.35
    // seconds to land; touchesBegan then stops the timer.
    if (++taps_ >= numberOfTapsRequired) {
        setState(State::Ended);
        return;
    }
    const std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    tooSlow_.start(0.35, false, [weak] {
        if (const auto self = std::static_pointer_cast<TapGestureRecognizer>(weak.lock())) {
            if (self->state() == State::Possible) {
                // Failing comes first to wake a recognizer that waits for this one, such as a
                // single tap waiting for a double tap. With the fingers already up, the reset is
                // made here.
                self->setState(State::Failed);
                self->resetIfDone();
            }
        }
    });
}

void TapGestureRecognizer::reset() {
    taps_ = 0;
    tooSlow_.stop();
}

// --- Long press ----------------------------------------------------------------------------

void LongPressGestureRecognizer::touchesBegan(const Touches&) {
    start_ = locationInView(nullptr);
    const std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    // Began comes from this timer rather than from a touch event, hence the check that the
    // recognizer is still Possible and has a finger down.
    hold_.start(minimumPressDuration, false, [weak] {
        if (const auto self = std::static_pointer_cast<LongPressGestureRecognizer>(weak.lock())) {
            if (self->state() == State::Possible && self->numberOfTouches() > 0) {
                self->setState(State::Began);
            }
        }
    });
}

void LongPressGestureRecognizer::touchesMoved(const Touches&) {
    if (state() == State::Possible) {
        if (distance(locationInView(nullptr), start_) > allowableMovement) {
            hold_.stop();
            setState(State::Failed);
        }
    } else if (state() == State::Began || state() == State::Changed) {
        setState(State::Changed);
    }
}

void LongPressGestureRecognizer::touchesEnded(const Touches&) {
    hold_.stop();
    if (state() == State::Began || state() == State::Changed) {
        setState(State::Ended);
    } else if (state() == State::Possible) {
        setState(State::Failed);
    }
}

void LongPressGestureRecognizer::reset() {
    hold_.stop();
}

// --- Pan -----------------------------------------------------------------------------------

void PanGestureRecognizer::touchesBegan(const Touches& touches) {
    if (state() == State::Possible) {
        origin_ = locationInView(nullptr);
        last_ = origin_;
        lastTime_ = touches.front()->timestamp;
        velocity_ = {};
    }
}

void PanGestureRecognizer::touchesMoved(const Touches& touches) {
    const QPointF here = locationInView(nullptr);
    const double time = touches.front()->timestamp;
    // Worked out before setState so that actions see the current velocity; 12 points in 0.016
    // gives 750. Equal timestamps keep the old value instead of dividing by zero.
    if (time > lastTime_) velocity_ = (here - last_) / (time - lastTime_);
    last_ = here;
    lastTime_ = time;
    if (state() == State::Possible) {
        // The origin stays where it was, so the first translation reported is already 10 points or
        // more.
        if (distance(here, origin_) >= 10) setState(State::Began);
    } else if (state() == State::Began || state() == State::Changed) {
        setState(State::Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const Touches& touches) {
    if (touches.front()->timestamp - lastTime_ > 0.1) velocity_ = {};
    if (state() == State::Began || state() == State::Changed) {
        setState(State::Ended);
    } else if (state() == State::Possible) {
        setState(State::Failed);
    }
}

void PanGestureRecognizer::reset() {
    velocity_ = {};
}

QPointF PanGestureRecognizer::translationInView(const View* view) const {
    const QPointF here = numberOfTouches() > 0 ? locationInView(nullptr) : last_;
    if (view == nullptr) return here - origin_;
    return view->convertPointFrom(here, nullptr) - view->convertPointFrom(origin_, nullptr);
}

void PanGestureRecognizer::setTranslation(const QPointF& translation, const View* view) {
    const QPointF here = numberOfTouches() > 0 ? locationInView(nullptr) : last_;
    if (view == nullptr) {
        // Moves the origin so that translationInView returns the given value: with the finger at
        // (100, 200), a translation of (10, 0) sets it to (90, 200).
        origin_ = here - translation;
        return;
    }
    const QPointF local = view->convertPointFrom(here, nullptr) - translation;
    origin_ = view->convertPointTo(local, nullptr);
}

QPointF PanGestureRecognizer::velocityInView(const View* view) const {
    if (view == nullptr) return velocity_;
    // The velocity is a direction, not a point; subtracting the converted zero point takes the
    // view's position back out.
    return view->convertPointFrom(velocity_, nullptr) - view->convertPointFrom(QPointF(), nullptr);
}

// --- Swipe ---------------------------------------------------------------------------------

void SwipeGestureRecognizer::touchesBegan(const Touches& touches) {
    start_ = locationInView(nullptr);
    startTime_ = touches.front()->timestamp;
}

void SwipeGestureRecognizer::touchesMoved(const Touches& touches) {
    if (state() != State::Possible) return;
    const QPointF d = locationInView(nullptr) - start_;
    if (touches.front()->timestamp - startTime_ > 0.5) {
        setState(State::Failed);
        return;
    }
    const bool horizontal = std::abs(d.x()) >= std::abs(d.y());
    unsigned moved = 0;
    // At least 50 points along the main axis and at most half of that across: (60, 20) is a swipe
    // to the right, while (60, 35) stays undecided and waits for further moves.
    if (horizontal && std::abs(d.x()) >= 50 && std::abs(d.y()) <= std::abs(d.x()) / 2) {
        moved = d.x() > 0 ? Right : Left;
    } else if (!horizontal && std::abs(d.y()) >= 50 && std::abs(d.x()) <= std::abs(d.y()) / 2) {
        moved = d.y() > 0 ? Down : Up;
    }
    if (moved == 0) return;
    setState((direction & moved) != 0 ? State::Ended : State::Failed);
}

void SwipeGestureRecognizer::touchesEnded(const Touches& touches) {
    // The last position may complete the swipe, so it is judged like a move before giving up.
    touchesMoved(touches);
    if (state() == State::Possible) setState(State::Failed);
}

// --- Pinch ---------------------------------------------------------------------------------

void PinchGestureRecognizer::touchesBegan(const Touches& touches) {
    // Only a count of exactly two sets the start distance; a third finger leaves it alone, and the
    // scale goes on following the first two.
    if (numberOfTouches() == 2) {
        startDistance_ =
            distance(this->touches()[0]->windowLocation, this->touches()[1]->windowLocation);
        lastTime_ = touches.front()->timestamp;
    }
}

void PinchGestureRecognizer::touchesMoved(const Touches& touches) {
    if (numberOfTouches() < 2 || startDistance_ <= 0) return;
    const double now =
        distance(this->touches()[0]->windowLocation, this->touches()[1]->windowLocation);
    const double newScale = now / startDistance_;
    const double time = touches.front()->timestamp;
    // Needs the previous scale, so it comes before the assignment. The scale is relative to the
    // start distance: 100 points growing to 108 begins the pinch at 1.08.
    if (time > lastTime_) velocity = (newScale - scale) / (time - lastTime_);
    lastTime_ = time;
    scale = newScale;
    if (state() == State::Possible) {
        if (std::abs(now - startDistance_) >= 8) setState(State::Began);
    } else if (state() == State::Began || state() == State::Changed) {
        setState(State::Changed);
    }
}

void PinchGestureRecognizer::touchesEnded(const Touches&) {
    // The first finger to lift ends the pinch, even with another still down.
    if (state() == State::Began || state() == State::Changed) {
        setState(State::Ended);
    } else if (state() == State::Possible) {
        setState(State::Failed);
    }
}

void PinchGestureRecognizer::reset() {
    scale = 1.0;
    velocity = 0.0;
    startDistance_ = 0;
}

}  // namespace ui
