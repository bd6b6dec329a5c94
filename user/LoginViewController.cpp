#include "user/LoginViewController.h"

#include "common/PlaceholderPage.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

namespace user {

namespace {

const QString kLoginRestart = QStringLiteral("LoginRestart");

}  // namespace

LoginViewController::LoginViewController() : LoginViewController(QString(), {}, {}) {}

LoginViewController::LoginViewController(const QString& type, std::weak_ptr<void> webView,
                                         const foundation::Dict& data)
    : type_(type), webView_(std::move(webView)), data_(data) {
    foundation::NotificationCenter::defaultCenter().addObserver(
        observerToken_, QStringLiteral("ChangeLoginMotion"),
        [this](const foundation::Notification&) { ++backgroundRestarts_; });
}

LoginViewController::~LoginViewController() {
    foundation::NotificationCenter::defaultCenter().removeObserver(observerToken_.get());
}

void LoginViewController::viewDidLoad() {
    common::addPlaceholderLabel(*view(), QStringLiteral("登录"));
    common::addCloseButton(*this);
}

void LoginViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    foundation::UserDefaults::standard().setObject(QStringLiteral("1"), kLoginRestart);
}

void LoginViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    foundation::UserDefaults::standard().setObject(QStringLiteral(""), kLoginRestart);
}

}  // namespace user
