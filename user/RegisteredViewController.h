#pragma once
// The registration page and the first step of password recovery (`Mode`), pushed by the login page
// onto its own modal stack, which owns it.
//
// Registration: a phone number, the SMS code the code button asked for, and a password of 6 to
// 20 characters; the server's user record for the new account is stored under "UserInfo", then
// "loginDismiss" (the login page closes the stack) and "RefreshMyView" go out. Recovery: the
// phone and its code; the server answers two proofs, with which the reset page is pushed.
// The code button starts a 60 s countdown once the SMS kit sent the code; leaving the page ends
// the countdown.

#include "common/ApiRequest.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "user/AccountFormPage.h"

#include <QString>

#include <memory>

namespace user {

class RegisteredViewController : public AccountFormPage {
  public:
    /// Seconds before another code can be asked for.
    static constexpr int kWaitSeconds = 60;

    /// What the page does.
    enum class Mode {
        Register,  ///< registers a new account
        Recovery,  ///< recovers a forgotten password
    };

    explicit RegisteredViewController(Mode mode);
    ~RegisteredViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    /// Ends the countdown, so that the button works again when the page comes back.
    void viewWillDisappear(bool animated) override;

    // Actions.
    /// Asks the SMS kit for a code (ignored while a countdown runs).
    void sendNmuber();
    void submit();

    [[nodiscard]] bool isRecovery() const { return mode_ == Mode::Recovery; }
    /// Whether a code was sent and its wait runs (further requests are ignored).
    [[nodiscard]] bool isWaiting() const { return isPrescription_; }
    [[nodiscard]] const std::shared_ptr<ui::TextField>& phoneField() const { return phoneField_; }
    [[nodiscard]] const std::shared_ptr<ui::TextField>& codeField() const { return codeField_; }
    /// Null in recovery mode.
    [[nodiscard]] const std::shared_ptr<ui::TextField>& passwordField() const {
        return passwordField_;
    }
    [[nodiscard]] const std::shared_ptr<ui::Button>& verificationButton() const {
        return verificationButton_;
    }
    [[nodiscard]] const std::shared_ptr<ui::Button>& submitButton() const { return submitButton_; }
    /// Null on screens 480 points high or less.
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& gifView() const { return gifView_; }
    UI_CLASS_NAME(RegisteredViewController)

  private:
    void changeWaitingTime();
    void cancelTimer();
    void resetButton(const QString& title);
    void registerAccount();
    void checkPhoneCode();
    /// Gives a request of the submit button its ends for a refusal (the server's text) and a
    /// failure: either lets the form be sent again.
    common::ApiRequest& reopenUnlessAccepted(common::ApiRequest& request);

    Mode mode_;
    std::shared_ptr<ui::TextField> phoneField_;
    std::shared_ptr<ui::TextField> codeField_;
    std::shared_ptr<ui::TextField> passwordField_;
    std::shared_ptr<ui::Button> verificationButton_;
    std::shared_ptr<ui::Button> submitButton_;
    std::shared_ptr<ui::ImageView> gifView_;
    std::unique_ptr<foundation::Timer> timer_;
    int timerCount_ = 0;
    bool isPrescription_ = false;
    bool submitting_ = false;  ///< a request of the submit button is under way
};

}  // namespace user
