#include "user/RequestPasswordViewController.h"

#include "common/PlaceholderPage.h"

namespace user {

RequestPasswordViewController::RequestPasswordViewController(const QString& code, const QString& verifycode)
    : code_(code), verifycode_(verifycode) {}

void RequestPasswordViewController::viewDidLoad() {
    setTitle(QStringLiteral("重置密码"));
    common::addPlaceholderLabel(*view(), title(), common::kListBackground);
    common::addBackButton(*this);
}

}  // namespace user
