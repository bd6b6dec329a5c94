/*
 * Drives the application delegate from launch to background against a scripted server and checks
 * what it leaves in the user defaults, the navigation stack, the alerts and the posted
 * notifications. The fixture resets the location and push kits before each test and records
 * notifications in posted_. A test sets the scene, launches, calls the delegate and lets
 * waitForRequests() bring the answers home before it looks at the result. The defaults outlast a
 * launch within a test, so launching twice plays a later start of an installed application. Time
 * stands still unless advance() moves it, which lets a test act before the push login.
 */
#include "tests/support/ScriptedPageTest.h"
#include "tests/support/ScriptedServer.h"

#include "app/AppDelegate.h"
#include "app/KKNavigationController.h"
#include "app/MiuTabBarController.h"
#include "common/AppConfig.h"
#include "common/Helper.h"
#include "common/Toast.h"
#include "live/LiveDetailViewController.h"
#include "news/NewsDetailViewController.h"
#include "participation/NoAuthorizationViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/kits/LocationKit.h"
#include "platform/kits/PushClient.h"
#include "platform/ui/AlertView.h"
#include "user/MyCollectionViewController.h"

using namespace foundation;
using app::AppDelegate;
using testing_support::ScriptedServer;

namespace {

// The user table of an ended session: the six keys are present with empty text, so a test can
// compare the whole dictionary. The first start writes it, and one test stores it by hand to play
// a logout.
const Dict kLoggedOut{{"phone", ""}, {"avatar", ""}, {"nickname", ""},
                      {"hash", ""},  {"sex", ""},    {"birthday", ""}};

// SetUp() creates no delegate; launch() does, so that a test can still choose the city, the
// defaults and the answers before the application starts.
class AppDelegateTest : public testing_support::ScriptedPageTest {
  protected:
    // The shared kits are reset after the base set-up, so that calls and settings of an earlier
    // test do not count in this one.
    void SetUp() override {
        ScriptedPageTest::SetUp();
        // The universal links below are built on this host, and a link to another host must open
        // no page.
        common::AppConfig::set("shareHost", "share.example");
        kits::PushClient::shared().reset();
        kits::LocationKit::shared().reset();
        // Unless a test chooses otherwise, the first launch finds this city and stores it without
        // its last character, as 济南.
        setLocation({{"city", "济南市"}, {"province", "山东省"}});
        // An empty name subscribes to whatever is posted. A dictionary sent along is appended to
        // the name as JSON, so an entry can read ChangeTopList{"cid":"9","type":"first"}; a text
        // sent along is dropped and leaves the bare name.
        NotificationCenter::defaultCenter().addObserver(
            token_, QString(), [this](const Notification& n) {
                posted_ << n.name +
                               (isDict(n.object) ? QString::fromUtf8(toJson(n.object)) : QString());
            });
        server_.answer("/v2/msg/hasunread", {200, R"({"status":1,"data":{"has":0}})"});
    }

    // The application lets go of the delegate before the reference here is dropped, so that no
    // later application event goes to a delegate that is being destroyed.
    void TearDown() override {
        closeAlerts();
        ui::Application::shared().setDelegate(nullptr);
        delegate_.reset();
        ScriptedPageTest::TearDown();
    }

    // Called again between two launches, it plays a user who has travelled in the meantime.
    void setLocation(const QVariantMap& settings) {
        kits::LocationKit::shared().configure(settings);
    }

    // Starts the application as the platform would, and lets the city lookup and the push
    // client's login answer.
    void launch() {
        startLaunching();
        // A full second covers the push client's login, which is due half a second after the
        // launch.
        advance(1);
        waitForRequests();
    }

    // Stops with the clock still at the moment of launch, for the test that has to act before the
    // push login. A second call replaces the delegate, while the defaults keep what the earlier
    // one stored.
    void startLaunching() {
        delegate_ = std::make_shared<AppDelegate>();
        ui::Application::shared().setDelegate(delegate_);
        delegate_->didFinishLaunching({});
    }

    // The pending count is shared by the whole process, so requests of open pages are waited for
    // as well. A failed ASSERT_TRUE leaves this helper but not the calling test, which then goes
    // on to its own checks.
    void waitForRequests() {
        ASSERT_TRUE(waitFor([] { return HttpClient::pendingCount() == 0; }));
        advance(1);  // animations of pages opened by the answers
    }

    UserDefaults& defaults() { return UserDefaults::standard(); }

    // Looks at the outer stack and does not see a page presented over it; presentedRoot() is there
    // for that.
    QString topPage() {
        return delegate_->navigationController()->viewControllers().back()->className();
    }

    // The root of the page presented over the outer stack, if any.
    std::shared_ptr<ui::ViewController> presentedRoot() {
        const auto presented = delegate_->navigationController()->presentedViewController();
        const auto stack = std::dynamic_pointer_cast<ui::NavigationController>(presented);
        return stack ? stack->viewControllers().front() : nullptr;
    }

    // Harmless when nothing is presented. It closes without animation, so the next step starts
    // with the outer stack in view.
    void dismissPresented() {
        if (const auto presented = delegate_->navigationController()->presentedViewController()) {
            presented->dismissViewController(false);
        }
    }

    // Null until the first launch, and replaced by each further one.
    std::shared_ptr<AppDelegate> delegate_;
    std::shared_ptr<int> token_ = std::make_shared<int>(0);
    // Kept in the order of posting and including what the launch itself posts, hence the clear()
    // ahead of steps that look for their own notifications.
    QStringList posted_;
};

// The located 青岛市 is stored as 青岛, takes the third place among the base channels after 头条 and 订阅,
// and is announced with its channel id 9 and the type "first".
TEST_F(AppDelegateTest, FirstStartWritesEveryTableAndTheLocatedCity) {
    setLocation({{"city", "青岛市"}, {"province", "山东省"}});
    launch();
    EXPECT_TRUE(defaults().boolForKey("firstStart"));
    EXPECT_EQ(*defaults().dictionaryForKey("UserInfo"), kLoggedOut);
    EXPECT_EQ(defaults().objectForKey("TopList").toStringList(),
              QStringList({"体育", "娱乐", "时政", "影像力", "无人机", "大V", "专栏", "活动"}));
    // The eight channels all begin in TopList. BottomList must still exist as an empty array,
    // because the test dereferences what it reads.
    EXPECT_TRUE(defaults().arrayForKey("BottomList")->isEmpty());
    EXPECT_EQ(defaults().dictionaryForKey("ColumnList")->size(), 8);
    EXPECT_EQ(defaults().dictionaryForKey("CityList")->size(), 17);
    EXPECT_EQ(defaults().stringForKey("AlertStatus"), "");
    EXPECT_EQ(defaults().stringForKey("CurrentCity"), "青岛");
    EXPECT_EQ(defaults().stringForKey("CurrentProvice"), "山东省");
    EXPECT_EQ(defaults().objectForKey("TopBase").toStringList(),
              QStringList({"头条", "订阅", "青岛"}));
    EXPECT_TRUE(posted_.contains(R"(ChangeTopList{"cid":"9","type":"first"})"));
    // localFresh must follow the list change directly. The contains() check above is needed for
    // this one: an absent list change has index -1, and a localFresh at index 0 would then pass.
    EXPECT_EQ(posted_.indexOf("localFresh"),
              posted_.indexOf(R"(ChangeTopList{"cid":"9","type":"first"})") + 1);
}

TEST_F(AppDelegateTest, LaterStartsRewriteTheBaseAndOfferAnotherCity) {
    launch();
    // Both lists are altered so that the next launch shows which one it rewrites: TopList returns
    // from one entry to eight, while BottomList keeps its one.
    defaults().setObject(QStringList{"体育"}, "BottomList");
    defaults().setObject(QStringList{"娱乐"}, "TopList");
    posted_.clear();
    setLocation({{"city", "烟台市"}, {"province", "山东省"}});
    launch();
    EXPECT_EQ(defaults().objectForKey("TopList").toStringList().size(), 8);
    EXPECT_EQ(defaults().objectForKey("BottomList").toStringList(), QStringList({"体育"}));
    const auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->message(), "系统检测到您当前的城市是烟台，是否要切换城市");
    EXPECT_EQ(defaults().stringForKey("CurrentCity"), "济南");  // unchanged until answered
    alerts[0]->dismissWithClickedButtonIndex(1, false);         // 切换
    EXPECT_EQ(defaults().stringForKey("CurrentCity"), "烟台");
    EXPECT_EQ(defaults().objectForKey("TopBase").toStringList(),
              QStringList({"头条", "订阅", "烟台"}));
    QStringList posted = posted_;
    posted.removeAll("HiddenSearch");  // the news tab closes the headline search as it switches
    // Joining with blanks turns neighbours in the list into neighbours in the text, so a single
    // count proves both the order of the pair and that it was posted once. A switch sends the type
    // "nofirst", where the first start sent "first".
    EXPECT_EQ(posted.join(' ').count(R"(ChangeTopList{"cid":"12","type":"nofirst"} localFresh)"),
              1);

    setLocation({{"city", "烟台市"}});
    launch();  // the stored city: nothing offered
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
}

// The current city and the city channel are separate values: 北京 is stored as the city although it
// has no channel, while the channel stays at 济南 and no list change is posted.
TEST_F(AppDelegateTest, CitiesWithoutAChannelAndFailedLookupsKeepTheChannelsSound) {
    setLocation({{"city", "北京市"}});
    launch();
    EXPECT_EQ(defaults().stringForKey("CurrentCity"), "北京");
    EXPECT_EQ(defaults().objectForKey("TopBase").toStringList().last(), "济南");
    // Searching the joined text finds the name whatever JSON follows it; posted_.contains() would
    // compare whole entries and miss it.
    EXPECT_FALSE(posted_.join(' ').contains("ChangeTopList"));
    launch();  // a city without a channel id never becomes the city channel
    EXPECT_EQ(defaults().objectForKey("TopBase").toStringList().last(), "济南");

    // Stored by hand and different from the earlier cities, so that a failed lookup which
    // overwrote or emptied it would show.
    defaults().setObject(QStringLiteral("青岛"), "CurrentCity");
    setLocation({{"error", -1}, {"description", "timeout"}});
    launch();
    // Gives the retries of the failing lookup a minute to run their course before they are
    // counted.
    advance(60);
    EXPECT_EQ(defaults().stringForKey("CurrentCity"),
              "青岛");  // a later start keeps the user's city
    int lookups = 0;
    for (const auto& call : kits::LocationKit::shared().calls())
        lookups += call.name.contains("request") ? 1 : 0;
    // An upper bound, not an exact count. Retries that never stopped would pass it during the
    // minute above.
    EXPECT_LE(lookups, 2 * (1 + common::Helper::kMaxLocationRetries));
    EXPECT_TRUE(logged("locError:{-1 - timeout};"));
}

// The gate is played with three answers in turn: a refused hash presents the login page without a
// toast, an accepted one runs the closure, and a failed request opens nothing.
TEST_F(AppDelegateTest, GatedRoutesAskTheServerFirst) {
    launch();
    // The closure pushes a page that is easy to recognise, so the top of the stack tells whether
    // the gate opened.
    const auto gatedPush = [this] {
        delegate_->loginGate(
            [this] { delegate_->push(std::make_shared<user::MyCollectionViewController>()); });
    };
    server_.answer("/v2/user/checkhash", {200, R"({"status":0,"data":"用户hash不匹配"})"});
    gatedPush();
    waitForRequests();
    ASSERT_TRUE(presentedRoot());
    EXPECT_EQ(presentedRoot()->className(), "LoginViewController");
    // Without a session the gate asks all the same and sends the empty hash of the logged-out
    // table.
    EXPECT_EQ(server_.last("/v2/user/checkhash").params.find("hash")->second, "");
    EXPECT_TRUE(toasts_.isEmpty());
    dismissPresented();

    // The stored h1 differs from the hash "other" in the answer below, so the test can tell
    // whether the gate replaces it.
    defaults().setObject(Dict{{"id", "1"}, {"hash", "h1"}, {"role", "0"}}, "UserInfo");
    server_.answer("/v2/user/checkhash", {200, R"({"status":1,"hash":"other","data":{}})"});
    gatedPush();
    waitForRequests();
    EXPECT_EQ(topPage(), "MyCollectionViewController");
    EXPECT_EQ(common::Helper::verificationIsLogin(), "h1");  // the check's hash is not stored

    // The page of the previous step is still on top, so it must be there unchanged after the
    // failed check.
    server_.answer("/v2/user/checkhash", {500, "down"});
    delegate_->myLivePreview();
    waitForRequests();
    EXPECT_EQ(topPage(), "MyCollectionViewController");
}

// A stored role 2 opens the live page without an identity request. Role 0 asks first, and "verify"
// decides: 1 opens the live page and raises the stored role to 1, 0 shows the page as under
// review, and 2 shows it as not verified.
TEST_F(AppDelegateTest, ReporterGateByRoleAndVerification) {
    launch();
    server_.answer("/v2/user/checkhash", {200, R"({"status":1,"data":{}})"});
    using Status = participation::NoAuthorizationViewController::Status;
    struct Case {
        const char* role;
        const char* identity;  // nullptr: not asked
        const char* page;
        // Compared just when the presented page is a NoAuthorizationViewController; the rows that
        // open AddLiveViewController carry a value that is not looked at.
        Status status;  // of a verification page
        // The role expected in UserInfo after the route has run.
        const char* storedRole;
    };
    const Case cases[] = {
        {"2", nullptr, "AddLiveViewController", Status::NotVerified, "2"},
        {"0", R"({"status":1,"data":{"verify":1}})", "AddLiveViewController", Status::NotVerified,
         "1"},
        {"0", R"({"status":1,"data":{"verify":0}})", "NoAuthorizationViewController",
         Status::UnderReview, "0"},
        {"0", R"({"status":1,"data":{"verify":2}})", "NoAuthorizationViewController",
         Status::NotVerified, "0"},
    };
    for (const Case& c : cases) {
        defaults().setObject(Dict{{"id", "1"}, {"hash", "h1"}, {"role", c.role}}, "UserInfo");
        // Marks where this case's requests begin, so that an identity request of an earlier case
        // is not taken for one of this case.
        const auto before = server_.received().size();
        if (c.identity) server_.answer("/v2/identity", {200, c.identity});
        posted_.clear();
        delegate_->authorizationPreview();
        waitForRequests();
        ASSERT_TRUE(presentedRoot()) << c.role;
        EXPECT_EQ(presentedRoot()->className(), c.page);
        if (auto* gate = dynamic_cast<participation::NoAuthorizationViewController*>(
                presentedRoot().get())) {
            EXPECT_EQ(gate->status(), c.status);
        }
        EXPECT_EQ(readString(*defaults().dictionaryForKey("UserInfo"), "role"), c.storedRole);
        // Held in a local so that both iterators of the search come from the same container.
        const auto received = server_.received();
        const bool askedIdentity =
            std::any_of(received.begin() + static_cast<std::ptrdiff_t>(before), received.end(),
                        [](const auto& r) { return r.path == "/v2/identity"; });
        EXPECT_EQ(askedIdentity, c.identity != nullptr);
        if (c.identity) {
            EXPECT_EQ(server_.last("/v2/identity").params.find("hash")->second, "h1");
        }
        // Expected in the second case alone, where the role rises from 0 to 1. The QString
        // wrappers make this a comparison of texts; two char pointers would be compared by
        // address.
        EXPECT_EQ(posted_.contains("RefreshMyView"),
                  QString(c.storedRole) == "1" && QString(c.role) == "0");
        // Otherwise presentedRoot() could find this case's page in the next round.
        dismissPresented();
    }
}

// The payload's "type" chooses the page. The types watchtv and message, and a payload without a
// type, leave the root alone on the stack.
TEST_F(AppDelegateTest, OpenedNotificationsRouteByType) {
    launch();
    struct Case {
        QVariantMap payload;
        const char* page;  // nullptr: nothing opens
    };
    const Case cases[] = {
        {{{"type", "article"}, {"id", "3"}, {"catid", "0"}, {"title", "t"}},
         "NewsDetailViewController"},
        {{{"type", "clue"}, {"id", "4"}}, "NewsDetailViewController"},
        {{{"type", "url"}, {"url", "http://x/"}, {"title", "t"}}, "NewsDetailViewController"},
        {{{"type", "live"}, {"id", "5"}, {"thumb", ""}}, "LiveDetailViewController"},
        {{{"type", "watchtv"}}, nullptr},
        {{{"type", "message"}}, nullptr},
        {{{"id", "9"}}, nullptr},
    };
    for (const Case& c : cases) {
        // The first three rows expect the same class, so a page left over from one would hide a
        // failure of the next.
        delegate_->navigationController()->popToRootViewControllerAnimated(false);
        delegate_->didReceiveRemoteNotification(c.payload, "background");
        advance(1);
        if (c.page == nullptr) {
            EXPECT_EQ(delegate_->navigationController()->viewControllers().size(), 1u)
                << toJson(c.payload).constData();
        } else {
            EXPECT_EQ(topPage(), c.page) << toJson(c.payload).constData();
        }
    }
    // The inactive state opens the page directly, as the background state does, without an alert
    // to confirm.
    delegate_->didReceiveRemoteNotification({{"type", "clue"}, {"id", "4"}}, "inactive");
    advance(1);
    const auto* page = dynamic_cast<news::NewsDetailViewController*>(
        delegate_->navigationController()->viewControllers().back().get());
    // The cast gives null when another page is on top, and the assertion ends the test before the
    // pointer is used.
    ASSERT_NE(page, nullptr);
    // The payload is translated on its way to the page: the type clue becomes breaknews, the id 4
    // becomes "con", and an empty "video" is added.
    EXPECT_EQ(page->target(), (Dict{{"type", "breaknews"}, {"con", "4"}, {"video", ""}}));
}

// In the active state nothing opens until the user answers. Each alert has to keep its own
// payload: A must open the article although the live notification B arrived after it.
TEST_F(AppDelegateTest, TheInAppAlertOpensTheNotificationItShows) {
    launch();
    delegate_->didReceiveRemoteNotification(
        {{"type", "article"}, {"id", "3"}, {"catid", "0"}, {"aps", QVariantMap{{"alert", "A"}}}},
        "active");
    delegate_->didReceiveRemoteNotification(
        {{"type", "live"}, {"id", "5"}, {"aps", QVariantMap{{"alert", "B"}}}}, "active");
    // One alert at a time: the second waits for the first.
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    ASSERT_EQ(ui::AlertView::waitingAlerts().size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "最新消息");
    EXPECT_EQ(alerts[0]->message(), "A");
    EXPECT_TRUE(ui::AlertView::waitingAlerts()[0]->isWaiting());
    EXPECT_FALSE(ui::AlertView::waitingAlerts()[0]->isVisible());
    // One answer has two effects: the page of A opens, and the waiting B becomes the visible
    // alert.
    alerts[0]->dismissWithClickedButtonIndex(1, false);  // 查看 on the first one
    advance(1);
    EXPECT_EQ(topPage(), "NewsDetailViewController");
    alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->message(), "B");
    EXPECT_TRUE(ui::AlertView::waitingAlerts().empty());
    alerts[0]->dismissWithClickedButtonIndex(0, false);  // 忽略

    server_.answer("/v2/user/checkhash", {200, R"({"status":1,"data":{}})"});
    waitForRequests();  // the article page's own request
    // Taken after the article page's request has ended, or that request would be counted with
    // those of the message below.
    const auto before = server_.received().size();
    // A message is not announced by an alert, even in the active state; its sign here is a request
    // to the server.
    delegate_->didReceiveRemoteNotification({{"type", "message"}}, "active");
    waitForRequests();
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    EXPECT_EQ(server_.received().size(),
              before + 1);  // the unread check; the refresh waits for the push login
}

// A universal link names a kind and its ids after the question mark. The two payment services come
// back through openURL() instead, each under its own scheme, and a successful payment posts
// refreshScanURLtype.
TEST_F(AppDelegateTest, UniversalLinksAndPaymentReturns) {
    launch();
    struct Case {
        const char* url;
        const char* page;
    };
    // An article needs two parts after its kind, so article/123/0 opens and article/123 does not,
    // while live/5 is complete with one. A foreign host and the kind "shooting" open nothing
    // either.
    const Case cases[] = {
        {"https://share.example/share/download?video/123/45", "VideoPreviewViewController"},
        {"https://share.example/share/download?radio/7/8", "AudioPreviewViewController"},
        {"https://share.example/share/download?article/123/0", "NewsDetailViewController"},
        {"https://share.example/share/download?live/5", "LiveDetailViewController"},
        {"https://share.example/share/download?article/123", nullptr},
        {"https://other.example/share/download?video/1/2", nullptr},
        {"https://share.example/share/download?shooting/1/2", nullptr},
    };
    for (const Case& c : cases) {
        delegate_->navigationController()->popToRootViewControllerAnimated(false);
        // True comes back for the links that open nothing too, so the return value does not tell
        // whether a page was found.
        EXPECT_TRUE(delegate_->continueUserActivity(QUrl(QString::fromLatin1(c.url))));
        advance(1);
        if (c.page == nullptr) {
            EXPECT_EQ(delegate_->navigationController()->viewControllers().size(), 1u) << c.url;
        } else {
            EXPECT_EQ(topPage(), c.page) << c.url;
        }
    }
    posted_.clear();
    // Quotes and braces must be escaped inside a URL, so the delegate has to decode the query
    // before it can read resultStatus.
    const QByteArray paid = QUrl::toPercentEncoding(R"({"resultStatus":"9000","memo":""})");
    EXPECT_TRUE(delegate_->openURL(QUrl("iOSZovelle://safepay/?" + QString::fromLatin1(paid)),
                                   "com.alipay.iphoneclient"));
    EXPECT_TRUE(posted_.contains("refreshScanURLtype"));
    EXPECT_TRUE(logged("支付结果 = "));
    posted_.clear();
    const QByteArray cancelled = QUrl::toPercentEncoding(R"({"resultStatus":"6001"})");
    // The source application is left empty here, and the answer is handled all the same, as the
    // log line shows. A status of 6001 is logged without the notification that 9000 posts.
    delegate_->openURL(QUrl("iOSZovelle://safepay/?" + QString::fromLatin1(cancelled)), QString());
    EXPECT_FALSE(posted_.contains("refreshScanURLtype"));
    EXPECT_TRUE(logged("result = "));

    // The scheme is the configured application id, so the test reads it from the settings and
    // follows a change there.
    const QString wechat = common::AppConfig::shared().string("wechatAppId");
    EXPECT_TRUE(delegate_->openURL(QUrl(wechat + "://pay/?returnKey=&ret=0"), "com.tencent.xin"));
    EXPECT_TRUE(posted_.contains("refreshScanURLtype"));
    posted_.clear();
    // A ret of 0 posts the notification; -2 just leaves its code in the log.
    delegate_->openURL(QUrl(wechat + "://pay/?returnKey=&ret=-2"), "com.tencent.xin");
    EXPECT_FALSE(posted_.contains("refreshScanURLtype"));
    EXPECT_TRUE(logged("支付失败，retcode=-2"));
}

// Unread messages are recognised whether "has" is a number or a text: "3", 2 and 1 show the dot,
// and "0" hides it. A refused answer and a failed request hide it as well.
TEST_F(AppDelegateTest, RedDotFollowsTheUnreadCheck) {
    launch();
    defaults().setObject(Dict{{"id", "1"}, {"hash", "h1"}}, "UserInfo");
    ui::View* dot = delegate_->tabbarVC()->Miutabbar().tipsView();
    struct Case {
        ScriptedServer::Answer answer;
        bool shown;
    };
    // The order of the rows matters. Shown and hidden alternate, so each result is a change from
    // the row before and cannot be a leftover of it.
    const Case cases[] = {
        {{200, R"({"status":1,"hash":"h2","data":{"has":"3"}})"}, true},
        {{200, R"({"status":1,"data":{"has":"0"}})"}, false},
        {{200, R"({"status":1,"data":{"has":2}})"}, true},
        {{200, R"({"status":0,"data":"用户hash不匹配"})"}, false},
        {{200, R"({"status":1,"data":{"has":1}})"}, true},
        {{500, "down"}, false},
    };
    for (const Case& c : cases) {
        server_.answer("/v2/msg/hasunread", c.answer);
        delegate_->checkIsRead();
        waitForRequests();
        EXPECT_EQ(!dot->isHidden(), c.shown) << c.answer.body;
    }
    // The first answer carried the hash h2, which replaced h1; the later answers carry none and
    // leave it in place. The login gate, by contrast, does not store the hash it receives.
    EXPECT_EQ(common::Helper::verificationIsLogin(), "h2");
    // Neither the refusal nor the server error is put before the user, since this check runs
    // without the user asking for it.
    EXPECT_TRUE(toasts_.isEmpty());
    EXPECT_TRUE(server_.last("/v2/msg/hasunread").rawQuery == "hash=h2");
}

// Follows the refresh through three moments: before the push login, with a logout while the answer
// is on its way, and with an accepted answer that holds no user.
TEST_F(AppDelegateTest, UserRefreshWaitsForThePushLoginAndNeverRevivesAnEndedSession) {
    // Marks the launch as a later one, so that it keeps the user stored below instead of writing
    // the logged-out table.
    defaults().setObject(true, "firstStart");
    defaults().setObject(Dict{{"id", "1"}, {"hash", "h1"}, {"nickname", "old"}}, "UserInfo");
    // launch() would move the clock past the push login, and the wait could no longer be observed.
    startLaunching();
    // The last value delays the answer, which leaves time to log out between the request and its
    // arrival.
    server_.answer(
        "/v2/user/checkhash",
        {200, R"({"status":1,"hash":"h2","data":{"id":"1","hash":"h2","nickname":"new"}})",
         "text/html", 200});
    // Counts from the start of the test, so the expected numbers are running totals: 0, then 1,
    // then 2.
    auto checks = [&] {
        int n = 0;
        for (const auto& r : server_.received()) n += r.path == "/v2/user/checkhash" ? 1 : 0;
        return n;
    };
    delegate_->updateUserInfo();
    // (Without moving the clock on: the push login is due half a second after the launch.)
    ASSERT_TRUE(waitFor([] { return HttpClient::pendingCount() == 0; }));
    EXPECT_EQ(checks(), 0);  // the push client has not logged in

    advance(1);  // the push login arrives and refreshes the user
    waitForRequests();
    EXPECT_TRUE(delegate_->isPushReady());
    // One request although updateUserInfo() was called before the login too: the early call sent
    // none of its own.
    EXPECT_EQ(checks(), 1);
    EXPECT_EQ(server_.last("/v2/user/checkhash").params.find("pushkey")->second,
              kits::PushClient::shared().registrationID().toStdString());
    EXPECT_EQ(readString(*defaults().dictionaryForKey("UserInfo"), "nickname"), "new");
    EXPECT_TRUE(posted_.contains("RefreshMyView"));

    delegate_->updateUserInfo();
    // Waits until the server holds the second request, not until the answer is back, so the logout
    // below falls between the two.
    ASSERT_TRUE(waitFor([&] { return checks() == 2; }));
    defaults().setObject(kLoggedOut, "UserInfo");  // logged out while the answer travels
    waitForRequests();
    // The delayed answer still names user 1 with the hash h2; storing it would bring the ended
    // session back.
    EXPECT_EQ(*defaults().dictionaryForKey("UserInfo"), kLoggedOut);

    defaults().setObject(Dict{{"id", "1"}, {"hash", "h2"}}, "UserInfo");
    // The status says success, but "data" is a text instead of a user, so the stored table must
    // survive.
    server_.answer("/v2/user/checkhash", {200, R"({"status":1,"hash":"h3","data":"not a user"})"});
    delegate_->updateUserInfo();
    waitForRequests();
    EXPECT_EQ(readString(*defaults().dictionaryForKey("UserInfo"), "id"), "1");
}

// The offered version 2.0 raises the update alert and 1.0.0 raises none. The second half sends the
// application to the background and back and checks what each change posts.
TEST_F(AppDelegateTest, VersionCheckComparesTheTextAndLifeCyclePosts) {
    launch();
    for (const char* version : {"2.0", "1.0.0"}) {
        server_.answer(
            "/v2/version",
            {200,
             QStringLiteral(R"({"status":1,"data":{"version":"%1"}})").arg(version).toStdString()});
        delegate_->checkVersion();
        waitForRequests();
        const auto alerts = ui::AlertView::visibleAlerts();
        EXPECT_EQ(alerts.size(), QString(version) == "2.0" ? 1u : 0u) << version;
        // Runs for 2.0 alone. Dismissing the alert matters, because the round for 1.0.0 expects
        // none to be visible.
        for (const auto& alert : alerts) {
            EXPECT_EQ(alert->title(), "检测到有最新版本");
            EXPECT_EQ(alert->tag(), 2);
            alert->dismissWithClickedButtonIndex(0, false);
        }
    }

    posted_.clear();
    // A badge above zero is needed to see that entering the background clears it.
    ui::Application::shared().setApplicationIconBadgeNumber(4);
    ui::Application::shared().enterBackground();
    EXPECT_EQ(ui::Application::shared().applicationIconBadgeNumber(), 0);
    EXPECT_TRUE(posted_.contains("cancelTimer"));
    ui::Application::shared().enterForeground();
    EXPECT_TRUE(posted_.contains("addLuckDraw"));
    // Has to come before LoginRestart is set: posted_ is not cleared between the two trips, so a
    // later check could not tell them apart.
    EXPECT_FALSE(posted_.contains("ChangeLoginMotion"));
    defaults().setObject(QStringLiteral("1"), "LoginRestart");
    ui::Application::shared().enterBackground();
    ui::Application::shared().enterForeground();
    EXPECT_TRUE(posted_.contains("ChangeLoginMotion"));
    // Lets requests started by the return to the foreground finish before the fixture is taken
    // down.
    waitForRequests();
}

}  // namespace
