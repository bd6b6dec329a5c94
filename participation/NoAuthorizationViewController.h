#pragma once
// The reporter-verification status page ("认证"), one full picture by its type: "now" (the
// application was just sent), "wait" (under review), no type (not verified, with "去认证", which
// opens the verification form). The reporter gate presents it as the root of a
// KKNavigationController that owns it; the form pushes it as "now" after a successful
// submission. Its close button dismisses the whole presented stack.

#include "platform/ui/ViewController.h"

#include <QString>

namespace participation {

class NoAuthorizationViewController : public ui::ViewController {
  public:
    /// The page with no type: the user is not verified.
    NoAuthorizationViewController();
    explicit NoAuthorizationViewController(const QString& type);

    void viewDidLoad() override;

    /// "去认证": pushes the verification form.
    void authorization();
    /// Closes the presented stack, the form and a "now" page above it included.
    void back();

    /// The picture of a type: "authentication_submit_information" ("now"),
    /// "authentication_Auditing" ("wait"), else "authentication_sorry".
    [[nodiscard]] static QString pictureFor(const QString& type);

    /// The type; a null text for the page made without one.
    [[nodiscard]] const QString& type() const { return type_; }
    UI_CLASS_NAME(NoAuthorizationViewController)

  private:
    QString type_;
};

}  // namespace participation
