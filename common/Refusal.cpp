/*
 * Turns the "data" of a refused answer into the stale-session callback or a toast. The longer
 * showRefusal tests for a stale session first, then lets shownText choose the text, and turns to
 * the fallback only when that returns no value. The shorter overload forwards with an empty
 * callback and an empty fallback, so neither step can run.
 */
#include "common/Refusal.h"

#include "common/Router.h"
#include "common/Toast.h"
#include "platform/foundation/Dict.h"

#include <optional>

namespace common {

bool isStaleSession(const QVariant& data) {
    return foundation::isString(data) && data.toString() == kStaleSession;
}

namespace {

// The toast `shown` makes of `data`; none when it shows nothing.
std::optional<QString> shownText(const QVariant& data, RefusalText shown) {
    switch (shown) {
        case RefusalText::NonEmpty:
            if (foundation::isString(data) && !data.toString().isEmpty()) return data.toString();
            return std::nullopt;
        case RefusalText::AnyText:
            if (foundation::isString(data)) return data.toString();
            return std::nullopt;
        case RefusalText::AnyValue:
            return foundation::stringValue(data);
        case RefusalText::TextElseEmpty:
            return foundation::isString(data) ? data.toString() : QString();
    }
    return std::nullopt;
}

}  // namespace

void showRefusal(const QVariant& data, const std::function<void()>& onStale,
                 const QString& fallback, RefusalText shown) {
    if (onStale && isStaleSession(data)) {
        onStale();
        return;
    }
    // An empty string still fills the optional: "" under AnyText shows an empty toast and skips
    // the fallback, while under NonEmpty it gives nullopt and reaches it.
    if (const std::optional<QString> text = shownText(data, shown)) {
        Toast::showText(*text);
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
