#include "participation/ShakeStatusViewController.h"

#include "common/PlaceholderPage.h"

namespace participation {

ShakeStatusViewController::ShakeStatusViewController(const QString& type, const QString& timeStamp)
    : type_(type), timeStamp_(timeStamp) {}

void ShakeStatusViewController::viewDidLoad() {
    common::addPlaceholderLabel(*view(), QStringLiteral("抽奖状态 %1").arg(type_));
    common::addCloseButton(*this);
}

}  // namespace participation
