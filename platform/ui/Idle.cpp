#include "platform/ui/Idle.h"

#include "platform/foundation/HttpClient.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

// When the last input came, on the main run loop's clock.
std::optional<double> gLastInput;

}  // namespace

void noteInput() {
    gLastInput = foundation::RunLoop::main().now();
}

std::optional<double> secondsSinceInput() {
    if (!gLastInput) return std::nullopt;
    const double since = foundation::RunLoop::main().now() - *gLastInput;
    if (since < 0) return std::nullopt;
    return since;
}

std::optional<QString> busyWith() {
    // What the next frame lays out may ask for pictures and lists: laid out now, they count. A
    // client without a window composes no frames of its own, and is laid out only here.
    for (Window* window : Window::visibleWindows()) window->layoutIfNeeded();
    if (const int pending = foundation::HttpClient::pendingCount(); pending > 0)
        return QStringLiteral("%1 request(s) pending").arg(pending);
    if (const int decoding = ImageCache::decodesOnTheirWay(); decoding > 0)
        return QStringLiteral("%1 picture(s) being decoded").arg(decoding);
    if (const int running = Animation::runningCount(); running > 0)
        return QStringLiteral("%1 animation(s) running").arg(running);
    for (const Window* window : Window::visibleWindows()) {
        if (window->hasActiveTouches()) return QStringLiteral("a touch is down");
    }
    const auto due = foundation::RunLoop::main().nextDueIn(kIdleHorizon);
    if (due && *due <= kIdleHorizon) return QStringLiteral("a task is due in %1 s").arg(*due);
    return std::nullopt;
}

}  // namespace ui
