/*
 * Plays the launch advertisement against a scripted server, from the cover that hides the root
 * screen to the version check that follows the display time. Answers and picture decoding are
 * waited for with the clock at rest, and advance() then moves through the display and the fade, so
 * the times can be checked to a fraction of a second. The closing paths, by time, skip or tap,
 * must end in one version request, while a launch without an advertisement makes none. Tests keep
 * their own reference to the monitor, because current() is empty once it has finished.
 */
#include "common/NotificationNames.h"
#include "tests/support/DevSettings.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/UITest.h"

#include "app/AppDelegate.h"
#include "app/BBLaunchAdMonitor.h"
#include "app/KKNavigationController.h"
#include "app/ZFProgressView.h"
#include "common/AppConfig.h"
#include "common/Toast.h"
#include "news/NewsDetailViewController.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/kits/LocationKit.h"
#include "platform/kits/PushClient.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Compositor.h"

#include <QBuffer>
#include <QImage>

using namespace foundation;
using app::AppDelegate;
using app::BBLaunchAdMonitor;
using testing_support::EventGenerator;
using testing_support::ScriptedServer;

namespace {

// Encodes a real picture, since the advertisement appears only after its bytes have been decoded.
std::string pngBytes() {
    QImage image(200, 300, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

class LaunchAdTest : public testing_support::UITest {
  protected:
    void SetUp() override {
        UITest::SetUp();
        // The path ends in v2/ to match the scripted endpoints, which begin with /v2/.
        ASSERT_FALSE(testing_support::useDevelopmentSettings(
            QString::fromStdString(server_.baseURL()) + "v2/"));
        // Swallows the toasts. The presenter is shared state, as are the settings, so TearDown()
        // resets both.
        common::Toast::setPresenter([](const QString&, double) {});
        kits::PushClient::shared().reset();
        kits::LocationKit::shared().reset();
        kits::LocationKit::shared().configure({{"city", "济南市"}, {"province", "山东省"}});
        NotificationCenter::defaultCenter().addObserver(
            token_, common::notifications::kShowLaunchAdDetail,
            [this](const Notification&) { ++detailPosts_; });
        server_.answer("/v2/msg/hasunread", {200, R"({"status":1,"data":{"has":0}})"});
        // The tests count the requests for this answer; its version raises no update alert that
        // could cover the advertisement.
        server_.answer("/v2/version", {200, R"({"status":1,"data":{"version":"1.0.0"}})"});
        server_.answer("/img/ad.png", {200, pngBytes(), "image/png"});
    }

    void TearDown() override {
        closeAlerts();
        ui::Application::shared().setDelegate(nullptr);
        delegate_.reset();
        common::Toast::setPresenter(nullptr);
        common::AppConfig::reset();
        UITest::TearDown();
    }

    // The texts are pasted into the JSON as they are, so neither may contain a quote or a
    // backslash.
    void scriptAd(const std::string& img,
                  const std::string& url = "http://127.0.0.1:1/web/ad.html") {
        server_.answer("/v2/ads/launch",
                       {200, R"({"status":1,"data":{"img":")" + img + R"(","url":")" + url +
                                 R"(","title":"新版上线","shareicon":""}})"});
    }

    std::string adPicture() const { return server_.baseURL() + "img/ad.png"; }

    void launch() {
        delegate_ = std::make_shared<AppDelegate>();
        ui::Application::shared().setDelegate(delegate_);
        delegate_->didFinishLaunching({});
    }

    // Lets the answers of the server arrive, and an advertisement's picture be decoded, without
    // moving the clock.
    void settle() {
        // An empty request count would be too early, because the picture may still be decoding;
        // the cover going away marks the end. A missing monitor means that there is no
        // advertisement to wait for.
        ASSERT_TRUE(waitFor([] {
            const auto monitor = BBLaunchAdMonitor::current();
            return HttpClient::pendingCount() == 0 && (!monitor || !monitor->cover());
        }));
    }

    // Launches until the advertisement is on screen (or decided against).
    void launchAndSettle() {
        launch();
        settle();
    }

    // Counts from the start of the test, so a repeated check shows as 2 however far apart the two
    // requests were.
    int versionRequests() const {
        int count = 0;
        for (const auto& request : server_.received()) count += request.path == "/v2/version";
        return count;
    }

    // Runs the clock forward and lets a version check that falls due reach the server.
    void advanceAndSettle(double seconds) {
        advance(seconds);
        settle();
    }

    ScriptedServer server_;
    std::shared_ptr<AppDelegate> delegate_;
    std::shared_ptr<int> token_ = std::make_shared<int>(0);
    int detailPosts_ = 0;
};

TEST_F(LaunchAdTest, ShowsThreeSecondsWithTheRingThenHandsOverToTheVersionCheckOnce) {
    scriptAd(adPicture());
    launch();
    const auto monitor = BBLaunchAdMonitor::current();
    ASSERT_TRUE(monitor);
    ASSERT_TRUE(monitor->cover());
    EXPECT_EQ(monitor->cover()->superview(),
              delegate_->window()->rootViewController()->view().get())
        << "the root screen is covered while the advertisement is decided";
    settle();

    const auto container = monitor->container();
    ASSERT_TRUE(container);
    EXPECT_FALSE(monitor->cover());
    EXPECT_EQ(container->superview()->subviews().back(), container);
    EXPECT_EQ(ui::Window::keyWindow()->windowLevel(), ui::kWindowLevelStatusBar);
    EXPECT_EQ(server_.last("/v2/ads/launch").rawQuery, "platform=ios");
    // The picture leaves 140 points free at the bottom of the 667 point screen, so it is 527 high.
    EXPECT_EQ(monitor->picture()->frame(), QRectF(0, 0, 375, 667 - 140));
    EXPECT_FALSE(monitor->picture()->image().isNull());
    // The ring surrounds the skip button with one point to spare on each side: it spans x 314 to
    // 356, and the button 315 to 355.
    EXPECT_EQ(monitor->ring()->frame(), QRectF(375 - 61, 29, 42, 42));
    EXPECT_EQ(monitor->skipButton()->frame(), QRectF(375 - 60, 30, 40, 40));
    EXPECT_EQ(monitor->skipButton()->currentTitle(), "跳过");
    EXPECT_DOUBLE_EQ(monitor->ring()->timeDuration(), 3);
    // One point less than the side, halved: 20.5.
    EXPECT_DOUBLE_EQ(monitor->ring()->trackRadius(), (42 - 1) / 2.0);

    advanceAndSettle(1.5);
    EXPECT_TRUE(testing_support::keepScreenshot(ui::Compositor::renderScreen(2), "launch-ad"));
    advanceAndSettle(1.45);
    EXPECT_TRUE(container->superview());
    EXPECT_EQ(versionRequests(), 0);
    advanceAndSettle(0.25);  // 3.2 s: fading
    EXPECT_EQ(versionRequests(), 0);
    // The window gives up its raised level when the fade begins, before the advertisement is gone.
    EXPECT_EQ(ui::Window::keyWindow()->windowLevel(), ui::kWindowLevelNormal);
    advanceAndSettle(0.1);  // 3.3 s
    EXPECT_EQ(versionRequests(), 1);
    EXPECT_FALSE(container->superview());
    EXPECT_FALSE(BBLaunchAdMonitor::current());
    // Ten more seconds would bring out a second check.
    advanceAndSettle(10);
    EXPECT_EQ(versionRequests(), 1);
    EXPECT_EQ(detailPosts_, 0);
}

TEST_F(LaunchAdTest, SkipClosesAtOnceAndTheVersionCheckStillComesAtTheEndOfTheDisplayTime) {
    scriptAd(adPicture());
    launchAndSettle();
    const auto monitor = BBLaunchAdMonitor::current();
    ASSERT_TRUE(monitor && monitor->container());
    const auto container = monitor->container();
    advance(1);
    EventGenerator::tap(*monitor->skipButton());
    advanceAndSettle(0.3);
    EXPECT_FALSE(container->superview());
    EXPECT_FALSE(BBLaunchAdMonitor::current());
    // Skipping posts the detail notification as well, once.
    EXPECT_EQ(detailPosts_, 1);
    // The advertisement is gone after 1.3 seconds, but the version check keeps to the original
    // display time and is not brought forward.
    EXPECT_EQ(versionRequests(), 0);
    advanceAndSettle(1.95);  // about 3.3 s after the advertisement appeared
    EXPECT_EQ(versionRequests(), 1);
    advanceAndSettle(10);
    EXPECT_EQ(versionRequests(), 1);
}

TEST_F(LaunchAdTest, ATapOpensTheAdvertisedPageBeneathTheFadingAdvertisement) {
    scriptAd(adPicture(), "http://127.0.0.1:1/web/ad.html");
    launchAndSettle();
    const auto monitor = BBLaunchAdMonitor::current();
    ASSERT_TRUE(monitor && monitor->container());
    // A point on the picture, well away from the skip button in the upper right corner.
    EventGenerator::tap(QPointF(187, 300));
    // Read straight after the tap with no time passed, so the page is already on the stack when
    // the fade starts.
    const auto stack = delegate_->navigationController()->viewControllers();
    const auto page = std::dynamic_pointer_cast<news::NewsDetailViewController>(stack.back());
    ASSERT_TRUE(page);
    // The answer's url arrives as "con", and its empty shareicon as "thumb".
    EXPECT_EQ(page->target(), (Dict{{"type", "url"},
                                    {"con", "http://127.0.0.1:1/web/ad.html"},
                                    {"title", "新版上线"},
                                    {"thumb", ""}}));
    advanceAndSettle(0.3);
    EXPECT_FALSE(BBLaunchAdMonitor::current());
    EXPECT_EQ(versionRequests(), 0);
    advanceAndSettle(3);
    EXPECT_EQ(versionRequests(), 1);
}

class LaunchAdTapTest : public LaunchAdTest, public ::testing::WithParamInterface<const char*> {};

// Neither an empty address nor one with another scheme closes the advertisement. It is still there
// half a second after the tap and ends on its own before 3.5 seconds.
TEST_P(LaunchAdTapTest, ATapWithoutAWebAddressLeavesTheAdvertisementUntilItsTimeRunsOut) {
    scriptAd(adPicture(), GetParam());
    launchAndSettle();
    const auto monitor = BBLaunchAdMonitor::current();
    ASSERT_TRUE(monitor && monitor->container());
    EventGenerator::tap(QPointF(187, 300));
    advance(0.5);
    EXPECT_TRUE(monitor->container()->superview());
    EXPECT_EQ(delegate_->navigationController()->viewControllers().size(), 1u);
    advanceAndSettle(3);
    EXPECT_FALSE(BBLaunchAdMonitor::current());
    EXPECT_EQ(versionRequests(), 1);
}

INSTANTIATE_TEST_SUITE_P(Addresses, LaunchAdTapTest, ::testing::Values("", "javascript:alert(1)"));

// Three calls that close the advertisement arrive together and two more come after it has gone;
// the notification and the version check must still happen once each.
TEST_F(LaunchAdTest, TeardownRunsOnceWhateverClosesTheAdvertisement) {
    scriptAd(adPicture());
    launchAndSettle();
    const auto monitor = BBLaunchAdMonitor::current();
    ASSERT_TRUE(monitor && monitor->container());
    monitor->showAdDetail();
    monitor->gotoDetail();
    monitor->showAdDetail();
    advanceAndSettle(0.3);
    // The local reference keeps the monitor alive after current() has dropped it, so these late
    // calls reach a real object.
    monitor->showAdDetail();  // after the monitor was released
    monitor->displayTimeEnded();
    advanceAndSettle(5);
    EXPECT_EQ(detailPosts_, 1);
    EXPECT_EQ(delegate_->navigationController()->viewControllers().size(), 1u);
    EXPECT_EQ(versionRequests(), 1);
    EXPECT_FALSE(monitor->container()->superview());
}

struct NoAdCase {
    const char* name;
    std::string adAnswer;  ///< "" leaves the endpoint unscripted (404)
    bool pictureMissing;   ///< the picture answers 404 instead of 200
    // True just for the picture whose server cannot be reached; a 404 answer and an address that
    // is not on the web leave no such line.
    bool logsPictureFailure;
};

class LaunchAdWithoutAdTest : public LaunchAdTest,
                              public ::testing::WithParamInterface<NoAdCase> {};

TEST_P(LaunchAdWithoutAdTest, ShowsNothingAndStartsNoVersionCheck) {
    const NoAdCase& c = GetParam();
    std::string answer = c.adAnswer;
    const std::string picture =
        c.pictureMissing ? server_.baseURL() + "img/missing.png" : adPicture();
    // The server's address is known only while the test runs, so the cases carry the word PICTURE,
    // whose 7 letters are replaced here.
    if (const auto at = answer.find("PICTURE"); at != std::string::npos)
        answer.replace(at, 7, picture);
    if (!answer.empty()) server_.answer("/v2/ads/launch", {200, answer});
    launch();
    const auto monitor = BBLaunchAdMonitor::current();
    ASSERT_TRUE(monitor && monitor->cover());
    // The monitor lets go of its cover during settle(), so the view is kept here to check that it
    // has left the screen.
    const auto cover = monitor->cover();
    settle();
    advanceAndSettle(0.1);
    EXPECT_FALSE(BBLaunchAdMonitor::current());
    EXPECT_FALSE(cover->superview());
    EXPECT_FALSE(monitor->container());
    EXPECT_EQ(ui::Window::keyWindow()->windowLevel(), ui::kWindowLevelNormal);
    // The version check hangs on an advertisement having been shown; without one it does not come
    // later either.
    advanceAndSettle(10);
    EXPECT_EQ(versionRequests(), 0);
    EXPECT_EQ(logged("图片数据获取失败"), c.logsPictureFailure);
}

// The last argument names each test after its case. GoogleTest accepts letters, digits and
// underscores there, and the names must differ.
INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchAdWithoutAdTest,
    ::testing::Values(
        NoAdCase{"NoAnswer", "", false, false},
        NoAdCase{"Refused", R"({"status":0,"data":"无广告"})", false, false},
        NoAdCase{"EmptyImage", R"({"status":1,"data":{"img":"","url":"x"}})", false, false},
        NoAdCase{"PictureNotFound", R"({"status":1,"data":{"img":"PICTURE"}})", true, false},
        NoAdCase{"PictureUnreachable", R"({"status":1,"data":{"img":"http://127.0.0.1:1/ad.png"}})",
                 false, true},
        NoAdCase{"PictureNotOnTheWeb", R"({"status":1,"data":{"img":"file:///etc/hostname"}})",
                 false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LaunchAdTest, ASilentServerHoldsTheCoverForTenSecondsAtMost) {
    // The answer is delayed far beyond ten seconds, so the time limit alone can end the wait.
    server_.answer("/v2/ads/launch",
                   {200, R"({"status":1,"data":{"img":""}})", "text/html; charset=utf-8", 30000});
    // settle() is of no use here, as it would wait for the very answer that is held back.
    launch();
    const auto monitor = BBLaunchAdMonitor::current();
    ASSERT_TRUE(monitor && monitor->cover());
    advance(9.9);
    EXPECT_TRUE(monitor->cover());
    // Takes the clock from 9.9 to 10.1 seconds, just past the limit.
    advance(0.2);
    EXPECT_FALSE(BBLaunchAdMonitor::current());
    EXPECT_FALSE(monitor->cover());
}

}  // namespace
