/*
 * Ties a label's highlight to the edit menu: a long press tints the label and opens the menu, and
 * either the copy command or the menu's hide notification sets the background to white.
 */
#include "common/UICopyLabel.h"

#include "common/Guard.h"
#include "common/Style.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/EditMenu.h"
#include "platform/ui/GestureRecognizer.h"

namespace common {

UICopyLabel::UICopyLabel(const QRectF& frame) : ui::Label(frame) {
    setUserInteractionEnabled(true);
    addGestureRecognizer(
        std::make_shared<ui::LongPressGestureRecognizer>([this](ui::GestureRecognizer& r) {
            // A long press goes on to report later states; acting on Began alone opens the menu
            // once per press.
            if (r.state() == ui::GestureRecognizer::State::Began) handleTap();
        }));
    lifetime_ += foundation::NotificationCenter::defaultCenter().observe(
        QStringLiteral("UIMenuControllerWillHideMenuNotification"),
        [this](const foundation::Notification&) { didHideEditMenu(); });
}

UICopyLabel::~UICopyLabel() = default;

void UICopyLabel::handleTap() {
    becomeFirstResponder();
    setBackgroundColor(kCopyHighlight);
    // The label's frame is in its superview's coordinates, so the menu needs that view to place
    // itself.
    if (superview() == nullptr) return;
    ui::EditMenu::shared().show(
        {{QStringLiteral("拷贝"), guard(this, [](UICopyLabel& label) { label.copy(); })}}, frame(),
        *superview());
}

void UICopyLabel::copy() {
    ui::Pasteboard::setString(text());
    setBackgroundColor(Qt::white);
}

void UICopyLabel::didHideEditMenu() {
    setBackgroundColor(Qt::white);
}

}  // namespace common
