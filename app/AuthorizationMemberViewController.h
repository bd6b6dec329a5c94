#pragma once
// The web-login confirmation page for a scanned login code: it tells the web-user host that the
// code was scanned each time it comes on screen, and its button asks the host to log the web
// browser in as this user. A user who is not logged in is sent to the login page first. The
// router presents it modally, in a navigation controller of its own that owns it.

#include "platform/foundation/RunLoop.h"
#include "platform/ui/ViewController.h"

namespace ui {
class Button;
class ImageView;
}  // namespace ui

namespace app {

class AuthorizationMemberViewController : public ui::ViewController {
  public:
    /// Seconds between the "log in first" toast and the login page.
    static constexpr double kLoginPromptDelay = 1.5;

    explicit AuthorizationMemberViewController(QString url) : webURL_(std::move(url)) {}
    /// The login code, as cut from the scanned text.
    [[nodiscard]] const QString& url() const { return webURL_; }
    UI_CLASS_NAME(AuthorizationMemberViewController)

    /// The address of a request to the web-user host: "/auth/<action>/<code>?__id=<token>", the
    /// code escaped as one path segment and the token as a URL escapes it.
    [[nodiscard]] static QString webUserRequest(const QString& action, const QString& code,
                                                const QString& token);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    /// The confirm button: logs the web browser in.
    void login();
    /// The close button.
    void back();
    /// Opens the login page.
    void showTips();

    [[nodiscard]] const std::shared_ptr<ui::Button>& loginButton() const { return loginButton_; }
    [[nodiscard]] const std::shared_ptr<ui::Button>& closeButton() const { return closeButton_; }

  private:
    /// The toast for a logged-out user, and the login page a moment later.
    void promptLogin();

    QString webURL_;
    std::shared_ptr<ui::Button> loginButton_;
    std::shared_ptr<ui::Button> closeButton_;
    std::shared_ptr<ui::ImageView> picture_;
    foundation::Timer loginPrompt_;
};

}  // namespace app
