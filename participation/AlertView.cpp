/*
 * Shows a notice with a check box as its accessory view and writes each change of the box to the
 * user defaults. The public constructor makes the delegate and hands it to the private one, which
 * passes it to the base class and also stores it. A tap flips the box and then calls
 * checkBoxChanged, so the stored value follows the box while the alert is still open.
 */
#include "participation/AlertView.h"

#include "common/NotificationNames.h"
#include "participation/ParticipationStyle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

namespace participation {

// Posts "IsGesture" "1" before the alert goes, whichever way it goes.
class AlertView::Hider : public ui::AlertViewDelegate {
  public:
    void willDismissWithButtonIndex(ui::AlertView&, int) override {
        foundation::NotificationCenter::defaultCenter().post(common::notifications::kIsGesture,
                                                             QStringLiteral("1"));
    }
};

AlertView::AlertView(const QString& title, const QString& text, const QString& closeButtonTitle)
    : AlertView(std::make_shared<Hider>(), title, text, closeButtonTitle) {}

// The base class is initialised before `hider_`, so it gets the pointer before the move empties
// the parameter. The member keeps the delegate alive as long as the alert.
AlertView::AlertView(std::shared_ptr<Hider> hider, const QString& title, const QString& text,
                     const QString& closeButtonTitle)
    : ui::AlertView(title, text, hider, closeButtonTitle), hider_(std::move(hider)) {
    checkBox_ = ui::make<ui::Button>(QRectF(55, 110, 150, 30));
    checkBox_->setTitle(QStringLiteral("☐ 下次不再提醒"));
    checkBox_->setTitle(QStringLiteral("☑ 下次不再提醒"), ui::Control::Selected);
    checkBox_->setTitleColor(kDarkText);
    checkBox_->titleLabel()->setFont(common::detailFont());
    checkBox_->setAccessibilityIdentifier(QStringLiteral("alertCheckBox"));
    checkBox_->addTarget(
        [this](ui::Control& box) {
            // Flip first, then store: checkBoxChanged must get the new state, so a tap on an
            // unticked box writes "show".
            box.setSelected(!box.isSelected());
            checkBoxChanged(box.isSelected());
        },
        ui::Control::TouchUpInside);
    setAccessoryView(checkBox_);
}

std::shared_ptr<AlertView> AlertView::breakNewsConfirmation() {
    return ui::make<AlertView>(
        QStringLiteral("爆料成功"),
        QStringLiteral("我们会尽快为您审核，点击“我的”进入“我的爆料”查看审核进度"),
        QStringLiteral("知道了"));
}

void AlertView::checkBoxChanged(bool checked) {
    auto& defaults = foundation::UserDefaults::standard();
    defaults.removeObjectForKey(kAlertStatusKey);
    defaults.setObject(checked ? kAlertStatusShow : QString(), kAlertStatusKey);
}

}  // namespace participation
