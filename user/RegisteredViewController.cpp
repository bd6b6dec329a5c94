/*
 * Builds a form for a phone number and its SMS code, with a password row when registering, and
 * sends it to the server. viewDidLoad wires the buttons to sendNmuber and submit. sendNmuber asks
 * the SMS kit for a code and, once that succeeds, starts the one-second timer that drives
 * changeWaitingTime. submit checks the fields in order and hands over to registerAccount or
 * checkPhoneCode; both set submitting_, which their success handler or reopenUnlessAccepted clears
 * again. isPrescription_ and timer_ belong together: a running countdown blocks further code
 * requests, and leaving the page ends both.
 */
#include "user/RegisteredViewController.h"

#include "common/ApiRequest.h"
#include "common/Guard.h"
#include "common/Helper.h"
#include "common/NotificationNames.h"
#include "common/Refusal.h"
#include "common/Router.h"
#include "common/Toast.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/PushClient.h"
#include "platform/kits/SmsKit.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "user/AccountForm.h"
#include "user/RequestPasswordViewController.h"
#include "user/UserStyle.h"

namespace user {

namespace {

const QString kGetCode = QStringLiteral("获取验证码");
const QString kGetAgain = QStringLiteral("重新获取");

// The refusal of the phone a code is asked for; "" when it may be sent.
QString codePhoneProblem(const QString& phone) {
    if (phone.isEmpty()) return QStringLiteral("请填写手机号");
    if (!form::hasPhoneLength(phone)) return QStringLiteral("手机号码格式错误");
    return {};
}

// The code button's x: given for the three phone widths, kept 20 pt from the right edge
// elsewhere.
double codeButtonX(double width) {
    // The button is 100 pt wide. At 375 it starts at 240 and ends at 340; at 390, which takes the
    // fallback, it starts at 270 and ends at 370.
    if (width == 320) return 200;
    if (width == 375) return 240;
    if (width == 414) return 280;
    return width - 120;
}

}  // namespace

RegisteredViewController::RegisteredViewController(Mode mode) : mode_(mode) {}

RegisteredViewController::~RegisteredViewController() {
    // The timer's callback holds a bare reference to the page, so the timer must be stopped before
    // the page's members go.
    cancelTimer();
}

void RegisteredViewController::viewDidLoad() {
    form::setPageBar(*this, isRecovery() ? QStringLiteral("密码找回") : QStringLiteral("注册"));
    const double width = ui::Screen::main().width();
    const double height = ui::Screen::main().height();
    ui::View& root = *view();
    // shared_from_this needs a shared pointer that already owns the page, so this cannot move into
    // the constructor.
    const auto delegate = std::static_pointer_cast<RegisteredViewController>(shared_from_this());

    phoneField_ =
        form::makeField(QRectF(30, 84, width - 80, 30), QStringLiteral("请输入您的手机号"));
    phoneField_->setDelegate(delegate);
    phoneField_->setAccessibilityIdentifier(QStringLiteral("register.phone"));
    root.addSubview(phoneField_);
    root.addSubview(form::makeLine(QRectF(15, 124, width - 30, 1)));

    codeField_ = form::makeField(QRectF(30, 134, 150, 30), QStringLiteral("请输入您的验证码"));
    codeField_->setDelegate(delegate);
    codeField_->setAccessibilityIdentifier(QStringLiteral("register.code"));
    root.addSubview(codeField_);
    // On a 320 pt screen the button starts at 200, which leaves 20 pt after the code field that
    // ends at 180.
    verificationButton_ = form::makeButton(QRectF(codeButtonX(width), 134, 100, 30), kGetCode,
                                           common::subtitleFont());
    verificationButton_->addTarget(common::guard(this, [](RegisteredViewController& page,
                                                          ui::Control&) { page.sendNmuber(); }),
                                   ui::Control::TouchUpInside);
    verificationButton_->setAccessibilityIdentifier(QStringLiteral("register.getcode"));
    root.addSubview(verificationButton_);
    root.addSubview(form::makeLine(QRectF(15, 174, width - 30, 1)));

    // In recovery mode passwordField_ stays null, so code that reads it must run in register mode
    // alone.
    if (!isRecovery()) {
        passwordField_ =
            form::makeField(QRectF(30, 184, width - 80, 30), QStringLiteral("请输入您的密码"));
        passwordField_->setDelegate(delegate);
        passwordField_->setAccessibilityIdentifier(QStringLiteral("register.password"));
        root.addSubview(passwordField_);
        root.addSubview(form::makeLine(QRectF(15, 224, width - 30, 1)));
    }
    setFormFields({phoneField_, codeField_, passwordField_}, passwordField_);

    // The rows are 50 pt apart (84, 134, 184), so without the password row the button moves up by
    // the same 50, from 254 to 204.
    submitButton_ = form::makeButton(
        QRectF(40, isRecovery() ? 204 : 254, width - 80, 45),
        isRecovery() ? QStringLiteral("提交") : QStringLiteral("完成注册"), common::largeFont());
    submitButton_->addTarget(
        common::guard(this, [](RegisteredViewController& page, ui::Control&) { page.submit(); }),
        ui::Control::TouchUpInside);
    submitButton_->setAccessibilityIdentifier(QStringLiteral("register.submit"));
    root.addSubview(submitButton_);

    if (height > 480) {
        // The picture at the bottom lies above the form but takes no touches.
        if (isRecovery()) {
            gifView_ = ui::make<ui::ImageView>(QRectF(0, 0, width, height));
            gifView_->setImageNamed(QStringLiteral("resetpwdbg"));
        } else {
            // The height keeps a 621 by 500 proportion: a width of 414 gives 414 * 500 / 621 =
            // 333.3 pt, set against the bottom edge.
            const double pictureHeight = width * 500 / 621;
            gifView_ =
                ui::make<ui::ImageView>(QRectF(0, height - pictureHeight, width, pictureHeight));
            std::vector<QImage> frames = ui::namedGifFrames(QStringLiteral("registergif.gif"));
            // front() must not be called on an empty vector; without frames the view simply gets
            // no picture.
            if (!frames.empty()) {
                gifView_->setImage(frames.front());
                // The picture's own pace: 0.3 s a frame.
                gifView_->setAnimationDuration(0.3 * static_cast<double>(frames.size()));
                // The frames are moved away here, so the first frame and the count have to be read
                // before. Ten frames make a cycle of 3 s.
                gifView_->setAnimationImages(std::move(frames));
                gifView_->startAnimating();
            }
        }
        gifView_->setContentMode(ui::ContentMode::ScaleAspectFit);
        gifView_->setBackgroundColor(QColor());
        // The view is added last and covers the whole screen in recovery mode; if it took touches,
        // the fields and buttons beneath it could not be reached.
        gifView_->setUserInteractionEnabled(false);
        root.addSubview(gifView_);
    }
}

void RegisteredViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    view()->setBackgroundColor(common::kListBackground);
    if (ui::NavigationController* stack = navigationController())
        stack->setNavigationBarHidden(false, animated);
}

void RegisteredViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    cancelTimer();
    // With the timer stopped, nothing would count down to clear this flag, and sendNmuber would go
    // on ignoring taps after the page came back.
    isPrescription_ = false;
    resetButton(kGetCode);
}

// --- The code and its countdown -------------------------------------------------------------

void RegisteredViewController::sendNmuber() {
    if (isPrescription_) return;
    const QString phone = phoneField_->text();
    if (const QString problem = codePhoneProblem(phone); !problem.isEmpty()) {
        common::Toast::showText(problem);
        return;
    }
    // "Sent" only once the kit says so: a failed send shows its error alone.
    kits::SmsKit::shared().getVerificationCode(
        phone, QStringLiteral("86"),
        common::guard(this, [](RegisteredViewController& self, const QString& error) {
            if (!error.isEmpty()) {
                common::Toast::showText(error);
                return;
            }
            common::Toast::showText(QStringLiteral("发送成功，请耐心等待"));
            self.isPrescription_ = true;
            self.timerCount_ = kWaitSeconds;
            self.timer_ =
                foundation::Timer::scheduled(1.0, true, [&self] { self.changeWaitingTime(); });
            // The timer first fires after a second, so this call puts 60 on the button at once.
            self.changeWaitingTime();
        }));
}

// Shows the remaining seconds, then lowers them. The direct call at 0 s shows 60 and leaves 59,
// the tick at 59 s shows 1 and leaves 0, and the tick at 60 s finds 0 and opens the button again.
void RegisteredViewController::changeWaitingTime() {
    if (timerCount_ <= 0) {
        isPrescription_ = false;
        resetButton(kGetAgain);
        // This runs inside the timer's own callback, so the timer is released last, after the flag
        // and the button are restored.
        cancelTimer();
        return;
    }
    verificationButton_->titleLabel()->setFont(common::largeFont());
    verificationButton_->setTitle(QString::number(timerCount_));
    --timerCount_;
}

// Can be called with no timer running, as happens when the page is left before a code was sent.
void RegisteredViewController::cancelTimer() {
    if (timer_) timer_->stop();
    timer_.reset();
}

void RegisteredViewController::resetButton(const QString& title) {
    // The button is null until viewDidLoad has run.
    if (!verificationButton_) return;
    // The countdown shows its digits in the larger font, so the font has to go back together with
    // the title.
    verificationButton_->titleLabel()->setFont(common::subtitleFont());
    verificationButton_->setTitle(title);
}

// --- Submitting -----------------------------------------------------------------------------

void RegisteredViewController::submit() {
    // Comes before the submitting_ check, so the keyboard closes even for a tap that is then
    // ignored.
    endEditing();
    if (submitting_) return;  // one request at a time
    if (phoneField_->text().isEmpty()) {
        common::Toast::showText(QStringLiteral("请填写手机号"));
        return;
    }
    if (codeField_->text().isEmpty()) {
        common::Toast::showText(QStringLiteral("请先获取验证码"));
        return;
    }
    // Recovery must branch off here, because the checks below read passwordField_, which is null
    // in that mode.
    if (isRecovery()) {
        checkPhoneCode();
        return;
    }
    if (passwordField_->text().isEmpty()) {
        common::Toast::showText(QStringLiteral("请填写密码"));
        return;
    }
    if (const QString problem = form::passwordProblem(passwordField_->text()); !problem.isEmpty()) {
        common::Toast::showText(problem);
        return;
    }
    registerAccount();
}

void RegisteredViewController::registerAccount() {
    const QString phone = phoneField_->text();
    // Set before the request goes out, so that a second tap in the meantime is dropped by submit.
    submitting_ = true;
    // The new account is kept even when the page was left meanwhile: the answer holds the page.
    common::ApiRequest request(foundation::HttpMethod::Post, QStringLiteral("user?version=2"));
    request
        .params({{QStringLiteral("phone"), phone},
                 {QStringLiteral("password"), passwordField_->text()},
                 {QStringLiteral("nickname"), common::Helper::changePhoneName(phone)},
                 {QStringLiteral("code"), codeField_->text()},
                 {QStringLiteral("platform"), QStringLiteral("ios")},
                 {QStringLiteral("pushkey"), kits::PushClient::shared().registrationID()}})
        .onSuccess(common::keep(this, [](RegisteredViewController& self, const QVariant& data,
                                         const foundation::Dict&) {
            // Cleared before the answer is examined, so an answer of the wrong type also lets the
            // form be sent again.
            self.submitting_ = false;
            if (data.typeId() != QMetaType::QVariantMap) {
                common::Toast::showText(QStringLiteral("注册失败，请稍后重试"));
                return;
            }
            auto& defaults = foundation::UserDefaults::standard();
            defaults.removeObjectForKey(common::kUserInfoKey);
            // The record is stored before the notifications go out, so an observer that reads it
            // finds the new account.
            defaults.setObject(data, common::kUserInfoKey);
            auto& center = foundation::NotificationCenter::defaultCenter();
            center.post(common::notifications::kLoginDismiss);
            center.post(common::notifications::kRefreshMyView);
        }));
    // The helper returns the same request, so the chain continues on it; send comes last, when the
    // handlers are attached.
    reopenUnlessAccepted(request).failureForm(common::FailureForm::ToastWithoutLog).send();
}

// Exchanges the phone and its code for the two proofs the reset page needs. The success handler is
// guarded, not kept as in registerAccount: once the page is gone there is nothing to push from,
// and the answer is dropped.
void RegisteredViewController::checkPhoneCode() {
    submitting_ = true;
    common::ApiRequest request(foundation::HttpMethod::Get,
                               QStringLiteral("user/checkphonecode?version=2"));
    request
        .params({{QStringLiteral("phone"), phoneField_->text()},
                 {QStringLiteral("code"), codeField_->text()},
                 {QStringLiteral("platform"), QStringLiteral("ios")}})
        .onSuccess(common::guard(this, [](RegisteredViewController& self, const QVariant& data,
                                          const foundation::Dict&) {
            self.submitting_ = false;
            // toMap gives an empty map for data that is no map, and a missing key gives an empty
            // string, so the one check below catches malformed answers as well.
            const QVariantMap proofs = data.toMap();
            const QString code = proofs.value(QStringLiteral("code")).toString();
            const QString verifycode = proofs.value(QStringLiteral("verifycode")).toString();
            if (code.isEmpty() || verifycode.isEmpty()) {
                common::Toast::showText(QStringLiteral("验证失败，请稍后重试"));
                return;
            }
            // Stops the ticks only; the flag and the button's title are reset by viewWillDisappear
            // when the pushed page covers this one.
            self.cancelTimer();
            if (self.navigationController() != nullptr) {
                common::Router::instance().push(
                    std::make_shared<RequestPasswordViewController>(code, verifycode));
            }
        }));
    reopenUnlessAccepted(request).send();
}

// Attaches the refusal and failure handlers to the caller's request and returns that same object
// for chaining. The success handler is left to the caller and must clear submitting_ itself, or
// submit stays blocked after an accepted request.
common::ApiRequest& RegisteredViewController::reopenUnlessAccepted(common::ApiRequest& request) {
    return request
        .onRefused(common::guard(
            this,
            [](RegisteredViewController& self, const QVariant& data, const foundation::Dict&) {
                self.submitting_ = false;
                common::showRefusal(data, common::RefusalText::AnyText);
            }))
        .onFailure(
            common::guard(this, [](RegisteredViewController& self, const foundation::HttpError&) {
                self.submitting_ = false;
            }));
}

}  // namespace user
