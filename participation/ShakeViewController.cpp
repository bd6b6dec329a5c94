#include "participation/ShakeViewController.h"

#include "common/NotificationNames.h"
#include "common/PlaceholderPage.h"
#include "platform/foundation/NotificationCenter.h"

namespace participation {

ShakeViewController::ShakeViewController(const QString& rockid) : rockid_(rockid) {}

void ShakeViewController::viewDidLoad() {
    common::addPlaceholderLabel(*view(), QStringLiteral("摇一摇 抽奖 id %1").arg(rockid_));
    common::addCloseButton(*this, [] {
        foundation::NotificationCenter::defaultCenter().post(common::notifications::kAddLuckDraw);
    });
}

}  // namespace participation
