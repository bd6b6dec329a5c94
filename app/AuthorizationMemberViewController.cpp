#include "app/AuthorizationMemberViewController.h"

#include "common/ApiRequest.h"
#include "common/AppConfig.h"
#include "common/Guard.h"
#include "common/Helper.h"
#include "common/Refusal.h"
#include "common/Router.h"
#include "common/Style.h"
#include "common/Toast.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

#include <QUrl>

namespace app {

namespace {

using common::kAccentOrange;
using common::kHighlightedTitle;
const QString kLogInFirst = QStringLiteral("请先登录客户端");

struct Layout {
    QRectF button;
    QRectF picture;
};

Layout layout(double W, double H) {
    const double pictureX = (W - 260) / 2;
    if (W == 320 && H == 480)
        return {{(W - 230) / 2, H - 100, 230, 45}, {pictureX, (H - 260) / 2 - 30, 260, 260}};
    if (W == 320)
        return {{(W - 230) / 2, H - 120, 230, 45}, {pictureX, (H - 260) / 2 - 44, 260, 260}};
    if (W >= 414)
        return {{(W - 300) / 2, H - 160, 300, 50}, {pictureX, (H - 260) / 2 - 64, 260, 260}};
    return {{(W - 300) / 2, H - 140, 300, 50}, {pictureX, (H - 260) / 2 - 64, 260, 260}};
}

}  // namespace

QString AuthorizationMemberViewController::webUserRequest(const QString& action,
                                                          const QString& code,
                                                          const QString& token) {
    return common::Helper::webUserHostURL(QStringLiteral("/auth/") + action + u'/' +
                                          QString::fromLatin1(QUrl::toPercentEncoding(code))) +
           QStringLiteral("?__id=") + common::Helper::encodeToPercentEscapeString(token);
}

void AuthorizationMemberViewController::viewDidLoad() {
    view()->setBackgroundColor(common::kPaperBackground);
    using Page = AuthorizationMemberViewController;

    closeButton_ = ui::make<ui::Button>(QRectF(0, 0, 45, 45));
    closeButton_->setTitle(QStringLiteral("关闭"));
    closeButton_->setTitleColor(kAccentOrange);
    closeButton_->setTitleColor(kHighlightedTitle, ui::Control::Highlighted);
    closeButton_->setBackgroundColor(QColor());
    closeButton_->addTarget(common::guard(this, [](Page& page, ui::Control&) { page.back(); }),
                            ui::Control::TouchUpInside);
    navigationItem().rightItems = {closeButton_};

    const Layout frames = layout(ui::Screen::main().width(), ui::Screen::main().height());
    picture_ = ui::make<ui::ImageView>(frames.picture);
    picture_->setImageNamed(QStringLiteral("zov_scan_success"));
    view()->addSubview(picture_);

    loginButton_ = ui::make<ui::Button>(frames.button);
    loginButton_->setBackgroundColor(kAccentOrange);
    loginButton_->setTitle(QStringLiteral("登   录"));
    loginButton_->titleLabel()->setFont(common::largeTitleFont());
    loginButton_->setTitleColor(Qt::white);
    loginButton_->setTitleColor(kHighlightedTitle, ui::Control::Highlighted);
    loginButton_->layer().cornerRadius = 10;
    loginButton_->setClipsToBounds(true);
    loginButton_->addTarget(common::guard(this, [](Page& page, ui::Control&) { page.login(); }),
                            ui::Control::TouchUpInside);
    view()->addSubview(loginButton_);
}

void AuthorizationMemberViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (common::Helper::storedUserId().isEmpty()) {
        promptLogin();
        return;
    }
    // The host's answer to the report changes nothing here.
    common::ApiRequest(foundation::HttpMethod::Get, QString())
        .absoluteURL(
            webUserRequest(QStringLiteral("scaned"), webURL_, common::Helper::webIdentityToken()))
        .failureForm(common::FailureForm::Silent)
        .onSuccess([](const QVariant&, const foundation::Dict&) {})
        .onRefused([](const QVariant&, const foundation::Dict&) {})
        .send();
}

void AuthorizationMemberViewController::login() {
    if (common::Helper::storedUserId().isEmpty()) {
        promptLogin();
        return;
    }
    common::ApiRequest(foundation::HttpMethod::Get, QString())
        .absoluteURL(webUserRequest(QStringLiteral("scanlogin"), webURL_,
                                    common::Helper::webIdentityToken()))
        .failureForm(common::FailureForm::Silent)
        .onSuccess(
            common::guard(this, [](AuthorizationMemberViewController& page, const QVariant&,
                                   const foundation::Dict&) { page.dismissViewController(true); }))
        .onRefused([](const QVariant& data, const foundation::Dict&) {
            common::showRefusal(data, common::RefusalText::AnyValue);
        })
        .send();
}

void AuthorizationMemberViewController::back() {
    loginPrompt_.stop();
    dismissViewController(true);
}

void AuthorizationMemberViewController::showTips() {
    auto* navigation = navigationController();
    if (!navigation) return;
    common::Router::instance().presentLogin(*navigation);
}

void AuthorizationMemberViewController::promptLogin() {
    common::Toast::showText(kLogInFirst);
    loginPrompt_.start(
        kLoginPromptDelay, false,
        common::guard(this, [](AuthorizationMemberViewController& page) { page.showTips(); }));
}

}  // namespace app
