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

}  // namespace ui
