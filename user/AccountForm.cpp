#include "user/AccountForm.h"

#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace user::form {

namespace {

const QColor kLineColour{213, 213, 213};
const QColor kPlaceholderColour{199, 199, 205};

}  // namespace

std::shared_ptr<ui::TextField> makeField(const QRectF& frame, const QString& placeholder) {
    auto field = ui::make<ui::TextField>(frame);
    field->setPlaceholder(placeholder);
    field->setPlaceholderColor(kPlaceholderColour);
    field->setBackgroundColor(QColor());
    return field;
}

std::shared_ptr<ui::View> makeLine(const QRectF& frame) {
    auto line = ui::make<ui::View>(frame);
    line->setBackgroundColor(kLineColour);
    return line;
}

std::shared_ptr<ui::Button> makeButton(const QRectF& frame, const QString& title, double points) {
    auto button = ui::make<ui::Button>(frame);
    button->setBackgroundColor(kOrange);
    button->layer().cornerRadius = 5;
    button->setTitle(title);
    button->titleLabel()->setFont(ui::systemFont(points));
    button->setTitleColor(Qt::white);
    button->setTitleColor(Qt::lightGray, ui::Control::Highlighted);
    return button;
}

void setPageBar(ui::ViewController& page, const QString& title) {
    page.setTitle(title);
    auto label = ui::make<ui::Label>(QRectF(0, 0, 100, 21));
    label->setText(title);
    label->setFont(ui::systemFont(19));
    label->setTextColor(Qt::black);
    label->setTextAlignment(Qt::AlignCenter);
    label->setBackgroundColor(QColor());
    page.navigationItem().titleView = label;

    auto back = ui::make<ui::Button>(QRectF(0, 0, 45, 45));
    back->setImage(QStringLiteral("zov_bt_back1_a"));
    back->setImage(QStringLiteral("zov_bt_back1_b"), ui::Control::Highlighted);
    back->setBackgroundColor(QColor());
    std::weak_ptr<ui::ViewController> weakPage = page.weak_from_this();
    back->addTarget(
        [weakPage](ui::Control&) {
            const auto self = weakPage.lock();
            if (!self) return;
            if (ui::NavigationController* stack = self->navigationController())
                stack->popViewControllerAnimated(true);
        },
        ui::Control::TouchUpInside);
    page.navigationItem().leftItems = {back};
}

QString passwordProblem(const QString& password) {
    const auto length = password.toUcs4().size();
    if (length < 6) return QStringLiteral("密码不能低于6位");
    if (length > 20) return QStringLiteral("密码不能高于20位");
    return {};
}

}  // namespace user::form
