#include "common/Router.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace common {

namespace {

Router*& installed() {
    static Router* router = nullptr;
    return router;
}

}  // namespace

void Router::set(Router* router) {
    installed() = router;
}

Router& Router::instance() {
    static Router silent;
    Router* router = installed();
    return router != nullptr ? *router : silent;
}

bool Router::isSet() {
    return installed() != nullptr;
}

ui::NavigationController* Router::stackOnTop() {
    const ui::Window* window = ui::Window::keyWindow();
    if (window == nullptr) return nullptr;
    // Presented pages lie over the root's view in the order they came; overlays (alerts, toasts,
    // the keyboard) belong to no navigation stack.
    const auto& views = window->subviews();
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        if (auto* stack = dynamic_cast<ui::NavigationController*>((*it)->viewController()))
            return stack;
    }
    return nullptr;
}

}  // namespace common
