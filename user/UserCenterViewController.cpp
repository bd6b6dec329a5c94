#include "user/UserCenterViewController.h"

#include "common/PlaceholderPage.h"

namespace user {

UserCenterViewController::UserCenterViewController() = default;

void UserCenterViewController::viewDidLoad() {
    common::addPlaceholderLabel(*view(), QStringLiteral("个人资料"), common::kPageBackground);
}

}  // namespace user
