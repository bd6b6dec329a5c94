#pragma once
// The login page: a phone number and password, or a WeChat, Sina Weibo or QQ account through
// the social kit, over a slowly drifting photograph with a small animated mark in the lower
// right corner. It leads to registration and password recovery, which it pushes onto its own
// stack. A login stores the server's user record under "UserInfo", closes the page, posts
// "RefreshMyView" and, when a web page opened it, lets that page reload for the user. It marks
// itself in the defaults ("LoginRestart" is "1" while it is on screen, "" otherwise) and restarts
// its background on "ChangeLoginMotion". Always presented modally as the root of a
// KKNavigationController, which owns it.

#include "platform/foundation/Dict.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

#include <QString>
#include <QVariant>

#include <memory>

namespace ui {
class WebView;
}  // namespace ui

namespace user {

class PanZoomImageView;

class LoginViewController : public ui::ViewController, public ui::TextFieldDelegate {
public:
    /// Tags of the social buttons.
    enum SocialTag { kWeChatTag = 0, kWeiboTag = 1, kQQTag = 2 };

    /// The login page with an empty type.
    LoginViewController();
    /// The login page that reports back to a web page after a login: the type names the page
    /// kind ("webLoginBack": the article page, any other: the in-app browser), the web view and
    /// data are handed back to it.
    LoginViewController(const QString& type, std::weak_ptr<ui::WebView> webView, const foundation::Dict& data);
    ~LoginViewController() override;

    void viewDidLoad() override;
    /// Hides the bar, marks "LoginRestart" and restarts the background and the first mark.
    void viewWillAppear(bool animated) override;
    /// Shows the bar again and clears "LoginRestart".
    void viewWillDisappear(bool animated) override;
    void touchesBegan(const ui::Touches& touches) override;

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

    // Text fields: the password gets secure entry, the phone the number pad.
    void didBeginEditing(ui::TextField& textField) override;
    bool shouldReturn(ui::TextField& textField) override;

    [[nodiscard]] const QString& type() const { return type_; }
    [[nodiscard]] const std::weak_ptr<ui::WebView>& webView() const { return webView_; }
    [[nodiscard]] const foundation::Dict& data() const { return webDataDic_; }
    /// How often "ChangeLoginMotion" restarted the animated background.
    [[nodiscard]] int backgroundRestarts() const { return backgroundRestarts_; }
    /// Whether a login is under way (a request or a social authorization).
    [[nodiscard]] bool isLoggingIn() const { return loggingIn_; }
    /// The name of the mark's animation now ("rungif.gif", "stopgif.gif"; empty once released).
    [[nodiscard]] const QString& gifName() const { return gifName_; }

    [[nodiscard]] const std::shared_ptr<ui::View>& topView() const { return topView_; }
    [[nodiscard]] const std::shared_ptr<ui::TextField>& username() const { return username_; }
    [[nodiscard]] const std::shared_ptr<ui::TextField>& password() const { return password_; }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& gifView() const { return gifView_; }
    [[nodiscard]] const std::shared_ptr<PanZoomImageView>& kenbunrsView() const { return kenbunrsView_; }
    [[nodiscard]] const std::shared_ptr<ui::Button>& closeButton() const { return closeButton_; }
    [[nodiscard]] const std::shared_ptr<ui::Button>& submitButton() const { return submitButton_; }
    [[nodiscard]] QString className() const override { return QStringLiteral("LoginViewController"); }

private:
    void initViews();
    void animationRestart();
    void clearMemery();
    void playGif(const QString& name);
    void endEditing();
    void sendLogin(const QString& path, const foundation::Dict& parameters, bool logAnswers);
    void loginSucceeded(const QVariant& data);

    QString type_;
    std::weak_ptr<ui::WebView> webView_;
    foundation::Dict webDataDic_;
    std::shared_ptr<ui::View> topView_;
    std::shared_ptr<ui::TextField> username_;
    std::shared_ptr<ui::TextField> password_;
    std::shared_ptr<ui::ImageView> gifView_;
    std::shared_ptr<PanZoomImageView> kenbunrsView_;
    std::shared_ptr<ui::Button> closeButton_;
    std::shared_ptr<ui::Button> submitButton_;
    QString gifName_;
    std::shared_ptr<int> observerToken_ = std::make_shared<int>(0);
    int backgroundRestarts_ = 0;
    bool loggingIn_ = false;
    bool closing_ = false;  ///< set once the page started to leave; late answers are dropped
};

}  // namespace user
