#include "user/RegisteredViewController.h"

#include "common/PlaceholderPage.h"

namespace user {

RegisteredViewController::RegisteredViewController(const QString& type) : type_(type) {}

void RegisteredViewController::viewDidLoad() {
    const QString title = type_ == QStringLiteral("backPassword") ? QStringLiteral("密码找回") : QStringLiteral("注册");
    setTitle(title);
    common::addPlaceholderLabel(*view(), title, common::kListBackground);
    common::addBackButton(*this);
}

}  // namespace user
