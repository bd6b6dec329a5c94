// The login page against the development server (and a scripted server where a test needs to
// see or delay what is sent): phone and social logins, refusals, the form's checks, the return
// to the web page that asked for the login, the drifting background and the layout.

#include "tests/support/ContentServer.h"
#include "tests/support/DevSettings.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/UITest.h"
#include "tests/support/WebPageTest.h"

#include "app/AppDelegate.h"
#include "app/KKNavigationController.h"
#include "app/ScanWebViewController.h"
#include "common/AppConfig.h"
#include "common/Helper.h"
#include "common/Toast.h"
#include "news/NewsDetailViewController.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/kits/ShareKit.h"
#include "platform/ui/Button.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/web/WebContext.h"
#include "platform/web/WebView.h"
#include "user/LoginViewController.h"
#include "user/PanZoomImageView.h"
#include "user/RegisteredViewController.h"

#include <httplib.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <QUrlQuery>

using foundation::Dict;
using testing_support::EventGenerator;
using testing_support::ScriptedServer;
using Kit = kits::ShareKit;

namespace {

// The account these tests log in with by phone; the development server answers it with id 1.
// Eleven characters is the length the form's check lets through, so the refusal cases drop or add
// a digit to trigger it.
const QString kPhone = QStringLiteral("13800000001");
const QString kPassword = QStringLiteral("zovelle123");

// Turns what the login page does outwardly into one ordered list, events_: toasts from the
// presenter and RefreshMyView from the notification centre land in it as they happen. Tests
// compare the whole list, so a wrong order, a repeat or an extra event fails as well as a missing
// one.
class LoginViewControllerTest : public testing_support::WebPageTest {
  protected:
    void SetUp() override {
        WebPageTest::SetUp();
        // Replaces the on-screen toast with a record of its text. The "toast " prefix keeps these
        // entries apart from notification names in the same list.
        common::Toast::setPresenter(
            [this](const QString& text, double) { events_ << "toast " + text; });
        // The state of the presentation is sampled at the moment of the notification, not
        // afterwards. If the login were announced before the dismissal, the entry would read
        // "RefreshMyView (page still up)" and the exact comparisons in the tests would fail. base_
        // is null in tests that do not use present(), and then no suffix is added.
        foundation::NotificationCenter::defaultCenter().addObserver(
            observer_, "RefreshMyView", [this](const foundation::Notification&) {
                events_ << QStringLiteral("RefreshMyView") +
                               (base_ && base_->presentedViewController() ? " (page still up)"
                                                                          : "");
            });
        Kit::shared().reset();
    }

    void TearDown() override {
        WebPageTest::TearDown();
        Kit::shared().reset();
    }

    // Drops the fixture's own references to the pages and stacks, which would otherwise keep them
    // alive as long as the fixture itself.
    void releasePages() override {
        base_.reset();
        stack_.reset();
        browser_.reset();
    }

    // Shows a plain page and presents the login page over it in its own stack.
    std::shared_ptr<user::LoginViewController> present(
        std::shared_ptr<user::LoginViewController> login = {}) {
        // Without an argument the page gets no hand-back. A test that needs one builds the page
        // itself and passes it in.
        if (!login) login = std::make_shared<user::LoginViewController>();
        base_ = std::make_shared<ui::ViewController>();
        show(base_);
        base_->presentViewController(std::make_shared<app::KKNavigationController>(login), true);
        // Lets the presentation run its course before anything is tapped. This half second counts
        // towards the page's own timers: the background test's 117.9 s is 0.5 + 60 + 57.4.
        advance(0.5);
        // Taps are aimed at the controls' frames, so the layout has to be settled before the first
        // one.
        window_->layoutIfNeeded();
        return login;
    }

    // Sets the texts directly, without the keyboard, but submits with a real tap, so the page must
    // be on screen and laid out. It returns before any answer has arrived; callers use settle() to
    // wait for that.
    void typeAndSubmit(user::LoginViewController& login, const QString& phone,
                       const QString& password) {
        login.username()->setText(phone);
        login.password()->setText(password);
        EventGenerator::tap(*login.submitButton());
    }

    // A stored user dictionary is what these tests take as being logged in. Tests with several
    // passes remove it between them, or a later pass would see the earlier login.
    bool stored() const {
        return foundation::UserDefaults::standard()
            .dictionaryForKey(common::kUserInfoKey)
            .has_value();
    }

    void waitForPage(ui::WebView& webView) {
        // A web view that has not begun to load is not loading either, so the address must be set
        // as well. The script check then makes sure the document itself is complete before a test
        // reads its elements.
        ASSERT_TRUE(waitFor([&] {
            return !webView.isLoading() && !webView.url().isEmpty() &&
                   webView.evaluateJavaScript("document.readyState") == "complete";
        }));
    }

    // The page beneath the login, set by present(). It stays null in the browser test, where
    // stack_ does the presenting.
    std::shared_ptr<ui::ViewController> base_;
    std::shared_ptr<app::KKNavigationController> stack_;
    std::shared_ptr<app::ScanWebViewController> browser_;
    // Serves as the identity under which observers are registered; its number is not read. Being a
    // member, it lasts for the whole test.
    std::shared_ptr<int> observer_ = std::make_shared<int>(0);
    // Toasts and notifications in the order they came. Loops clear it at the start of each pass.
    QStringList events_;
};

TEST_F(LoginViewControllerTest, PhoneLoginStoresTheUserClosesAndThenAnnouncesIt) {
    const auto login = present();
    typeAndSubmit(*login, kPhone, kPassword);
    settle();

    // A missing user becomes an empty dictionary, so a failed login shows up as failed comparisons
    // below and not as a crash on an empty optional.
    const Dict user = foundation::UserDefaults::standard()
                          .dictionaryForKey(common::kUserInfoKey)
                          .value_or(Dict{});
    EXPECT_EQ(foundation::readString(user, "id"), "1");
    EXPECT_EQ(foundation::readString(user, "nickname"), "泉城小李");
    EXPECT_FALSE(common::Helper::verificationIsLogin().isEmpty());
    EXPECT_EQ(base_->presentedViewController(), nullptr);
    // After the dismissal, in this order.
    EXPECT_EQ(events_, (QStringList{"RefreshMyView", "toast 登录成功"}));
    EXPECT_EQ(foundation::UserDefaults::standard().objectForKey("LoginRestart"), QVariant(""));
    // The password goes out in the request but must not reach any log line.
    for (const QString& line : logLines_)
        EXPECT_FALSE(line.contains(kPassword)) << line.toStdString();
}

TEST_F(LoginViewControllerTest, FormChecksAndRefusalsToastAndKeepThePage) {
    // The first row leaves both fields empty and expects the phone's toast, which fixes the order
    // of the checks: phone before password. Ten and twelve characters are stopped on the page,
    // eleven go out. The column sent says whether the refusal comes from the server or from the
    // form.
    const struct {
        const char* phone;
        const char* password;
        const char* toast;
        bool sent;
    } cases[] = {
        {"", "", "请填写手机号", false},
        {"", "zovelle123", "请填写手机号", false},
        {"13800000001", "", "请输入密码", false},
        {"1380000000", "zovelle123", "手机号码错误", false},
        {"138000000012", "zovelle123", "手机号码错误", false},
        {"13800000001", "zovelle124", "密码错误", true},
        // Only the length is the client's rule: letters and a one-character password go out.
        {"abcdefghijk", "1", "用户不存在", true},
    };
    // One page serves all rows, since no refusal may close it. Each row therefore also shows that
    // the form can be used again after the refusal before it.
    const auto login = present();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.phone) + " / " + c.password);
        events_.clear();
        typeAndSubmit(*login, c.phone, c.password);
        // Has to be read between the tap and settle(): once the answer is in, the count no longer
        // tells a refused login from one that was never sent.
        EXPECT_EQ(foundation::HttpClient::pendingCount() > 0, c.sent);
        settle();
        // Equality with a one-entry list also rules out a second toast and a RefreshMyView.
        EXPECT_EQ(events_, QStringList{QStringLiteral("toast ") + c.toast});
        EXPECT_NE(base_->presentedViewController(), nullptr);
        // A refusal leaves the typed phone number in place, so the user can correct it.
        EXPECT_EQ(login->username()->text(), c.phone);
        EXPECT_FALSE(stored());
    }
}

TEST_F(LoginViewControllerTest, BrowserPageAskingForALoginReloadsForTheNewUser) {
    // The browser sits on a navigation stack because the login page is presented by that stack,
    // which is where the test looks for it below.
    stack_ = std::make_shared<app::KKNavigationController>(std::make_shared<ui::ViewController>());
    show(stack_);
    browser_ = std::make_shared<app::ScanWebViewController>(own("/web/bridge/login"));
    stack_->pushViewController(browser_, false);
    advance(0.5);
    waitForPage(*browser_->webView());
    // The starting point for the check after the login: the address has no __id yet, so finding
    // one later proves a new load.
    EXPECT_TRUE(QUrlQuery(browser_->webView()->url()).queryItemValue("__id").isEmpty());

    (void)browser_->webView()->evaluateJavaScript("document.getElementById('login').click()");
    (void)waitFor([] { return false; }, 0.3);
    // The wait before this has a condition that is never true, so it runs its full 0.3 s and gives
    // the page's script time to reach the app. Only then is there a presentation for this second
    // to animate.
    advance(1);
    const auto presented =
        std::dynamic_pointer_cast<ui::NavigationController>(stack_->presentedViewController());
    ASSERT_NE(presented, nullptr);
    // The login page is the root of the presented stack, hence the front of its controllers.
    const auto login =
        std::dynamic_pointer_cast<user::LoginViewController>(presented->viewControllers().front());
    ASSERT_NE(login, nullptr);
    window_->layoutIfNeeded();

    typeAndSubmit(*login, kPhone, kPassword);
    settle();
    EXPECT_EQ(stack_->presentedViewController(), nullptr);
    // The reload starts on its own after the dismissal, so the test waits for the address to
    // change. The wait for the page that follows is still needed: the new address can be there
    // before the new document is complete.
    ASSERT_TRUE(waitFor(
        [&] { return !QUrlQuery(browser_->webView()->url()).queryItemValue("__id").isEmpty(); }));
    waitForPage(*browser_->webView());
    const QUrlQuery query(browser_->webView()->url());
    EXPECT_EQ(query.queryItemValue("_platform"), "ios");
    EXPECT_EQ(
        browser_->webView()->evaluateJavaScript("document.getElementById('user').textContent"),
        "已登录：泉城小李");
    EXPECT_EQ(events_, (QStringList{"RefreshMyView", "toast 登录成功"}));
}

TEST_F(LoginViewControllerTest, TheOpenersHandBackReloadsItsPageAfterALoginOnly) {
    const QString page = own("/web/bridge/login");
    using HandBack = void (*)(const std::weak_ptr<void>&, const Dict&);
    // The article's hand-back is given its address under "con", the browser's under "url". The
    // plain row fills both keys but has no function, so nothing may load. The last row has a
    // hand-back and closes the page without a login, which must not call for a reload either.
    const struct {
        const char* name;
        HandBack handBack;  // nullptr: the opener gave none
        Dict data;
        bool logIn;
        bool reloads;
    } cases[] = {
        {"plain page", nullptr, Dict{{"con", page}, {"url", page}}, true, false},
        {"article page", &news::NewsDetailViewController::webLoginBack, Dict{{"con", page}}, true,
         true},
        {"in-app browser", &app::ScanWebViewController::webLoginBack, Dict{{"url", page}}, true,
         true},
        {"closed without a login", &news::NewsDetailViewController::webLoginBack,
         Dict{{"con", page}}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events_.clear();
        // Clears the login of the previous row, or stored() would be true for the row that closes
        // without one.
        foundation::UserDefaults::standard().removeObjectForKey(common::kUserInfoKey);
        // A fresh web view without an address for each row: any address it has later can only come
        // from the hand-back.
        const auto webView = ui::make<ui::WebView>(QRectF(0, 0, 375, 600));
        // Stays an empty function for the row without a hand-back, and the login page must cope
        // with that.
        std::function<void()> handBack;
        if (c.handBack != nullptr) {
            // The function and the data are copied into the closure, while the web view is held
            // weakly, so the login page does not keep its opener's view alive.
            handBack = [f = c.handBack, held = std::weak_ptr<void>(webView), data = c.data] {
                f(held, data);
            };
        }
        const auto login = present(std::make_shared<user::LoginViewController>(handBack));
        if (c.logIn) {
            typeAndSubmit(*login, kPhone, kPassword);
        } else {
            EventGenerator::tap(*login->closeButton());
        }
        settle();
        EXPECT_EQ(base_->presentedViewController(), nullptr);
        EXPECT_EQ(stored(), c.logIn);
        EXPECT_EQ(events_.contains("RefreshMyView"), c.logIn);
        if (c.reloads) {
            // Both conditions are needed: before the load begins the view is idle but has no
            // address, and during it the address may be set while the page is still loading.
            ASSERT_TRUE(
                waitFor([&] { return !webView->url().isEmpty() && !webView->isLoading(); }));
            // Compared by its beginning because the reload appends a query to the address, __id
            // among it.
            EXPECT_TRUE(webView->url().toString().startsWith(page));
            EXPECT_FALSE(QUrlQuery(webView->url()).queryItemValue("__id").isEmpty());
        } else {
            (void)waitFor([] { return false; }, 0.2);
            // The preceding wait always lasts its full 0.2 s, which gives an unwanted load time to
            // show itself before the address is checked.
            EXPECT_TRUE(webView->url().isEmpty()) << webView->url().toString().toStdString();
        }
    }
}

TEST_F(LoginViewControllerTest, SocialLoginSendsTheAccountOfTheTappedPlatform) {
    ScriptedServer scripted;
    // Sends the app's requests to the scripted server. With "v2/" appended they arrive under /v2/,
    // the paths its answers are registered for.
    common::AppConfig::set("apiBaseURL", QString::fromStdString(scripted.baseURL()) + "v2/");
    scripted.answer(
        "/v2/user/thirtylogin",
        {200,
         R"({"status": 1, "hash": "c0ffee5e55", "data": {"id": "9", "nickname": "微信用户", "hash": "c0ffee5e55"}})"});
    // WeChat always sends a unionid, empty when the kit gave no raw data. Weibo leaves it out even
    // though its row has one in the raw data, and QQ leaves it out too. kitPlatform is the number
    // the kit must be called with, platform the word the server must receive.
    const struct {
        int tag;
        int kitPlatform;
        const char* platform;
        std::optional<QVariantMap> rawData;
        const char* unionid;  // nullptr: not sent
    } cases[] = {
        {user::LoginViewController::kWeChatTag, 22, "weixin", QVariantMap{{"unionid", "u-7"}},
         "u-7"},
        {user::LoginViewController::kWeChatTag, 22, "weixin", std::nullopt, ""},
        {user::LoginViewController::kWeiboTag, 1, "weibo", QVariantMap{{"unionid", "u-7"}},
         nullptr},
        {user::LoginViewController::kQQTag, 6, "qq", std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform);
        events_.clear();
        Kit::shared().reset();
        // Set after the reset, which starts the kit's call record afresh; the count of two calls
        // below relies on that for each row.
        Kit::shared().setAuthorizeOutcome(
            Kit::AuthorizeState::Success,
            {"openid-1", "小王", "http://img.example/a.png", c.rawData, "t0ken-of-the-kit"});
        const auto login = present();
        // Called directly with the tag that stands for the platform's button, so the row does not
        // depend on where the button lies.
        login->authorization(c.tag);
        advance(0);
        settle();

        // Fatal on failure because the next lines index both calls. An earlier authorization is
        // cancelled first, so each login asks the platform again.
        ASSERT_EQ(Kit::shared().calls().size(), 2u);
        EXPECT_EQ(Kit::shared().calls()[0].name, "cancelAuthorize");
        EXPECT_EQ(Kit::shared().calls()[1].name, "authorize");
        EXPECT_EQ(Kit::shared().calls()[1].arguments.value("platform").toInt(), c.kitPlatform);
        const auto sent = scripted.last("/v2/user/thirtylogin");
        EXPECT_EQ(sent.method, "POST");
        // Tells a parameter that was not sent from one sent empty: the first gives no value, the
        // second an empty string. The unionid rows depend on that difference.
        const auto param = [&](const char* key) -> std::optional<std::string> {
            const auto it = sent.params.find(key);
            return it == sent.params.end() ? std::nullopt : std::optional(it->second);
        };
        EXPECT_EQ(param("openid"), "openid-1");
        EXPECT_EQ(param("platform"), c.platform);
        EXPECT_EQ(param("nickname"), "小王");
        EXPECT_EQ(param("avatar"), "http://img.example/a.png");
        EXPECT_EQ(param("access_token"), "t0ken-of-the-kit");
        // The test settles only that the push key is sent along, not what it holds.
        EXPECT_TRUE(param("pushkey").has_value());
        EXPECT_EQ(param("unionid"),
                  c.unionid ? std::optional<std::string>(c.unionid) : std::nullopt);
        EXPECT_EQ(foundation::readString(foundation::UserDefaults::standard()
                                             .dictionaryForKey(common::kUserInfoKey)
                                             .value_or(Dict{}),
                                         "id"),
                  "9");
        EXPECT_EQ(events_, (QStringList{"RefreshMyView", "toast 登录成功"}));
        // The kit's account is logged, and the Sina Weibo path logs the answer, but never the
        // kit's token or the session.
        EXPECT_TRUE(logLines_.contains("name = 小王"));
        // The separator is logged on the Weibo path alone (kit platform 1), and once.
        EXPECT_EQ(logLines_.filter("-------").size(), c.kitPlatform == 1 ? 1 : 0);
        for (const QString& line : logLines_) {
            EXPECT_FALSE(line.contains("t0ken-of-the-kit")) << line.toStdString();
            EXPECT_FALSE(line.contains("c0ffee5e55")) << line.toStdString();
        }
        // Both the log and the stored user carry over between rows. Left in place, the Weibo row's
        // separator would be counted again for QQ, and an old login would hide a failed one.
        logLines_.clear();
        foundation::UserDefaults::standard().removeObjectForKey(common::kUserInfoKey);
    }
}

// The stand-in platforms' own accounts log in against the development server with the token its
// stand-in platforms grant them; a token of another account is refused.
TEST_F(LoginViewControllerTest, SocialAccountsLogInOnlyWithTheirPlatformsToken) {
    const int tags[] = {user::LoginViewController::kWeChatTag, user::LoginViewController::kWeiboTag,
                        user::LoginViewController::kQQTag};
    for (const int tag : tags) {
        SCOPED_TRACE(tag);
        events_.clear();
        Kit::shared().reset();
        // The kit now asks the development server for the account and token, so the same server
        // that granted the token checks it at the login.
        Kit::shared().setStandInAuthorizer(own("/dev/social/authorize"));
        const auto login = present();
        login->authorization(tag);
        advance(0);
        settle();
        // There are two requests in a row: the authorization, and the login that its answer sets
        // off. The second settle() waits for the latter.
        settle();
        EXPECT_TRUE(stored());
        EXPECT_EQ(events_, (QStringList{"RefreshMyView", "toast 登录成功"}));
        foundation::UserDefaults::standard().removeObjectForKey(common::kUserInfoKey);
    }

    // Without the stand-in platforms there is no token, and nothing is sent.
    events_.clear();
    Kit::shared().reset();
    {
        const auto login = present();
        login->authorization(user::LoginViewController::kWeChatTag);
        advance(0);
        settle();
        EXPECT_FALSE(stored());
    }

    events_.clear();
    Kit::shared().reset();
    httplib::Client platform("127.0.0.1", port_);
    // Asks for a token outside the app, as the account local-1. It is a genuine token, but belongs
    // to a different account from the one that tries to log in with it below.
    const auto granted = platform.Post(
        "/dev/social/authorize", httplib::Params{{"platform", "weixin"}, {"openid", "local-1"}});
    ASSERT_TRUE(granted && granted->status == 200);
    const QString tokenOfAnother = foundation::parseJson(QByteArray::fromStdString(granted->body))
                                       ->toMap()
                                       .value(QStringLiteral("access_token"))
                                       .toString();
    // The kit reports local-22 together with local-1's token. The server must compare the two; a
    // check that the token merely exists would let this login pass.
    Kit::shared().setAuthorizeOutcome(Kit::AuthorizeState::Success,
                                      {"local-22", "冒名", "", std::nullopt, tokenOfAnother});
    const auto login = present();
    login->authorization(user::LoginViewController::kWeChatTag);
    advance(0);
    settle();
    EXPECT_FALSE(stored());
    EXPECT_EQ(events_, (QStringList{"toast 第三方账号验证失败，请重新授权"}));
}

TEST_F(LoginViewControllerTest, CancelledSocialLoginSendsNothingAndRestartsTheBackground) {
    const auto login = present();
    advance(30);
    // The countdown starts at 117 and has lost one for each full second: 117 - 30 = 87. The half
    // second from present() is not a full step and does not show.
    ASSERT_EQ(login->kenbunrsView()->countdown(), 117 - 30);
    Kit::shared().setAuthorizeOutcome(Kit::AuthorizeState::Cancel);
    login->authorization(user::LoginViewController::kWeChatTag);
    // Delivers the kit's outcome without moving the clock. The countdown can then be compared with
    // the full 117 exactly.
    advance(0);
    // Read without a settle() first, so a request that had been sent would still be counted here.
    EXPECT_EQ(foundation::HttpClient::pendingCount(), 0);
    EXPECT_EQ(login->kenbunrsView()->countdown(), 117);
    EXPECT_FALSE(login->isLoggingIn());
    EXPECT_NE(base_->presentedViewController(), nullptr);
    EXPECT_TRUE(events_.isEmpty());
}

TEST_F(LoginViewControllerTest, ADoubleTapSendsOneLoginAndALateAnswerAfterClosingIsDropped) {
    ScriptedServer scripted;
    common::AppConfig::set("apiBaseURL", QString::fromStdString(scripted.baseURL()) + "v2/");
    ScriptedServer::Answer slow{200,
                                R"({"status": 1, "hash": "h", "data": {"id": "1", "hash": "h"}})"};
    // Long enough for the answer to be still on its way when the second tap, or the tap on the
    // close button, comes.
    slow.delayMs = 300;
    scripted.answer("/v2/user/login", slow);

    auto login = present();
    typeAndSubmit(*login, kPhone, kPassword);
    // The first login is still waiting for its answer, so this tap must not send another.
    EventGenerator::tap(*login->submitButton());
    settle();
    EXPECT_EQ(scripted.received().size(), 1u);
    EXPECT_TRUE(stored());

    foundation::UserDefaults::standard().removeObjectForKey(common::kUserInfoKey);
    events_.clear();
    login = present();
    typeAndSubmit(*login, kPhone, kPassword);
    // Closes the page while its request is in flight; letting go of the test's own reference next
    // means the answer may find no page at all.
    EventGenerator::tap(*login->closeButton());
    login.reset();
    settle();
    // The second login did reach the server. What the next checks show is therefore an answer that
    // was dropped, not a request that never went out.
    EXPECT_EQ(scripted.received().size(), 2u);
    EXPECT_FALSE(stored());
    EXPECT_TRUE(events_.isEmpty()) << events_.join(" / ").toStdString();
}

TEST_F(LoginViewControllerTest, BackgroundFreezesAfter118SecondsAndTheMarkChanges) {
    const auto login = present();
    const auto background = login->kenbunrsView();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->displayedImageName(), "loginBackgroundImage");
    EXPECT_FALSE(background->image().isNull());
    // The drift starts at the picture's upper right (half a second ago) and heads for its lower
    // left.
    const QRectF start = background->pictureFrame();
    // The picture's right edge lies on the 375-point screen's right edge and its top on the
    // screen's top. The tolerance of one point covers the drift during present()'s half second.
    EXPECT_NEAR(start.right(), 375, 1);
    EXPECT_NEAR(start.top(), 0, 1);
    EXPECT_EQ(login->gifName(), "rungif.gif");
    EXPECT_TRUE(login->gifView()->isAnimating());
    EXPECT_GT(login->gifView()->animationImages().size(), 1u);

    int changes = 0;
    foundation::NotificationCenter::defaultCenter().addObserver(
        observer_, "LoginMotionChangeStatus", [&](const foundation::Notification&) { ++changes; });
    advance(60);
    const QRectF midway = background->pictureFrame();
    // The picture itself moves right and up, which brings its lower left part into view.
    EXPECT_GT(midway.left(), start.left());
    EXPECT_LT(midway.top(), start.top());
    advance(57.4);  // 117.9 s after the page appeared
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(background->isMoving());
    // 117.9 + 0.2 = 118.1 s, just past the 118 s at which the drift stops. Together with the check
    // before it this pins the change to a window of 0.2 s.
    advance(0.2);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(background->isMoving());
    EXPECT_EQ(login->gifName(), "stopgif.gif");
    const QRectF frozen = background->pictureFrame();
    advance(5);
    // Exact equality, with no tolerance: once stopped, the picture may not move at all.
    EXPECT_EQ(background->pictureFrame(), frozen);

    // Back from the background: the drift restarts, the resting mark stays.
    foundation::NotificationCenter::defaultCenter().post("ChangeLoginMotion");
    EXPECT_EQ(login->backgroundRestarts(), 1);
    EXPECT_TRUE(background->isMoving());
    EXPECT_EQ(login->gifName(), "stopgif.gif");

    // Registration over the page and back: the page marks itself and starts the first mark.
    auto& defaults = foundation::UserDefaults::standard();
    // A tap at a fixed point, (320, 45) on the 375-point screen, so it also checks that the entry
    // lies where it is expected.
    EventGenerator::tap(QPointF(375 - 55, 45));  // "注册"
    advance(1);
    const auto* stack = login->navigationController();
    ASSERT_EQ(stack->viewControllers().size(), 2u);
    const auto registration =
        std::dynamic_pointer_cast<user::RegisteredViewController>(stack->viewControllers().back());
    ASSERT_NE(registration, nullptr);
    EXPECT_FALSE(registration->isRecovery());
    // The login page hides the stack's bar and the pages pushed over it show it, so the bar has to
    // change on the way there and again on the way back.
    EXPECT_FALSE(stack->isNavigationBarHidden());
    EXPECT_EQ(defaults.objectForKey("LoginRestart"), QVariant(""));
    login->navigationController()->popViewControllerAnimated(false);
    advance(1);
    // Coming back is what sets the mark: it was still empty while the registration page was open.
    EXPECT_EQ(defaults.objectForKey("LoginRestart"), QVariant("1"));
    EXPECT_EQ(login->gifName(), "rungif.gif");
    EXPECT_TRUE(login->navigationController()->isNavigationBarHidden());
}

TEST_F(LoginViewControllerTest, FinishedRegistrationClosesTheWholeStack) {
    const auto login = present();
    login->forget();
    advance(1);
    const auto recovery = std::dynamic_pointer_cast<user::RegisteredViewController>(
        login->navigationController()->viewControllers().back());
    ASSERT_NE(recovery, nullptr);
    // Recovery and registration are the same class; this flag tells them apart.
    EXPECT_TRUE(recovery->isRecovery());

    // Posted with the recovery page on top of the login page. Both have to go at once, not just
    // the upper one.
    foundation::NotificationCenter::defaultCenter().post("loginDismiss");
    advance(1);
    EXPECT_EQ(base_->presentedViewController(), nullptr);
    // No RefreshMyView here: the notification closes the pages, but no user was logged in by this
    // page.
    EXPECT_EQ(events_, QStringList{"toast 注册成功"});
}

TEST_F(LoginViewControllerTest, FieldsTakeTheirKeyboardsAndATapOutsideEndsEditing) {
    const auto login = present();
    EventGenerator::tap(*login->username());
    EXPECT_TRUE(login->username()->isEditing());
    EXPECT_EQ(login->username()->keyboardType(), ui::KeyboardType::NumberPad);
    EventGenerator::tap(*login->password());
    EXPECT_TRUE(login->password()->isEditing());
    EXPECT_TRUE(login->password()->isSecureTextEntry());
    EXPECT_EQ(login->password()->keyboardType(), ui::KeyboardType::Default);
    login->password()->setText("secret");
    // The text is set in full, but what the field shows must not contain it.
    EXPECT_FALSE(login->password()->displayedText().contains("secret"));
    // Both fields offer their clear button while they are edited.
    EXPECT_TRUE(login->password()->isClearButtonShown());
    EXPECT_EQ(login->username()->clearButtonMode(), ui::TextField::ClearButtonMode::WhileEditing);

    EventGenerator::tap(QPointF(200, 20));  // the background, next to the title
    EXPECT_FALSE(login->password()->isEditing());
    EXPECT_FALSE(login->username()->isEditing());
}

// Draws the page for a person to look at, written next to the test executable.
TEST_F(LoginViewControllerTest, Screenshot) {
    const auto login = present();
    login->username()->setText(kPhone);
    EventGenerator::tap(*login->username());  // edited: with its clear button and the keyboard
    advance(20);
    const QImage shot = ui::Compositor::renderScreen(2);
    // Drawn at two pixels a point: 375 x 667 points give 750 x 1334 pixels.
    EXPECT_EQ(shot.size(), QSize(750, 1334));
    EXPECT_TRUE(testing_support::keepScreenshot(shot, "login-page"));
}

// The layout by screen size: the widths 320, 375 and 414 have their own frames, every other
// width the default ones.
struct LayoutCase {
    // Becomes part of the test's name, for which GoogleTest accepts letters, digits and
    // underscores, and must differ between rows.
    const char* name;
    // The width chooses the frames, but at 320 the height counts too: on the 480-point screen the
    // panel and what lies below it sit 30 points higher than on the 568-point one.
    QSizeF screen;
    double panelY;
    double phoneFieldX;    // in the panel
    double passwordRowY;   // in the panel
    QRectF passwordField;  // in the panel
    double submitRowY;     // in the panel
    QRectF submitButton;   // in the panel
    // From here on in the page's own coordinates, no longer the panel's.
    QRectF forgot;
    double otherLoginY;
    double socialY;
};

class LoginLayoutTest : public testing_support::UITest,
                        public ::testing::WithParamInterface<LayoutCase> {
  protected:
    QSizeF screenSize() const override { return GetParam().screen; }
};

TEST_P(LoginLayoutTest, FramesFollowTheScreenWidth) {
    const LayoutCase& c = GetParam();
    const double w = c.screen.width();
    const double h = c.screen.height();
    const auto login = std::make_shared<user::LoginViewController>();
    // Asking for the view builds the page without presenting it, so these are the frames it is
    // built with and no animation has to be waited for.
    ui::View& root = *login->view();
    // The panel's width, with a margin of 15 points on each side: 345 on a 375-point screen.
    const double p = w - 30;
    EXPECT_EQ(login->topView()->frame(), QRectF(15, c.panelY, p, 150));
    // The panel's rows: phone, password and button pictures with their field or button above.
    const auto& rows = login->topView()->subviews();
    // Three pictures and three controls, in turn: the pictures are at 0, 2 and 4, which the loop
    // reaches with 2 * i. A view inserted between them breaks that pairing, so the count is
    // checked first.
    ASSERT_EQ(rows.size(), 6u);
    const std::vector<std::pair<QRectF, QString>> pictures{
        {QRectF(0, 0, p, 47), "login_phone"},
        {QRectF(0, c.passwordRowY, p, 47), "login_pwd"},
        {QRectF(0, c.submitRowY, p, 48), "login_submit"}};
    for (int i = 0; i < 3; ++i) {
        const auto picture = std::dynamic_pointer_cast<ui::ImageView>(rows[2 * i]);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->frame(), pictures[i].first);
        EXPECT_EQ(picture->imageName(), pictures[i].second);
        // Cropped to fill above 320 points, whole within the frame at 320.
        EXPECT_EQ(picture->contentMode(),
                  w > 320 ? ui::ContentMode::ScaleAspectFill : ui::ContentMode::ScaleAspectFit);
    }
    // 115 points less than the panel: 345 - 115 = 230 at width 375, the same as the password
    // field's width there.
    EXPECT_EQ(login->username()->frame(), QRectF(c.phoneFieldX, 10, p - 115, 30));
    EXPECT_EQ(login->password()->frame(), c.passwordField);
    EXPECT_EQ(login->submitButton()->frame(), c.submitButton);
    // Leaves 30 points to the right edge and 20 to the bottom; on 375 x 667 its corner is at (225,
    // 527).
    EXPECT_EQ(login->gifView()->frame(), QRectF(w - 150, h - 140, 120, 120));
    std::vector<QRectF> social;
    QRectF forgot;
    QRectF other;
    for (const auto& view : root.subviews()) {
        // The social buttons are recognised by their width of 48 and collected in the order they
        // were added, which must be from left to right for the comparison below. Another button of
        // that width on the page would be counted with them.
        if (view->className() == "Button" && view->frame().width() == 48)
            social.push_back(view->frame());
        if (view->displayedText() == "忘记密码") forgot = view->frame();
        if (view->displayedText() == "其他登录方式") other = view->frame();
    }
    EXPECT_EQ(forgot, c.forgot);
    EXPECT_EQ(other, QRectF((w - 100) / 2, c.otherLoginY, 100, 30));
    // Three buttons of 48 take 144 points and the rest is split into four equal gaps. At width 375
    // the gap is 57.75, which puts the buttons at 57.75, 163.5 and 269.25.
    const double g = (w - 144) / 4;
    EXPECT_EQ(social, (std::vector<QRectF>{QRectF(g, c.socialY, 48, 48),
                                           QRectF(2 * g + 48, c.socialY, 48, 48),
                                           QRectF(3 * g + 96, c.socialY, 48, 48)}));
}

// 360 stands for the widths without frames of their own. The two rows of width 320 differ only in
// height and in the positions that follow from it.
INSTANTIATE_TEST_SUITE_P(Screens, LoginLayoutTest,
                         ::testing::Values(
                             // name, screen, panel y, phone x, password row y, password field,
                             // button row y, login button, forgot, "其他登录方式" y, social y
                             LayoutCase{"W320H480",
                                        {320, 480},
                                        80,
                                        70,
                                        40,
                                        {70, 49, 175, 30},
                                        82,
                                        {0, 81, 290, 50},
                                        {10, 210, 100, 50},
                                        250,
                                        285},
                             LayoutCase{"W320H568",
                                        {320, 568},
                                        110,
                                        70,
                                        40,
                                        {70, 49, 175, 30},
                                        82,
                                        {0, 81, 290, 50},
                                        {10, 240, 100, 50},
                                        280,
                                        315},
                             LayoutCase{"W375",
                                        {375, 667},
                                        110,
                                        70,
                                        48,
                                        {70, 58, 230, 30},
                                        97,
                                        {0, 97, 345, 50},
                                        {10, 260, 100, 50},
                                        330,
                                        365},
                             LayoutCase{"W414",
                                        {414, 736},
                                        110,
                                        80,
                                        54,
                                        {80, 63, 269, 30},
                                        109,
                                        {0, 108, 384, 50},
                                        {10, 280, 100, 50},
                                        350,
                                        385},
                             LayoutCase{"OtherWidth",
                                        {360, 640},
                                        110,
                                        70,
                                        40,
                                        {70, 55, 215, 30},
                                        97,
                                        {0, 97, 330, 50},
                                        {10, 260, 100, 50},
                                        300,
                                        335}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginViewControllerTest, LeavingShowsNoBarOverThePageBeneath) {
    // The login page shows its stack's bar again as it leaves; while the whole stack slides
    // down, that bar must not appear and cross the tab bar beneath.
    const auto login = present();
    // A plain colour with nothing like it needed elsewhere, so that a single pixel tells whether
    // the tab bar is visible.
    const QColor tabBarColour(255, 0, 0);
    // Covers the bottom of the 667-point screen: 618 + 49 = 667.
    auto tabBar = ui::make<ui::View>(QRectF(0, 618, 375, 49));
    tabBar->setBackgroundColor(tabBarColour);
    base_->view()->addSubview(tabBar);
    // The dismissal makes the presenter let go of the stack. This reference keeps the raw pointer
    // below valid through the last frame.
    const auto keep = base_->presentedViewController();  // the stack, held until the end
    auto* stack = login->navigationController();
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(stack, keep.get());
    ASSERT_TRUE(stack->navigationBar().isHidden());
    const QColor barColour = stack->navigationBar().backgroundColor();
    login->back();
    bool reachedTheTabBar = false;
    // 40 frames at 60 a second are two thirds of a second, enough for the dismissal to finish, as
    // the last check confirms. Each frame is looked at because a bar that flashes up briefly would
    // be missed by a look at the end.
    for (int frame = 0; frame < 40; ++frame) {
        advance(1.0 / 60);
        SCOPED_TRACE(frame);
        EXPECT_TRUE(stack->navigationBar().isHidden());
        // Drawn at one pixel a point, so the positions read below are the layout's own: x 187 is
        // the middle of the screen, and the three rows lie within the tab bar.
        const QImage screen = ui::Compositor::renderScreen(1);
        for (const int y : {620, 640, 660}) {
            const QColor seen = screen.pixelColor(187, y);
            EXPECT_NE(seen, barColour) << y;
            if (seen == tabBarColour) reachedTheTabBar = true;
        }
    }
    // Without this the loop could pass while the login page still covered the tab bar in all
    // frames.
    EXPECT_TRUE(reachedTheTabBar);
    EXPECT_FALSE(base_->presentedViewController());
}

// The login page and the two code pages it leads to, drawn at the three phone widths for a
// person to compare with the layout (kept next to the test executable or in
// ZOVELLE_SCREENSHOT_DIR).
class LoginScreensTest : public testing_support::UITest,
                         public ::testing::WithParamInterface<QSizeF> {
  protected:
    QSizeF screenSize() const override { return GetParam(); }
};

TEST_P(LoginScreensTest, LoginRegistrationAndRecovery) {
    const QString width = QString::number(GetParam().width());
    // Here the login page's stack is the window's root and is not presented over another page.
    const auto login = std::make_shared<user::LoginViewController>();
    const auto stack = std::make_shared<app::KKNavigationController>(login);
    show(stack);
    advance(2);
    // Lays out, draws and keeps the page now on screen. The width goes into the file name, as in
    // login-page-w375, so the three runs do not overwrite each other.
    const auto keep = [&](const char* name) {
        window_->layoutIfNeeded();
        const QImage shot = ui::Compositor::renderScreen(2);
        EXPECT_EQ(shot.size(), (GetParam() * 2).toSize());
        EXPECT_TRUE(testing_support::keepScreenshot(shot, QString(name) + "-w" + width));
    };
    keep("login-page");
    login->showRegist();
    advance(1);
    keep("registration-page");
    // Back to the login page first, so that the recovery page is pushed straight onto it as it is
    // in use.
    stack->popViewControllerAnimated(false);
    advance(1);
    login->forget();
    advance(1);
    keep("recovery-page");
    // Makes the window let go of the stack while the test still holds it, so the pages end with
    // the test's own references.
    window_->setRootViewController(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Widths, LoginScreensTest,
                         ::testing::Values(QSizeF(320, 568), QSizeF(375, 667), QSizeF(414, 736)),
                         [](const auto& info) {
                             // The cast matters: a floating-point width would be written as
                             // 320.000000, and the point is not allowed in a test name. This way
                             // it reads W320.
                             return "W" + std::to_string(static_cast<int>(info.param.width()));
                         });

}  // namespace
