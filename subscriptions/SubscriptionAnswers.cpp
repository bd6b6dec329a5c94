/*
 * Compares the refusal with the known text as a whole, so a match opens the login page instead of
 * a toast.
 */
#include "subscriptions/SubscriptionAnswers.h"

#include "common/Router.h"
#include "common/Toast.h"

namespace subscriptions {

void showRefusal(const QVariant& data, bool loginOnMismatch) {
    const QString text = data.toString();
    if (loginOnMismatch && text == kHashMismatch) {
        common::Router::instance().loginPreview();
        return;
    }
    if (!text.isEmpty()) common::Toast::showText(text);
}

}  // namespace subscriptions
