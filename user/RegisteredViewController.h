#pragma once
// The registration page ("login") and the first step of password recovery ("backPassword"),
// pushed by the login page onto its own modal stack, which owns it. For now it shows its title
// and leads back; the forms come with the user subsystem.

#include "platform/ui/ViewController.h"

#include <QString>

namespace user {

class RegisteredViewController : public ui::ViewController {
public:
    /// The page in the mode the type names: "backPassword" recovers a password, any other type
    /// registers a new account.
    explicit RegisteredViewController(const QString& type);

    void viewDidLoad() override;

    [[nodiscard]] const QString& type() const { return type_; }
    [[nodiscard]] QString className() const override { return QStringLiteral("RegisteredViewController"); }

private:
    QString type_;
};

}  // namespace user
