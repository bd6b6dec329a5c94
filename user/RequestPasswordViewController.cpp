/*
 * Shows a hidden-text password field and a button, and posts the new password with the two proofs
 * given to the constructor. submit checks the text first, then sets submitting_ and sends; the
 * success, refusal and failure handlers each clear the flag, so the button works again after
 * whichever comes. Success returns the navigation stack to its root, while a refusal or failure
 * leaves the user on the page with the typed password.
 */
#include "user/RequestPasswordViewController.h"

#include "common/ApiRequest.h"
#include "common/Guard.h"
#include "common/Refusal.h"
#include "common/Toast.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "user/AccountForm.h"
#include "user/UserStyle.h"

namespace user {

RequestPasswordViewController::RequestPasswordViewController(const QString& code,
                                                             const QString& verifycode)
    : code_(code), verifycode_(verifycode) {}

void RequestPasswordViewController::viewDidLoad() {
    form::setPageBar(*this, QStringLiteral("重置密码"));
    const double width = ui::Screen::main().width();
    const double height = ui::Screen::main().height();
    ui::View& root = *view();

    pwsField_ = form::makeField(QRectF(30, 84, width - 80, 30), QStringLiteral("请重置密码"));
    pwsField_->setSecureTextEntry(true);
    pwsField_->setAccessibilityIdentifier(QStringLiteral("reset.password"));
    root.addSubview(pwsField_);
    root.addSubview(form::makeLine(QRectF(15, 124, width - 30, 1)));

    submitButton_ = form::makeButton(QRectF(40, 204, width - 80, 45), QStringLiteral("完成"),
                                     common::largeFont());
    submitButton_->addTarget(common::guard(this, [](RequestPasswordViewController& page,
                                                    ui::Control&) { page.submit(); }),
                             ui::Control::TouchUpInside);
    submitButton_->setAccessibilityIdentifier(QStringLiteral("reset.submit"));
    root.addSubview(submitButton_);

    if (height > 480) {
        auto picture = ui::make<ui::ImageView>(QRectF(0, 0, width, height));
        picture->setImageNamed(QStringLiteral("backpwd"));
        picture->setContentMode(ui::ContentMode::ScaleAspectFit);
        picture->setBackgroundColor(QColor());
        // The picture lies over the whole form, so it must let touches through to the field and
        // the button.
        picture->setUserInteractionEnabled(false);
        root.addSubview(picture);
    }
}

void RequestPasswordViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    view()->setBackgroundColor(common::kListBackground);
}

// A touch that reaches the page itself closes the keyboard. The field is null until viewDidLoad
// has run, and the base class still gets the touch afterwards.
void RequestPasswordViewController::touchesBegan(const ui::Touches& touches) {
    if (pwsField_) pwsField_->resignFirstResponder();
    ViewController::touchesBegan(touches);
}

void RequestPasswordViewController::submit() {
    if (pwsField_) pwsField_->resignFirstResponder();
    // A tap while a request is under way closes the keyboard but sends nothing.
    if (submitting_) return;
    const QString password = pwsField_->text();
    if (password.isEmpty()) {
        common::Toast::showText(QStringLiteral("请填写密码"));
        return;
    }
    if (const QString problem = form::passwordProblem(password); !problem.isEmpty()) {
        common::Toast::showText(problem);
        return;
    }
    // Set only after the checks have passed; set earlier, a rejected password would leave the
    // button dead, since no answer would come to clear the flag.
    submitting_ = true;
    common::ApiRequest(foundation::HttpMethod::Post, QStringLiteral("user/resetpassword"))
        .params({{QStringLiteral("code"), code_},
                 {QStringLiteral("verifycode"), verifycode_},
                 {QStringLiteral("password"), password}})
        .onSuccess(common::keep(
            this,
            [](RequestPasswordViewController& self, const QVariant&, const foundation::Dict&) {
                // This handler keeps the page alive until the answer, so the success message
                // appears even if the user has left. The other two handlers are guarded and do
                // nothing then.
                self.submitting_ = false;
                common::Toast::showText(QStringLiteral("修改成功"));
                // The stack is null when the page was taken off it meanwhile. Popping to the root
                // removes this page and the recovery page below it together.
                if (ui::NavigationController* stack = self.navigationController())
                    stack->popToRootViewControllerAnimated(true);
            }))
        .onRefused(common::guard(
            this,
            [](RequestPasswordViewController& self, const QVariant& data, const foundation::Dict&) {
                self.submitting_ = false;
                common::showRefusal(data, common::RefusalText::AnyText);
            }))
        .onFailure(
            common::guard(this, [](RequestPasswordViewController& self,
                                   const foundation::HttpError&) { self.submitting_ = false; }))
        .failureForm(common::FailureForm::ToastWithoutLog)
        .send();
}

}  // namespace user
