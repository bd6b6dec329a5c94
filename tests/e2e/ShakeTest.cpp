// The shake-to-win lottery and the reporter verification in the running client against its own
// content server: a win claimed through the prize form (and a second claim refused by the
// server), one draw however often the phone is shaken while it runs, a lottery not started (its
// start time across a New Year), one that is over, the login gate, and an identity application
// whose status page follows the server's review. The time from a shake to the result panel is
// printed on the way; its benchmark, run by hand, repeats it.

#include "tests/e2e/ClientFixture.h"

#include "tests/support/UITest.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace e2e {
namespace {

constexpr double kWait = 20;  // seconds for a page to come
/// What the page itself spends between a shake and its result panel's fade-in: the halves
/// opening (0.5 s) and the second before the result; the fade itself takes 0.5 s more.
constexpr double kPageAnimationSeconds = 1.5;

class ShakeEndToEnd : public ClientEndToEnd {
  protected:
    void TearDown() override { httplib::Client("127.0.0.1", serverPort_).Delete("/dev/fault"); }

    /// Posts a control to the content server; whether it took it.
    bool control(const std::string& path, const QJsonObject& body) const {
        const auto answer =
            httplib::Client("127.0.0.1", serverPort_)
                .Post(path, QJsonDocument(body).toJson().toStdString(), "application/json");
        return answer && answer->status == 200;
    }

    /// The announced lottery: its state (0 not started, 1 running, 2 over) and start time.
    bool announce(int begin, const QString& start = QStringLiteral("1767225600")) const {
        return control("/dev/rock",
                       {{"status", 1},
                        {"zovstatus", "1"},
                        {"data", QJsonObject{{"id", 7}, {"begin", begin}, {"start", start}}}});
    }

    /// Prizes that every draw wins (chance 1) or never (0).
    bool prizes(double winChance, int count = 2) const {
        return control("/dev/lottery",
                       {{"prizes", QJsonArray{QJsonObject{{"title", QStringLiteral("纪念保温杯")},
                                                          {"thumb", "{base}/img/thumb1.png"},
                                                          {"count", count}}}},
                        {"winChance", winChance}});
    }

    [[nodiscard]] QStringList query(const std::string& statement) const {
        QStringList values;
        sqlite3* db = nullptr;
        if (sqlite3_open(server_.databasePath().toUtf8().constData(), &db) != SQLITE_OK) {
            return values;
        }
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* rows = nullptr;
        if (sqlite3_prepare_v2(db, statement.c_str(), -1, &rows, nullptr) == SQLITE_OK) {
            while (sqlite3_step(rows) == SQLITE_ROW) {
                const auto* text = sqlite3_column_text(rows, 0);
                values << (text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : "");
            }
        }
        sqlite3_finalize(rows);
        sqlite3_close(db);
        return values;
    }

    /// A first start, then one as the user `phone` (logged out when empty) at the screen size.
    void startAt(const QString& phone, const QString& screen = {}) {
        QJsonObject settings = locatedIn(QStringLiteral("济南市"));
        settings.insert("camera",
                        QStringLiteral(ZOVELLE_SOURCE_DIR "/devserver/sample/img/avatar1.png"));
        const QJsonObject user = phone.isEmpty() ? QJsonObject() : logIn(phone);
        ASSERT_TRUE(phone.isEmpty() || !user.value("hash").toString().isEmpty());
        ASSERT_NO_FATAL_FAILURE(afterFirstStart([&](QJsonObject& defaults) {
            if (!phone.isEmpty()) defaults.insert("UserInfo", user);
        }));
        ASSERT_NO_FATAL_FAILURE(startClient(settings, screen));
    }

    bool waitFor(const std::function<bool(const QJsonObject&)>& done,
                 double seconds = kWait) const {
        return eventually([&] { return done(ui().tree()); }, seconds);
    }

    bool waitForPage(const QString& controller, double seconds = kWait) const {
        return waitFor(
            [&](const QJsonObject& tree) {
                const QStringList shown = shownControllers(tree);
                return !shown.isEmpty() && shown.last() == controller;
            },
            seconds);
    }

    static bool shows(const QJsonObject& tree, const QString& text) {
        const auto node = AutomationClient::findByText(tree, text);
        return node && isShown(*node);
    }

    static std::optional<QJsonObject> node(const QJsonObject& tree, const QString& id) {
        return AutomationClient::findById(tree, id);
    }

    /// The headline's lottery button, once the announcement has shown it.
    void tapLottery() {
        ASSERT_TRUE(waitFor([](const QJsonObject& tree) {
            const auto button = node(tree, QStringLiteral("luckDraw"));
            return button && isShown(*button);
        })) << client_->log().toStdString();
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("luckDraw"))));
    }

    void openShakePage() {
        ASSERT_NO_FATAL_FAILURE(tapLottery());
        ASSERT_TRUE(waitForPage(QStringLiteral("ShakeViewController")))
            << controllers().join(' ').toStdString() << client_->log().toStdString();
        ASSERT_TRUE(ui().waitIdle());
    }

    /// Types into the field of an id, then puts the keyboard away with its "完成".
    void fill(const QString& id, const QString& text) {
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(id)));
        ASSERT_TRUE(ui().type(text).ok());
        ASSERT_TRUE(waitFor([](const QJsonObject& t) { return shows(t, QStringLiteral("完成")); }));
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapText(QStringLiteral("完成"))));
    }

    void keep(const QString& name) const {
        EXPECT_TRUE(testing_support::keepScreenshot(QImage::fromData(ui().screenshot()), name));
    }

    /// Shakes and waits until the result panel starts to fade in (the tree holds the values the
    /// panel moves to); the seconds it took, polled every few milliseconds.
    double shakeUntilThePanelShows(const QString& screenshot = {}) {
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(ui().shake().ok());
        // The panel of a draw before goes first, then the new one fades in.
        bool hidden = false;
        bool shown = false;
        while (!shown && clock.elapsed() < kWait * 1000) {
            const auto panel = node(ui().tree(), QStringLiteral("shake.panel"));
            const double alpha = panel && isShown(*panel) ? panel->value("alpha").toDouble() : 0.0;
            hidden = hidden || alpha < 0.001;
            shown = hidden && alpha > 0.999;
            if (!shown) QThread::msleep(2);
        }
        const double seconds = clock.nsecsElapsed() / 1e9;
        EXPECT_TRUE(shown) << client_->log().toStdString();
        if (!screenshot.isEmpty()) {
            EXPECT_TRUE(ui().waitIdle());
            keep(screenshot);
        }
        return seconds;
    }
};

TEST_F(ShakeEndToEnd, AWinIsClaimedOnceThroughThePrizeForm) {
    ASSERT_TRUE(prizes(1.0));
    ASSERT_NO_FATAL_FAILURE(startAt(kUserWithUnread));
    ASSERT_NO_FATAL_FAILURE(openShakePage());
    const double seconds = shakeUntilThePanelShows();
    std::printf(
        "[ shake ] shake to result panel fading in: %.0f ms, %.0f ms beyond the page's own "
        "%.1f s\n",
        seconds * 1000, (seconds - kPageAnimationSeconds) * 1000, kPageAnimationSeconds);
    EXPECT_TRUE(shows(ui().tree(), QStringLiteral("纪念保温杯")));

    // The form opens on its own; it asks for every field before it sends.
    ASSERT_TRUE(waitForPage(QStringLiteral("WinningResultViewController")));
    ASSERT_TRUE(ui().waitIdle());
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("prize.submit"))));
    EXPECT_TRUE(
        waitFor([](const QJsonObject& t) { return shows(t, QStringLiteral("请填写真实姓名")); }));
    EXPECT_TRUE(query("SELECT COUNT(*) FROM lottery_claims").value(0) == "0");
    ASSERT_NO_FATAL_FAILURE(fill(QStringLiteral("prize.name"), QStringLiteral("李明")));
    ASSERT_NO_FATAL_FAILURE(fill(QStringLiteral("prize.phone"), QStringLiteral("13912345678")));
    ASSERT_NO_FATAL_FAILURE(
        fill(QStringLiteral("prize.address"), QStringLiteral("历下区泺源大街1号")));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("prize.submit"))));
    ASSERT_TRUE(waitForPage(QStringLiteral("ShakeStatusViewController")));
    EXPECT_TRUE(shows(ui().tree(), QStringLiteral("您的信息已提交成功！")));
    EXPECT_EQ(
        query("SELECT name || ',' || phone || ',' || addr || ',' || user_id FROM lottery_claims"),
        QStringList{QStringLiteral("李明,13912345678,历下区泺源大街1号,1")});

    // "返 回" goes back to the shake page, whose panel is gone.
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("status.back"))));
    ASSERT_TRUE(waitForPage(QStringLiteral("ShakeViewController")));
    const auto panel = node(ui().tree(), QStringLiteral("shake.panel"));
    ASSERT_TRUE(panel);
    EXPECT_FALSE(isShown(*panel));

    // A second claim of the same prize, and a claim by another user, are refused by the server.
    const QString secret =
        query("SELECT secret FROM lottery_draws WHERE prize_id IS NOT NULL").value(0);
    // The session as the server holds it (the automation interface shows no tokens).
    const QString hash = query("SELECT current FROM sessions WHERE user_id = 1").value(0);
    const auto claim = [&](const QString& token) {
        const auto answer = httplib::Client("127.0.0.1", serverPort_)
                                .Post("/v2/rock/save?hash=" + token.toStdString(),
                                      httplib::Params{{"name", "李明"},
                                                      {"phone", "1"},
                                                      {"addr", "2"},
                                                      {"secret", secret.toStdString()},
                                                      {"nickname", "泉城小李"}});
        return answer ? QJsonDocument::fromJson(QByteArray::fromStdString(answer->body)).object()
                      : QJsonObject();
    };
    const QJsonObject again = claim(hash);
    EXPECT_EQ(str(again.value("status")), "[0]");
    EXPECT_EQ(again.value("data").toString(), QStringLiteral("奖品已领取"));
    const QJsonObject other = logIn(kUserWithoutUnread);
    EXPECT_EQ(claim(other.value("hash").toString()).value("data").toString(),
              QStringLiteral("没有可领取的奖品"));
    EXPECT_EQ(query("SELECT COUNT(*) FROM lottery_claims"), QStringList{"1"});
}

TEST_F(ShakeEndToEnd, ShakesWhileADrawRunsSendNoSecondDraw) {
    ASSERT_TRUE(prizes(0.0));
    ASSERT_NO_FATAL_FAILURE(startAt(kUserWithUnread));
    ASSERT_NO_FATAL_FAILURE(openShakePage());
    ASSERT_TRUE(control("/dev/fault", {{"path", "rock"}, {"fault", "slow:1500"}, {"count", 1}}));
    const auto upY = [&] {
        const auto up = node(ui().tree(), QStringLiteral("shake.up"));
        return up ? AutomationClient::frameOf(*up).y() : 1.0;
    };
    ASSERT_TRUE(ui().shake().ok());
    ASSERT_TRUE(eventually([&] { return upY() < 0; }, kWait));
    ASSERT_TRUE(ui().shake().ok());  // while the halves part
    ASSERT_TRUE(eventually([&] { return upY() == 0; }, kWait));
    ASSERT_TRUE(ui().shake().ok());  // while the draw is on its way
    ASSERT_TRUE(waitFor([](const QJsonObject& t) {
        return shows(t, QStringLiteral("很遗憾，您未摇中任何奖项，请继续摇"));
    })) << client_->log().toStdString();
    EXPECT_EQ(query("SELECT COUNT(*) FROM lottery_draws"), QStringList{"1"});

    // After a miss the next shake draws again at once.
    ASSERT_TRUE(ui().shake().ok());
    ASSERT_TRUE(eventually(
        [&] { return query("SELECT COUNT(*) FROM lottery_draws").value(0) == "2"; }, kWait));
}

// The time from a shake to the result panel fading in, beyond the page's own animation, over
// several draws (goal: under 0.3 s). Run by hand:
//   build/tests/test_e2e --gtest_also_run_disabled_tests --gtest_filter='*ShakeToResultPanel*'
TEST_F(ShakeEndToEnd, DISABLED_ShakeToResultPanelBench) {
    constexpr int kRounds = 7;
    ASSERT_TRUE(prizes(0.0));
    ASSERT_NO_FATAL_FAILURE(startAt(kUserWithUnread));
    ASSERT_NO_FATAL_FAILURE(openShakePage());
    std::vector<double> beyond;
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_TRUE(ui().waitIdle());
        beyond.push_back(shakeUntilThePanelShows() - kPageAnimationSeconds);
    }
    std::sort(beyond.begin(), beyond.end());
    std::printf(
        "[ shake to result panel, %d draws (load %s): beyond the page's own %.1f s, median "
        "%.0f ms, worst %.0f ms (goal under 300 ms) ]\n",
        kRounds, loadAverage().toUtf8().constData(), kPageAnimationSeconds,
        beyond[kRounds / 2] * 1000, beyond.back() * 1000);
    EXPECT_LT(beyond[kRounds / 2], 0.3);
}

TEST_F(ShakeEndToEnd, ALotteryNotStartedShowsItsStartTimeAcrossTheNewYear) {
    // 28 December lies in the first week of the next year; the page shows its own year.
    const QDateTime start(QDate(2026, 12, 28), QTime(20, 0, 0), QTimeZone::systemTimeZone());
    ASSERT_TRUE(announce(0, QString::number(start.toSecsSinceEpoch())));
    ASSERT_NO_FATAL_FAILURE(startAt(kUserWithUnread));
    ASSERT_NO_FATAL_FAILURE(tapLottery());
    ASSERT_TRUE(waitForPage(QStringLiteral("ShakeStatusViewController")));
    const QJsonObject tree = ui().tree();
    EXPECT_EQ(node(tree, QStringLiteral("status.date"))->value("text").toString(),
              QStringLiteral("2026年12月28日"));
    EXPECT_EQ(node(tree, QStringLiteral("status.time"))->value("text").toString(),
              QStringLiteral("20 : 00 : 00"));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("close"))));
    EXPECT_TRUE(waitFor([](const QJsonObject& t) {
        return !shownControllers(t).contains(QStringLiteral("ShakeStatusViewController"));
    }));
}

TEST_F(ShakeEndToEnd, ALotteryThatIsOverShowsItsStatusPageBeforeAndAfterAShake) {
    ASSERT_TRUE(announce(2));
    ASSERT_NO_FATAL_FAILURE(startAt(kUserWithUnread));
    ASSERT_NO_FATAL_FAILURE(tapLottery());
    ASSERT_TRUE(waitForPage(QStringLiteral("ShakeStatusViewController")));
    EXPECT_TRUE(shows(ui().tree(), QStringLiteral("摇奖时间已过")));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("close"))));
    ASSERT_TRUE(waitFor([](const QJsonObject& t) {
        return !shownControllers(t).contains(QStringLiteral("ShakeStatusViewController"));
    }));

    // Running when the page opened, over by the time of the shake: the status page comes, and
    // its close button closes the shake page with it.
    ASSERT_TRUE(announce(1));
    ASSERT_TRUE(ui().lifecycle(QStringLiteral("background")).ok());
    ASSERT_TRUE(ui().lifecycle(QStringLiteral("foreground")).ok());  // asks for the lottery again
    ASSERT_TRUE(ui().waitIdle());
    ASSERT_NO_FATAL_FAILURE(openShakePage());
    ASSERT_TRUE(announce(2));
    ASSERT_TRUE(ui().shake().ok());
    ASSERT_TRUE(waitForPage(QStringLiteral("ShakeStatusViewController")));
    ASSERT_TRUE(ui().waitIdle());
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("close"))));
    EXPECT_TRUE(waitFor([](const QJsonObject& t) {
        const QStringList shown = shownControllers(t);
        return !shown.contains(QStringLiteral("ShakeStatusViewController")) &&
               !shown.contains(QStringLiteral("ShakeViewController"));
    })) << controllers().join(' ').toStdString();
    EXPECT_EQ(query("SELECT COUNT(*) FROM lottery_draws"), QStringList{"0"});
}

TEST_F(ShakeEndToEnd, ALoggedOutUserMeetsTheLoginPage) {
    ASSERT_NO_FATAL_FAILURE(startAt(QString()));
    ASSERT_NO_FATAL_FAILURE(tapLottery());
    EXPECT_TRUE(waitForPage(QStringLiteral("LoginViewController")))
        << controllers().join(' ').toStdString();
    // Nor does the server draw for anybody without a session.
    const auto answer = httplib::Client("127.0.0.1", serverPort_)
                            .Post("/v2/rock", httplib::Params{{"rockid", "7"}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(answer->body))
                  .object()
                  .value("data")
                  .toString(),
              QStringLiteral("用户hash不匹配"));
}

TEST_F(ShakeEndToEnd, AnApplicationShowsTheWaitingPageAndTheGateFollowsTheReview) {
    ASSERT_NO_FATAL_FAILURE(startAt(kUserWithUnread));
    ASSERT_NO_FATAL_FAILURE(openMeTab());
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("me.authorization"))));
    ASSERT_TRUE(waitForPage(QStringLiteral("NoAuthorizationViewController")));
    ASSERT_TRUE(ui().waitIdle());
    EXPECT_EQ(node(ui().tree(), QStringLiteral("authorization.picture"))->value("image").toString(),
              QStringLiteral("authentication_sorry"));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("authorization.go"))));
    ASSERT_TRUE(waitForPage(QStringLiteral("StartAuthenticationViewController")));
    // The camera with its guide: tapped away, then the shutter. The camera's frames keep the
    // client busy, so these steps wait on the tree, not on an idle client.
    ASSERT_TRUE(ui().tapId(QStringLiteral("identity.camera")).ok());
    ASSERT_TRUE(waitForPage(QStringLiteral("ImagePickerController")));
    const auto guideShown = [&] {
        const auto guide = node(ui().tree(), QStringLiteral("identity.guide"));
        return guide && isShown(*guide);
    };
    ASSERT_TRUE(eventually(
        [&] {
            if (guideShown()) (void)ui().tapId(QStringLiteral("identity.guide"));
            return !guideShown();
        },
        kWait));
    // The shutter takes the frame shown, once the camera has shown one.
    ASSERT_TRUE(eventually(
        [&] {
            if (controllers().value(controllers().size() - 1) == "ImagePickerController")
                (void)ui().tapId(QStringLiteral("picker.shutter"));
            return controllers().value(controllers().size() - 1) ==
                   "StartAuthenticationViewController";
        },
        kWait));
    ASSERT_TRUE(ui().waitIdle());
    ASSERT_NO_FATAL_FAILURE(fill(QStringLiteral("identity.name"), QStringLiteral("李明")));
    ASSERT_NO_FATAL_FAILURE(
        fill(QStringLiteral("identity.number"), QStringLiteral("370102199001011234")));
    // The picture is on its way until the next page comes (the server decodes it with ffmpeg):
    // no wait for an idle client before that, and as long a wait as the client's for an answer.
    const auto submitted = ui().tapId(QStringLiteral("identity.submit"));
    ASSERT_TRUE(submitted.ok()) << submitted.error().toStdString();
    ASSERT_TRUE(waitForPage(QStringLiteral("NoAuthorizationViewController"), 60))
        << client_->log().toStdString();
    ASSERT_TRUE(ui().waitIdle());
    EXPECT_EQ(node(ui().tree(), QStringLiteral("authorization.picture"))->value("image").toString(),
              QStringLiteral("authentication_submit_information"));
    EXPECT_EQ(query("SELECT name || ',' || idcode || ',' || user_id FROM identity_applications"),
              QStringList{QStringLiteral("李明,370102199001011234,1")});
    EXPECT_EQ(query("SELECT verify FROM users WHERE id = 1"), QStringList{"0"});
    EXPECT_FALSE(client_->log().contains(QStringLiteral("370102199001011234")));

    // The close button takes the whole stack away; the gate now shows the review under way.
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("close"))));
    ASSERT_TRUE(waitFor([](const QJsonObject& t) {
        return !shownControllers(t).contains(QStringLiteral("NoAuthorizationViewController"));
    }));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("me.authorization"))));
    ASSERT_TRUE(waitForPage(QStringLiteral("NoAuthorizationViewController")));
    ASSERT_TRUE(ui().waitIdle());
    EXPECT_EQ(node(ui().tree(), QStringLiteral("authorization.picture"))->value("image").toString(),
              QStringLiteral("authentication_Auditing"));
    EXPECT_FALSE(node(ui().tree(), QStringLiteral("authorization.go")).has_value());
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("close"))));
    ASSERT_TRUE(waitFor([](const QJsonObject& t) {
        return !shownControllers(t).contains(QStringLiteral("NoAuthorizationViewController"));
    }));

    // Verified: the gate opens the page that creates a live event, and the server takes the
    // user as the reporter that creating one asks for.
    ASSERT_TRUE(control("/dev/identity", {{"phone", kUserWithUnread}, {"verify", 1}}));
    EXPECT_EQ(query("SELECT role FROM users WHERE id = 1"), QStringList{"1"});
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("me.authorization"))));
    EXPECT_TRUE(waitForPage(QStringLiteral("AddLiveViewController")))
        << controllers().join(' ').toStdString();
}

// Run by hand (--gtest_also_run_disabled_tests) with ZOVELLE_SCREENSHOT_DIR set: the shake page,
// its result panel, the status pages and both verification pages at each screen size.
TEST_F(ShakeEndToEnd, DISABLED_ThePagesAtEachScreenSize) {
    ASSERT_TRUE(prizes(1.0, 10));
    for (const char* size : {"320x568", "375x667", "414x736"}) {
        SCOPED_TRACE(size);
        const QString screen = QString::fromLatin1(size);
        ASSERT_TRUE(announce(1));
        ASSERT_NO_FATAL_FAILURE(startAt(kUserWithUnread, screen));
        ASSERT_NO_FATAL_FAILURE(openShakePage());
        keep("shake-page-" + screen);
        shakeUntilThePanelShows("shake-result-" + screen);
        ASSERT_TRUE(waitForPage(QStringLiteral("WinningResultViewController")));
        ASSERT_TRUE(ui().waitIdle());
        keep("shake-prize-form-" + screen);
        ASSERT_NO_FATAL_FAILURE(fill(QStringLiteral("prize.name"), QStringLiteral("李明")));
        ASSERT_NO_FATAL_FAILURE(fill(QStringLiteral("prize.phone"), QStringLiteral("139")));
        ASSERT_NO_FATAL_FAILURE(fill(QStringLiteral("prize.address"), QStringLiteral("历下区")));
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("prize.submit"))));
        ASSERT_TRUE(waitForPage(QStringLiteral("ShakeStatusViewController")));
        ASSERT_TRUE(ui().waitIdle());
        keep("shake-status-finish-" + screen);
        ASSERT_TRUE(announce(2));
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("status.back"))));
        ASSERT_TRUE(ui().waitIdle());
        ASSERT_TRUE(ui().shake().ok());
        ASSERT_TRUE(waitForPage(QStringLiteral("ShakeStatusViewController")));
        ASSERT_TRUE(ui().waitIdle());
        keep("shake-status-timeover-" + screen);
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("close"))));
        ASSERT_TRUE(ui().waitIdle());
        const QDateTime start(QDate(2026, 12, 28), QTime(20, 0, 0), QTimeZone::systemTimeZone());
        ASSERT_TRUE(announce(0, QString::number(start.toSecsSinceEpoch())));
        ASSERT_TRUE(ui().lifecycle(QStringLiteral("background")).ok());
        ASSERT_TRUE(ui().lifecycle(QStringLiteral("foreground")).ok());
        ASSERT_TRUE(ui().waitIdle());
        ASSERT_NO_FATAL_FAILURE(tapLottery());
        ASSERT_TRUE(waitForPage(QStringLiteral("ShakeStatusViewController")));
        ASSERT_TRUE(ui().waitIdle());
        keep("shake-status-nostart-" + screen);
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("close"))));
        ASSERT_TRUE(ui().waitIdle());

        ASSERT_NO_FATAL_FAILURE(openMeTab());
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("me.authorization"))));
        ASSERT_TRUE(waitForPage(QStringLiteral("NoAuthorizationViewController")));
        ASSERT_TRUE(ui().waitIdle());
        keep("verification-status-" + screen);
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("authorization.go"))));
        ASSERT_TRUE(waitForPage(QStringLiteral("StartAuthenticationViewController")));
        ASSERT_TRUE(ui().waitIdle());
        keep("verification-form-" + screen);
        client_->stop();
        dir_.remove();
        ASSERT_TRUE(QDir().mkpath(dataDir()));
    }
}

}  // namespace
}  // namespace e2e
