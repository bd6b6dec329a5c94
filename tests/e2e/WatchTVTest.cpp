// The watch-TV tab of the whole client against the content server's live hosts: the channels and
// stations show, a channel plays from the local live stream (first frame, the signed address
// accepted, heartbeats recorded with a report that deciphers to the right fields), a refused or
// dead stream ends in the failure state after a bounded number of tries, a station plays and the
// remote commands change it, and leaving the tab pauses. Screens of both pages, playing, at the
// three screen sizes, go to ZOVELLE_SCREENSHOT_DIR.

#include "tests/e2e/ServerSuite.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/UITest.h"

#include "devserver/DevServer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace e2e {
namespace {

using nlohmann::json;
using testing_support::AutomationClient;

constexpr double kPlayTimeout = 90;  // the first play of a channel also makes its programme

class WatchTVEndToEnd : public ServerSuite {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir().mkpath(dir_.filePath("client")));
        live(R"({"clear":true,"down":["guoji"]})");
    }

    void startClient(const QString& screen = {}, const QJsonObject& overrides = {},
                     const QString& data = QStringLiteral("client")) {
        if (client_) client_->stop();
        const QString file = dir_.filePath("zovelle.json");
        ASSERT_TRUE(writeSettingsFile(file, overrides));
        ASSERT_TRUE(QDir().mkpath(dir_.filePath(data)));
        client_ = std::make_unique<ClientProcess>(file, dir_.filePath(data));
        client_->setScreen(screen);
        const auto problem = client_->start();
        ASSERT_FALSE(problem.has_value()) << problem->toStdString();
        // A first start shows the launch advertisement over the tabs for a few seconds (longer on
        // a busy machine): the tab's button is tapped once, when the launch has ended.
        ASSERT_TRUE(eventually([this] { return launchEnded(ui().tree()); }, 40))
            << client_->log().toStdString();
        ASSERT_TRUE(ui().tapId(QStringLiteral("tabbar.1")).ok());
        const bool shown = eventually(
            [this] {
                return AutomationClient::findById(ui().tree(), QStringLiteral("channel0"))
                    .has_value();
            },
            40);
        if (!shown) keep(QStringLiteral("watchtv-tab-not-shown"));
        ASSERT_TRUE(shown) << "shown: " << controllersShown().join(' ').toStdString() << "\n"
                           << client_->log().toStdString();
    }

    // The controllers whose views are in the tree, back to front.
    QStringList controllersShown() const {
        QStringList names;
        std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
            if (const QString name = node.value("controller").toString(); !name.isEmpty())
                names << name;
            for (const QJsonValue& child : node.value("children").toArray()) walk(child.toObject());
        };
        walk(ui().tree());
        return names;
    }

    json live(const std::string& post = {}) const {
        httplib::Client http("127.0.0.1", serverPort_);
        const auto answer =
            post.empty() ? http.Get("/dev/live") : http.Post("/dev/live", post, "application/json");
        return answer ? json::parse(answer->body, nullptr, false) : json();
    }

    // Frames the shown TV player has drawn (-1 when no player is in the tree).
    int framesShown() const {
        const auto player =
            AutomationClient::findByClass(ui().tree(), QStringLiteral("MoviePlayerView"));
        if (!player) return -1;
        return player->value("framesShown").toInt();
    }

    // Waits until the player shows a frame past `after`; the seconds it took, or nothing.
    std::optional<double> waitForFrame(int after, double timeout = kPlayTimeout) const {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeout * 1000) {
            if (framesShown() > after) return clock.elapsed() / 1000.0;
            QThread::msleep(20);
        }
        return std::nullopt;
    }

    /// The client's log from the mark on (a mark is the log's length at some moment).
    [[nodiscard]] QString logSince(qsizetype mark) const { return client_->log().mid(mark); }

    QString nowPlaying() const { return ui().get("/now-playing").json().value("title").toString(); }

    void keep(const QString& name) const {
        const QImage image = QImage::fromData(ui().screenshot(), "PNG");
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(testing_support::keepScreenshot(image, name));
    }
};

TEST_F(WatchTVEndToEnd, AChannelPlaysWithItsHeartbeatAndAStationFollowsTheRemoteCommands) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    const QJsonObject tree = ui().tree();
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(AutomationClient::findById(tree, QStringLiteral("channel%1").arg(i)));

    ASSERT_TRUE(ui().tapId(QStringLiteral("channel0")).ok());
    ASSERT_TRUE(waitForFrame(0)) << client_->log().toStdString();
    ASSERT_TRUE(eventually([this] { return live()["heartbeats"].size() >= 2; }, 15));
    const json state = live();
    const auto& accepted = state["streams"].back();
    EXPECT_EQ(accepted["channel"], "zonghe");
    EXPECT_EQ(accepted["status"], 200);
    // The first beat leaves as the player starts, before its playlist is asked for: it holds all
    // the same.
    for (const auto& beat : state["heartbeats"]) {
        EXPECT_TRUE(beat["valid"].get<bool>()) << beat.dump();
        EXPECT_EQ(beat["fields"]["token"], accepted["token"]);
        EXPECT_EQ(beat["fields"]["platform"], "ios");
        EXPECT_EQ(beat["fields"]["t"], beat["t"]);
    }
    // Nothing secret in the client's log.
    EXPECT_FALSE(
        client_->log().contains(QString::fromStdString(accepted["token"].get<std::string>())));

    // The radio page: the TV pauses, its heartbeat stops (the client says so in its log), a
    // station plays.
    const qsizetype mark = client_->log().size();
    ASSERT_TRUE(ui().tapText(QStringLiteral("听广播")).ok());
    ASSERT_TRUE(eventually([&] { return logSince(mark).contains("cancelTimer\n"); }, 20))
        << client_->log().toStdString();
    const std::size_t beats = live()["heartbeats"].size();
    ASSERT_TRUE(ui().tapId(QStringLiteral("station2")).ok());
    EXPECT_EQ(nowPlaying(), QStringLiteral("正在播放：交通广播"));
    struct Step {
        const char* command;
        const char* title;
    };
    for (const Step& step :
         {Step{"next", "正在播放：音乐广播"}, Step{"previous", "正在播放：交通广播"},
          Step{"previous", "正在播放：经济广播"}}) {
        SCOPED_TRACE(step.command);
        const auto result = ui().post("/remote", {{"command", step.command}});
        ASSERT_TRUE(result.ok()) << result.status << " " << result.error().toStdString()
                                 << client_->log().toStdString();
        EXPECT_TRUE(result.json().value("taken").toBool());
        EXPECT_EQ(nowPlaying(), QString::fromUtf8(step.title));
    }
    const auto startImage = [this] {
        const auto button = AutomationClient::findById(ui().tree(), QStringLiteral("radioStart"));
        return button ? AutomationClient::findNode(
                            *button,
                            [](const QJsonObject& n) {
                                return n.value("image").toString().startsWith("audio");
                            })
                            .value_or(QJsonObject())
                            .value("image")
                            .toString()
                      : QString();
    };
    EXPECT_EQ(startImage(), QStringLiteral("audioStopButton"));

    // Leaving the tab pauses the radio.
    ASSERT_TRUE(ui().tapId(QStringLiteral("tabbar.0")).ok());
    ASSERT_TRUE(ui().tapId(QStringLiteral("tabbar.1")).ok());
    EXPECT_EQ(startImage(), QStringLiteral("audioPlayButton"));
    // The heartbeat never started again, and the server saw at most the one under way.
    ASSERT_TRUE(ui().waitIdle());
    EXPECT_FALSE(logSince(mark).contains("startTimer\n")) << logSince(mark).toStdString();
    EXPECT_LE(live()["heartbeats"].size(), beats + 1);
}

TEST_F(WatchTVEndToEnd, RefusedAndDeadStreamsEndInTheFailureStateAfterAFewTries) {
    struct Case {
        const char* name;
        QJsonObject overrides;
        const char* channel;
        int status;
    };
    const Case cases[] = {
        {"tampered signature", {{"tvStreamSalt", "WrongSaltWrongSalt00"}}, "channel1", 403},
        {"channel down", {}, "channel9", 503},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        live(R"({"clear":true})");
        ASSERT_NO_FATAL_FAILURE(startClient({}, c.overrides));
        // The first try and three more, 1 + 2 + 4 s apart, then the start picture again and the
        // toast that says the client gave up.
        const qsizetype mark = client_->log().size();
        // The list is shown from its first channel on; a later one may take a moment more on a
        // busy machine.
        QString refused;
        ASSERT_TRUE(eventually(
            [&] {
                const auto tapped = ui().tapId(QString::fromLatin1(c.channel));
                refused = QString::number(tapped.status) + QStringLiteral(" ") + tapped.error();
                return tapped.ok();
            },
            10))
            << refused.toStdString() << (client_->crashed() ? " (the client crashed)" : "") << "\n"
            << client_->log().toStdString();
        ASSERT_TRUE(eventually(
            [&] { return logSince(mark).contains("toast: 无法播放，请检测网络\n"); }, 40))
            << live().dump() << client_->log().toStdString();
        ASSERT_TRUE(ui().waitIdle());
        // Each try renews the signed address (the media engine may ask for it more than once).
        const json streams = live()["streams"];
        std::set<std::string> tries;
        for (const auto& s : streams) {
            EXPECT_EQ(s["status"], c.status) << s.dump();
            tries.insert(s["token"].get<std::string>());
        }
        EXPECT_EQ(tries.size(), 4u) << streams.dump();  // no more tries after giving up
        EXPECT_EQ(framesShown(), -1);
        client_->stop();
    }
}

// Run by hand (--gtest_also_run_disabled_tests) with ZOVELLE_SCREENSHOT_DIR set: three first
// starts.
TEST_F(WatchTVEndToEnd, DISABLED_BothPagesPlayingAtEachScreenSize) {
    for (const char* screen : {"320x568", "375x667", "414x736"}) {
        SCOPED_TRACE(screen);
        // A first start of its own at each size, as a new device would have.
        ASSERT_NO_FATAL_FAILURE(
            startClient(QString::fromLatin1(screen), {}, QString::fromLatin1(screen)));
        const auto tapped = ui().tapId(QStringLiteral("channel2"));
        ASSERT_TRUE(tapped.ok()) << tapped.status << " " << tapped.error().toStdString();
        ASSERT_TRUE(waitForFrame(2)) << client_->log().toStdString();
        keep(QStringLiteral("watchtv-tv-%1").arg(QString::fromLatin1(screen)));
        ASSERT_TRUE(ui().tapText(QStringLiteral("听广播")).ok());
        ASSERT_TRUE(ui().tapId(QStringLiteral("station0")).ok());
        ASSERT_TRUE(ui().waitIdle());
        keep(QStringLiteral("watchtv-radio-%1").arg(QString::fromLatin1(screen)));
        client_->stop();
    }
}

// The benchmark figures of the closing note: tap to first frame and channel switches.
TEST_F(WatchTVEndToEnd, TapToFirstFrameAndChannelSwitchTimes) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    // Warm up: the programmes of the channels are made on their first request.
    for (const char* channel : {"channel0", "channel1", "channel2"}) {
        ASSERT_TRUE(ui().tapId(QString::fromLatin1(channel)).ok());
        ASSERT_TRUE(waitForFrame(framesShown()));
    }
    std::vector<double> switches;
    for (int i = 0; i < 6; ++i) {
        const int before = framesShown();
        const QString channel = QStringLiteral("channel%1").arg(i % 3);
        ASSERT_TRUE(ui().tapId(channel).ok());
        // A switch stops the old stream first: the next frame is the new channel's.
        const auto seconds = waitForFrame(before + 1, 20);
        ASSERT_TRUE(seconds);
        switches.push_back(*seconds);
    }
    std::sort(switches.begin(), switches.end());
    const double median = switches[switches.size() / 2];
    std::cout << "[ channel switch to first frame: median " << median << " s, worst "
              << switches.back() << " s ]\n";
    EXPECT_LT(median, 10.0);  // the bound is generous here; the note reports the figure
}

// Quick switches as an impatient user makes them: a channel tapped every 300 ms, 200 times, over
// three channels and now and then the one whose stream host is down. Each tap comes back at once
// (a switch never waits for the old stream to stop), the client does not crash, the last
// channel plays, and the client still ends cleanly.
TEST_F(WatchTVEndToEnd, TwoHundredQuickSwitchesEndPlayingTheLastChannel) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    // Warm up: the programmes of the channels are made on their first request.
    for (const char* channel : {"channel0", "channel1", "channel2"}) {
        ASSERT_TRUE(ui().tapId(QString::fromLatin1(channel)).ok());
        ASSERT_TRUE(waitForFrame(framesShown()));
    }
    constexpr int kSwitches = 200;
    constexpr qint64 kEveryMs = 300;
    std::vector<double> taps;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kSwitches; ++i) {
        const QString channel =
            i % 10 == 9 ? QStringLiteral("channel9") : QStringLiteral("channel%1").arg(i % 3);
        QElapsedTimer tap;
        tap.start();
        const auto tapped = ui().tapId(channel);
        ASSERT_TRUE(tapped.ok()) << "switch " << i << ": " << tapped.status << " "
                                 << tapped.error().toStdString() << "\n"
                                 << client_->log().toStdString();
        taps.push_back(static_cast<double>(tap.nsecsElapsed()) / 1e6);
        // The pace of the taps is the test's input: the next one is due 300 ms after this one.
        while (clock.elapsed() < (i + 1) * kEveryMs && client_->isRunning()) QThread::msleep(2);
        ASSERT_TRUE(client_->isRunning()) << "switch " << i << "\n" << client_->log().toStdString();
    }
    ASSERT_TRUE(ui().tapId(QStringLiteral("channel1")).ok());
    EXPECT_TRUE(waitForFrame(framesShown(), 30)) << "the last channel does not play";
    std::sort(taps.begin(), taps.end());
    std::cout << "[ " << kSwitches << " switches every " << kEveryMs << " ms: a tap answered in "
              << taps[taps.size() / 2] << " ms (median), " << taps.back() << " ms at worst ]\n";
    client_->stop();
    EXPECT_FALSE(client_->crashed()) << client_->log().toStdString();
    EXPECT_EQ(client_->exitCode(), 0);
}

// Resident memory of the client after the first channel switch and after `switches` more: each
// switch replaces the player's pipeline, which must go whole (a pipeline kept alive by its bus
// messages once held about 1.25 MB a switch; the freed memory of those that go stays under 5 MB
// in all).
class ChannelSwitchMemory : public WatchTVEndToEnd {
  protected:
    void measure(int switches) {
        ASSERT_NO_FATAL_FAILURE(startClient());
        // The web engine is readied once, a quiet while after start-up (some 50 MB, whatever the
        // player does): the switches are measured after it.
        ASSERT_TRUE(eventually(
            [this] { return client_->log().contains(QStringLiteral("web engine ready ahead")); },
            60))
            << client_->log().toStdString();
        const auto residentMB = [this] {
            QFile status(QStringLiteral("/proc/%1/status").arg(client_->processId()));
            if (!status.open(QIODevice::ReadOnly)) return -1.0;
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("VmRSS:"))
                    return line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
            }
            return -1.0;
        };
        double first = 0;
        for (int i = 0; i <= switches; ++i) {
            const int before = framesShown();
            // The channel may still be covered for a moment (the tab settling on a busy machine).
            ASSERT_TRUE(eventually(
                [&] { return ui().tapId(QStringLiteral("channel%1").arg(i % 3)).ok(); }, 10));
            ASSERT_TRUE(waitForFrame(std::max(before, 0) + 1, 30)) << "switch " << i << "\n"
                                                                   << client_->log().toStdString();
            if (i == 1) first = residentMB();
        }
        ASSERT_TRUE(ui().waitIdle());
        const double last = residentMB();
        std::cout << "[ resident memory: " << first << " MB after the first switch, " << last
                  << " MB after " << switches << " ]\n";
        EXPECT_GT(first, 0);
        if (testing_support::kMemoryFiguresHold) {
            EXPECT_LT(last - first, 20.0);
        }
    }
};

TEST_F(ChannelSwitchMemory, StaysFlatOverThirtySwitches) {
    measure(30);
}

// The figure of the closing note; run by hand with --gtest_also_run_disabled_tests (a minute).
TEST_F(ChannelSwitchMemory, DISABLED_AfterFiftySwitches) {
    measure(50);
}

}  // namespace
}  // namespace e2e
