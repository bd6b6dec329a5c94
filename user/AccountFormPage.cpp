/*
 * Handles the begin-editing, return-key and touch callbacks for a form's text fields through weak
 * references, which setFormFields must supply before endEditing can reach a field.
 */
#include "user/AccountFormPage.h"

namespace user {

void AccountFormPage::touchesBegan(const ui::Touches& touches) {
    endEditing();
    ViewController::touchesBegan(touches);
}

void AccountFormPage::didBeginEditing(ui::TextField& textField) {
    // Without a password field lock() gives null, which equals no field's address, so each field
    // gets the number pad.
    if (&textField == password_.lock().get()) {
        textField.setSecureTextEntry(true);
        textField.setKeyboardType(ui::KeyboardType::Default);
    } else {
        textField.setKeyboardType(ui::KeyboardType::NumberPad);
    }
}

bool AccountFormPage::shouldReturn(ui::TextField&) {
    endEditing();
    return true;
}

void AccountFormPage::setFormFields(std::vector<std::weak_ptr<ui::TextField>> fields,
                                    std::weak_ptr<ui::TextField> password) {
    fields_ = std::move(fields);
    password_ = std::move(password);
}

void AccountFormPage::endEditing() {
    for (const auto& weak : fields_) {
        // The page does not own its fields here; one already destroyed is skipped.
        if (const auto field = weak.lock()) field->resignFirstResponder();
    }
}

}  // namespace user
