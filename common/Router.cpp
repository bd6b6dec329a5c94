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

void Router::sendLoginCheck(std::function<void()> open, LoginGateOptions options) {
    // Only "status" counts: the answer carries the current hash, which is not stored.
    ApiRequest request(foundation::HttpMethod::Get, QStringLiteral("user/checkhash"));
    request.hashAsParameter()
        .keepStoredToken()
        .failureForm(options.failureForm)
        .onSuccess([open = std::move(open)](const QVariant&, const foundation::Dict&) {
            if (open) open();
        })
        .onRefused(
            [refused = std::move(options.refused)](const QVariant&, const foundation::Dict&) {
                // The router installed when the answer comes opens the login page.
                if (refused) {
                    refused();
                } else {
                    Router::instance().loginPreview();
                }
            });
    if (options.lost) {
        request.onFailure(
            [lost = std::move(options.lost)](const foundation::HttpError&) { lost(); });
    }
    request.send();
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
