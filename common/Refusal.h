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

/// Shows a refused answer. A stale session runs `onStale` when given (without one, its text shows
/// like any other); a non-empty text shows as a toast; an answer without one shows `fallback`
/// when that is not empty.
void showRefusal(const QVariant& data, const std::function<void()>& onStale = {},
                 const QString& fallback = {});

/// The usual `onStale`: the login page over the outer navigation stack (`Router::loginPreview`).
void openLoginPage();

}  // namespace common
