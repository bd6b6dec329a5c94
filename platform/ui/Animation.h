#pragma once
// View animations on the run loop's clock. Inside an animation block the animatable properties
// of views (frame, bounds, centre, transform, alpha, background colour) take their new values at
// once; what is drawn moves from the old values to the new over the duration. Completions run
// when the animation ends (finished) or is replaced or removed (not finished).

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QTransform>
#include <QVariant>

#include <chrono>
#include <functional>
#include <utility>

namespace ui {

class View;

class Animation {
  public:
    enum class Property { Frame, Bounds, Center, Transform, Alpha, BackgroundColor };

    enum Option : unsigned {
        CurveEaseInOut = 0,
        CurveEaseIn = 1u << 16,
        CurveEaseOut = 2u << 16,
        CurveLinear = 3u << 16,
        AllowUserInteraction = 1u << 1,
        BeginFromCurrentState = 1u << 2,
        Repeat = 1u << 3,
        Autoreverse = 1u << 4,
    };
    using Options = unsigned;
    using Block = std::function<void()>;
    using Completion = std::function<void(bool finished)>;

    /// Animates the changes made in `animations` over `duration` seconds.
    static void animate(double duration, const Block& animations, Completion completion = {});
    static void animate(double duration, double delay, Options options, const Block& animations,
                        Completion completion = {});
    /// The same two, with typed durations (`common::kFadeDuration`, `0.3s`).
    static void animate(std::chrono::duration<double> duration, const Block& animations,
                        Completion completion = {}) {
        animate(duration.count(), animations, std::move(completion));
    }
    static void animate(std::chrono::duration<double> duration, std::chrono::duration<double> delay,
                        Options options, const Block& animations, Completion completion = {}) {
        animate(duration.count(), delay.count(), options, animations, std::move(completion));
    }
    /// A spring: `damping` 1 settles without overshoot, lower values oscillate.
    static void animateSpring(double duration, double delay, double damping, double initialVelocity,
                              Options options, const Block& animations, Completion completion = {});
    /// Key-frame animation: inside `keyframes`, `addKeyframe` adds the steps.
    static void animateKeyframes(double duration, double delay, Options options,
                                 const Block& keyframes, Completion completion = {});
    /// A step of a key-frame animation, with start and duration relative to the whole (0..1).
    static void addKeyframe(double relativeStart, double relativeDuration, const Block& animations);
    /// Makes the changes of the block without animating them.
    static void performWithoutAnimation(const Block& changes);

    /// Stops every animation of the view; their completions run with finished = false.
    static void removeAll(View* view);
    /// Whether an animation under way (or waiting for its delay) moves or fades the view.
    [[nodiscard]] static bool isAnimating(const View& view);
    /// Number of animations under way (for the idle test).
    [[nodiscard]] static int runningCount();

    /// What is drawn for a view at the current time.
    struct Presented {
        QPointF center;
        QRectF bounds;
        QTransform transform;
        double alpha = 1;
        QColor backgroundColor;
    };
    [[nodiscard]] static Presented presented(const View& view);

    // Used by View's setters.
    [[nodiscard]] static bool isCollecting();
    static void record(View* view, Property property, const QVariant& from, const QVariant& to);
    /// A view is going away: drops its animations without running anything.
    static void forget(View* view);
};

}  // namespace ui
