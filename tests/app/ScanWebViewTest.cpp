// The in-app browser against the development server: the web identity token only for the
// broadcaster's own pages, the "ios:" bridge only from them, the login return and payments
// through the Alipay and WeChat stand-ins.

#include "tests/support/ContentServer.h"
#include "tests/support/DevSettings.h"
#include "tests/support/RecordingRouter.h"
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
#include "platform/kits/Alipay.h"
#include "platform/kits/WeChat.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Label.h"
#include "platform/web/WebContext.h"
#include "user/LoginViewController.h"

#include <httplib.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <QUrlQuery>

using foundation::Dict;

namespace {

// The texts of the views of a page (outside its web view) whose frames start above `bottom`.
QStringList textsAbove(const ui::View& view, double bottom) {
    // Subviews are walked depth first whether or not their parent qualifies, so a text inside a
    // view that has no text of its own is still found.
    QStringList found;
    // A web view ends the walk together with all that lies beneath it. Text drawn by the loaded
    // page therefore never counts as text of the browser's own bar.
    if (view.className() == QStringLiteral("WebView")) return found;
    // A frame is relative to its parent, so the bounds are converted out of the view first. Only
    // then can one limit be compared at every depth of the tree.
    const QRectF frame = view.convertRectTo(view.bounds(), nullptr);
    if (!view.displayedText().isEmpty() && frame.top() < bottom) found << view.displayedText();
    for (const auto& child : view.subviews()) found << textsAbove(*child, bottom);
    return found;
}

// The phone is the one that logIn() sends to the server, and the nickname is the one that the
// greeting "已登录：泉城小李" must show. Change them together.
const Dict kUser{{"id", "1"}, {"phone", "13800000001"}, {"nickname", "泉城小李"}, {"hash", "h"}};

// Fixture that holds one browser on one navigation stack. Most tests call open(), act through
// click(), and then read the result back from the page with text() and from its address with
// query().
class ScanWebViewTest : public testing_support::WebPageTest {
  protected:
    void SetUp() override {
        WebPageTest::SetUp();
        // Both kits are shared by the whole process and record the calls made to them. They are
        // cleared before and after each test, since the tests count those records from zero.
        kits::Alipay::shared().reset();
        kits::WeChat::shared().reset();
        ASSERT_TRUE(kits::WeChat::shared().registerApp(
            common::AppConfig::shared().string("wechatAppId"), "zov"));
        // The pay order id is static and outlives the browser that set it. Tests that expect it to
        // stay empty would otherwise see the order of an earlier test.
        app::ScanWebViewController::resetPayOrderId();
    }

    void TearDown() override {
        WebPageTest::TearDown();
        kits::Alipay::shared().reset();
        kits::WeChat::shared().reset();
    }

    // The stack and browser_ both own the pushed controller, so both references have to go before
    // it and its web view can be destroyed.
    void releasePages() override {
        stack_.reset();
        browser_.reset();
    }

    // Pushes the browser for the address over a plain root page and waits for the page.
    void open(const QString& address) {
        stack_ =
            std::make_shared<app::KKNavigationController>(std::make_shared<ui::ViewController>());
        show(stack_);
        browser_ = std::make_shared<app::ScanWebViewController>(address);
        stack_->pushViewController(browser_, false);
        advance(0.5);
        waitForPage();
    }

    // A failed assertion here returns from this helper only, and the test that called it runs on.
    void waitForPage() {
        ASSERT_TRUE(waitFor([&] {
            // A web view that has not started yet is not loading either, so the address must also
            // be set. The ready state then makes sure that the document's elements can be looked
            // up.
            return !browser_->webView()->isLoading() && !browser_->webView()->url().isEmpty() &&
                   browser_->webView()->evaluateJavaScript("document.readyState") == "complete";
        }));
    }

    // Loads of the browser's web view that follow an action, waited for.
    void waitForLoadOf(const QString& path) {
        // Only the path is compared, so the caller can check the query by itself. The wait does
        // not pass while the previous page is still shown, as long as that page has another path.
        ASSERT_TRUE(waitFor([&] {
            return browser_->webView()->url().path() == path && !browser_->webView()->isLoading();
        })) << browser_->webView()->url().toString().toStdString();
        waitForPage();
    }

    // The empty object stands in for an element that does not exist, so a missing id gives an
    // undefined text and no script error. The id is pasted between single quotes and must not
    // contain one.
    QString text(const QString& id) {
        return browser_->webView()->evaluateJavaScript("(document.getElementById('" + id +
                                                       "') || {}).textContent");
    }

    // Clicks a link of the page, then runs the bridge action that it asks for.
    void click(const QString& id) {
        (void)browser_->webView()->evaluateJavaScript("document.getElementById('" + id +
                                                      "').click()");
        (void)waitFor([] { return false; }, 0.3);
        // Zero seconds run what is already due. A test that needs a presentation or a payment to
        // complete advances the clock further itself.
        advance(0);
    }

    // Parsed from the current address at each call, so a condition that waits for a reload sees
    // the new parameters.
    QUrlQuery query() const { return QUrlQuery(browser_->webView()->url()); }

    // Stores the user's record, with a session on the server: the server takes a web identity
    // token only for a user who is logged in.
    void logIn() {
        httplib::Client client("127.0.0.1", port_);
        const auto answer =
            client.Post("/v2/user/login",
                        httplib::Params{{"phone", "13800000001"}, {"password", "zovelle123"}});
        // The answer is tested first because it is empty when the connection fails. On any failure
        // the function returns before the record is stored, so no local user is left without a
        // session.
        ASSERT_TRUE(answer && answer->status == 200);
        foundation::UserDefaults::standard().setObject(kUser, common::kUserInfoKey);
    }

    // Both stay null until open() or the test itself fills them, so the helpers that use browser_
    // must not be called earlier.
    std::shared_ptr<app::KKNavigationController> stack_;
    std::shared_ptr<app::ScanWebViewController> browser_;
};

TEST_F(ScanWebViewTest, OnlyTheBroadcastersOwnPagesMayHaveTheToken) {
    common::AppConfig::set("webDomain", "zovelle.example");
    common::AppConfig::set("apiBaseURL", "https://api.zovelle.example/v2/");
    // The refused hosts each defeat a simpler comparison. A prefix match would accept
    // zovelle.example.evil.test, a suffix match without the dot would accept evilzovelle.example,
    // and a search through the whole address would accept the query or the part before the @.
    // Upper case and a final dot still name the same host.
    const struct {
        const char* url;
        bool own;
    } cases[] = {
        {"https://zovelle.example/a", true},
        {"https://ZOVELLE.example./a?x=1", true},
        {"https://m.zovelle.example/a", true},
        {"http://zovelle.example/a", false},  // only https away from the development server
        {"https://zovelle.example.evil.test/a", false},
        {"https://evilzovelle.example/a", false},
        {"https://evil.test/?u=zovelle.example", false},
        {"https://zovelle.example@evil.test/a", false},
        {"ftp://zovelle.example/a", false},
        {"not a url", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(common::Helper::isOwnWebPage(QUrl(c.url)), c.own) << c.url;
    // The host is still host_ although both settings name another domain by now, while the scheme
    // is https. Once the settings point to loopback, the paid order page below has http.
    EXPECT_EQ(common::Helper::webUserHostURL("/order/pay/A1"),
              "https://" + host_ + "/order/pay/A1");

    // The development server on loopback: its own scheme, its address only.
    common::AppConfig::set("webDomain", "127.0.0.1");
    common::AppConfig::set("apiBaseURL", "http://" + host_ + "/v2/");
    EXPECT_TRUE(common::Helper::isOwnWebPage(QUrl(own("/web/x"))));
    // The foreign address uses the name localhost. It reaches the same machine, but the comparison
    // goes by the written host and not by what it resolves to.
    EXPECT_FALSE(common::Helper::isOwnWebPage(QUrl(foreign("/web/x"))));
    // A domain covers its subdomains, as with m.zovelle.example above, but a numeric address has
    // none.
    EXPECT_FALSE(common::Helper::isOwnWebPage(QUrl("http://a.127.0.0.1/x")));
    EXPECT_EQ(common::Helper::paidOrderPageURL("ZV1001"),
              "http://" + host_ + "/order/pay/ZV1001?pay=success");

    // The last id has 64 characters, the longest length that is accepted; the refused list below
    // ends with one of 65.
    for (const char* id :
         {"A1", "ZV_1001-x", "0123456789012345678901234567890123456789012345678901234567890123"}) {
        EXPECT_TRUE(common::Helper::isValidOrderId(id)) << id;
    }
    // An id becomes part of a path, as in /order/pay/ZV1001?pay=success. A slash, dots or a
    // question mark in it would lead to another page or forge the query.
    for (const char* id : {"", "A/1", "../x", "A1?pay=success", "A 1", "订单",
                           "01234567890123456789012345678901234567890123456789012345678901234"}) {
        EXPECT_FALSE(common::Helper::isValidOrderId(id)) << id;
    }
}

TEST_F(ScanWebViewTest, OwnPagesGetTheTokenForeignPagesNothing) {
    const struct {
        const char* name;
        bool loggedIn;
        bool ownPage;
        const char* greeting;
    } cases[] = {
        {"own page, logged in", true, true, "已登录：泉城小李"},
        {"own page, logged out", false, true, ""},
        {"foreign page, logged in", true, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.loggedIn) logIn();
        // The address already has a query, so the added parameters must join it and leave
        // from=scan intact.
        const QString address =
            c.ownPage ? own("/web/bridge/login?from=scan") : foreign("/web/bridge/login?from=scan");
        open(address);
        EXPECT_EQ(query().queryItemValue("from"), "scan");
        EXPECT_EQ(query().hasQueryItem("__id"), c.ownPage);
        // Being present and being filled are separate checks: an own page gets __id even when
        // nobody is logged in, but then it is empty. A foreign page does not get the parameter at
        // all.
        EXPECT_EQ(!query().queryItemValue("__id").isEmpty(), c.ownPage && c.loggedIn);
        EXPECT_EQ(query().queryItemValue("_platform"), c.ownPage ? "ios" : "");
        EXPECT_EQ(text("user"), c.greeting);
        // The top bar is plain: the page's title is not shown in it.
        EXPECT_EQ(textsAbove(*browser_->view(), 64), QStringList()) << c.name;
        EXPECT_TRUE(browser_->progressBar()->isHidden());
        EXPECT_TRUE(stack_->isNavigationBarHidden());
        EXPECT_TRUE(browser_->webView()->userAgent().endsWith(" vemrazov/ios"));
        // Every round makes a new browser in the same process, and the suffix must not be added to
        // a user agent that already ends with it.
        EXPECT_FALSE(browser_->webView()->userAgent().endsWith(" vemrazov/ios vemrazov/ios"));
        // Without this the second round would still find the user of the first and could not test
        // the logged-out case.
        foundation::UserDefaults::standard().removeObjectForKey(common::kUserInfoKey);
    }
}

TEST_F(ScanWebViewTest, LoginLinkOfAnOwnPageOpensTheLoginPageAndTheReturnReloadsWithTheToken) {
    open(own("/web/bridge/login"));
    {
        // The real router presents the login page in a swipe-back stack over the browser's stack.
        click("login");
        advance(1);
        const auto presented = std::dynamic_pointer_cast<app::KKNavigationController>(
            stack_->presentedViewController());
        ASSERT_NE(presented, nullptr);
        const auto login = std::dynamic_pointer_cast<user::LoginViewController>(
            presented->viewControllers().front());
        ASSERT_NE(login, nullptr);
        EXPECT_TRUE(login->hasLoginHandBack());
        // Dismissed without animation, so that the second click starts from the browser's stack
        // with nothing presented over it.
        presented->dismissViewController(false);
        advance(1);
    }

    // From here on the recorder receives the routing calls and keeps the hand-back, which lets the
    // test decide when the login returns.
    testing_support::RecordingRouter router;
    click("login");
    advance(1);
    ASSERT_EQ(router.calls, QStringList{"presentLogin"});
    ASSERT_TRUE(router.loginHandBack);
    // The user must be stored before the hand-back runs, because the reload builds its token from
    // the stored record.
    logIn();
    router.loginHandBack();
    // The old page is still complete right after the hand-back, so waitForPage() alone could pass
    // on it. The filled __id shows that the new address is in place.
    ASSERT_TRUE(waitFor([&] { return !query().queryItemValue("__id").isEmpty(); }));
    waitForPage();
    EXPECT_EQ(text("user"), "已登录：泉城小李");
    EXPECT_EQ(query().queryItemValue("_platform"), "ios");
}

TEST_F(ScanWebViewTest, BridgeLinksOfForeignPagesDoNothing) {
    // With a user logged in, the page's origin is the only thing left that can hold the bridge
    // back.
    logIn();
    open(foreign("/web/bridge/shop"));
    click("zhifubao");
    (void)browser_->webView()->evaluateJavaScript("location.href = 'ios:openLoginView'");
    (void)waitFor([] { return false; }, 0.3);
    advance(1);

    EXPECT_EQ(stack_->presentedViewController(), nullptr);
    EXPECT_EQ(app::ScanWebViewController::currentPayOrderId(), "");
    EXPECT_TRUE(kits::Alipay::shared().calls().empty());
    EXPECT_EQ(foundation::HttpClient::pendingCount(), 0);
    EXPECT_EQ(browser_->webView()->url().host(), "localhost");
    // The log line proves that a bridge call did arrive and was turned down. The checks above
    // would also pass if the click had done nothing.
    EXPECT_TRUE(logged("bridge call from outside the web domain ignored"));
}

// The parameter is the id of a payment link on the shop page and also selects which kit's records
// are checked.
class ScanWebViewPaymentTest : public ScanWebViewTest,
                               public ::testing::WithParamInterface<const char*> {};

TEST_P(ScanWebViewPaymentTest, PaymentThroughTheStandInReturnsAndShowsTheOrderPage) {
    const QString link = GetParam();
    logIn();
    open(own("/web/bridge/shop"));
    click(link);
    // The order id is already kept before the server's answer is awaited, since the return from
    // payment needs it to find the order page.
    EXPECT_EQ(app::ScanWebViewController::currentPayOrderId(), "ZV1001");
    ASSERT_TRUE(waitFor([] { return foundation::HttpClient::pendingCount() == 0; }));
    EXPECT_TRUE(toasts_.isEmpty()) << toasts_.join(" / ").toStdString();

    if (link == "weixin") {
        ASSERT_EQ(kits::WeChat::shared().payRequests().size(), 1u);
        const kits::PayReq& request = kits::WeChat::shared().payRequests().front();
        EXPECT_EQ(request.partnerId, "1900000109");
        EXPECT_EQ(request.package, "Sign=WXPay");
        EXPECT_NEAR(request.timeStamp, QDateTime::currentSecsSinceEpoch(), 60);
        EXPECT_EQ(request.sign.size(), 32);
    } else {
        ASSERT_EQ(kits::Alipay::shared().calls().size(), 1u);
        const QVariantMap& call = kits::Alipay::shared().calls().front().arguments;
        EXPECT_EQ(call.value("scheme").toString(), "iOSZovelle");
        const QString order = call.value("orderString").toString();
        EXPECT_TRUE(order.contains("&out_trade_no=\"ZV1001\"&")) << order.toStdString();
        // The fields are joined by plain ampersands; one escaped for HTML would corrupt the string
        // handed to the kit.
        EXPECT_FALSE(order.contains("&amp;"));
    }

    // The payment application returns; the page shows the order, paid only once the server knows.
    advance(1);
    waitForLoadOf("/order/pay/ZV1001");
    EXPECT_EQ(query().queryItemValue("pay"), "success");
    EXPECT_FALSE(query().hasQueryItem("__id"));
    // The address already says pay=success, yet the page reports the payment as unconfirmed: the
    // query alone does not make an order paid.
    EXPECT_EQ(text("status"), "支付结果确认中");

    httplib::Client control("127.0.0.1", port_);
    const auto paid = control.Post("/dev/order-paid", R"({"order": "ZV1001"})", "application/json");
    ASSERT_TRUE(paid);
    ASSERT_EQ(paid->status, 200);
    foundation::NotificationCenter::defaultCenter().post("refreshScanURLtype");
    // Polled, because the page can show the old status, or none while it loads, for some time
    // after the notification.
    EXPECT_TRUE(waitFor([&] { return text("status") == "已支付"; }));
}

// Each link runs as a test of its own with freshly cleared kits, which is why exactly one recorded
// call can be expected.
INSTANTIATE_TEST_SUITE_P(Kits, ScanWebViewPaymentTest, ::testing::Values("weixin", "zhifubao"));

TEST_F(ScanWebViewTest, PayActionsCheckTheirTextBeforeAnyRequest) {
    // The texts are passed straight to openPayView(), so this browser needs no address and is
    // never put on screen.
    browser_ = std::make_shared<app::ScanWebViewController>(QString());
    kits::WeChat::shared().setInstalled(false);
    // The id persists from row to row, so the refused texts come first, while it is still empty.
    // The row with "card" shows that a valid id is stored even when no kit matches; WeChat, set as
    // not installed, ends in a toast.
    const struct {
        const char* text;
        const char* orderId;  // the current pay order id afterwards
        const char* toast;
    } cases[] = {
        {"", "", nullptr},
        {"ios:openPayView:weixin", "", nullptr},
        {"ios:openPayView:zhifubao:../x", "", nullptr},
        {"ios:openPayView:zhifubao:A1?pay=success", "", nullptr},
        {"ios:openPayView:card:A2", "A2", nullptr},
        {"ios:openPayView:weixin:B3", "B3", "尚未安装微信，请安装后支付"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        toasts_.clear();
        browser_->openPayView(c.text);
        EXPECT_EQ(app::ScanWebViewController::currentPayOrderId(), c.orderId);
        EXPECT_EQ(toasts_, c.toast ? QStringList{c.toast} : QStringList{});
        // Checked at once, without waiting, so a request that had just been started would still be
        // counted.
        EXPECT_EQ(foundation::HttpClient::pendingCount(), 0);
    }
    EXPECT_TRUE(kits::WeChat::shared().payRequests().empty());
}

TEST_F(ScanWebViewTest, RefusedPaymentsShowTheServersMessageAndPayNothing) {
    const struct {
        const char* name;
        bool loggedIn;
        double clockOffset;
        const char* orderId;
        const char* tokenKey;
        const char* message;
    } cases[] = {
        {"logged out", false, 0, "ZV1001", "3f9a1c7e5b2d8f60", "请先登录"},
        {"token too old", true, -600, "ZV1001", "3f9a1c7e5b2d8f60", "身份已过期，请刷新页面"},
        {"token of another key", true, 0, "ZV1001", "0123456789abcdef", "身份验证失败"},
        {"unknown order", true, 0, "NOPE1", "3f9a1c7e5b2d8f60", "订单不存在"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        toasts_.clear();
        common::AppConfig::set("tokenKey", c.tokenKey);
        foundation::UserDefaults::standard().removeObjectForKey(common::kUserInfoKey);
        if (c.loggedIn) logIn();
        // The clock is set before the payment calls because the token takes its time from it. With
        // -600 the token is ten minutes old when the server sees it. Each row starts again from
        // the real time, which moves on during the waits.
        foundation::RunLoop::main().useVirtualClock(
            static_cast<double>(QDateTime::currentSecsSinceEpoch()) + c.clockOffset);
        common::Helper::openZhiFuBao(c.orderId);
        common::Helper::openWeiChat(c.orderId);
        ASSERT_TRUE(waitFor([] { return foundation::HttpClient::pendingCount() == 0; }));
        // Both kits are tried for the same order, so the message appears twice, once for each.
        EXPECT_EQ(toasts_, (QStringList{c.message, c.message}));
    }
    EXPECT_TRUE(kits::Alipay::shared().calls().empty());
    EXPECT_TRUE(kits::WeChat::shared().payRequests().empty());
}

TEST_F(ScanWebViewTest, ArticlePageReturnsReloadItsLastWebView) {
    news::NewsDetailViewController().paySuccessBack();  // no article web view yet: nothing

    auto webView = ui::make<ui::WebView>(QRectF(0, 0, 375, 600));
    news::NewsDetailViewController::setCurrentWebView(webView);
    news::NewsDetailViewController article;
    // "card" matches no kit, so this only stores the order id. The article page keeps its own id,
    // and the browser's stays empty.
    article.openPayView("ios:openPayView:card:ZV1002");
    EXPECT_EQ(news::NewsDetailViewController::payOrderId(), "ZV1002");
    EXPECT_EQ(app::ScanWebViewController::currentPayOrderId(), "");
    // A new controller finds the web view and the order id because both belong to the class and
    // not to one article page.
    news::NewsDetailViewController().paySuccessBack();
    ASSERT_TRUE(waitFor(
        [&] { return webView->url().path() == "/order/pay/ZV1002" && !webView->isLoading(); }));
    EXPECT_EQ(QUrlQuery(webView->url()).queryItemValue("pay"), "success");

    logIn();
    // The login return gets a weak handle, so a pending login does not keep a closed page's web
    // view alive.
    const std::weak_ptr<void> held = webView;
    for (const QString& con : {own("/web/bridge/login"), foreign("/web/bridge/login")}) {
        news::NewsDetailViewController::webLoginBack(held, Dict{{"con", con}});
        // Compared by prefix, since the own page's address gets parameters added behind it. The
        // two addresses differ in their host, so the second wait cannot pass on the first page.
        ASSERT_TRUE(waitFor(
            [&] { return webView->url().toString().startsWith(con) && !webView->isLoading(); }));
        EXPECT_EQ(QUrlQuery(webView->url()).queryItemValue("__id").isEmpty(),
                  con.contains("localhost"));
    }
    webView.reset();
    news::NewsDetailViewController().paySuccessBack();  // the page's web view is gone: nothing
    // The test held the last strong reference, so the class must keep only a weak one for this to
    // be null.
    EXPECT_EQ(news::NewsDetailViewController::currentWebView(), nullptr);
}

TEST_F(ScanWebViewTest, TheBrowserSlidesInOpaqueOverThePageBeneath) {
    // The scan page beneath shows its camera picture; none of it shows through the sliding page.
    const QColor camera(0, 200, 0);
    auto scanPage = std::make_shared<ui::ViewController>();
    scanPage->view()->setBackgroundColor(camera);
    stack_ = std::make_shared<app::KKNavigationController>(scanPage);
    show(stack_);
    browser_ = std::make_shared<app::ScanWebViewController>(own("/web/bridge/login"));
    stack_->pushViewController(browser_, true);
    // Proves that at least one frame was caught in mid-slide; otherwise the loop could skip every
    // frame and pass without comparing a pixel.
    bool sliding = false;
    for (int frame = 0; frame < 30; ++frame) {
        advance(1.0 / 60);
        const QImage screen = ui::Compositor::renderScreen(1);
        // The browser's left edge as drawn: right of it is the browser, below its bar.
        const double left = ui::Animation::presented(*browser_->view()).center.x() - 375 / 2.0;
        // Both samples must lie on the browser. With the edge at 100 they are at 104 and 370, but
        // with the edge beyond 370 the second would fall on the scan page, where the camera colour
        // is right.
        if (left <= 1 || left >= 370) continue;
        sliding = true;
        SCOPED_TRACE(frame);
        EXPECT_NE(screen.pixelColor(static_cast<int>(left) + 4, 400), camera);
        EXPECT_NE(screen.pixelColor(370, 400), camera);
    }
    EXPECT_TRUE(sliding);
    waitForPage();
}

}  // namespace
