#pragma once
// A page of the account forms (the login, the registration and the first step of password
// recovery): a tap beside the fields or the return key ends the editing of every field, and a
// field that begins editing gets its keyboard: the password field hides what is typed and types
// letters, every other field (a phone number, a code) the number pad.
//
// The page gives its fields once it has made them (`setFormFields`) and is their delegate.

#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <vector>

namespace user {

class AccountFormPage : public ui::ViewController, public ui::TextFieldDelegate {
  public:
    /// Ends the editing of every field, then lets the page have the touches.
    void touchesBegan(const ui::Touches& touches) override;
    /// The keyboard of the field that begins editing (see above).
    void didBeginEditing(ui::TextField& textField) override;
    /// Ends the editing of every field.
    bool shouldReturn(ui::TextField& textField) override;

  protected:
    /// The page's fields, in their order on the page, and the one that takes the password
    /// (null when the page has none).
    void setFormFields(std::vector<std::weak_ptr<ui::TextField>> fields,
                       std::weak_ptr<ui::TextField> password);
    /// Ends the editing of every field.
    void endEditing();

  private:
    std::vector<std::weak_ptr<ui::TextField>> fields_;
    std::weak_ptr<ui::TextField> password_;
};

}  // namespace user
