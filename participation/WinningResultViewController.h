#pragma once
// The prize form: after a win, the user gives a name, a phone number and a postal address for
// the prize. It shows the prize's picture and name, sends the three texts with the draw's
// "secret" under the user's session, and on success pushes the claimed status page. Pushed by
// the shake page onto its stack, which owns it.

#include "platform/foundation/Dict.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

#include <QString>

#include <memory>

namespace ui {
class Button;
class ImageView;
class Label;
class ScrollView;
}  // namespace ui

namespace participation {

class WinningResultViewController : public ui::ViewController, public ui::TextFieldDelegate {
  public:
    /// The form for the prize of a draw answer (the whole answer) and its secret.
    WinningResultViewController(const QString& secret, const foundation::Dict& data);

    void viewDidLoad() override;
    /// The phone field types with the number pad, the others with the default keyboard.
    void didBeginEditing(ui::TextField& textField) override;

    /// Checks the three fields in order and sends the claim; does nothing while a claim is out.
    void submit();
    /// Pops the form, back to the shake page.
    void back();

    [[nodiscard]] const QString& secret() const { return secret_; }
    [[nodiscard]] const std::shared_ptr<ui::TextField>& realname() const { return realname_; }
    [[nodiscard]] const std::shared_ptr<ui::TextField>& phone() const { return phone_; }
    [[nodiscard]] const std::shared_ptr<ui::TextField>& address() const { return address_; }
    UI_CLASS_NAME(WinningResultViewController)

  private:
    QString secret_;
    foundation::Dict dataDic_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::ImageView> prizeImageView_;
    std::shared_ptr<ui::Label> resultTitle_;
    std::shared_ptr<ui::TextField> realname_;
    std::shared_ptr<ui::TextField> phone_;
    std::shared_ptr<ui::TextField> address_;
    std::shared_ptr<ui::Button> submitButton_;
    bool claiming_ = false;  ///< a claim is out, its answer not yet handled
};

}  // namespace participation
