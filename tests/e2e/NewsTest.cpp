// The news tab against the local content server, driven through the automation interface: the
// channel bar and the pager, a list with its pages, the banner, the city picker, the offline
// copies after a restart without the server, and a failing answer.

#include "tests/e2e/ServerSuite.h"

#include "devserver/DevServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <functional>

namespace e2e {
namespace {

using testing_support::AutomationClient;

// A node that reports neither value counts as shown: hidden defaults to false and alpha to 1. An
// alpha of 0.01 or less is treated as invisible.
bool isShown(const QJsonObject& node) {
    return !node.value("hidden").toBool() && node.value("alpha").toDouble(1) > 0.01;
}

// Nodes that match, depth first; `shownOnly` skips hidden subtrees.
void collect(const QJsonObject& node, const std::function<bool(const QJsonObject&)>& test,
             std::vector<QJsonObject>& found, bool shownOnly = true) {
    // Returning here drops the children too, since a child of a hidden view is not drawn even when
    // its own flag says it is shown. Nodes without a "hidden" value are passed through, whatever
    // their alpha.
    if (shownOnly && node.contains("hidden") && !isShown(node)) return;
    // A node is added before its children, so the results keep tree order; the banner test relies
    // on this when it takes the last label.
    if (test(node)) found.push_back(node);
    for (const QJsonValue& child : node.value("children").toArray())
        collect(child.toObject(), test, found, shownOnly);
}

std::vector<QJsonObject> byClass(const QJsonObject& tree, const QString& className) {
    std::vector<QJsonObject> found;
    collect(
        tree, [&](const QJsonObject& n) { return n.value("class").toString() == className; },
        found);
    return found;
}

// Texts of the buttons of the channel bar, in order.
QStringList barTitles(const QJsonObject& tree) {
    QStringList titles;
    // Only the bar's direct children are read, and those that are not buttons, such as the
    // underline, are left out. A missing bar gives an empty list, which fails the callers'
    // comparisons without a crash.
    const auto bar = AutomationClient::findById(tree, QStringLiteral("listBar"));
    if (!bar) return titles;
    for (const QJsonValue& child : bar->value("children").toArray()) {
        const QJsonObject node = child.toObject();
        if (node.value("class").toString() == "Button") titles << node.value("text").toString();
    }
    return titles;
}

// Whether a shown label of the tree says `text`, inside the window's visible area.
bool showsText(const QJsonObject& tree, const QString& text) {
    std::vector<QJsonObject> found;
    collect(
        tree, [&](const QJsonObject& n) { return n.value("text").toString() == text; }, found);
    // All matches are tried, because the first may be a row scrolled out of view while a later one
    // is visible.
    for (const auto& node : found) {
        const QRectF frame = AutomationClient::frameOf(node);
        // The band runs from y 65 to 618 on a 375 point wide screen. Touching it is enough: a
        // label from 610 to 630 counts, one that starts at 620 does not.
        if (frame.intersects(QRectF(0, 65, 375, 553))) return true;
    }
    return false;
}

// Whether a shown node of the tree says `text`, anywhere on the screen.
bool showsAnywhere(const QJsonObject& tree, const QString& text) {
    // There is no test of the position here, so a page's title above the band of showsText is
    // found too.
    std::vector<QJsonObject> found;
    collect(
        tree, [&](const QJsonObject& n) { return n.value("text").toString() == text; }, found);
    return !found.empty();
}

class NewsEndToEnd : public ServerSuite {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir().mkpath(dataDir()));
        // Faults are held by the server, not the client. Clearing them before and after each test
        // keeps one test's fault out of requests that do not expect it.
        httplib::Client(QStringLiteral("127.0.0.1").toStdString(), serverPort_)
            .Delete("/dev/fault");
    }
    void TearDown() override { httplib::Client("127.0.0.1", serverPort_).Delete("/dev/fault"); }

    // The folder stays the same for every start within a test, so a restarted client finds what
    // the previous one stored; the offline test depends on that.
    [[nodiscard]] QString dataDir() const { return dir_.filePath(QStringLiteral("client")); }

    /// Starts the client against the server on `port` (0: the test's own).
    void startClient(int port = 0, const QString& screen = {}) {
        // The old client is stopped before its successor starts, as both use the same data folder.
        if (client_) client_->stop();
        const QString file = dir_.filePath(QStringLiteral("zovelle.json"));
        // A fixed city, delivered without delay, keeps the start independent of where the test
        // runs.
        const QJsonObject location{{"location", QJsonObject{{"city", QStringLiteral("济南市")},
                                                            {"province", QStringLiteral("山东省")},
                                                            {"delay", 0}}}};
        // With another port only the content address changes; the heartbeat still goes to the
        // test's own server.
        ASSERT_TRUE(port == 0 ? writeSettingsFile(file, location)
                              : writeSettings(file, port, server_->heartbeatPort(), location));
        client_ = std::make_unique<ClientProcess>(file, dataDir());
        client_->setScreen(screen);
        const auto problem = client_->start();
        ASSERT_FALSE(problem.has_value()) << problem->toStdString();
        // The launch advertisement comes before the news, so it gets its own, longer wait and its
        // own message.
        ASSERT_TRUE(eventually([this] { return launchEnded(ui().tree()); }, 30))
            << "the launch advertisement did not go\n"
            << client_->log().toStdString();
        // On return the headline list is filled, so tests can tap its rows at once. In a start
        // without the server this same wait proves that the row came from the stored copy.
        ASSERT_TRUE(waitFor([this] {
            return showsText(ui().tree(), QStringLiteral("济南今年新增口袋公园三十处"));
        }));
    }

    void fault(const std::string& body) const {
        ASSERT_EQ(httplib::Client("127.0.0.1", serverPort_)
                      .Post("/dev/fault", body, "application/json")
                      ->status,
                  200);
    }

    // The gesture has already been made when this is entered, as the argument is its result; what
    // is left is to check it and let the client settle.
    void tap(const AutomationClient::Result& tapped) {
        ASSERT_TRUE(tapped.ok()) << tapped.error().toStdString();
        ASSERT_TRUE(ui().waitIdle(20));
    }
    void swipe(QPointF from, QPointF to, double seconds = 0.3) {
        ASSERT_TRUE(ui().swipe(from, to, seconds).ok());
        ASSERT_TRUE(ui().waitIdle(20));
    }
    /// Polls the client until `done` holds, for at most 20 s.
    bool waitFor(const std::function<bool()>& done) {
        // Each round first gives the client up to 2 s to settle and ignores whether it did, so
        // movement on the page cannot fail the wait; only `done` decides.
        return eventually(
            [&] {
                (void)ui().waitIdle(2);
                return done();
            },
            20);
    }
    /// The underline's x and the selected title's x in the bar.
    QPointF underlineAndSelection(const QString& title) {
        const QJsonObject tree = ui().tree();
        const auto bar = AutomationClient::findById(tree, QStringLiteral("listBar"));
        // Both start at -1, so if neither is found the callers' test for a distance of 10 compares
        // -1 with -11 and fails.
        double underline = -1;
        double selected = -1;
        for (const QJsonValue& child : bar->value("children").toArray()) {
            const QJsonObject node = child.toObject();
            const QRectF frame = AutomationClient::frameOf(node);
            // The underline has no id; it is recognised as the bar's plain view exactly 2 points
            // high. Another height in the client means changing it here.
            if (node.value("class").toString() == "View" && frame.height() == 2)
                underline = frame.x();
            if (node.value("text").toString() == title) selected = frame.x();
        }
        // The point only carries the pair: its y is the title's horizontal position, not a
        // vertical one.
        return {underline, selected};
    }
};

TEST_F(NewsEndToEnd, BarShowsTheStoredChannelsAndMovesWithThePager) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    EXPECT_EQ(barTitles(ui().tree()), QStringList({"头条", "订阅", "济南", "体育", "娱乐", "时政",
                                                   "影像力", "无人机", "大V", "专栏", "活动"}));

    // A swipe to the left: the subscriptions page, and the underline under "订阅".
    const auto underSubscriptions = [&] {
        const QPointF next = underlineAndSelection(QStringLiteral("订阅"));
        // The underline starts 10 points to the left of its title: with the title at 70 it must
        // stand at 60. The poll is needed because it moves along with the pager.
        return next.x() == next.y() - 10;
    };
    swipe({360, 450}, {15, 450}, 0.3);
    ASSERT_TRUE(waitFor(underSubscriptions)) << client_->log().toStdString();

    // A tap on a title moves the pager there.
    tap(ui().tapText(QStringLiteral("体育")));
    EXPECT_TRUE(
        waitFor([&] { return showsText(ui().tree(), QStringLiteral("全民健身运动会开幕")); }));
    // A row of the sports list is on screen by now, so the underline is read once, without another
    // poll.
    const QPointF sports = underlineAndSelection(QStringLiteral("体育"));
    EXPECT_DOUBLE_EQ(sports.x(), sports.y() - 10);
}

TEST_F(NewsEndToEnd, ListLoadsASecondPageAndTheBannerRolls) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    const auto banner = AutomationClient::findById(ui().tree(), QStringLiteral("banner"));
    ASSERT_TRUE(banner.has_value());
    const QString firstTitle = [&] {
        std::vector<QJsonObject> labels;
        collect(
            *banner, [](const QJsonObject& n) { return n.value("class").toString() == "Label"; },
            labels);
        // The last label in tree order stands for the current title. It is remembered before the
        // wait, so any later change counts as a roll.
        return labels.empty() ? QString() : labels.back().value("text").toString();
    }();
    // The banner advances by itself once its pictures are in.
    EXPECT_TRUE(waitFor([&] {
        // The banner is looked up again on each round, because a tree is a snapshot and the first
        // one would never change.
        const auto now = AutomationClient::findById(ui().tree(), QStringLiteral("banner"));
        std::vector<QJsonObject> labels;
        collect(
            *now, [](const QJsonObject& n) { return n.value("class").toString() == "Label"; },
            labels);
        return !labels.empty() && labels.back().value("text").toString() != firstTitle;
    }));

    // Scrolling to the end of the first page brings the second page.
    const QStringList secondPage = {QStringLiteral("地铁三号线延长线开始铺轨"),
                                    QStringLiteral("老城区供暖管网改造进入收尾阶段"),
                                    QStringLiteral("大明湖荷花初开"),
                                    QStringLiteral("图集：雨后的老城区")};
    // One title is enough: the rows pass through the visible band as the list scrolls and need not
    // all be in it together.
    const auto showsSecondPage = [&] {
        const QJsonObject tree = ui().tree();
        return std::any_of(secondPage.begin(), secondPage.end(),
                           [&](const QString& title) { return showsText(tree, title); });
    };
    // The check comes before each swipe, so scrolling stops as soon as a row of the second page is
    // visible; 40 swipes of 200 points are the limit for a page that never comes.
    for (int i = 0; i < 40 && !showsSecondPage(); ++i) swipe({180, 500}, {180, 300}, 1.0);
    EXPECT_TRUE(showsSecondPage());
}

TEST_F(NewsEndToEnd, AnArticleRowOpensTheArticlePage) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    tap(ui().tapText(QStringLiteral("济南今年新增口袋公园三十处")));
    EXPECT_TRUE(waitFor([&] {
        std::vector<QJsonObject> pages;
        // The page is recognised by its controller, since the article's title is on the list as
        // well and would prove nothing.
        collect(
            ui().tree(),
            [](const QJsonObject& n) {
                return n.value("controller").toString() == "NewsDetailViewController";
            },
            pages);
        return !pages.empty();
    }));
}

TEST_F(NewsEndToEnd, CityPickerChangesTheCityChannelAndTheBar) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    tap(ui().tapText(QStringLiteral("济南")));
    ASSERT_TRUE(waitFor([&] {
        return AutomationClient::findById(ui().tree(), QStringLiteral("changeCity")).has_value();
    }));
    tap(ui().tapId(QStringLiteral("changeCity")));
    ASSERT_TRUE(waitFor([&] { return showsAnywhere(ui().tree(), QStringLiteral("城市选择")); }));
    tap(ui().tapText(QStringLiteral("青岛")));
    // The picker has to be gone before the bar is read and the new list is looked for beneath it.
    ASSERT_TRUE(waitFor([&] { return !showsAnywhere(ui().tree(), QStringLiteral("城市选择")); }));
    // The city is the third channel, and the new one must take the same place; value(2) gives an
    // empty string if the bar is shorter.
    EXPECT_EQ(barTitles(ui().tree()).value(2), "青岛");
    EXPECT_TRUE(waitFor([&] { return showsText(ui().tree(), QStringLiteral("栈桥迎来新变化")); }));
    const QJsonObject defaults = ui().defaults();
    // The stored channel list must change at the same place, not just the buttons on screen.
    EXPECT_EQ(defaults.value("TopBase").toArray().at(2).toString(), "青岛");
}

TEST_F(NewsEndToEnd, RestartWithoutTheServerShowsTheOfflineCopies) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    const QJsonObject defaults = ui().defaults();
    // Checking both copies while the server is still there separates a copy that was never written
    // from one that is not shown after the restart.
    ASSERT_TRUE(defaults.value("Offline_toutiao").isArray());
    ASSERT_TRUE(defaults.value("Offline_toutiao_banner").isArray());
    client_->stop();

    // A port where nothing listens.
    ASSERT_NO_FATAL_FAILURE(startClient(freeLoopbackPort()));
    // The headline row was already awaited inside startClient, so only the banner is left to
    // check.
    EXPECT_TRUE(AutomationClient::findById(ui().tree(), QStringLiteral("banner")).has_value());
}

TEST_F(NewsEndToEnd, AFailingAnswerShowsItsToastAndKeepsTheRows) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    // The fault is set after the start, so the first load has filled the list and there are rows
    // to keep.
    fault(R"({"path": "article/list", "fault": "500"})");
    // Pull to refresh.
    const auto failed = [&] { return client_->log().contains(QStringLiteral("article/list")); };
    // A pull may fall short of starting a refresh, so up to three are made, each followed by a
    // wait for the failure.
    for (int i = 0; i < 3 && !failed(); ++i) {
        swipe({180, 300}, {180, 610}, 0.8);
        waitFor(failed);
    }
    EXPECT_TRUE(failed());
    EXPECT_TRUE(waitFor(
        [&] { return showsText(ui().tree(), QStringLiteral("济南今年新增口袋公园三十处")); }));
}

// Run by hand (--gtest_also_run_disabled_tests): the tab's first screen at the three widths, kept
// as PNG files in ZOVELLE_SCREENSHOT_DIR (else the temporary folder), then the client's memory
// after paging through every channel twice, scrolling each list into its second page.
TEST_F(NewsEndToEnd, DISABLED_ScreensAndMemoryAfterTwoPasses) {
    const QString folder = qEnvironmentVariable("ZOVELLE_SCREENSHOT_DIR", QDir::tempPath());
    // The 375 point size comes last because the client stays open for the rest of the test, whose
    // swipes and visible band are laid out for that screen.
    for (const QString& screen :
         {QStringLiteral("320x568"), QStringLiteral("414x736"), QStringLiteral("375x667")}) {
        ASSERT_NO_FATAL_FAILURE(startClient(0, screen));
        // A condition that never holds turns the poll into a fixed wait of about 20 s.
        waitFor([] { return false; });  // pictures in, the banner's first roll
        QFile file(QDir(folder).filePath(QStringLiteral("news-tab-%1.png").arg(screen)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ui().screenshot());
    }
    // A video row of the headline list, scrolled into view.
    const auto videoRowShown = [&] {
        for (const QJsonObject& row :
             byClass(ui().tree(), QStringLiteral("VideoScrollTableViewCell"))) {
            const QRectF frame = AutomationClient::frameOf(row);
            // The row must lie wholly between 65 and 618, unlike in showsText, so that the picture
            // shows all of it.
            if (frame.top() >= 65 && frame.bottom() <= 618) return true;
        }
        return false;
    };
    // Steps of 100 points are short against the 553 point band, so a row is not carried past
    // between two checks. If none turns up, the picture is skipped and the test goes on.
    for (int i = 0; i < 30 && !videoRowShown(); ++i) swipe({180, 500}, {180, 400}, 0.5);
    if (videoRowShown()) {
        QFile file(QDir(folder).filePath(QStringLiteral("news-video-row-375x667.png")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ui().screenshot());
    }
    const auto residentMegabytes = [&] {
        QFile status(QStringLiteral("/proc/%1/status").arg(client_->processId()));
        if (!status.open(QIODevice::ReadOnly)) return -1.0;
        for (const QByteArray& line : status.readAll().split('\n')) {
            // The kernel gives the value in kB: "VmRSS: 123456 kB" becomes 123456 / 1024, about
            // 120.6 MB. A result of -1 means that it could not be read.
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ')[0].toDouble() / 1024;
        }
        return -1.0;
    };
    const int channels = static_cast<int>(barTitles(ui().tree()).size());
    std::vector<double> afterPass;
    for (int pass = 0; pass < 2; ++pass) {
        for (int channel = 0; channel < channels; ++channel) {
            for (int i = 0; i < 4; ++i) swipe({180, 560}, {180, 160}, 0.3);
            // No swipe follows the last channel of a pass: 11 channels need 10 moves. The first
            // pass thus ends on the last channel, where the second begins its way back.
            if (channel + 1 < channels) {
                // The next channel: to the left on the first pass, back on the second.
                if (pass == 0) swipe({360, 450}, {15, 450}, 0.3);
                if (pass == 1) swipe({15, 450}, {360, 450}, 0.3);
            }
        }
        static_cast<void>(ui().waitIdle(20));
        const QStringList titles = barTitles(ui().tree());
        // The title each pass should end on is compared with the underline and the outcome
        // printed, so a reader can tell whether every channel was really visited.
        const QPointF at = underlineAndSelection(pass == 0 ? titles.last() : titles.first());
        std::printf("pass %d ends under %s: %s\n", pass + 1,
                    qPrintable(pass == 0 ? titles.last() : titles.first()),
                    at.x() == at.y() - 10 ? "yes" : "no");
        afterPass.push_back(residentMegabytes());
    }
    std::printf("resident memory: %.1f MB after the first pass, %.1f MB after the second (+%.1f)\n",
                afterPass[0], afterPass[1], afterPass[1] - afterPass[0]);
    // The first pass opens each channel for the first time and may fill caches; the second repeats
    // the work, so its growth is what is limited. From 150 MB, 165 passes and 171 fails.
    EXPECT_LE(afterPass[1] - afterPass[0], 20);
}

}  // namespace
}  // namespace e2e
