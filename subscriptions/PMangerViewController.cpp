#include "subscriptions/PMangerViewController.h"

#include "common/PlaceholderPage.h"

namespace subscriptions {

PMangerViewController::PMangerViewController() = default;

void PMangerViewController::viewDidLoad() {
    common::addPlaceholderLabel(*view(), QStringLiteral("订阅管理"), common::kListBackground);
    common::addBackButton(*this);
}

}  // namespace subscriptions
