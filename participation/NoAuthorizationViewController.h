#pragma once
// The reporter-verification status page ("认证"), presented modally as the root of a
// KKNavigationController that owns it; its close button dismisses it. The type picks the state:
// "wait" under review, "now" just submitted, anything else (none included) not verified. For now
// it states the state in words; the pictures and the way to the form come with the participation
// subsystem.

#include "platform/ui/ViewController.h"

#include <QString>

namespace participation {

class NoAuthorizationViewController : public ui::ViewController {
  public:
    /// The page with no type: the user is not verified.
    NoAuthorizationViewController();
    explicit NoAuthorizationViewController(const QString& type);

    void viewDidLoad() override;

    /// The type; a null text for the page made without one.
    [[nodiscard]] const QString& type() const { return type_; }
    UI_CLASS_NAME(NoAuthorizationViewController)

  private:
    QString type_;
};

}  // namespace participation
