#pragma once
// The second step of password recovery, pushed by the recovery page with the two proofs the
// server gave for the verified phone; owned by the login page's modal stack. The new password
// (6 to 20 characters) goes to the server with both proofs; on success the stack returns to the
// login page, the user not logged in.

#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

#include <QString>

#include <memory>

namespace user {

class RequestPasswordViewController : public ui::ViewController {
  public:
    RequestPasswordViewController(const QString& code, const QString& verifycode);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void touchesBegan(const ui::Touches& touches) override;

    /// Checks the new password and sends it with the proofs.
    void submit();

    [[nodiscard]] const QString& code() const { return code_; }
    [[nodiscard]] const QString& verifycode() const { return verifycode_; }
    [[nodiscard]] const std::shared_ptr<ui::TextField>& pwsField() const { return pwsField_; }
    [[nodiscard]] const std::shared_ptr<ui::Button>& submitButton() const { return submitButton_; }
    UI_CLASS_NAME(RequestPasswordViewController)

  private:
    QString code_;
    QString verifycode_;
    std::shared_ptr<ui::TextField> pwsField_;
    std::shared_ptr<ui::Button> submitButton_;
    bool submitting_ = false;  ///< the reset request is under way
};

}  // namespace user
