// The version check, the unread mark, the user refresh and the touch hand-over.

#include "app/AppDelegate.h"

#include "app/MiuTabBarController.h"
#include "common/ApiRequest.h"
#include "common/AppConfig.h"
#include "common/Guard.h"
#include "common/Helper.h"
#include "common/NotificationNames.h"
#include "news/ViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/PushClient.h"

namespace app {

using foundation::Dict;

namespace {

constexpr int kVersionAlertTag = 2;

}  // namespace

void AppDelegate::checkVersion() {
    common::ApiRequest(foundation::HttpMethod::Get, QStringLiteral("version"))
        .param(QStringLiteral("version"), kApplicationVersion)
        .param(QStringLiteral("platform"), QStringLiteral("ios"))
        .failureForm(common::FailureForm::LogOnly)
        .onSuccess(common::guard(
            this,
            [](AppDelegate& app, const QVariant& data, const Dict&) {
                const QVariant version = data.toMap().value(QStringLiteral("version"));
                if (foundation::isString(version) && version.toString() == kApplicationVersion)
                    return;
                auto alert = std::make_shared<ui::AlertView>(
                    QStringLiteral("检测到有最新版本"),
                    QStringLiteral("为了提高您的体验，建议及时更新您的APP"), app.weak_from_this(),
                    QStringLiteral("取消"), std::vector<QString>{QStringLiteral("更新")});
                alert->setTag(kVersionAlertTag);
                alert->show();
            }))
        .onRefused([](const QVariant&, const Dict&) {})
        .send();
}

void AppDelegate::versionAlertAnswered(int index) {
    if (index != 1) return;
    const QString store = common::AppConfig::shared().string(QStringLiteral("appStoreURL"));
    if (!store.isEmpty()) ui::Application::shared().openURL(QUrl(store));
}

void AppDelegate::checkIsRead() {
    const auto hideDot = [](AppDelegate& app, const auto&...) {
        if (app.tabbarVC_) app.tabbarVC_->setTipsView(true);
    };
    common::ApiRequest(foundation::HttpMethod::Get, QStringLiteral("msg/hasunread"))
        .hashInPath()
        .failureForm(common::FailureForm::LogOnly)
        .onSuccess(common::guard(this,
                                 [](AppDelegate& app, const QVariant& data, const Dict&) {
                                     if (!app.tabbarVC_) return;
                                     app.tabbarVC_->setTipsView(
                                         foundation::readInteger(data.toMap(),
                                                                 QStringLiteral("has")) == 0);
                                 }))
        .onRefused(common::guard(this, hideDot))
        .onFailure(common::guard(this, hideDot))
        .send();
}

void AppDelegate::networkDidReceiveMessage() {
    isPushReady_ = true;
    updateUserInfo();
}

void AppDelegate::updateUserInfo() {
    if (!isPushReady_) return;
    if (common::Helper::storedUserId().isEmpty()) return;
    const QString sent = common::Helper::verificationIsLogin();
    common::ApiRequest(foundation::HttpMethod::Get, QStringLiteral("user/checkhash"))
        .hashAsParameter()
        .param(QStringLiteral("pushkey"), kits::PushClient::shared().registrationID())
        .onSuccess([sent](const QVariant& data, const Dict& envelope) {
            // The request has renewed the token if its session is still the stored one; a
            // session that ended meanwhile, or a "data" that is no user, changes nothing.
            const QString stored = common::Helper::verificationIsLogin();
            const QString renewed = foundation::readString(envelope, QStringLiteral("hash"));
            const bool current =
                !sent.isEmpty() && (stored == sent || (!renewed.isEmpty() && stored == renewed));
            if (!current || !foundation::isDict(data)) return;
            auto& defaults = foundation::UserDefaults::standard();
            defaults.setObject(data, common::kUserInfoKey);
            foundation::NotificationCenter::defaultCenter().post(
                common::notifications::kRefreshMyView);
        })
        .onRefused([](const QVariant&, const Dict&) {})
        .send();
}

void AppDelegate::touchesBegan(const ui::Touches& touches) {
    ui::ApplicationDelegate::touchesBegan(touches);
    if (touches.empty() || !newsViewController_) return;
    const auto view = touches.front()->view.lock();
    newsViewController_->addStatusView(view.get(), newsViewController_->isViewApear());
}

}  // namespace app
