/*
 * Leads two ways of logging in, the phone form (submit) and a social account (authorization), into
 * one sender, sendLogin, whose accepted answer ends in loginSucceeded. Two flags steer this:
 * loggingIn_ keeps a second login from starting while one runs, and closing_ is set before the
 * page is dismissed, so that its buttons do nothing more. initViews makes the views that the other
 * methods use and has to run first. clearMemery releases the background and the animated mark
 * before the page goes, which is why the animation methods test for null.
 */
#include "user/LoginViewController.h"

#include "common/ApiRequest.h"
#include "common/Guard.h"
#include "common/Helper.h"
#include "common/NotificationNames.h"
#include "common/Refusal.h"
#include "common/Router.h"
#include "common/Style.h"
#include "common/Toast.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/PushClient.h"
#include "platform/kits/ShareKit.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "user/AccountForm.h"
#include "user/PanZoomImageView.h"
#include "user/RegisteredViewController.h"
#include "user/UserStyle.h"

namespace user {

namespace {

const QString kLoginRestart = QStringLiteral("LoginRestart");
const QString kBackgroundImage = QStringLiteral("loginBackgroundImage");
const QString kRunningGif = QStringLiteral("rungif.gif");
const QString kStoppedGif = QStringLiteral("stopgif.gif");

const QColor kTitleColor = common::kDarkText;
using common::kAccentOrange;
using common::kHighlightedTitle;

constexpr double kMotionSeconds = 120;
constexpr double kGifFrameSeconds = 0.2;  // the marks' own frame delay
constexpr double kPanelHeight = 150;
constexpr double kSocialSide = 48;

// The frames of the layout that depend on the screen width; the default serves every width but
// 320, 375 and 414.
struct Layout {
    double panelY = 110;
    double phoneFieldX = 70;
    double passwordRowY = 40;
    QPointF passwordField{70, 55};
    double submitRowY = 97;
    double submitButtonY = 97;
    double forgotDY = 0;       // below the panel's bottom edge
    double otherLoginDY = 40;  // likewise
    double socialDY = 75;      // likewise
};

// Starts from the defaults and overrides only what a known width needs. The three DY values are
// added to the panel's bottom edge, panelY + 150, so moving the panel moves everything below it
// too. At width 375 the bottom is 110 + 150 = 260, which puts the other-login label at 330 and the
// social buttons at 365.
Layout layoutFor(double width, double height) {
    Layout l;
    // Widths are doubles, so they match within half a point instead of exactly.
    const auto is = [width](double w) { return std::abs(width - w) < 0.5; };
    if (is(320)) {
        // On a 320 x 480 screen the social buttons then start at 80 + 150 + 55 = 285 and end at
        // 333, above the mark, whose top is at 480 - 140 = 340. With the default 110 they would
        // end at 363 and run into it.
        if (std::abs(height - 480) < 0.5) l.panelY = 80;
        l.passwordField = {70, 49};
        l.submitRowY = 82;
        l.submitButtonY = 81;
        l.forgotDY = -20;
        l.otherLoginDY = 20;
        l.socialDY = 55;
    } else if (is(375)) {
        l.passwordRowY = 48;
        l.passwordField = {70, 58};
        l.otherLoginDY = 70;
        l.socialDY = 105;
    } else if (is(414)) {
        l.phoneFieldX = 80;
        l.passwordRowY = 54;
        l.passwordField = {80, 63};
        l.submitRowY = 109;
        l.submitButtonY = 108;
        l.forgotDY = 20;
        l.otherLoginDY = 90;
        l.socialDY = 125;
    }
    return l;
}

// Joins the three identities of one account type: the picture of its button, the number the social
// kit takes and the name sent in the login request.
struct SocialPlatform {
    QString image;
    int kitPlatform;
    QString name;  // as the server knows it
};

// The default branch serves kQQTag and also takes an unknown tag, so a button added with a new tag
// acts as QQ until it has a case of its own.
SocialPlatform socialPlatform(int tag) {
    switch (tag) {
        case LoginViewController::kWeChatTag:
            return {QStringLiteral("zov_wx"), kits::ShareKit::kWeChatSession,
                    QStringLiteral("weixin")};
        case LoginViewController::kWeiboTag:
            return {QStringLiteral("zov_weibo"), kits::ShareKit::kSinaWeibo,
                    QStringLiteral("weibo")};
        default:
            return {QStringLiteral("zov_qq"), kits::ShareKit::kQQAccount, QStringLiteral("qq")};
    }
}

// Differs from form::makeField only in the placeholder colour. Keyboard, hidden entry and delegate
// are left to the caller.
std::shared_ptr<ui::TextField> makeField(const QRectF& frame, const QString& placeholder) {
    auto field = ui::make<ui::TextField>(frame);
    field->setPlaceholder(placeholder);
    field->setPlaceholderColor(kLoginPlaceholder);
    field->setBackgroundColor(QColor());
    field->setClearButtonMode(ui::TextField::ClearButtonMode::WhileEditing);
    return field;
}

std::shared_ptr<ui::ImageView> makeRowImage(const QRectF& frame, const QString& name, bool fill) {
    auto row = ui::make<ui::ImageView>(frame);
    row->setImageNamed(name);
    row->setContentMode(fill ? ui::ContentMode::ScaleAspectFill : ui::ContentMode::ScaleAspectFit);
    // An aspect-filled picture can be larger than its frame; clipping keeps it from drawing over
    // the neighbouring rows.
    row->setClipsToBounds(true);
    return row;
}

std::shared_ptr<ui::Button> makeTextButton(const QRectF& frame, const QString& title,
                                           const QFont& font, const QColor& colour) {
    auto button = ui::make<ui::Button>(frame);
    button->setTitle(title);
    button->titleLabel()->setFont(font);
    button->setTitleColor(colour);
    button->setTitleColor(kHighlightedTitle, ui::Control::Highlighted);
    button->setBackgroundColor(QColor());
    return button;
}

// The refusal of the login fields, checked in this order; "" when they may be sent.
QString loginProblem(const QString& phone, const QString& secret) {
    if (phone.isEmpty()) return QStringLiteral("请填写手机号");
    if (secret.isEmpty()) return QStringLiteral("请输入密码");
    // Reached only when both fields hold text, so a ten-digit number with an empty password is
    // first refused for the password. The password's length is not tested here.
    if (!form::hasPhoneLength(phone)) return QStringLiteral("手机号码错误");
    return {};
}

}  // namespace

LoginViewController::LoginViewController(std::function<void()> loggedIn)
    : loggedIn_(std::move(loggedIn)) {}

LoginViewController::~LoginViewController() = default;

void LoginViewController::viewDidLoad() {
    // Comes before the observers are added, so that a notification finds the views in place.
    initViews();
    auto& center = foundation::NotificationCenter::defaultCenter();
    // The handlers capture a bare page pointer, so their subscriptions go into lifetime_. One kept
    // anywhere else could outlive the page and call into a destroyed object.
    lifetime_ += center.observe(common::notifications::kLoginDismiss,
                                [this](const foundation::Notification&) { loginSuccessBack(); });
    lifetime_ += center.observe(common::notifications::kLoginMotionChangeStatus,
                                [this](const foundation::Notification&) { changeStatus(); });
    lifetime_ += center.observe(common::notifications::kChangeLoginMotion,
                                [this](const foundation::Notification&) {
                                    // Counts the notifications received, even one that comes after
                                    // clearMemery, when restartMotion returns without doing
                                    // anything.
                                    ++backgroundRestarts_;
                                    restartMotion();
                                });
}

// Builds the page from back to front: the background is added first and the mark last, so the
// order of the addSubview calls matters. Frames of views added to topView_ are relative to the
// panel, those added to root to the whole page; this is why only the latter add bottom or panelY.
void LoginViewController::initViews() {
    const double width = ui::Screen::main().width();
    const double height = ui::Screen::main().height();
    const double panelWidth = width - 30;
    const Layout l = layoutFor(width, height);
    const double bottom = l.panelY + kPanelHeight;
    // Turns a page method without parameters into a button handler and drops the sender. The
    // social buttons need the sender's tag and therefore build their own handler below.
    const auto action = [this](void (LoginViewController::*method)()) {
        return common::guard(
            this, [method](LoginViewController& page, ui::Control&) { (page.*method)(); });
    };
    ui::View& root = *view();

    kenbunrsView_ = ui::make<PanZoomImageView>(QRectF(0, 0, width, height));
    kenbunrsView_->setImageName(kBackgroundImage);
    kenbunrsView_->animateWithImage(ui::namedImage(kBackgroundImage), kMotionSeconds, 1.0, 1.0,
                                    PanZoomImageView::Course::UpperRightToLowerLeft);
    root.addSubview(kenbunrsView_);

    auto title = ui::make<ui::Label>(QRectF((width - 100) / 2, 20, 100, 50));
    title->setText(QStringLiteral("登录"));
    title->setTextAlignment(Qt::AlignHCenter);
    title->setFont(loginTitleFont());
    title->setTextColor(kTitleColor);
    title->setBackgroundColor(QColor());
    root.addSubview(title);

    closeButton_ = ui::make<ui::Button>(QRectF(0, 0, 80, 90));
    closeButton_->setImage(QStringLiteral("zov_bt_close_a"));
    closeButton_->setAccessibilityIdentifier(QStringLiteral("login.close"));
    closeButton_->addTarget(action(&LoginViewController::back), ui::Control::TouchUpInside);
    root.addSubview(closeButton_);

    auto regist = makeTextButton(QRectF(width - 100, 0, 90, 90), QStringLiteral("注册"),
                                 common::barTitleFont(), kAccentOrange);
    regist->setAccessibilityIdentifier(QStringLiteral("login.register"));
    regist->addTarget(action(&LoginViewController::showRegist), ui::Control::TouchUpInside);
    root.addSubview(regist);

    topView_ = ui::make<ui::View>(QRectF(15, l.panelY, panelWidth, kPanelHeight));
    topView_->setBackgroundColor(QColor());
    root.addSubview(topView_);
    // At width 320 and below the row pictures are fitted whole into their frames; wider screens
    // fill the frames and cut what hangs over.
    const bool fill = width > 320;
    // shared_from_this needs a page that a shared_ptr already owns. Calling initViews from the
    // constructor would throw here.
    const auto delegate = std::static_pointer_cast<LoginViewController>(shared_from_this());
    topView_->addSubview(
        makeRowImage(QRectF(0, 0, panelWidth, 47), QStringLiteral("login_phone"), fill));
    username_ =
        makeField(QRectF(l.phoneFieldX, 10, panelWidth - 115, 30), QStringLiteral("手机号"));
    username_->setKeyboardType(ui::KeyboardType::NumberPad);
    username_->setAccessibilityIdentifier(QStringLiteral("login.phone"));
    username_->setDelegate(delegate);
    topView_->addSubview(username_);
    topView_->addSubview(
        makeRowImage(QRectF(0, l.passwordRowY, panelWidth, 47), QStringLiteral("login_pwd"), fill));
    password_ =
        makeField(QRectF(l.passwordField, QSizeF(panelWidth - 115, 30)), QStringLiteral("密码"));
    password_->setSecureTextEntry(true);  // never shown, also before the first edit
    password_->setDelegate(delegate);
    password_->setAccessibilityIdentifier(QStringLiteral("login.password"));
    topView_->addSubview(password_);
    // Has to follow the creation of both fields, because weak references are taken from the
    // pointers as they are now. Called earlier, it would store empty ones, and endEditing would
    // leave the keyboard up.
    setFormFields({username_, password_}, password_);
    topView_->addSubview(makeRowImage(QRectF(0, l.submitRowY, panelWidth, 48),
                                      QStringLiteral("login_submit"), fill));
    // The button has no background of its own, so the picture of the submit row, added just before
    // it, shows behind the title. At width 320 the button spans 81 to 131 over a picture from 82
    // to 130.
    submitButton_ = makeTextButton(QRectF(0, l.submitButtonY, panelWidth, 50),
                                   QStringLiteral("登录"), common::largeFont(), Qt::white);
    submitButton_->setAccessibilityIdentifier(QStringLiteral("login.submit"));
    submitButton_->addTarget(action(&LoginViewController::submit), ui::Control::TouchUpInside);
    topView_->addSubview(submitButton_);

    auto forgot = makeTextButton(QRectF(10, bottom + l.forgotDY, 100, 50),
                                 QStringLiteral("忘记密码"), common::bodyFont(), kAccentOrange);
    forgot->setAccessibilityIdentifier(QStringLiteral("login.forgot"));
    forgot->addTarget(action(&LoginViewController::forget), ui::Control::TouchUpInside);
    root.addSubview(forgot);

    auto other = ui::make<ui::Label>(QRectF((width - 100) / 2, bottom + l.otherLoginDY, 100, 30));
    other->setText(QStringLiteral("其他登录方式"));
    other->setTextAlignment(Qt::AlignHCenter);
    other->setFont(common::bodyFont());
    other->setTextColor(common::kFaintText);
    other->setBackgroundColor(QColor());
    root.addSubview(other);

    // Three buttons leave four equal gaps. At width 320 the gap is (320 - 144) / 4 = 44, so the
    // buttons start at 44, 136 and 228, and the last ends at 276, 44 from the edge. The tag
    // doubles as the column number, so the tags must stay 0, 1 and 2.
    const double gap = (width - 3 * kSocialSide) / 4;
    for (const int tag : {kWeChatTag, kWeiboTag, kQQTag}) {
        auto button = ui::make<ui::Button>(QRectF((tag + 1) * gap + tag * kSocialSide,
                                                  bottom + l.socialDY, kSocialSide, kSocialSide));
        button->setTag(tag);
        button->setImage(socialPlatform(tag).image);
        button->setBackgroundColor(QColor());
        button->addTarget(
            common::guard(this, [](LoginViewController& page,
                                   ui::Control& sender) { page.authorization(sender.tag()); }),
            ui::Control::TouchUpInside);
        root.addSubview(button);
    }

    // Leaves 30 points to the right edge and 20 to the bottom. The view has no picture until
    // viewWillAppear starts the running mark through animationRestart.
    gifView_ = ui::make<ui::ImageView>(QRectF(width - 150, height - 140, 120, 120));
    gifView_->setBackgroundColor(QColor());
    gifView_->setContentMode(ui::ContentMode::ScaleToFill);
    root.addSubview(gifView_);
}

void LoginViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (ui::NavigationController* navigation = navigationController()) {
        navigation->setNavigationBarHidden(true, animated);
    }
    foundation::UserDefaults::standard().setObject(QStringLiteral("1"), kLoginRestart);
    animationRestart();
}

void LoginViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    if (ui::NavigationController* navigation = navigationController()) {
        // The registration and recovery pages are pushed onto this same stack and need the bar
        // that this page hides.
        navigation->setNavigationBarHidden(false, animated);
    }
    foundation::UserDefaults::standard().setObject(QStringLiteral(""), kLoginRestart);
}

// --- Background ------------------------------------------------------------------------------

void LoginViewController::restartMotion() {
    // The observers live until the page is destroyed, while clearMemery drops the view as soon as
    // the page starts to leave, so a restart can still be asked for in between.
    if (!kenbunrsView_) return;
    kenbunrsView_->stopTicking();
    kenbunrsView_->restartMotion();
}

void LoginViewController::animationRestart() {
    restartMotion();
    playGif(kRunningGif);
}

void LoginViewController::changeStatus() {
    playGif(kStoppedGif);
}

void LoginViewController::playGif(const QString& name) {
    if (!gifView_) return;
    gifView_->stopAnimating();
    std::vector<QImage> frames = ui::namedGifFrames(name);
    // The name changes even if no frames are found; the mark then stays stopped on whatever
    // picture it had.
    gifName_ = name;
    if (frames.empty()) return;
    gifView_->setImage(frames.front());
    // The duration covers one whole round: 12 frames take 12 x 0.2 = 2.4 seconds. It must be
    // worked out before the frames are moved away in the next call, after which their count can't
    // be relied on.
    gifView_->setAnimationDuration(kGifFrameSeconds * static_cast<double>(frames.size()));
    gifView_->setAnimationImages(std::move(frames));
    gifView_->startAnimating();
}

void LoginViewController::clearMemery() {
    if (kenbunrsView_) {
        // Stopped before the release, because reset only gives up this page's reference: a view
        // that something else still holds would otherwise keep moving. The null tests let the
        // method run twice.
        kenbunrsView_->stopTicking();
        kenbunrsView_->freeze();
        kenbunrsView_.reset();
    }
    if (gifView_) {
        gifView_->stopAnimating();
        gifView_.reset();
    }
    gifName_.clear();
}

// --- Leaving -----------------------------------------------------------------------------------

void LoginViewController::back() {
    // Unlike submit, this does not test loggingIn_, so the user can close the page while a login
    // is waiting for its answer.
    if (closing_) return;
    // Set before the rest so that a second tap, or a kLoginDismiss notification during the
    // closing, cannot dismiss the page again.
    closing_ = true;
    endEditing();
    clearMemery();
    dismissViewController(true);
}

void LoginViewController::loginSuccessBack() {
    if (closing_) return;
    closing_ = true;
    endEditing();
    clearMemery();
    // The toast waits for the end of the dismissal. This path does not run loggedIn_ or post
    // kRefreshMyView; loginSucceeded does both for a login made on this page.
    dismissViewController(true, [] { common::Toast::showText(QStringLiteral("注册成功")); });
}

void LoginViewController::showRegist() {
    if (closing_) return;
    common::Router::instance().push(
        std::make_shared<RegisteredViewController>(RegisteredViewController::Mode::Register));
}

void LoginViewController::forget() {
    if (closing_) return;
    // Recovery and registration share one page class, and the mode alone tells them apart.
    common::Router::instance().push(
        std::make_shared<RegisteredViewController>(RegisteredViewController::Mode::Recovery));
}

// --- Logging in --------------------------------------------------------------------------------

void LoginViewController::submit() {
    if (closing_ || loggingIn_) return;  // one login at a time
    const QString phone = username_->text();
    const QString secret = password_->text();
    if (const QString problem = loginProblem(phone, secret); !problem.isEmpty()) {
        common::Toast::showText(problem);
        return;
    }
    // Only after the checks, so a refused form keeps its keyboard and the user can correct the
    // text at once. loggingIn_ is set in sendLogin, so a refusal does not block the next try
    // either.
    endEditing();
    sendLogin(QStringLiteral("user/login"),
              {{QStringLiteral("phone"), phone},
               {QStringLiteral("password"), secret},
               {QStringLiteral("pushkey"), kits::PushClient::shared().registrationID()}},
              false);
}

void LoginViewController::authorization(int tag) {
    if (closing_ || loggingIn_) return;
    const SocialPlatform platform = socialPlatform(tag);
    // Set already here, since the authorization comes before any request and a second tap must not
    // start another. It also has to precede authorize: if the kit answered at once, setting it
    // afterwards would leave the flag on for good.
    loggingIn_ = true;
    kits::ShareKit& kit = kits::ShareKit::shared();
    kit.cancelAuthorize(platform.kitPlatform);
    // The callback holds its own copy of platform, as it may run after this method has returned.
    kit.authorize(
        platform.kitPlatform,
        common::guard(this, [platform](LoginViewController& self,
                                       kits::ShareKit::AuthorizeState state,
                                       const kits::ShareKit::SocialUser& user, const QString&) {
            foundation::logFormat(QStringLiteral("userInfo = %@"), {user.uid});
            foundation::logFormat(QStringLiteral("name = %@"), {user.nickname});
            foundation::logFormat(QStringLiteral("icon = %@"), {user.icon});
            // Any state but success ends the attempt without a message: the flag is cleared so the
            // buttons work again, and the background starts over.
            if (state != kits::ShareKit::AuthorizeState::Success) {
                self.loggingIn_ = false;
                self.restartMotion();
                return;
            }
            foundation::Dict parameters{
                {QStringLiteral("openid"), user.uid},
                {QStringLiteral("platform"), platform.name},
                {QStringLiteral("nickname"), user.nickname},
                {QStringLiteral("avatar"), user.icon},
                {QStringLiteral("access_token"), user.accessToken},
                {QStringLiteral("pushkey"), kits::PushClient::shared().registrationID()}};
            // Only a WeChat login carries a unionid. Without raw data an empty text is sent, so
            // the key is present either way.
            if (platform.kitPlatform == kits::ShareKit::kWeChatSession) {
                parameters.insert(QStringLiteral("unionid"),
                                  user.rawData
                                      ? user.rawData->value(QStringLiteral("unionid")).toString()
                                      : QString());
            }
            self.sendLogin(QStringLiteral("user/thirtylogin"), parameters,
                           platform.kitPlatform == kits::ShareKit::kSinaWeibo);
        }));
}

void LoginViewController::sendLogin(const QString& path, const foundation::Dict& parameters,
                                    bool logAnswers) {
    // Already true after a social authorization, but not when submit calls. Each of the three
    // outcomes below clears it; an outcome added without doing so would block further logins on
    // this page.
    loggingIn_ = true;
    // A page that has started to leave (closed by the user) takes no answer any more.
    common::ApiRequest(foundation::HttpMethod::Post, path)
        .params(parameters)
        .onSuccess([logAnswers, answer = common::guard(
                                    this,
                                    [](LoginViewController& self, const QVariant& data) {
                                        // Cleared before the answer is examined, because
                                        // loginSucceeded may leave the page open and the user must
                                        // then be able to try again.
                                        self.loggingIn_ = false;
                                        self.loginSucceeded(data);
                                    })](const QVariant& data, const foundation::Dict& envelope) {
            // Logging stands outside the guarded part, so the answer is logged even if the page no
            // longer takes it. Only Weibo logins ask for this.
            if (logAnswers) foundation::logFormat(QStringLiteral("-------%@"), {envelope});
            answer(data);
        })
        .onRefused([logAnswers, answer = common::guard(
                                    this,
                                    [](LoginViewController& self, const QVariant& data) {
                                        self.loggingIn_ = false;
                                        common::showRefusal(data, common::RefusalText::AnyText);
                                    })](const QVariant& data, const foundation::Dict& envelope) {
            if (logAnswers) foundation::logFormat(QStringLiteral("-------%@"), {envelope});
            answer(data);
        })
        .onFailure(
            common::guard(this, [](LoginViewController& self,
                                   const foundation::HttpError&) { self.loggingIn_ = false; }))
        .send();
}

void LoginViewController::loginSucceeded(const QVariant& data) {
    // Only a map counts as a user record; a null answer, a list or a plain text stops here, before
    // the stored user is touched.
    if (data.typeId() != QMetaType::QVariantMap) {
        // Without a user record there is no session to keep; the page stays.
        foundation::logLine(QStringLiteral("login: the answer holds no user record"));
        return;
    }
    auto& defaults = foundation::UserDefaults::standard();
    // The new record replaces the old one as a whole and is stored before the dismissal, so
    // whoever reacts to kRefreshMyView or to the hand-back finds the new user.
    defaults.removeObjectForKey(common::kUserInfoKey);
    defaults.setObject(data, common::kUserInfoKey);
    closing_ = true;
    clearMemery();
    // The completion takes a copy of the hand-back instead of the page, which may be gone by the
    // time it runs; it must not use members. The hand-back is tested because calling an empty
    // std::function throws.
    dismissViewController(true, [loggedIn = loggedIn_] {
        foundation::NotificationCenter::defaultCenter().post(common::notifications::kRefreshMyView);
        if (loggedIn) loggedIn();
        common::Toast::showText(QStringLiteral("登录成功"));
    });
}

}  // namespace user
