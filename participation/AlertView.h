#pragma once
// The card alert that confirms a tip-off, with a "下次不再提醒" box under its text. Ticking the
// box stores "show" under the defaults key "AlertStatus" at once (unticking stores ""), and the
// tip-off form then shows the server's message instead of this alert. Whichever way the alert
// goes, it first posts "IsGesture" "1", so that the swipe-back the list switched off comes back.
// It lives while it shows (its window keeps it).

#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"

#include <QString>

#include <memory>

namespace participation {

/// The defaults key of the do-not-remind box.
inline const QString kAlertStatusKey = QStringLiteral("AlertStatus");
/// The value of "AlertStatus" while the box is ticked.
inline const QString kAlertStatusShow = QStringLiteral("show");

class AlertView : public ui::AlertView {
  public:
    /// A notice with a title, a text, one close button and a new, unticked box.
    AlertView(const QString& title, const QString& text, const QString& closeButtonTitle);

    /// The tip-off confirmation: "爆料成功", the review notice and "知道了".
    [[nodiscard]] static std::shared_ptr<AlertView> breakNewsConfirmation();

    [[nodiscard]] const std::shared_ptr<ui::Button>& checkBox() const { return checkBox_; }
    /// The box's change: "AlertStatus" rewritten for its new state.
    void checkBoxChanged(bool checked);

    UI_CLASS_NAME(AlertView)

  private:
    class Hider;
    AlertView(std::shared_ptr<Hider> hider, const QString& title, const QString& text,
              const QString& closeButtonTitle);

    std::shared_ptr<Hider> hider_;
    std::shared_ptr<ui::Button> checkBox_;
};

}  // namespace participation
