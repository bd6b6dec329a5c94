#pragma once
// A label whose text the user can copy: a long press tints it and shows the edit menu with the
// copy command only; copying or closing the menu turns it white again.

#include "platform/foundation/Subscription.h"
#include "platform/ui/Label.h"

#include <memory>

namespace common {

class UICopyLabel : public ui::Label {
  public:
    explicit UICopyLabel(const QRectF& frame);
    ~UICopyLabel() override;

    /// The long press: first responder, tinted, the edit menu over the label.
    void handleTap();
    /// Puts the text on the pasteboard.
    void copy();
    [[nodiscard]] bool canBecomeFirstResponder() const override { return true; }
    [[nodiscard]] bool canPerformCopy() const { return true; }
    UI_CLASS_NAME(UICopyLabel)

  private:
    void didHideEditMenu();
    foundation::Lifetime lifetime_;  ///< the page's observers end with it
};

}  // namespace common
