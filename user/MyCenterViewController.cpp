#include "user/MyCenterViewController.h"

#include "common/NotificationNames.h"
#include "common/PlaceholderPage.h"
#include "common/Router.h"
#include "common/Style.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"

namespace user {

namespace {

constexpr double kNameTop = 64;
constexpr double kNameHeight = 50;
constexpr double kRowHeight = 40;
constexpr double kRowGap = 1;

struct Row {
    const char* id;
    QString title;
    void (common::Router::*route)();
};

}  // namespace

MyCenterViewController::MyCenterViewController() {
    setTitle(QStringLiteral("我的"));
    refreshUser();
    lifetime_ += foundation::NotificationCenter::defaultCenter().observe(
        common::notifications::kRefreshMyView,
        [this](const foundation::Notification&) { refreshUser(); });
}

MyCenterViewController::~MyCenterViewController() = default;

void MyCenterViewController::viewDidLoad() {
    using R = common::Router;
    const Row rows[] = {
        {"me.favourites", QStringLiteral("我的收藏"), &R::collectionPreview},
        {"me.messages", QStringLiteral("我的消息"), &R::myMessagePreview},
        {"me.breaknews", QStringLiteral("我的爆料"), &R::breakNewsView},
        {"me.live", QStringLiteral("我的直播"), &R::myLivePreview},
        {"me.scan", QStringLiteral("扫一扫"), &R::showScanView},
        {"me.settings", QStringLiteral("设置"), &R::settingPreview},
        {"me.account", QStringLiteral("个人资料"), &R::mySettingView},
        {"me.login", QStringLiteral("登录"), &R::loginPreview},
        {"me.authorization", QStringLiteral("认证"), &R::authorizationPreview},
    };

    const auto root = view();
    root->setBackgroundColor(common::kListBackground);
    const double width = root->bounds().width();
    nameLabel_ = ui::make<ui::Label>(QRectF(0, kNameTop, width, kNameHeight));
    nameLabel_->setFont(ui::systemFont(18, true));
    nameLabel_->setTextAlignment(Qt::AlignHCenter);
    root->addSubview(nameLabel_);
    refreshUser();

    double y = kNameTop + kNameHeight + 10;
    for (const Row& row : rows) {
        auto button = ui::make<ui::Button>(QRectF(0, y, width, kRowHeight));
        button->setBackgroundColor(Qt::white);
        button->setTitle(row.title);
        button->setTitleColor(common::kTitleText);
        button->titleLabel()->setFont(ui::systemFont(15));
        button->setAccessibilityIdentifier(QString::fromLatin1(row.id));
        button->addTarget(
            [route = row.route](ui::Control&) { (common::Router::instance().*route)(); },
            ui::Control::TouchUpInside);
        root->addSubview(button);
        y += kRowHeight + kRowGap;
    }
}

void MyCenterViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    if (onAppear) onAppear();
}

void MyCenterViewController::refreshUser() {
    userInfo_ = foundation::UserDefaults::standard()
                    .dictionaryForKey(QStringLiteral("UserInfo"))
                    .value_or(foundation::Dict());
    if (!nameLabel_) return;
    const QString nickname = foundation::readString(userInfo_, QStringLiteral("nickname"));
    nameLabel_->setText(nickname.isEmpty() ? QStringLiteral("未登录") : nickname);
}

}  // namespace user
