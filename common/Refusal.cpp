#include "common/Refusal.h"

#include "common/Router.h"
#include "common/Toast.h"
#include "platform/foundation/Dict.h"

namespace common {

bool isStaleSession(const QVariant& data) {
    return foundation::isString(data) && data.toString() == kStaleSession;
}

void showRefusal(const QVariant& data, const std::function<void()>& onStale,
                 const QString& fallback) {
    if (onStale && isStaleSession(data)) {
        onStale();
        return;
    }
    if (foundation::isString(data) && !data.toString().isEmpty()) {
        Toast::showText(data.toString());
    } else if (!fallback.isEmpty()) {
        Toast::showText(fallback);
    }
}

void openLoginPage() {
    Router::instance().loginPreview();
}

}  // namespace common
