#include "user/SettingViewController.h"

#include "common/PlaceholderPage.h"

namespace user {

SettingViewController::SettingViewController() = default;

void SettingViewController::viewDidLoad() {
    common::addPlaceholderLabel(*view(), QStringLiteral("设置"), common::kListBackground);
}

}  // namespace user
