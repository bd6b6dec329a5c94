#include "participation/NoAuthorizationViewController.h"

#include "common/PlaceholderPage.h"

namespace participation {

NoAuthorizationViewController::NoAuthorizationViewController()
    : NoAuthorizationViewController(QString()) {}

NoAuthorizationViewController::NoAuthorizationViewController(const QString& type) : type_(type) {
    setTitle(QStringLiteral("认证"));
}

void NoAuthorizationViewController::viewDidLoad() {
    QString text = QStringLiteral("尚未认证");
    if (type_ == QStringLiteral("wait")) {
        text = QStringLiteral("认证审核中");
    } else if (type_ == QStringLiteral("now")) {
        text = QStringLiteral("认证已提交");
    }
    common::addPlaceholderLabel(*view(), text);
    common::addCloseButton(*this);
}

}  // namespace participation
