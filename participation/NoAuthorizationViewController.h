#pragma once
// The reporter-verification status page ("认证"), one full picture by its `Status`: the
// application was just sent, it is under review, or the user is not verified (with "去认证",
// which opens the verification form). The reporter gate presents it as the root of a
// KKNavigationController that owns it; the form pushes it as `Status::Submitted` after a
// successful submission. Its close button dismisses the whole presented stack.

#include "platform/ui/ViewController.h"

#include <QString>

namespace participation {

class NoAuthorizationViewController : public ui::ViewController {
  public:
    /// Where the user's verification stands.
    enum class Status {
        NotVerified,  ///< not verified: the page offers the form
        Submitted,    ///< the application was just sent
        UnderReview,  ///< the application is under review
    };

    /// The page of a user who is not verified.
    NoAuthorizationViewController();
    explicit NoAuthorizationViewController(Status status);

    void viewDidLoad() override;

    /// "去认证": pushes the verification form.
    void authorization();
    /// Closes the presented stack, the form and a `Submitted` page above it included.
    void back();

    /// The picture of a status: "authentication_submit_information" (submitted),
    /// "authentication_Auditing" (under review), "authentication_sorry" (not verified).
    [[nodiscard]] static QString pictureFor(Status status);

    [[nodiscard]] Status status() const { return status_; }
    UI_CLASS_NAME(NoAuthorizationViewController)

  private:
    Status status_;
};

}  // namespace participation
