#pragma once
// What the subscription screens do with a refused answer: a session the server no longer knows
// opens the login page where the screen says so; any other text shows as a toast. An answer that
// carried no text (not JSON) shows nothing.

#include <QString>
#include <QVariant>

namespace subscriptions {

/// The server's text for a session it no longer knows.
inline const QString kHashMismatch = QStringLiteral("用户hash不匹配");

/// Shows a refused answer's text; with `loginOnMismatch`, a stale session opens the login page.
void showRefusal(const QVariant& data, bool loginOnMismatch);

}  // namespace subscriptions
