/*
 * Drives the shared clients of the kits through a simulated clock and checks what they answer,
 * post, record and log. The clients outlive a single test, so the fixture resets them first and
 * installs a recorder as the application's delegate. A payment leaves through a kit and, once
 * advance() has run, comes back to that recorder as a URL. The test then hands the URL to the kit
 * itself to have the outcome decoded. Checks placed before advance() see a request still pending,
 * and the waits are chosen to land on either side of a delay.
 */
#include "tests/support/PlatformTest.h"

#include "platform/foundation/Dict.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/kits/Alipay.h"
#include "platform/kits/Analytics.h"
#include "platform/kits/LocationKit.h"
#include "platform/kits/LocationManager.h"
#include "platform/kits/PushClient.h"
#include "platform/kits/ShareKit.h"
#include "platform/kits/SmsKit.h"
#include "platform/kits/WeChat.h"
#include "platform/ui/Application.h"

#include <QFile>
#include <QRegularExpression>

using namespace kits;

namespace {

/// Stands in for the application delegate: keeps the URLs other applications return through.
class ReturnRecorder : public ui::ApplicationDelegate {
  public:
    // Records the return and claims it as handled, without passing it on to a kit. That is why the
    // payment tests call processOrderWithPaymentResult or handleOpenURL themselves with the
    // recorded URL.
    bool openURL(const QUrl& url, const QString& sourceApplication) override {
        urls.push_back(url);
        sources.push_back(sourceApplication);
        return true;
    }
    // Grows in step with sources, but the payment tests clear only this list between rounds. From
    // the second round on the indexes no longer match, so those tests read sources through last().
    std::vector<QUrl> urls;
    QStringList sources;
};

class PayResponses : public WeChatDelegate {
  public:
    // Keeps only the code of each response, in order of arrival, so a test can tell both the
    // outcome and how many responses were delivered.
    void onResp(const PayResp& response) override { codes.push_back(response.errCode); }
    std::vector<int> codes;
};

// Serves both as the registered id and as the scheme of a WeChat return URL. The log test also
// checks that it never appears in a log line.
const QString kWeChatAppId = QStringLiteral("wx0123456789abcdef");

class KitsTest : public testing_support::PlatformTest {
  protected:
    // Settings such as a pay outcome, an application marked as not installed or a configured city
    // live in the shared clients. Without the resets they would carry over into the next test, and
    // the event count in the analytics test would not start from zero.
    void SetUp() override {
        PlatformTest::SetUp();
        PushClient::shared().reset();
        ShareKit::shared().reset();
        WeChat::shared().reset();
        Alipay::shared().reset();
        SmsKit::shared().reset();
        LocationKit::shared().reset();
        Analytics::shared().clearRecord();
        ui::Application::shared().setDelegate(delegate_);
    }

    // Detaches the recorder while the fixture still exists, because the shared application goes on
    // to serve the next test.
    void TearDown() override {
        ui::Application::shared().setDelegate(nullptr);
        PlatformTest::TearDown();
    }

    std::shared_ptr<ReturnRecorder> delegate_ = std::make_shared<ReturnRecorder>();
};

// Pins the login delay from both sides: nothing has happened at 0.49 s, and the further 0.01 s
// completes the half second. The same client is then reset and set up again to play a second
// launch.
TEST_F(KitsTest, PushClientLogsInHalfASecondAfterSetupKeepingItsRegistrationIDAcrossLaunches) {
    auto& push = PushClient::shared();
    auto owner = std::make_shared<int>(0);
    std::vector<QVariant> posted;
    foundation::NotificationCenter::defaultCenter().addObserver(
        owner, PushClient::kLoginNotification,
        [&](const foundation::Notification& n) { posted.push_back(n.object); });

    // Comes before setup so that it is the first entry in calls(). The check below reads the types
    // value 7 from index 0, and setup is the second of the two entries.
    push.registerForRemoteNotifications(7);
    push.setup({}, QStringLiteral("0123456789abcdef01234567"), {}, true);
    advance(0.49);
    EXPECT_FALSE(push.isLoggedIn());
    EXPECT_TRUE(push.registrationID().isEmpty());
    EXPECT_TRUE(posted.empty());

    advance(0.01);
    ASSERT_TRUE(push.isLoggedIn());
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_FALSE(posted[0].isValid()) << "posted with no object";
    const QString first = push.registrationID();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{19}$")).match(first).hasMatch())
        << first.toStdString();
    ASSERT_EQ(push.calls().size(), 2u);
    EXPECT_EQ(push.calls()[0].arguments.value(QStringLiteral("types")).toInt(), 7);

    // The next launch: a fresh client reads the id kept in the data folder.
    push.reset();
    // The reset forgets the id in memory, and the stored one becomes visible only once the next
    // login completes, not as soon as setup is called.
    EXPECT_TRUE(push.registrationID().isEmpty());
    push.setup({}, QStringLiteral("0123456789abcdef01234567"), {}, true);
    advance(0.5);
    EXPECT_EQ(push.registrationID(), first);
    // The observer belongs to the notification centre, not to the client, so it survives the reset
    // and counts the second login too.
    EXPECT_EQ(posted.size(), 2u);
}

// A stored id is accepted when it is exactly 19 lowercase hex digits once surrounding whitespace
// is trimmed. The rejected cases each break one part of that: upper case, 18 digits, 20 digits, a
// letter g, and a space inside that still makes 19 characters.
TEST_F(KitsTest, AStoredRegistrationIDIsKeptOnlyWhenTheClientCouldHaveMadeIt) {
    struct Case {
        const char* stored;
        bool kept;
    };
    const Case cases[] = {
        {"0123456789abcdef012", true},   {"0123456789abcdef012\n", true},
        {"0123456789ABCDEF012", false},  {"0123456789abcdef01", false},
        {"0123456789abcdef0123", false}, {"0123456789abcdefg12", false},
        {"0123456789 abcdef01", false},
    };
    auto& push = PushClient::shared();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The file has to be written and closed before reset and setup, so that the login that
        // follows finds this case's content rather than the id left by the previous round.
        QFile file(foundation::Paths::dataDir() + QStringLiteral("/push-registration-id"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.stored);
        file.close();
        push.reset();
        push.setup({}, QStringLiteral("k"), {}, true);
        advance(0.5);
        const QString id = push.registrationID();
        // The two sides are compared as booleans, so a rejected id must really have been replaced.
        // The pattern check after it holds for both outcomes: a replacement must be well formed as
        // well.
        EXPECT_EQ(id == QString::fromLatin1(c.stored).trimmed(), c.kept) << id.toStdString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{19}$")).match(id).hasMatch());
    }
}

// The reset falls inside the half second before login, and the wait of a full second goes well
// past the moment at which the dropped login would have fired.
TEST_F(KitsTest, AResetDropsAPendingPushLogin) {
    PushClient::shared().setup({}, QStringLiteral("k"), {}, true);
    PushClient::shared().reset();
    advance(1);
    EXPECT_FALSE(PushClient::shared().isLoggedIn());
}

TEST_F(KitsTest, AlipayReturnsThroughTheApplicationWithTheConfiguredStatus) {
    for (const QString& status : {QStringLiteral("9000"), QStringLiteral("6001")}) {
        SCOPED_TRACE(status.toStdString());
        delegate_->urls.clear();
        Alipay::shared().setResultStatus(status);
        bool completionCalled = false;
        Alipay::shared().payOrder(QStringLiteral("app_id=1&biz_content=x&sign=abc"),
                                  QStringLiteral("iOSZovelle"),
                                  [&](const QVariantMap&) { completionCalled = true; });
        EXPECT_TRUE(delegate_->urls.empty()) << "returns only after a moment";
        advance(0.5);
        ASSERT_EQ(delegate_->urls.size(), 1u);
        const QUrl url = delegate_->urls[0];
        EXPECT_EQ(url.host(), "safepay");
        // QUrl normalises a scheme to lower case, so the iOSZovelle passed to payOrder cannot be
        // compared in its original spelling.
        EXPECT_EQ(url.scheme().toLower(), "ioszovelle");
        EXPECT_EQ(delegate_->sources.last(), Alipay::kSourceApplication);

        QVariantMap result;
        Alipay::shared().processOrderWithPaymentResult(url,
                                                       [&](const QVariantMap& r) { result = r; });
        EXPECT_EQ(result.value(QStringLiteral("resultStatus")).toString(), status);
        EXPECT_TRUE(result.contains(QStringLiteral("memo")));
        // The result reaches the callback given to processOrderWithPaymentResult. The one given to
        // payOrder stays uncalled when the payment returns through the application.
        EXPECT_FALSE(completionCalled);
    }
}

// The URLs fail in different ways: no query, a query that is not JSON, and a query that decodes to
// {} under a host other than safepay. Comparing the whole map shows that only the status is filled
// in, with no memo, and the answer comes without advancing the clock.
TEST_F(KitsTest, AlipayReadsAURLWithoutAResultAsCancelled) {
    for (const char* text : {"iOSZovelle://safepay/", "iOSZovelle://safepay/?not-json",
                             "iOSZovelle://other/?%7B%7D"}) {
        QVariantMap result;
        Alipay::shared().processOrderWithPaymentResult(QUrl(QString::fromLatin1(text)),
                                                       [&](const QVariantMap& r) { result = r; });
        EXPECT_EQ(result, (QVariantMap{{QStringLiteral("resultStatus"), QStringLiteral("6001")}}))
            << text;
    }
}

TEST_F(KitsTest, WeChatPayReturnsThroughTheApplicationToTheDelegate) {
    auto& wechat = WeChat::shared();
    ASSERT_TRUE(wechat.registerApp(kWeChatAppId, QStringLiteral("zov")));
    auto responses = std::make_shared<PayResponses>();
    // Runs a success code and a negative code through the same registration. URLs and codes are
    // cleared each round, while payRequests() keeps accumulating, hence the two entries expected
    // after the loop.
    for (const int outcome : {0, -2}) {
        SCOPED_TRACE(outcome);
        delegate_->urls.clear();
        responses->codes.clear();
        wechat.setPayOutcome(outcome);
        EXPECT_TRUE(wechat.sendPayReq({QStringLiteral("1900000109"), QStringLiteral("wx2017"),
                                       QStringLiteral("nonce"), 1500000000u,
                                       QStringLiteral("Sign=WXPay"), QStringLiteral("C380BEC2")}));
        advance(0.5);
        ASSERT_EQ(delegate_->urls.size(), 1u);
        EXPECT_EQ(delegate_->sources.last(), WeChat::kSourceApplication);
        EXPECT_TRUE(wechat.handleOpenURL(delegate_->urls[0], responses));
        EXPECT_EQ(responses->codes, std::vector<int>{outcome});
    }
    ASSERT_EQ(wechat.payRequests().size(), 2u);
    EXPECT_EQ(wechat.payRequests()[0].timeStamp, 1500000000u);
    EXPECT_EQ(wechat.payRequests()[0].sign, "C380BEC2");

    // Neither URL is a pay result: the first is an Alipay return, and the second has the right
    // scheme but is an oauth return. The single code still held is the -2 from the last round of
    // the loop.
    EXPECT_FALSE(wechat.handleOpenURL(QUrl(QStringLiteral("iOSZovelle://safepay/?x")), responses));
    EXPECT_FALSE(
        wechat.handleOpenURL(QUrl(kWeChatAppId + QStringLiteral("://oauth?code=1")), responses));
    EXPECT_EQ(responses->codes.size(), 1u) << "URLs that are not pay results reach no delegate";
}

// Each refusal is isolated: first no id has been registered, then the id is valid but the
// application is absent. Waiting one second, twice the usual return time, shows that a refused
// request does not come back later either.
TEST_F(KitsTest, WeChatNeedsAnAppIdAndTheInstalledApplicationToPay) {
    auto& wechat = WeChat::shared();
    EXPECT_FALSE(wechat.registerApp({}, QStringLiteral("zov")));
    EXPECT_FALSE(wechat.sendPayReq({}));

    ASSERT_TRUE(wechat.registerApp(kWeChatAppId, QStringLiteral("zov")));
    wechat.setInstalled(false);
    EXPECT_FALSE(wechat.isWXAppInstalled());
    EXPECT_FALSE(wechat.sendPayReq({}));
    advance(1);
    EXPECT_TRUE(delegate_->urls.empty());
}

TEST_F(KitsTest, SmsCodeRequestsAnswerAfterAMomentAndRejectMalformedNumbers) {
    const struct {
        const char* phone;
        const char* error;
    } cases[] = {
        {"13800138000", ""},
        {"1380013800", "手机号码格式错误"},
        {"138001380001", "手机号码格式错误"},
        {"1380013800a", "手机号码格式错误"},
    };
    for (const auto& c : cases) {
        // The optional separates a request not yet answered from one answered without an error.
        // Even a malformed number must stay unanswered until the clock moves, so callers can rely
        // on the callback not running inside the call.
        std::optional<QString> answer;
        SmsKit::shared().getVerificationCode(QString::fromLatin1(c.phone), QStringLiteral("86"),
                                             [&](const QString& error) { answer = error; });
        EXPECT_FALSE(answer) << c.phone;
        advance(0.2);
        ASSERT_TRUE(answer) << c.phone;
        EXPECT_EQ(*answer, QString::fromUtf8(c.error)) << c.phone;
    }
}

TEST_F(KitsTest, LocationAnswersFromItsConfiguration) {
    using Status = LocationKit::AuthorizationStatus;
    // An authorization of denied or restricted wins over a configured city and gives code 1. An
    // empty city still counts as a result, a configured error passes its own code through, and no
    // configuration at all gives code 4.
    const struct {
        const char* name;
        QVariantMap settings;
        Status status;
        QString city;   // expected result's city, when a result is expected
        int errorCode;  // expected error code, when an error is expected (else 0)
    } cases[] = {
        {"city", {{"city", "青岛市"}, {"province", "山东省"}}, Status::Authorized, "青岛市", 0},
        {"no city", {{"city", ""}}, Status::Authorized, "", 0},
        {"error", {{"error", -1}, {"description", "定位失败"}}, Status::Authorized, {}, -1},
        {"denied", {{"city", "青岛市"}, {"authorization", "denied"}}, Status::Denied, {}, 1},
        {"restricted",
         {{"city", "青岛市"}, {"authorization", "restricted"}},
         Status::Restricted,
         {},
         1},
        {"unconfigured", {}, Status::Authorized, {}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocationKit::shared().reset();
        // The unconfigured case must skip the call altogether, since configuring with an empty map
        // would not test a kit that was never configured.
        if (!c.settings.isEmpty()) LocationKit::shared().configure(c.settings);
        EXPECT_EQ(LocationKit::shared().authorizationStatus(), c.status);

        LocationManager manager;
        manager.setDesiredAccuracy(100);
        int calls = 0;
        std::optional<ReGeocode> result;
        std::optional<LocationError> error;
        manager.requestLocationWithReGeocode([&](const auto& r, const auto& e) {
            ++calls;
            result = r;
            error = e;
        });
        // The default delay is 0.3 s: no call at 0.29 s, and exactly one after the remaining 0.01
        // s.
        advance(0.29);
        EXPECT_EQ(calls, 0) << "answers after the delay";
        advance(0.01);
        ASSERT_EQ(calls, 1);
        EXPECT_NE(result.has_value(), error.has_value()) << "a result or an error, never both";
        if (c.errorCode != 0) {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code, c.errorCode);
            EXPECT_FALSE(error->description.isEmpty());
        } else {
            ASSERT_TRUE(result);
            EXPECT_EQ(result->city, c.city);
        }
    }
}

// A configured delay of 2 replaces the default 0.3 s, so there is still no result at 1.9 s and one
// at 2.0 s.
TEST_F(KitsTest, LocationHonoursTheConfiguredDelayAndProvince) {
    LocationKit::shared().configure({{"city", "济南市"}, {"province", "山东省"}, {"delay", 2}});
    LocationManager manager;
    std::optional<ReGeocode> result;
    manager.requestLocationWithReGeocode([&](const auto& r, const auto&) { result = r; });
    advance(1.9);
    EXPECT_FALSE(result);
    advance(0.1);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->province, "山东省");
}

TEST_F(KitsTest, ADestroyedLocationManagerNeverAnswers) {
    LocationKit::shared().configure({{"city", "青岛市"}});
    bool called = false;
    {
        // The inner scope destroys the manager while its request is pending. A city is configured,
        // so an answer would otherwise be due within the second that follows.
        LocationManager manager;
        manager.requestLocationWithReGeocode([&](const auto&, const auto&) { called = true; });
    }
    advance(1);
    EXPECT_FALSE(called);
}

TEST_F(KitsTest, AnalyticsAppendsEachEventAsAJsonLine) {
    auto& analytics = Analytics::shared();
    analytics.event(QStringLiteral("MobClick_mainView_button"), QStringLiteral("直播"));
    analytics.beginEvent(QStringLiteral("MobClick_Web_Duration"), QStringLiteral("标题"));
    // This wait becomes the duration of the event: the line written by endEvent must carry 2.5
    // seconds. beginEvent adds no record of its own, so the three calls leave two events.
    advance(2.5);
    analytics.endEvent(QStringLiteral("MobClick_Web_Duration"), QStringLiteral("标题"));
    EXPECT_EQ(analytics.recordedEvents().size(), 2u);

    QFile file(Analytics::eventLogFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3) << "two lines, each ended by a newline";
    const auto first = foundation::parseJson(lines[0]);
    const auto second = foundation::parseJson(lines[1]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(
        first->toMap(),
        (QVariantMap{{"name", "MobClick_mainView_button"}, {"label", "直播"}, {"seconds", 0}}));
    EXPECT_EQ(foundation::readString(second->toMap(), QStringLiteral("label")), "标题");
    EXPECT_DOUBLE_EQ(foundation::readDouble(second->toMap(), QStringLiteral("seconds")), 2.5);

    // What the user did is readable by the user alone, in a folder only the user can open.
    constexpr auto kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Qt reports the current user's rights in the User flags beside the Owner, Group and Other
    // ones. Masking them out leaves the file's own mode, so that equality also proves group and
    // others have no access.
    const auto permissions = [](const QString& path) {
        return QFile::permissions(path) &
               ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    };
    EXPECT_EQ(permissions(Analytics::eventLogFile()), kOwnerFile);
    // A folder needs the execute bit as well, since without it the owner could not reach the files
    // inside.
    EXPECT_EQ(permissions(foundation::Paths::dataDir()), kOwnerFile | QFileDevice::ExeOwner);
    EXPECT_EQ(permissions(foundation::Paths::cachesDir()), kOwnerFile | QFileDevice::ExeOwner);
}

TEST_F(KitsTest, NoKeySecretOrSignatureReachesTheLog) {
    // One recognisable value goes into every key, secret, token and signature passed below, so a
    // single search of the log covers all the kits.
    const QString secret = QStringLiteral("f00dfacef00dfacef00dface");
    PushClient::shared().setup({}, secret, {}, true);
    PushClient::shared().registerDeviceToken(secret.toLatin1());
    ShareKit::shared().registerApp(secret,
                                   {ShareKit::kSinaWeibo, ShareKit::kWeChat, ShareKit::kQQ});
    ShareKit::shared().configurePlatform(ShareKit::kWeChat,
                                         {{"appId", kWeChatAppId}, {"appSecret", secret}});
    SmsKit::shared().registerApp(secret, secret);
    LocationKit::shared().setApiKey(secret);
    ASSERT_TRUE(WeChat::shared().registerApp(kWeChatAppId, QStringLiteral("zov")));
    WeChat::shared().sendPayReq({QStringLiteral("1900000109"), secret, QStringLiteral("n"), 1u,
                                 QStringLiteral("Sign=WXPay"), secret});
    Alipay::shared().payOrder(QStringLiteral("app_id=1&sign=") + secret,
                              QStringLiteral("iOSZovelle"), {});
    // Lets pending logins and payment returns run, so that the lines they log are searched too.
    advance(1);

    // With an empty log the loop below would pass without checking anything.
    ASSERT_FALSE(logLines_.isEmpty());
    for (const QString& line : logLines_) {
        EXPECT_FALSE(line.contains(secret)) << line.toStdString();
        EXPECT_FALSE(line.contains(kWeChatAppId)) << line.toStdString();
    }
    // QVariantMap iterates in key order, which puts appId before appSecret in the joined names.
    EXPECT_TRUE(logged(QStringLiteral("appId,appSecret")))
        << "setting names are logged, not their values";
}

}  // namespace
