#pragma once
// The login page: a phone number and password, or a WeChat, Sina Weibo or QQ account through
// the social kit, over a slowly drifting photograph with a small animated mark in the lower
// right corner. It leads to registration and password recovery, which it pushes onto its own
// stack. A login stores the server's user record under "UserInfo", closes the page, posts
// "RefreshMyView" and runs the hand-back its opener gave (a web page reloads for the user). It
// marks itself in the defaults ("LoginRestart" is "1" while it is on screen, "" otherwise) and
// restarts its background on "ChangeLoginMotion". Always presented modally as the root of a
// KKNavigationController, which owns it.

#include "platform/foundation/Dict.h"
#include "platform/foundation/Subscription.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "user/AccountFormPage.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace user {

class PanZoomImageView;

class LoginViewController : public AccountFormPage {
  public:
    /// Tags of the social buttons.
    enum SocialTag { kWeChatTag = 0, kWeiboTag = 1, kQQTag = 2 };

    /// The login page; `loggedIn` runs after a successful login, once the page closed and
    /// "RefreshMyView" went out. Closing the page without a login never runs it.
    explicit LoginViewController(std::function<void()> loggedIn = {});
    ~LoginViewController() override;

    void viewDidLoad() override;
    /// Hides the bar, marks "LoginRestart" and restarts the background and the first mark.
    void viewWillAppear(bool animated) override;
    /// Shows the bar again and clears "LoginRestart".
    void viewWillDisappear(bool animated) override;

    // Actions of the buttons.
    void back();
    void showRegist();
    void forget();
    /// Checks the phone and password and sends the login.
    void submit();
    /// The social login of the button with the tag.
    void authorization(int tag);

    /// Restarts the background's drift and countdown ("ChangeLoginMotion").
    void restartMotion();
    /// Shows the second mark once the background froze.
    void changeStatus();
    /// Closes the whole stack after a registration below this page stored the new user.
    void loginSuccessBack();

    /// Whether an opener gave a hand-back for a successful login.
    [[nodiscard]] bool hasLoginHandBack() const { return static_cast<bool>(loggedIn_); }
    /// How often "ChangeLoginMotion" restarted the animated background.
    [[nodiscard]] int backgroundRestarts() const { return backgroundRestarts_; }
    /// False once the page has started to leave: late answers are dropped (common::guard).
    [[nodiscard]] bool acceptsAnswers() const { return !closing_; }
    /// Whether a login is under way (a request or a social authorization).
    [[nodiscard]] bool isLoggingIn() const { return loggingIn_; }
    /// The name of the mark's animation now ("rungif.gif", "stopgif.gif"; empty once released).
    [[nodiscard]] const QString& gifName() const { return gifName_; }

    [[nodiscard]] const std::shared_ptr<ui::View>& topView() const { return topView_; }
    [[nodiscard]] const std::shared_ptr<ui::TextField>& username() const { return username_; }
    [[nodiscard]] const std::shared_ptr<ui::TextField>& password() const { return password_; }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& gifView() const { return gifView_; }
    [[nodiscard]] const std::shared_ptr<PanZoomImageView>& kenbunrsView() const {
        return kenbunrsView_;
    }
    [[nodiscard]] const std::shared_ptr<ui::Button>& closeButton() const { return closeButton_; }
    [[nodiscard]] const std::shared_ptr<ui::Button>& submitButton() const { return submitButton_; }
    UI_CLASS_NAME(LoginViewController)

  private:
    void initViews();
    void animationRestart();
    void clearMemery();
    void playGif(const QString& name);
    void sendLogin(const QString& path, const foundation::Dict& parameters, bool logAnswers);
    void loginSucceeded(const QVariant& data);

    std::function<void()> loggedIn_;
    std::shared_ptr<ui::View> topView_;
    std::shared_ptr<ui::TextField> username_;
    std::shared_ptr<ui::TextField> password_;
    std::shared_ptr<ui::ImageView> gifView_;
    std::shared_ptr<PanZoomImageView> kenbunrsView_;
    std::shared_ptr<ui::Button> closeButton_;
    std::shared_ptr<ui::Button> submitButton_;
    QString gifName_;
    foundation::Lifetime lifetime_;  ///< the page's observers end with it
    int backgroundRestarts_ = 0;
    bool loggingIn_ = false;
    bool closing_ = false;  ///< set once the page started to leave; late answers are dropped
};

}  // namespace user
