/*
 * Builds the back button and title label and hands them to the page's navigation item, replacing
 * the left items and title view set before.
 */
#include "common/PageBar.h"

#include "common/Style.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace common {

void setBackBarButton(ui::ViewController& page, std::function<void()> back) {
    auto button = ui::make<ui::Button>(QRectF(0, 0, 45, 45));
    button->setImage(QStringLiteral("zov_bt_back1_a"));
    button->setImage(QStringLiteral("zov_bt_back1_b"), ui::Control::Highlighted);
    button->setAccessibilityIdentifier(QStringLiteral("back"));
    // The handler holds the page by reference, so the button must not be tapped after the page is
    // gone.
    button->addTarget(
        [&page, back = std::move(back)](ui::Control&) {
            if (back) {
                // The navigation controller is looked up at the tap, so the button can be set
                // before the page is pushed; with neither a callback nor a controller, a tap does
                // nothing.
                back();
            } else if (ui::NavigationController* navigation = page.navigationController()) {
                navigation->popViewControllerAnimated(true);
            }
        },
        ui::Control::TouchUpInside);
    page.navigationItem().leftItems = {button};
}

void setTitleLabel(ui::ViewController& page, const QString& title) {
    auto label = ui::make<ui::Label>(QRectF(0, 0, 100, 21));
    label->setFont(barTitleFont());
    label->setTextColor(Qt::black);
    label->setTextAlignment(Qt::AlignCenter);
    label->setBackgroundColor(Qt::transparent);
    label->setText(title);
    page.navigationItem().titleView = label;
}

}  // namespace common
