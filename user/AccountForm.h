#pragma once
// The pieces the registration and password pages share: borderless text fields with a clear
// button, the thin grey separator lines, the orange buttons, the pushed page's bar (a 45 x 45
// back button and a 100 x 21 title label), and the phone and password length rules, which the
// login page follows too. A form's checks give the text it refuses with ("" when it may be
// sent), and the form shows it as its one toast.

#include "common/Style.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <QColor>
#include <QRectF>
#include <QString>

#include <memory>

namespace user::form {

/// The page background of the account pages.

[[nodiscard]] std::shared_ptr<ui::TextField> makeField(const QRectF& frame,
                                                       const QString& placeholder);
/// A 1 pt separator line.
[[nodiscard]] std::shared_ptr<ui::View> makeLine(const QRectF& frame);
/// An orange button with rounded corners and a white title in the given font.
[[nodiscard]] std::shared_ptr<ui::Button> makeButton(const QRectF& frame, const QString& title,
                                                     const QFont& font);
/// Gives the pushed page its back button (pops the page, animated) and its title label.
void setPageBar(ui::ViewController& page, const QString& title);

/// The refusal of a password that is too short or too long ("" when it is acceptable);
/// lengths count characters, 6 and 20 allowed.
[[nodiscard]] QString passwordProblem(const QString& password);
/// Whether a phone number has the 11 characters of a mobile number.
[[nodiscard]] bool hasPhoneLength(const QString& phone);

}  // namespace user::form
