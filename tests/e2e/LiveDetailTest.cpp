// A live event's page in the running client: it opens with its header, its timeline and its
// comments; entries posted on the server while a reader watches come in with the auto-refresh
// and the new-message tip; popping the page ends the polling (the server's request log shows
// it); and only the author of an entry sees its delete and modify buttons. Screens of the page
// (every kind of entry, the comment tab) at the three widths are taken by hand.

#include "tests/e2e/ClientFixture.h"

#include "tests/support/UITest.h"

#include <sqlite3.h>

#include <QImage>
#include <QJsonArray>

namespace e2e {
namespace {

const QString kReporter = QStringLiteral("13800000002");  // owns the newest sample event
const QString kReader = QStringLiteral("13800000001");
const QString kEvent = QStringLiteral("13");  // the newest: every kind of entry, 25 comments
const QString kTitle = QStringLiteral("泉城广场音乐节");
const QString kTextEntry = QStringLiteral("观众 1+1 人 & 更多朋友正在入场");
const QString kNewEntry = QStringLiteral("突发：舞台灯光全部点亮");

class LiveDetailEndToEnd : public ClientEndToEnd {
  protected:
    /// Starts the client as `phone` (logged out when empty) on a screen of that size.
    void startAt(const QString& phone, const QString& screen = QStringLiteral("375x667")) {
        ASSERT_NO_FATAL_FAILURE(startAs(phone, locatedIn(QStringLiteral("济南市")), screen));
    }

    /// Opens the event's page as an opened notification does, and waits for its timeline.
    void openEvent() {
        ASSERT_TRUE(
            ui().push({{"type", "live"}, {"id", kEvent}}, QStringLiteral("background")).ok());
        ASSERT_TRUE(waitFor([](const QJsonObject& tree) { return shows(tree, kTitle); }))
            << controllers().join(' ').toStdString() << "\n"
            << client_->log().toStdString();
        EXPECT_TRUE(controllers().contains("LiveDetailViewController"));
    }

    bool waitFor(const std::function<bool(const QJsonObject&)>& done, double seconds = 20) const {
        return eventually([&] { return done(ui().tree()); }, seconds);
    }

    static bool shows(const QJsonObject& tree, const QString& text) {
        const auto node = AutomationClient::findByText(tree, text);
        return node && isShown(*node);
    }

    /// Scrolls the timeline up, a screen at a time, until `text` shows (at most eight times).
    bool scrollUntil(const QString& text) const {
        for (int i = 0; i < 8; ++i) {
            if (waitFor([&](const QJsonObject& tree) { return shows(tree, text); }, 2)) return true;
            if (!ui().swipe({160, 520}, {160, 260}, 0.5).ok() || !ui().waitIdle()) return false;
        }
        return shows(ui().tree(), text);
    }

    /// How many timeline requests of the event the server has answered.
    [[nodiscard]] int timelineRequests() const {
        const auto answer = httplib::Client("127.0.0.1", serverPort_).Get("/dev/requests");
        if (!answer || answer->status != 200) return -1;
        int count = 0;
        for (const QJsonValue& request :
             QJsonDocument::fromJson(QByteArray::fromStdString(answer->body))
                 .object()
                 .value("requests")
                 .toArray()) {
            if (request.toObject().value("path").toString() == "live/detailList") ++count;
        }
        return count;
    }

    /// The shown buttons of the timeline with that title.
    [[nodiscard]] int shownButtons(const QString& title) const {
        const QJsonObject tree = ui().tree();
        const auto table = AutomationClient::findById(tree, QStringLiteral("live.timeline"));
        if (!table) return -1;
        std::vector<QJsonObject> buttons;
        collect(*table, QStringLiteral("Button"), buttons);
        return static_cast<int>(std::count_if(buttons.begin(), buttons.end(), [&](const auto& b) {
            return b.value("text").toString() == title && isShown(b);
        }));
    }

    void keep(const QString& name) const {
        EXPECT_TRUE(testing_support::keepScreenshot(QImage::fromData(ui().screenshot()), name));
    }
};

TEST_F(LiveDetailEndToEnd, OpensWithHeaderEntriesAndComments) {
    ASSERT_NO_FATAL_FAILURE(startAt(kReader));
    ASSERT_NO_FATAL_FAILURE(openEvent());
    ASSERT_TRUE(waitFor(
        [](const QJsonObject& tree) { return shows(tree, QStringLiteral("直播员：记者王敏")); }));
    // The event's two streams in the strip over the timeline; further down, a text entry with
    // "+", "&" and spaces shows as it was typed.
    EXPECT_TRUE(shows(ui().tree(), QStringLiteral("机位2")));
    EXPECT_TRUE(scrollUntil(kTextEntry));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapText(QStringLiteral("评论"))));
    ASSERT_TRUE(waitFor([](const QJsonObject& tree) {
        return shows(tree, QStringLiteral("第25条评论：现场气氛真好！"));
    }));
}

TEST_F(LiveDetailEndToEnd, NewEntriesComeWithTheAutoRefreshAndPoppingEndsThePolling) {
    sql("UPDATE live_events SET refreshtime = 2 WHERE id = " + kEvent.toStdString());
    ASSERT_NO_FATAL_FAILURE(startAt(kReader));
    ASSERT_NO_FATAL_FAILURE(openEvent());
    const int first = timelineRequests();
    ASSERT_TRUE(eventually([&] { return timelineRequests() >= first + 2; }, 15))
        << "the reader's timeline is not polled";

    // The reader scrolls down; a reporter posts meanwhile.
    ASSERT_TRUE(ui().swipe({187, 600}, {187, 350}, 0.4).ok());
    ASSERT_TRUE(ui().waitIdle());
    sql("INSERT INTO live_entries (liveid, uid, type, body, date) VALUES (" + kEvent.toStdString() +
        ", 2, '1', '" + QUrl::toPercentEncoding(kNewEntry).toStdString() +
        "', '2026-06-13 12:00')");
    ASSERT_TRUE(waitFor([](const QJsonObject& tree) {
        return shows(tree, QStringLiteral("↑上面有新消息哦"));
    })) << "no tip for the new entry";
    keep(QStringLiteral("e2e-live-tip"));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("live.newMessages"))));
    ASSERT_TRUE(waitFor([](const QJsonObject& tree) { return shows(tree, kNewEntry); }));

    // Back: the page goes, and so does its polling.
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("live.back"))));
    ASSERT_TRUE(
        eventually([&] { return !controllers().contains("LiveDetailViewController"); }, 10));
    const int afterPop = timelineRequests();
    EXPECT_FALSE(eventually([&] { return timelineRequests() > afterPop; }, 7))
        << "the popped page still polls";
}

TEST_F(LiveDetailEndToEnd, OnlyTheAuthorSeesDeleteAndModify) {
    ASSERT_NO_FATAL_FAILURE(startAt(kReporter));
    ASSERT_NO_FATAL_FAILURE(openEvent());
    ASSERT_TRUE(eventually([&] { return shownButtons(QStringLiteral("删除")) > 0; }, 20));
    EXPECT_GT(shownButtons(QStringLiteral("修改描述")) + shownButtons(QStringLiteral("添加描述")),
              0);
    client_->stop();

    ASSERT_NO_FATAL_FAILURE(startAt(kReader));
    ASSERT_NO_FATAL_FAILURE(openEvent());
    ASSERT_TRUE(scrollUntil(kTextEntry));
    EXPECT_EQ(shownButtons(QStringLiteral("删除")), 0);
    EXPECT_EQ(shownButtons(QStringLiteral("修改描述")), 0);
    EXPECT_EQ(shownButtons(QStringLiteral("添加描述")), 0);
}

// Run by hand (--gtest_also_run_disabled_tests) with ZOVELLE_SCREENSHOT_DIR set: the page at
// each width, from the header down the timeline (every kind of entry), and the comment tab.
TEST_F(LiveDetailEndToEnd, DISABLED_ScreensAtEachWidth) {
    for (const char* screen : {"320x568", "375x667", "414x736"}) {
        SCOPED_TRACE(screen);
        const QString size = QString::fromLatin1(screen);
        ASSERT_NO_FATAL_FAILURE(startAt(kReporter, size));
        ASSERT_NO_FATAL_FAILURE(openEvent());
        ASSERT_TRUE(ui().waitIdle());
        keep(QStringLiteral("e2e-live-page-%1-a").arg(size));
        for (const char* part : {"b", "c", "d", "e", "f"}) {
            ASSERT_TRUE(ui().swipe({160, 500}, {160, 250}, 0.5).ok());
            ASSERT_TRUE(ui().waitIdle());
            keep(QStringLiteral("e2e-live-page-%1-%2").arg(size, QString::fromLatin1(part)));
        }
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapText(QStringLiteral("评论"))));
        ASSERT_TRUE(waitFor([](const QJsonObject& tree) {
            return shows(tree, QStringLiteral("第25条评论：现场气氛真好！"));
        }));
        keep(QStringLiteral("e2e-live-comments-%1").arg(size));
        client_->stop();
    }
}

}  // namespace
}  // namespace e2e
