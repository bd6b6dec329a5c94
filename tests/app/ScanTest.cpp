/*
 * Launches the app against an in-process content server, points the camera at generated pictures
 * and follows what is read to the login confirmation, the browser or a refusal alert. SetUp has to
 * finish the server address, configuration and toast hook before the delegate launches, and
 * TearDown undoes these process-wide settings. Most scenarios go through scan(), which pushes the
 * scan page and lets virtual time and real requests run in turn. Two tests at the end need no app
 * at all: one checks the routing decision row by row, the other the QR drawing and decoding.
 */
#include "tests/support/ContentServer.h"
#include "tests/support/DevSettings.h"
#include "tests/support/UITest.h"

#include "app/AppDelegate.h"
#include "app/AuthorizationMemberViewController.h"
#include "app/KKNavigationController.h"
#include "app/ScanViewController.h"
#include "common/AppConfig.h"
#include "common/Helper.h"
#include "common/Toast.h"
#include "participation/LZAudioTool.h"
#include "platform/av/MediaEngine.h"
#include "platform/av/SoundPlayer.h"
#include "platform/device/CameraSource.h"
#include "platform/foundation/HttpClient.h"
#include "platform/kits/LocationKit.h"
#include "platform/kits/PushClient.h"
#include "platform/kits/QRScanner.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Compositor.h"
#include "user/LoginViewController.h"

#include <httplib.h>

#include <QDateTime>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

using namespace foundation;
using app::AuthorizationMemberViewController;
using app::ScanViewController;
using kits::QRScanner;
using testing_support::EventGenerator;

namespace {

// The scan page, the web-login page and the web-user host of an in-process content server.
class ScanTest : public testing_support::UITest {
  protected:
    // Order matters here: clock, server, configuration and hooks come first because launching the
    // delegate already makes use of the app's settings and may start requests.
    void SetUp() override {
        UITest::SetUp();
        // The host checks the token's time against its own clock.
        RunLoop::main().useVirtualClock(static_cast<double>(QDateTime::currentSecsSinceEpoch()));
        port_ = server_.port();
        httplib::Client control("127.0.0.1", port_);
        // Ads are switched off on the server before launch, so the scenarios start without them.
        ASSERT_TRUE(control.Post("/dev/ads", R"({"enabled": false})", "application/json"));

        // The port is known only at run time, so the service address and the web user host are
        // both composed from it.
        const QString host = QStringLiteral("127.0.0.1:%1").arg(port_);
        ASSERT_FALSE(testing_support::useDevelopmentSettings("http://" + host + "/v2/"));
        common::AppConfig::set("webUserHost", host);
        // Toasts are collected in order and not drawn. The hook captures this fixture, so TearDown
        // has to remove it before the fixture is destroyed.
        common::Toast::setPresenter([this](const QString& text, double) { toasts_ << text; });
        kits::PushClient::shared().reset();
        kits::LocationKit::shared().reset();
        kits::LocationKit::shared().configure({{"city", "济南市"}, {"province", "山东省"}});

        delegate_ = std::make_shared<app::AppDelegate>();
        ui::Application::shared().setDelegate(delegate_);
        delegate_->didFinishLaunching({});
        // Waits for the launch requests to end, then gives what follows them a second of virtual
        // time.
        settle();
        advance(1);
    }

    void TearDown() override {
        closeAlerts();
        device::CameraSource::setSource(QString());
        // The hook is static and may hold a reference to a local variable of the test that just
        // ended, so it must not survive into the next one.
        ScanViewController::makeBrowser = nullptr;
        ui::Application::shared().setDelegate(nullptr);
        delegate_.reset();
        server_->stop();
        common::Toast::setPresenter(nullptr);
        common::AppConfig::reset();
        UITest::TearDown();
    }

    // Waits for requests that run in real time, which advance() alone does not complete. It
    // returns void because ASSERT macros leave the function with a bare return.
    void settle() {
        ASSERT_TRUE(waitFor([] { return HttpClient::pendingCount() == 0; }));
    }

    // The stored record, with a session on the server: the server takes a web identity token
    // only for a user who is logged in.
    void logInAsFirstUser() {
        httplib::Client client("127.0.0.1", port_);
        const auto answer =
            client.Post("/v2/user/login",
                        httplib::Params{{"phone", "13800000001"}, {"password", "zovelle123"}});
        ASSERT_TRUE(answer && answer->status == 200);
        // Written only after the server has accepted the login, so a failed login leaves no stored
        // user behind.
        UserDefaults::standard().setObject(Dict{{"id", "1"}, {"hash", "h"}}, common::kUserInfoKey);
    }

    // Opens the scan page with the camera showing a QR code of the text, and lets it look.
    std::shared_ptr<ui::ViewController> scan(const QString& text) {
        // The same file is overwritten by each scan, so a loop over several texts always shows the
        // camera the latest code.
        const QString picture = pictureDir_.filePath("code.png");
        QRScanner::qrImage(text, 400).save(picture);
        device::CameraSource::setSource(picture);
        delegate_->showScanView();
        // Taken before any time passes, because a login code makes the scan page pop itself;
        // afterwards it could no longer be found on the stack.
        const auto page = delegate_->navigationController()->viewControllers().back();
        advance(1);  // the push, then frames
        settle();
        advance(1);
        return page;
    }

    // Gives the bottom page of the presented stack. The result is null when nothing is presented
    // or when what is presented is not a navigation stack.
    std::shared_ptr<ui::ViewController> presentedRoot() {
        const auto stack = std::dynamic_pointer_cast<ui::NavigationController>(
            delegate_->navigationController()->presentedViewController());
        return stack ? stack->viewControllers().front() : nullptr;
    }

    QTemporaryDir pictureDir_;
    testing_support::ContentServer server_;
    int port_ = 0;
    std::shared_ptr<app::AppDelegate> delegate_;
    QStringList toasts_;
};

TEST_F(ScanTest, ALoginCodeOpensTheConfirmationWhichLogsTheWebBrowserIn) {
    logInAsFirstUser();
    const auto page = scan(ScanViewController::loginPrefix() + "Ab_9-z");
    EXPECT_EQ(page->className(), "ScanViewController");
    EXPECT_EQ(delegate_->navigationController()->viewControllers().size(), 1u)
        << "the scan page pops itself";
    const auto confirm =
        std::dynamic_pointer_cast<AuthorizationMemberViewController>(presentedRoot());
    ASSERT_TRUE(confirm);
    // The confirmation receives only the part after the login prefix, not the whole scanned text.
    EXPECT_EQ(confirm->url(), "Ab_9-z");
    EXPECT_EQ(confirm->loginButton()->currentTitle(), "登   录");
    // The button is centred, x = 37.5 with a width of 300 on a 375 screen, and starts 140 above
    // the bottom edge, at y = 527.
    EXPECT_EQ(confirm->loginButton()->frame(), QRectF((375 - 300) / 2.0, 667 - 140, 300, 50));

    EventGenerator::tap(*confirm->loginButton());
    settle();
    advance(1);
    EXPECT_FALSE(delegate_->navigationController()->presentedViewController());
    EXPECT_TRUE(toasts_.isEmpty()) << toasts_.join(", ").toStdString();
}

TEST_F(ScanTest, TheHostRefusesATokenUnderAnotherKeyAndThePageStays) {
    logInAsFirstUser();
    // Changed before the confirmation page logs in, so the token it sends is made under a key the
    // host does not accept.
    common::AppConfig::set("tokenKey", "0000000000000000");
    scan(ScanViewController::loginPrefix() + "code1");
    const auto confirm =
        std::dynamic_pointer_cast<AuthorizationMemberViewController>(presentedRoot());
    ASSERT_TRUE(confirm);
    confirm->login();
    settle();
    advance(1);
    EXPECT_EQ(toasts_, QStringList{"身份验证失败"});
    // Compares the object itself: the same confirmation page is still presented, neither closed
    // nor replaced.
    EXPECT_EQ(presentedRoot(), confirm);
}

TEST_F(ScanTest, ALoggedOutUserIsSentToTheLoginPageAfterTheToastOnEveryAppearance) {
    scan(ScanViewController::loginPrefix() + "code2");
    const auto confirm = presentedRoot();
    ASSERT_TRUE(confirm);
    // The login page is presented over the confirmation's own stack, so the test watches that
    // stack and not the app's root one.
    ui::NavigationController* stack = confirm->navigationController();
    const auto loginPage = [stack]() -> QString {
        const auto presented =
            std::dynamic_pointer_cast<ui::NavigationController>(stack->presentedViewController());
        return presented ? presented->viewControllers().front()->className() : QString();
    };
    EXPECT_EQ(toasts_, QStringList{"请先登录客户端"});
    EXPECT_EQ(loginPage(), "LoginViewController");

    // Closed without a login: the page asks again.
    stack->presentedViewController()->dismissViewController(false);
    EXPECT_EQ(toasts_, QStringList({"请先登录客户端", "请先登录客户端"}));
    // The toast comes at once but the login page waits: still absent after 1.4 seconds and there
    // after 1.6, so the delay lies between the two.
    advance(1.4);
    EXPECT_EQ(loginPage(), "");
    advance(0.2);
    EXPECT_EQ(loginPage(), "LoginViewController");
}

TEST_F(ScanTest, AWebAddressOpensTheBrowser) {
    QString opened;
    ScanViewController::makeBrowser = [&opened](const QString& url) {
        opened = url;
        return std::make_shared<ui::ViewController>();
    };
    const auto page = scan("https://example.org/page?a=1");
    EXPECT_EQ(opened, "https://example.org/page?a=1");
    const auto stack = delegate_->navigationController()->viewControllers();
    // Root, scan page and browser. Unlike a login code, a web address leaves the scan page in
    // place at index 1, with scanning stopped.
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_EQ(stack[1], page);
    EXPECT_FALSE(std::static_pointer_cast<ScanViewController>(page)->isScanning());
}

// A read code sounds and vibrates before it leads anywhere, refused or not; a picture without a
// code does neither.
TEST_F(ScanTest, AReadCodeSoundsAndVibrates) {
    bool loaded = false;
    // Loading reports back through the callback, so the test waits for it before the first read
    // and the sound is not asked for while the engine is still loading.
    av::engine::loadAhead([&loaded] { loaded = true; });
    ASSERT_TRUE(waitFor([&loaded] { return loaded; }));
    ScanViewController::makeBrowser = [](const QString&) {
        return std::make_shared<ui::ViewController>();
    };
    // Looked up anew on each use because the player may be missing, before the first read or after
    // a sound has ended; the play count is then taken as 0.
    const auto sound = [] {
        const auto& players = participation::LZAudioTool::musicPlayers();
        const auto found = players.find(QStringLiteral("scanFound.mp3"));
        return found == players.end() ? nullptr : found->second.get();
    };
    const auto played = [&sound] { return sound() ? sound()->playCount() : 0; };
    // Both counts are taken as baselines, so whatever was played or vibrated earlier in the
    // process does not matter; later checks look for plus one and plus two.
    const int vibrations = av::systemSoundCount(av::kSystemSoundVibrate);
    const int sounds = played();

    scan("https://example.org/page");
    EXPECT_EQ(av::systemSoundCount(av::kSystemSoundVibrate), vibrations + 1);
    EXPECT_EQ(played(), sounds + 1);
    delegate_->navigationController()->popToRootViewControllerAnimated(false);
    advance(1);
    // The next read starts the sound anew once this one has ended.
    ASSERT_TRUE(waitFor([&sound] { return sound() == nullptr || !sound()->isPlaying(); }));

    // A refused text is still a read code: the alert appears, and sound and vibration go up by one
    // all the same.
    const auto page = std::static_pointer_cast<ScanViewController>(scan("file:///etc/passwd"));
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(av::systemSoundCount(av::kSystemSoundVibrate), vibrations + 2);
    EXPECT_EQ(played(), sounds + 2);

    // No code decoded: the alert, in silence.
    ui::AlertView::visibleAlerts()[0]->dismissWithClickedButtonIndex(0, false);
    // Hands the page a result without text directly, bypassing the camera; both counts must stay
    // at plus two.
    page->scanResultWithArray({kits::ScanResult{}});
    EXPECT_EQ(av::systemSoundCount(av::kSystemSoundVibrate), vibrations + 2);
    EXPECT_EQ(played(), sounds + 2);
}

TEST_F(ScanTest, OtherTextsAreRefusedAndScanningGoesOnAfterTheAlert) {
    // The last text does begin with the login prefix, but slashes and dots follow where a plain
    // code is expected, so it is refused like the others.
    for (const QString& text :
         {QStringLiteral("ios:openPayView:zhifubao:X"), QStringLiteral("file:///etc/passwd"),
          ScanViewController::loginPrefix() + "../../user/1"}) {
        SCOPED_TRACE(text.toStdString());
        const auto page = std::static_pointer_cast<ScanViewController>(scan(text));
        const auto alerts = ui::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0]->title(), "友情提示");
        EXPECT_EQ(alerts[0]->message(), "暂不支持此类型二维码");
        EXPECT_EQ(alerts[0]->buttonTitles(), std::vector<QString>{"知道了"});
        // Scanning stands still while the alert is up, so the code still in view cannot raise a
        // second one; dismissing it starts scanning again.
        EXPECT_FALSE(page->isScanning());
        EXPECT_FALSE(delegate_->navigationController()->presentedViewController());
        EXPECT_EQ(delegate_->navigationController()->viewControllers().back(), page);
        alerts[0]->dismissWithClickedButtonIndex(0, false);
        EXPECT_TRUE(page->isScanning());
        // Leaves the page so that the next text starts from the root again.
        page->back();
        advance(1);
    }
}

TEST_F(ScanTest, ThePageKeepsScanningAPictureWithoutACode) {
    QImage picture(640, 480, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, 480);
    sky.setColorAt(0, QColor(70, 110, 150));
    sky.setColorAt(1, QColor(200, 170, 120));
    painter.fillRect(picture.rect(), sky);
    // Painting has to end before the image is saved, since a painter still active on it may hold
    // unfinished work.
    painter.end();
    picture.save(pictureDir_.filePath("scene.png"));
    device::CameraSource::setSource(pictureDir_.filePath("scene.png"));
    delegate_->showScanView();
    const auto page = std::static_pointer_cast<ScanViewController>(
        delegate_->navigationController()->viewControllers().back());
    advance(1.8);
    EXPECT_TRUE(page->isScanning());
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    EXPECT_FALSE(delegate_->navigationController()->isNavigationBarHidden());
    // A square of 255, centred across at x = 60. Down the screen its centre sits 44 above the
    // middle, giving y = 333.5 - 44 - 127.5 = 162.
    EXPECT_EQ(page->scanRect(), QRectF(60, 667 / 2.0 - 44 - 127.5, 255, 255));
    EXPECT_TRUE(testing_support::keepScreenshot(ui::Compositor::renderScreen(2), "scan-page"));
    page->back();
    advance(1);
    // The scan page shows the navigation bar, and going back to the root hides it again.
    EXPECT_TRUE(delegate_->navigationController()->isNavigationBarHidden());
}

struct RouteCase {
    const char* text;  ///< "<prefix>" stands for the login prefix
    const char* type;
    ScanViewController::Route route;
    // Compared only for the routes that are followed; for a refusal just the route counts.
    const char* value;
};

TEST(ScanRouteTest, OnlyLeadingLoginPrefixesAndWebAddressesAreFollowed) {
    common::AppConfig::reset();
    // The login prefix is built from this host, so it has to be set before loginPrefix() is first
    // asked for.
    common::AppConfig::set("webUserHost", "user.example");
    using Route = ScanViewController::Route;
    // A login code needs the prefix at the very start and a non-empty rest without slashes,
    // percent signs or a second prefix. The address that lacks the prefix's final slash is no
    // login code and goes to the browser. The last row shows that the code type counts too: a web
    // address in an EAN-13 code is refused.
    const RouteCase cases[] = {
        {"<prefix>abc", "org.iso.QRCode", Route::Login, "abc"},
        {"<prefix>", "org.iso.QRCode", Route::Refused, ""},
        {"<prefix>ab/../cd", "org.iso.QRCode", Route::Refused, ""},
        {"<prefix>a%2F", "org.iso.QRCode", Route::Refused, ""},
        {"<prefix>a<prefix>b", "org.iso.QRCode", Route::Refused, ""},
        {"x<prefix>abc", "org.iso.QRCode", Route::Refused, ""},
        {"https://user.example/auth/scaned", "org.iso.QRCode", Route::Browser,
         "https://user.example/auth/scaned"},
        {"http://example.org/a?b=1", "org.iso.QRCode", Route::Browser, "http://example.org/a?b=1"},
        {"javascript:alert(1)", "org.iso.QRCode", Route::Refused, ""},
        {"data:text/html,hi", "org.iso.QRCode", Route::Refused, ""},
        {"http://example.org", "org.gs1.EAN-13", Route::Refused, ""},
    };
    for (const auto& c : cases) {
        QString text = QString::fromUtf8(c.text);
        text.replace("<prefix>", ScanViewController::loginPrefix());
        const auto decision =
            ScanViewController::route({text, QImage(), QString::fromLatin1(c.type)});
        EXPECT_EQ(decision.route, c.route) << c.text;
        if (c.route != Route::Refused) {
            EXPECT_EQ(decision.value, c.value) << c.text;
        }
    }
    EXPECT_EQ(ScanViewController::loginPrefix(), "https://user.example/auth/scaned/");
    common::AppConfig::reset();
}

TEST(QRScannerTest, ReadsBackWhatItDraws) {
    const QString text = QStringLiteral("电台直播 https://example.org/直播?a=1&b=2");
    const QImage image = QRScanner::qrImage(text, 300);
    ASSERT_FALSE(image.isNull());
    // Decodes a copy shrunk to 70 percent with smoothing, so the reader has to cope with blurred
    // edges and not just the exact pixels drawn. The mixed Chinese and Latin text must come back
    // unchanged.
    const auto results = QRScanner::decode(
        image.scaled(image.size() * 0.7, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].text, text);
    EXPECT_EQ(results[0].type, QRScanner::kQRCodeType);
    EXPECT_FALSE(results[0].image.isNull());
    // A picture without a code gives an empty list, not an entry with empty text.
    QImage blank(200, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_TRUE(QRScanner::decode(blank).empty());
}

}  // namespace
