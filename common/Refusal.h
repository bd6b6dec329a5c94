#pragma once
// What a page does with an answer the server refused (`ApiRequest::onRefused`). The server's text
// for a session it no longer knows is told apart, since a page then opens the login page or ends
// the session here; any other text shows as a toast, as it does for a request without a handler.

#include <QString>
#include <QVariant>

#include <functional>

namespace common {

/// The server's "data" for a session token it no longer knows.
inline const QString kStaleSession = QStringLiteral("用户hash不匹配");

/// Whether a refused answer's "data" says the session is stale.
[[nodiscard]] bool isStaleSession(const QVariant& data);

/// Which refused answers' "data" a page shows as its toast.
enum class RefusalText {
    NonEmpty,       ///< a text that is not empty; anything else shows nothing (or the fallback)
    AnyText,        ///< any text, an empty one too (an empty toast); anything else shows nothing
    AnyValue,       ///< any "data" read as text: a number as its digits, a missing one as empty
    TextElseEmpty,  ///< any text; anything else (an answer that is no JSON) an empty toast
};

/// Shows a refused answer. A stale session runs `onStale` when given (without one, its text shows
/// like any other); "data" that `shown` takes shows as a toast; an answer without such "data"
/// shows `fallback` when that is not empty.
void showRefusal(const QVariant& data, const std::function<void()>& onStale = {},
                 const QString& fallback = {}, RefusalText shown = RefusalText::NonEmpty);
/// Shows a refused answer's "data" as `shown` says, with no stale-session step and no fallback.
void showRefusal(const QVariant& data, RefusalText shown);

/// The usual `onStale`: the login page over the outer navigation stack (`Router::loginPreview`).
void openLoginPage();

}  // namespace common
