#pragma once
// When the client counts as idle: the screenshot option, the automation interface and the web
// engine's readying ahead all wait for it.

#include <QString>

#include <optional>

namespace ui {

/// A task due sooner than this keeps the client busy.
inline constexpr double kIdleHorizon = 0.1;

/// What keeps the client busy: a request on its way, a picture on its way to be shown
/// (`ImageCache::decodesOnTheirWay`), a running animation, a touch that is down, or a task due
/// within `kIdleHorizon`. The steps of repeating timers slower than that are not
/// counted: a page that moves slowly for ever (the login page's background) would otherwise be
/// idle or not by where in their period one looked. Nothing when the client is idle. The visible
/// windows are laid out first, as the next frame would, so that what their layout starts counts.
[[nodiscard]] std::optional<QString> busyWith();
[[nodiscard]] inline bool isIdle() {
    return !busyWith();
}

/// Notes that input came now: a touch went down, moved or lifted, a key was pressed, the wheel
/// turned, or the automation interface acted. Every way input enters calls it. Main thread.
void noteInput();
/// Seconds on the main run loop's clock since the last input came; none before the first (or
/// when the clock was set back past it). A touch that went down and up between two looks at
/// `busyWith` still shows here.
[[nodiscard]] std::optional<double> secondsSinceInput();

}  // namespace ui
