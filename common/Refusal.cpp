#include "common/Refusal.h"

#include "common/Router.h"
#include "common/Toast.h"
#include "platform/foundation/Dict.h"

namespace common {

bool isStaleSession(const QVariant& data) {
    return foundation::isString(data) && data.toString() == kStaleSession;
}

namespace {

bool shows(const QVariant& data, RefusalText shown) {
    switch (shown) {
        case RefusalText::NonEmpty:
            return foundation::isString(data) && !data.toString().isEmpty();
        case RefusalText::AnyText:
            return foundation::isString(data);
        case RefusalText::AnyValue:
            return true;
    }
    return false;
}

}  // namespace

void showRefusal(const QVariant& data, const std::function<void()>& onStale,
                 const QString& fallback, RefusalText shown) {
    if (onStale && isStaleSession(data)) {
        onStale();
        return;
    }
    if (shows(data, shown)) {
        Toast::showText(foundation::stringValue(data));
    } else if (!fallback.isEmpty()) {
        Toast::showText(fallback);
    }
}

void showRefusal(const QVariant& data, RefusalText shown) {
    showRefusal(data, {}, {}, shown);
}

void openLoginPage() {
    Router::instance().loginPreview();
}

}  // namespace common
