#pragma once
// The web-login confirmation page for a scanned login code. The confirmation itself comes with
// the web content; the page keeps its code.

#include "platform/ui/ViewController.h"

namespace app {

class AuthorizationMemberViewController : public ui::ViewController {
public:
    explicit AuthorizationMemberViewController(QString url) : url_(std::move(url)) {}
    [[nodiscard]] const QString& url() const { return url_; }
    [[nodiscard]] QString className() const override { return QStringLiteral("AuthorizationMemberViewController"); }

private:
    QString url_;
};

}  // namespace app
