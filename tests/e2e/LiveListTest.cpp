// The live-event lists in the running client: the "直播" tab lists every event over two pages,
// once each, also when a new event pushed a row of page 1 onto page 2; the user's own list
// deletes the event that was confirmed although the list reloaded while the confirmation was up;
// and the server refuses a change to another user's event. Screens of the tab at the three
// widths go to ZOVELLE_SCREENSHOT_DIR.

#include "tests/e2e/ClientFixture.h"

#include "tests/support/UITest.h"

#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <QImage>

#include <algorithm>

namespace e2e {
namespace {

const QString kReporter = QStringLiteral("13800000002");  // owns most sample events
const QString kReader = QStringLiteral("13800000001");
const QString kNewest = QStringLiteral("泉城广场音乐节");
const QString kOldest = QStringLiteral("春季马拉松赛道直击");

class LiveListEndToEnd : public ClientEndToEnd {
  protected:
    void TearDown() override { httplib::Client("127.0.0.1", serverPort_).Delete("/dev/fault"); }

    /// How many shown labels of the list's table hold `text`.
    static int countInList(const QJsonObject& tree, const QString& text) {
        const auto table = AutomationClient::findById(tree, QStringLiteral("liveEvents"));
        if (!table) return 0;
        std::vector<QJsonObject> labels;
        collect(*table, QStringLiteral("Label"), labels);
        return static_cast<int>(std::count_if(labels.begin(), labels.end(), [&](const auto& n) {
            return n.value("text").toString() == text && isShown(n);
        }));
    }

    void openLiveTab() {
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("tabbar.2"))));
        ASSERT_TRUE(waitFor([](const QJsonObject& tree) { return shows(tree, kNewest); }))
            << controllers().join(' ').toStdString() << "\n"
            << client_->log().toStdString();
    }

    /// Swipes the list up until `text` shows, at most `swipes` times.
    bool scrollTo(const QString& text, int swipes = 12) {
        for (int i = 0; i < swipes; ++i) {
            if (shows(ui().tree(), text)) return true;
            if (!ui().swipe({187, 520}, {187, 160}, 0.3).ok()) return false;
            if (!ui().waitIdle()) return false;
        }
        return shows(ui().tree(), text);
    }

    void keep(const QString& name) const {
        EXPECT_TRUE(testing_support::keepScreenshot(QImage::fromData(ui().screenshot()), name));
    }
};

TEST_F(LiveListEndToEnd, TheLiveTabListsEveryEventOnceOverTwoPages) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    ASSERT_NO_FATAL_FAILURE(openLiveTab());
    EXPECT_TRUE(controllers().contains("LiveViewController"));
    EXPECT_EQ(serverRequests("GET", "live"), 1);

    // A new event comes before page 2: page 2 now repeats the last row of page 1.
    const QString lastOfPageOne = query(
                                      "SELECT title FROM live_events ORDER BY id DESC LIMIT 1 "
                                      "OFFSET 9")
                                      .value(0);
    sql("INSERT INTO live_events (uid, title, litpic, date) VALUES (2, '新来的直播', '', "
        "'2026-07-01')");
    ASSERT_TRUE(scrollTo(kOldest)) << "page 2 did not come";
    EXPECT_GE(serverRequests("GET", "live"), 2);
    ASSERT_TRUE(scrollTo(lastOfPageOne, 3) || shows(ui().tree(), lastOfPageOne));
    const QJsonObject tree = ui().tree();
    EXPECT_EQ(countInList(tree, lastOfPageOne), 1);
    EXPECT_EQ(countInList(tree, kOldest), 1);
    keep(QStringLiteral("e2e-live-page2"));
}

TEST_F(LiveListEndToEnd, MyListDeletesTheConfirmedEventAfterAReload) {
    ASSERT_NO_FATAL_FAILURE(startAs(kReporter));
    ASSERT_NO_FATAL_FAILURE(openMeTab());
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("me.live"))));
    ASSERT_TRUE(waitFor([](const QJsonObject& tree) { return shows(tree, kNewest); }))
        << controllers().join(' ').toStdString();
    const QString confirmedId =
        query("SELECT id FROM live_events WHERE title = '" + kNewest.toStdString() + "'").value(0);

    // A new event arrives; the next reload is slow, and while it is on its way the user asks to
    // delete the top row. The reload lands under the confirmation and moves the rows down.
    const QString arriving = QStringLiteral("刚刚发起的直播");
    sql("INSERT INTO live_events (uid, title, litpic, date) VALUES (2, '" + arriving.toStdString() +
        "', '', '2026-07-01')");
    ASSERT_EQ(httplib::Client("127.0.0.1", serverPort_)
                  .Post("/dev/fault", R"({"path": "live/my", "fault": "slow:3000", "count": 1})",
                        "application/json")
                  ->status,
              200);
    ASSERT_TRUE(ui().swipe({187, 200}, {187, 480}, 0.6).ok());
    const QJsonObject tree = ui().tree();
    const auto title = AutomationClient::findByText(tree, kNewest);
    ASSERT_TRUE(title.has_value());
    const QRectF titleFrame = AutomationClient::frameOf(*title);
    const auto button = AutomationClient::findNode(tree, [&](const QJsonObject& node) {
        const QRectF frame = AutomationClient::frameOf(node);
        return node.value("id").toString() == "delete" && isShown(node) &&
               frame.center().y() < titleFrame.top() && frame.center().y() > titleFrame.top() - 120;
    });
    ASSERT_TRUE(button.has_value());
    const QPointF at = AutomationClient::frameOf(*button).center();
    ASSERT_TRUE(ui().tap(at.x(), at.y()).ok());
    ASSERT_TRUE(waitFor([](const QJsonObject& t) {
        return AutomationClient::findByClass(t, "AlertView").has_value();
    }));
    ASSERT_TRUE(waitFor([&](const QJsonObject& t) { return shows(t, arriving); }))
        << "the reload did not land";
    const auto alert = AutomationClient::findByClass(ui().tree(), "AlertView");
    ASSERT_TRUE(alert.has_value());
    EXPECT_TRUE(AutomationClient::findByText(*alert, QStringLiteral("确认删除")).has_value());
    keep(QStringLiteral("e2e-live-mine-confirm"));
    const auto confirm = AutomationClient::findByText(*alert, QStringLiteral("删除"));
    ASSERT_TRUE(confirm.has_value());
    const QPointF confirmAt = AutomationClient::frameOf(*confirm).center();
    ASSERT_NO_FATAL_FAILURE(tap(ui().tap(confirmAt.x(), confirmAt.y())));

    ASSERT_TRUE(waitFor([&](const QJsonObject& t) { return !shows(t, kNewest); }));
    EXPECT_TRUE(shows(ui().tree(), arriving));
    EXPECT_TRUE(
        query("SELECT id FROM live_events WHERE id = " + confirmedId.toStdString()).isEmpty());
    EXPECT_EQ(
        query("SELECT COUNT(*) FROM live_events WHERE title = '" + arriving.toStdString() + "'"),
        QStringList{"1"});
}

TEST_F(LiveListEndToEnd, TheServerRefusesAnotherUsersChange) {
    ASSERT_NO_FATAL_FAILURE(startAs(kReader));
    ASSERT_NO_FATAL_FAILURE(openLiveTab());
    // The reader's session, asking to delete the reporter's event and to post to it.
    const QString hash = logIn(kReader).value("hash").toString();
    const std::string id =
        query("SELECT id FROM live_events WHERE title = '" + kNewest.toStdString() + "'")
            .value(0)
            .toStdString();
    httplib::Client http("127.0.0.1", serverPort_);
    const auto removed = http.Delete("/v2/live?hash=" + hash.toStdString() + "&id=" + id);
    ASSERT_TRUE(removed);
    EXPECT_EQ(nlohmann::json::parse(removed->body)["status"], 0) << removed->body;
    const auto posted = http.Post("/v2/live/word?hash=" + hash.toStdString(),
                                  httplib::Params{{"liveid", id}, {"body", "x"}});
    ASSERT_TRUE(posted);
    EXPECT_EQ(nlohmann::json::parse(posted->body)["status"], 0) << posted->body;
    EXPECT_EQ(query("SELECT COUNT(*) FROM live_events WHERE id = " + id), QStringList{"1"});
    // The list still shows the event after a pull.
    ASSERT_TRUE(ui().swipe({187, 200}, {187, 480}, 0.6).ok());
    ASSERT_TRUE(ui().waitIdle());
    EXPECT_TRUE(waitFor([](const QJsonObject& t) { return shows(t, kNewest); }));
}

TEST_F(LiveListEndToEnd, TheTabAtEachScreenWidth) {
    for (const char* screen : {"375x667", "414x736", "320x568"}) {
        SCOPED_TRACE(screen);
        ASSERT_NO_FATAL_FAILURE(
            startClient(locatedIn(QStringLiteral("济南市")), QString::fromLatin1(screen)));
        ASSERT_NO_FATAL_FAILURE(openLiveTab());
        // The covers come from the client's disk cache after the first width.
        ASSERT_TRUE(ui().waitIdle(20));
        keep(QStringLiteral("e2e-live-%1").arg(QString::fromLatin1(screen)));
    }
}

}  // namespace
}  // namespace e2e
