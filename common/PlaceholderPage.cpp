/*
 * Builds a centred text label and plain text bar buttons for simple pages. The close and back
 * buttons replace whatever left items the page's navigation item had, so the later of two calls
 * wins.
 */
#include "common/PlaceholderPage.h"

#include "common/Style.h"
#include "platform/ui/Font.h"
#include "platform/ui/NavigationController.h"

namespace common {

std::shared_ptr<ui::Label> addPlaceholderLabel(ui::View& view, const QString& text,
                                               const QColor& background) {
    view.setBackgroundColor(background);
    const QRectF bounds = view.bounds();
    // The frame is worked out once from the current bounds, so the view should have its size
    // already. A view of 320 by 568 gives a label at (20, 224), 280 wide and 120 high, centred on
    // 284.
    auto label =
        ui::make<ui::Label>(QRectF(20, bounds.height() / 2 - 60, bounds.width() - 40, 120));
    label->setFont(titleFont());
    label->setTextColor(kTitleText);
    label->setTextAlignment(Qt::AlignHCenter);
    label->setNumberOfLines(0);
    label->setText(text);
    view.addSubview(label);
    return label;
}

std::shared_ptr<ui::Button> makeBarButton(const QString& title, std::function<void()> action) {
    auto button = ui::make<ui::Button>(QRectF(0, 0, 50, 44));
    button->setTitle(title);
    button->setTitleColor(kTitleText);
    button->titleLabel()->setFont(subtitleFont());
    button->addTarget([action = std::move(action)](ui::Control&) { action(); },
                      ui::Control::TouchUpInside);
    return button;
}

void addCloseButton(ui::ViewController& page, std::function<void()> onClosed) {
    // The page holds the button through its navigation item, so a strong pointer in the action
    // would keep the page alive for good.
    const std::weak_ptr<ui::ViewController> weakPage = page.weak_from_this();
    page.navigationItem().leftItems = {makeBarButton(QStringLiteral("关闭"), [weakPage, onClosed] {
        if (const auto p = weakPage.lock()) p->dismissViewController(true, onClosed);
    })};
}

void addBackButton(ui::ViewController& page) {
    const std::weak_ptr<ui::ViewController> weakPage = page.weak_from_this();
    page.navigationItem().leftItems = {makeBarButton(QStringLiteral("返回"), [weakPage] {
        const auto p = weakPage.lock();
        // The stack is looked up at the tap, so the button may be added before the page is pushed;
        // without a stack the tap does nothing.
        if (ui::NavigationController* stack = p ? p->navigationController() : nullptr) {
            stack->popViewControllerAnimated(true);
        }
    })};
}

}  // namespace common
