/*
 * Plain functions that keep no state: each make function returns a new view for the caller to
 * place in its own page, and the two length checks only read the text they are given, so a form
 * may call them in any order.
 */
#include "user/AccountForm.h"

#include "common/PageBar.h"

#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "user/UserStyle.h"

namespace user::form {

namespace {}  // namespace

std::shared_ptr<ui::TextField> makeField(const QRectF& frame, const QString& placeholder) {
    auto field = ui::make<ui::TextField>(frame);
    field->setPlaceholder(placeholder);
    field->setPlaceholderColor(kFormPlaceholder);
    field->setBackgroundColor(QColor());
    field->setClearButtonMode(ui::TextField::ClearButtonMode::WhileEditing);
    return field;
}

std::shared_ptr<ui::View> makeLine(const QRectF& frame) {
    auto line = ui::make<ui::View>(frame);
    line->setBackgroundColor(kFormLine);
    return line;
}

std::shared_ptr<ui::Button> makeButton(const QRectF& frame, const QString& title,
                                       const QFont& font) {
    auto button = ui::make<ui::Button>(frame);
    button->setBackgroundColor(common::kAccentOrange);
    button->layer().cornerRadius = 5;
    button->setTitle(title);
    button->titleLabel()->setFont(font);
    button->setTitleColor(Qt::white);
    button->setTitleColor(Qt::lightGray, ui::Control::Highlighted);
    return button;
}

void setPageBar(ui::ViewController& page, const QString& title) {
    page.setTitle(title);
    common::setTitleLabel(page, title);
    common::setBackBarButton(page);
}

// Counting in UCS-4 makes a character outside the basic plane count once, though UTF-16 stores it
// in two units: six such characters have a size() of 12 but count as 6 here. Empty text has length
// 0 and gets the too-short refusal.
QString passwordProblem(const QString& password) {
    const auto length = password.toUcs4().size();
    if (length < 6) return QStringLiteral("密码不能低于6位");
    if (length > 20) return QStringLiteral("密码不能高于20位");
    return {};
}

// Tests the count alone, not that the characters are digits; empty text gives false.
bool hasPhoneLength(const QString& phone) {
    return phone.toUcs4().size() == 11;
}

}  // namespace user::form
