#pragma once
// The second step of password recovery, pushed by the recovery page with the two proofs the
// server gave for the verified phone; owned by the login page's modal stack. For now it shows
// its title and leads back; the form comes with the user subsystem.

#include "platform/ui/ViewController.h"

#include <QString>

namespace user {

class RequestPasswordViewController : public ui::ViewController {
public:
    RequestPasswordViewController(const QString& code, const QString& verifycode);

    void viewDidLoad() override;

    [[nodiscard]] const QString& code() const { return code_; }
    [[nodiscard]] const QString& verifycode() const { return verifycode_; }
    [[nodiscard]] QString className() const override { return QStringLiteral("RequestPasswordViewController"); }

private:
    QString code_;
    QString verifycode_;
};

}  // namespace user
