#include "subscriptions/PersonalTailorViewController.h"

#include "common/PlaceholderPage.h"

namespace subscriptions {

PersonalTailorViewController::PersonalTailorViewController() = default;

void PersonalTailorViewController::viewDidLoad() {
    common::addPlaceholderLabel(*view(), QStringLiteral("订阅"), common::kListBackground);
}

void PersonalTailorViewController::scrollToTop() {
    // The page has nothing to scroll until its table exists.
}

}  // namespace subscriptions
