// The user's messages and favourites in the running client, reached from the "me" tab: a message
// marked read, and the one confirmed for deletion deleted although the list reloaded while the
// confirmation was up; a favourite opening its page, and a swiped row removed.

#include "tests/e2e/ClientFixture.h"

#include "tests/support/UITest.h"

#include <sqlite3.h>

#include <QElapsedTimer>
#include <QImage>
#include <QThread>

namespace e2e {
namespace {

const QString kFirst = QStringLiteral("您的爆料已被采纳，感谢参与。");
const QString kSecond = QStringLiteral("您关注的栏目有新的节目更新。");
const QString kNew = QStringLiteral("直播预告：今晚八点泉城夜跑");

class PersonalPagesEndToEnd : public ClientEndToEnd {
  protected:
    void TearDown() override { httplib::Client("127.0.0.1", serverPort_).Delete("/dev/fault"); }

    /// Opens a row of the "me" tab by its id.
    void openFromMeTab(const QString& id) {
        ASSERT_NO_FATAL_FAILURE(openMeTab());
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(id)));
    }

    /// The frame of a text on the favourites page (the news tab under it may show the same
    /// titles); a null rectangle when the page does not show it.
    QRectF onFavourites(const QString& text) const {
        const QJsonObject tree = ui().tree();
        const auto page = AutomationClient::findNode(tree, [](const QJsonObject& node) {
            return node.value("controller").toString() == "MyCollectionViewController";
        });
        if (!page) return {};
        const auto node = AutomationClient::findByText(*page, text);
        return node ? AutomationClient::frameOf(*node) : QRectF();
    }

    void keep(const QString& name) const {
        EXPECT_TRUE(testing_support::keepScreenshot(QImage::fromData(ui().screenshot()), name));
    }
};

TEST_F(PersonalPagesEndToEnd, MessagesMarkReadAndDeleteTheConfirmedOneAfterAReload) {
    ASSERT_NO_FATAL_FAILURE(startAs(kUserWithUnread));
    ASSERT_NO_FATAL_FAILURE(openFromMeTab(QStringLiteral("me.messages")));
    ASSERT_TRUE(waitFor([](const QJsonObject& tree) { return shows(tree, kSecond); }))
        << client_->log().toStdString();
    EXPECT_TRUE(controllers().contains("MessageViewController"));

    // A tap marks the message read on the server.
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapText(kSecond)));
    EXPECT_EQ(query("SELECT isread FROM messages WHERE msg = '" + kSecond.toStdString() + "'"),
              QStringList{"1"});
    keep(QStringLiteral("e2e-messages"));

    // A new message arrives; the next reload is slow, and while it is on its way the user asks to
    // delete the second message. The reload lands under the confirmation and moves the rows.
    sql("INSERT INTO messages (user_id, msg, date, isread) VALUES (1, '" + kNew.toStdString() +
        "', '05-09 08:00', 0)");
    ASSERT_EQ(httplib::Client("127.0.0.1", serverPort_)
                  .Post("/dev/fault", R"({"path": "msg", "fault": "slow:3000", "count": 1})",
                        "application/json")
                  ->status,
              200);
    ASSERT_TRUE(ui().swipe({187, 200}, {187, 480}, 0.6).ok());
    // The second message's delete button, where the tree shows it (null when it does not).
    const auto deleteButton = [&](const QJsonObject& tree) {
        const auto second = AutomationClient::findByText(tree, kSecond);
        if (!second) return QRectF();
        const QRectF label = AutomationClient::frameOf(*second);
        const auto button = AutomationClient::findNode(tree, [&](const QJsonObject& node) {
            const QRectF frame = AutomationClient::frameOf(node);
            return node.value("class").toString() == "Button" &&
                   node.value("text").toString() == "删除" && frame.center().y() > label.top() &&
                   frame.center().y() < label.top() + 70;
        });
        return button ? AutomationClient::frameOf(*button) : QRectF();
    };
    // Let go, the list moves on to its refreshing place: the button is tapped once it stands
    // still, where a person sees it stay, not where it passed a moment before.
    QRectF button;
    int still = 0;
    ASSERT_TRUE(waitFor([&] {
        const QRectF now = deleteButton(ui().tree());
        still = !now.isNull() && now == button ? still + 1 : 0;
        button = now;
        return still >= 2;
    })) << "the delete button did not come to rest: "
        << button.y();
    const AutomationClient::Result tapped = ui().tap(button.center().x(), button.center().y());
    ASSERT_TRUE(tapped.ok()) << tapped.error().toStdString();
    ASSERT_TRUE(waitFor([](const QJsonObject& t) {
        return AutomationClient::findByClass(t, "AlertView").has_value();
    })) << "no confirmation after a tap that touched "
        << tapped.body.constData();
    ASSERT_TRUE(waitFor([](const QJsonObject& t) {
        return AutomationClient::findByText(t, kNew).has_value();
    })) << "the reload did not land";
    const QJsonObject withAlert = ui().tree();
    const auto alert = AutomationClient::findByClass(withAlert, "AlertView");
    ASSERT_TRUE(alert.has_value());
    EXPECT_TRUE(AutomationClient::findByText(*alert, QStringLiteral("确认删除")).has_value());
    const auto confirm = AutomationClient::findByText(*alert, QStringLiteral("删除"));
    ASSERT_TRUE(confirm.has_value());
    keep(QStringLiteral("e2e-messages-confirm"));
    const QPointF at = AutomationClient::frameOf(*confirm).center();
    ASSERT_NO_FATAL_FAILURE(tap(ui().tap(at.x(), at.y())));

    const QStringList left = query("SELECT msg FROM messages WHERE user_id = 1");
    EXPECT_FALSE(left.contains(kSecond));
    EXPECT_TRUE(left.contains(kFirst));
    EXPECT_TRUE(left.contains(kNew));
    const QJsonObject after = ui().tree();
    EXPECT_FALSE(AutomationClient::findByText(after, kSecond).has_value());
    EXPECT_TRUE(shows(after, kFirst));
    EXPECT_TRUE(shows(after, kNew));
}

TEST_F(PersonalPagesEndToEnd, AFavouriteOpensItsPageAndASwipeRemovesIt) {
    const QString article = QStringLiteral("地铁三号线延长线开始铺轨");
    const QString gallery = QStringLiteral("大明湖荷花初开");
    ASSERT_NO_FATAL_FAILURE(startAs(kUserWithUnread));
    ASSERT_NO_FATAL_FAILURE(openFromMeTab(QStringLiteral("me.favourites")));
    ASSERT_TRUE(waitFor([&](const QJsonObject&) { return !onFavourites(gallery).isNull(); }))
        << client_->log().toStdString();

    // The article opens its page; back on the list, which asks for its rows again.
    const QPointF articleRow = onFavourites(article).center();
    ASSERT_NO_FATAL_FAILURE(tap(ui().tap(articleRow.x(), articleRow.y())));
    EXPECT_TRUE(controllers().contains("NewsDetailViewController"))
        << controllers().join(' ').toStdString();
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("article.back"))));
    ASSERT_TRUE(waitFor([&](const QJsonObject&) { return !onFavourites(gallery).isNull(); }));
    EXPECT_FALSE(controllers().contains("NewsDetailViewController"));

    // A swipe to the left on the gallery's row uncovers "取消收藏"; it removes that favourite.
    const double y = onFavourites(gallery).center().y() + 20;
    ASSERT_TRUE(ui().swipe({300, y}, {140, y}, 0.5).ok());
    ASSERT_TRUE(ui().waitIdle());
    ASSERT_TRUE(
        waitFor([](const QJsonObject& tree) { return shows(tree, QStringLiteral("取消收藏")); }));
    keep(QStringLiteral("e2e-favourites-swiped"));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapText(QStringLiteral("取消收藏"))));
    ASSERT_TRUE(waitFor([&](const QJsonObject&) { return onFavourites(gallery).isNull(); }));
    EXPECT_FALSE(onFavourites(article).isNull());
    EXPECT_TRUE(
        query("SELECT title FROM favourites WHERE userid = 1 AND articleid = 1013").isEmpty());
    EXPECT_EQ(query("SELECT COUNT(*) FROM favourites WHERE userid = 1"), QStringList{"12"});
}

}  // namespace
}  // namespace e2e
