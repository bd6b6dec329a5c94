#pragma once
// The login page, presented modally as the root of a KKNavigationController that owns it. It
// marks itself in the defaults ("LoginRestart" is "1" while it is on screen, "" otherwise) and
// restarts its animated background on "ChangeLoginMotion". Its close button at the top left
// dismisses it. The login form and what follows a login come with the user subsystem.

#include "platform/foundation/Dict.h"
#include "platform/ui/ViewController.h"

#include <QString>

#include <memory>

namespace user {

class LoginViewController : public ui::ViewController {
public:
    /// The login page with an empty type.
    LoginViewController();
    /// The login page that reports back to a web page after a login: the type names the page
    /// kind ("webLoginBack": the article page), the web view and data are handed back to it.
    LoginViewController(const QString& type, std::weak_ptr<void> webView, const foundation::Dict& data);
    ~LoginViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    [[nodiscard]] const QString& type() const { return type_; }
    [[nodiscard]] const std::weak_ptr<void>& webView() const { return webView_; }
    [[nodiscard]] const foundation::Dict& data() const { return data_; }
    /// How often "ChangeLoginMotion" restarted the animated background.
    [[nodiscard]] int backgroundRestarts() const { return backgroundRestarts_; }
    [[nodiscard]] QString className() const override { return QStringLiteral("LoginViewController"); }

private:
    QString type_;
    std::weak_ptr<void> webView_;
    foundation::Dict data_;
    std::shared_ptr<int> observerToken_ = std::make_shared<int>(0);
    int backgroundRestarts_ = 0;
};

}  // namespace user
