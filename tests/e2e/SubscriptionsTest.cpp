// The subscriptions page in the running client: a logged-in user adds columns on the add and
// remove screen, finds them on the page in the server's order, sees an order set elsewhere and
// removes one, the server keeping the order; a logged-out user meets the login page; after a
// restart without the content server the page shows the user's offline copy, and another user
// on the same device never sees it.

#include "tests/e2e/ClientFixture.h"

#include "tests/support/UITest.h"

#include <sqlite3.h>

#include <QImage>

namespace e2e {
namespace {

const QString kJinan = QStringLiteral("济南");
const QString kHeadline = QStringLiteral("头条");
const QString kSports = QStringLiteral("体育");

class SubscriptionsEndToEnd : public ClientEndToEnd {
  protected:
    /// The catids the server keeps for user `user`, in the user's order.
    [[nodiscard]] QStringList storedOrder(int user) const {
        return query("SELECT catid FROM subscriptions WHERE user_id = " + std::to_string(user) +
                     " ORDER BY position");
    }

    /// The column titles the subscriptions page shows, top to bottom.
    [[nodiscard]] QStringList pageColumns() const {
        const auto table =
            AutomationClient::findById(ui().tree(), QStringLiteral("subscriptions.table"));
        if (!table || !isShown(*table)) return {};
        std::vector<QJsonObject> labels;
        collect(*table, QStringLiteral("Label"), labels);
        std::vector<std::pair<double, QString>> titles;
        for (const QJsonObject& label : labels) {
            const QRectF frame = AutomationClient::frameOf(label);
            // The column title is the 17-point label beside the orange marker.
            if (frame.x() == 33 && frame.width() == 210 && isShown(label))
                titles.emplace_back(frame.y(), label.value("text").toString());
        }
        std::sort(titles.begin(), titles.end());
        QStringList names;
        for (const auto& [y, name] : titles) names << name;
        return names;
    }

    [[nodiscard]] bool emptyStateShown() const {
        const auto empty =
            AutomationClient::findById(ui().tree(), QStringLiteral("subscriptions.emptyButton"));
        return empty && isShown(*empty);
    }

    /// Moves the news tab's pager to the subscriptions page.
    void openSubscriptions() {
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapText(QStringLiteral("订阅"))));
        ASSERT_TRUE(waitFor([&] {
            const auto cover =
                AutomationClient::findById(ui().tree(), QStringLiteral("subscriptions.table"));
            return cover && isShown(*cover);
        })) << client_->log().toStdString();
    }

    void keep(const QString& name) const {
        EXPECT_TRUE(testing_support::keepScreenshot(QImage::fromData(ui().screenshot()), name));
    }

    /// Taps a column's add or remove button on the add and remove screen and waits for the
    /// server to have answered it.
    void tapColumnButton(const QString& catid, const QString& method) {
        const int before = serverRequests(method, QStringLiteral("subscribe"));
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("manager.button.") + catid)));
        ASSERT_TRUE(
            waitFor([&] { return serverRequests(method, QStringLiteral("subscribe")) > before; }));
        ASSERT_TRUE(ui().waitIdle());
    }
};

TEST_F(SubscriptionsEndToEnd, AUserSubscribesSeesTheColumnsInTheServersOrderAndRemovesOne) {
    ASSERT_NO_FATAL_FAILURE(startAs(kUserWithUnread));
    ASSERT_NO_FATAL_FAILURE(openSubscriptions());
    ASSERT_TRUE(waitFor([&] { return emptyStateShown(); })) << client_->log().toStdString();
    keep(QStringLiteral("e2e-subscriptions-empty"));

    // The empty state's button passes the login check and opens the add and remove screen.
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("subscriptions.emptyButton"))));
    ASSERT_TRUE(waitFor([&] {
        return AutomationClient::findById(ui().tree(), QStringLiteral("manager.button.8"))
            .has_value();
    })) << controllers().join(' ').toStdString();
    EXPECT_TRUE(controllers().contains("PMangerViewController"));
    ASSERT_NO_FATAL_FAILURE(tapColumnButton(QStringLiteral("8"), QStringLiteral("PUT")));
    ASSERT_NO_FATAL_FAILURE(tapColumnButton(QStringLiteral("0"), QStringLiteral("PUT")));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapText(QStringLiteral("生活"))));
    ASSERT_NO_FATAL_FAILURE(tapColumnButton(QStringLiteral("4"), QStringLiteral("PUT")));
    EXPECT_EQ(storedOrder(1), QStringList({"8", "0", "4"}));
    keep(QStringLiteral("e2e-subscriptions-manager"));

    // Back on the page, which loads the list again: the columns in the order they were added.
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("back"))));
    // The third row lies below the screen.
    ASSERT_TRUE(waitFor([&] {
        return pageColumns() == QStringList({kJinan, kHeadline});
    })) << pageColumns().join(' ').toStdString();
    EXPECT_FALSE(emptyStateShown());
    const auto header = AutomationClient::findByText(ui().tree(), QStringLiteral("共订阅3个栏目"));
    EXPECT_TRUE(header && isShown(*header));
    keep(QStringLiteral("e2e-subscriptions-page"));

    // Another device orders them anew; the next pull shows that order.
    (void)query(
        "UPDATE subscriptions SET position = CASE catid WHEN '4' THEN 1 WHEN '8' THEN 2 "
        "ELSE 3 END WHERE user_id = 1");
    ASSERT_EQ(storedOrder(1), QStringList({"4", "8", "0"}));
    ASSERT_TRUE(ui().swipe({187, 250}, {187, 520}, 0.6).ok());
    ASSERT_TRUE(waitFor([&] {
        return pageColumns() == QStringList({kSports, kJinan});
    })) << pageColumns().join(' ').toStdString();

    // Removing one on the add and remove screen's "我的订阅" keeps the others' order.
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("subscriptions.add"))));
    ASSERT_TRUE(waitFor([&] { return controllers().contains("PMangerViewController"); }));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapText(QStringLiteral("我的订阅"))));
    ASSERT_TRUE(waitFor([&] {
        return AutomationClient::findById(ui().tree(), QStringLiteral("manager.button.8"))
            .has_value();
    }));
    ASSERT_NO_FATAL_FAILURE(tapColumnButton(QStringLiteral("8"), QStringLiteral("DELETE")));
    EXPECT_EQ(storedOrder(1), QStringList({"4", "0"}));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("back"))));
    ASSERT_TRUE(waitFor([&] {
        return pageColumns() == QStringList({kSports, kHeadline});
    })) << pageColumns().join(' ').toStdString();
}

TEST_F(SubscriptionsEndToEnd, ALoggedOutUserMeetsTheLoginPage) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    ASSERT_NO_FATAL_FAILURE(openSubscriptions());
    ASSERT_TRUE(waitFor([&] { return emptyStateShown(); }));
    EXPECT_EQ(serverRequests(QStringLiteral("GET"), QStringLiteral("article/my")), 0);
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("subscriptions.emptyButton"))));
    ASSERT_TRUE(waitFor([&] { return controllers().contains("LoginViewController"); }))
        << controllers().join(' ').toStdString();
    EXPECT_FALSE(controllers().contains("PMangerViewController"));
}

class EmptySubscriptionScreens : public SubscriptionsEndToEnd,
                                 public testing::WithParamInterface<const char*> {};

// At every screen the empty state's button lies whole on the screen and above the tab bar, and a
// finger on it reaches it: the login page opens, not another tab.
TEST_P(EmptySubscriptionScreens, TheEmptyStatesButtonIsAboveTheTabBar) {
    const QString screen = QString::fromLatin1(GetParam());
    ASSERT_NO_FATAL_FAILURE(startClient(locatedIn(QStringLiteral("济南市")), screen));
    ASSERT_NO_FATAL_FAILURE(openSubscriptions());
    ASSERT_TRUE(waitFor([&] { return emptyStateShown(); }));
    ASSERT_TRUE(ui().waitIdle());
    const QJsonObject tree = ui().tree();
    const auto button =
        AutomationClient::findById(tree, QStringLiteral("subscriptions.emptyButton"));
    const auto tab = AutomationClient::findById(tree, QStringLiteral("tabbar.0"));
    ASSERT_TRUE(button && tab);
    const QRectF frame = AutomationClient::frameOf(*button);
    const double tabBarTop = AutomationClient::frameOf(*tab).top();
    EXPECT_GT(frame.height(), 0);
    EXPECT_GE(frame.top(), 65) << "below the channel bar";
    EXPECT_LE(frame.bottom(), tabBarTop);
    keep(QStringLiteral("e2e-subscriptions-empty-") + screen.section(u'x', 0, 0));

    ASSERT_TRUE(ui().tap(frame.center().x(), frame.center().y()).ok());
    ASSERT_TRUE(waitFor([&] { return controllers().contains("LoginViewController"); }))
        << controllers().join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Widths, EmptySubscriptionScreens,
                         testing::Values("320x568", "375x667", "414x736"));

TEST_F(SubscriptionsEndToEnd, WithoutTheServerTheOfflineCopyShowsOnlyToItsUser) {
    for (const char* catid : {"33", "5"}) {
        (void)query(
            std::string("INSERT INTO subscriptions (user_id, catid, position) VALUES (1, '") +
            catid + "', (SELECT COUNT(*) FROM subscriptions))");
    }
    ASSERT_EQ(storedOrder(1), QStringList({"33", "5"}));
    ASSERT_NO_FATAL_FAILURE(startAs(kUserWithUnread));
    ASSERT_NO_FATAL_FAILURE(openSubscriptions());
    const QStringList columns = {QStringLiteral("时政"), QStringLiteral("娱乐")};
    ASSERT_TRUE(waitFor([&] { return pageColumns() == columns; }))
        << pageColumns().join(' ').toStdString();
    stopClient();

    // The content server goes away; the same user starts the client again.
    server_->stop();
    ASSERT_NO_FATAL_FAILURE(startClient());
    ASSERT_NO_FATAL_FAILURE(openSubscriptions());
    ASSERT_TRUE(waitFor([&] { return pageColumns() == columns; }))
        << pageColumns().join(' ').toStdString();
    keep(QStringLiteral("e2e-subscriptions-offline"));
    stopClient();

    // Another user's record on the device (no logout in between): the empty state, never the
    // first user's columns.
    QJsonObject defaults = readDefaultsFile(dataDir());
    QJsonObject other = defaults.value("UserInfo").toObject();
    other.insert("id", "2");
    other.insert("phone", kUserWithoutUnread);
    other.insert("hash", "h-of-another-user");
    defaults.insert("UserInfo", other);
    ASSERT_TRUE(writeDefaultsFile(dataDir(), defaults));
    ASSERT_NO_FATAL_FAILURE(startClient());
    ASSERT_NO_FATAL_FAILURE(openSubscriptions());
    ASSERT_TRUE(waitFor([&] { return emptyStateShown(); }));
    EXPECT_TRUE(pageColumns().isEmpty()) << pageColumns().join(' ').toStdString();
}

class SubscriptionScreens : public SubscriptionsEndToEnd,
                            public testing::WithParamInterface<const char*> {};

// The page with columns of four, two and one items, and the add and remove screen, at each
// screen width; kept as screenshots to look at.
TEST_P(SubscriptionScreens, PageAndManagerAtEachWidth) {
    for (const char* catid : {"0", "4", "33"}) {
        (void)query(
            std::string("INSERT INTO subscriptions (user_id, catid, position) VALUES (1, '") +
            catid + "', (SELECT COUNT(*) FROM subscriptions))");
    }
    // A column of one item, one of two.
    (void)query(
        "DELETE FROM articles WHERE catid = '33' AND id NOT IN (SELECT id FROM articles WHERE "
        "catid = '33' ORDER BY id LIMIT 1)");
    const QString screen = QString::fromLatin1(GetParam());
    const QString width = screen.section(u'x', 0, 0);
    ASSERT_NO_FATAL_FAILURE(startAs(kUserWithUnread, locatedIn(QStringLiteral("济南市")), screen));
    ASSERT_NO_FATAL_FAILURE(openSubscriptions());
    ASSERT_TRUE(waitFor([&] { return pageColumns().size() >= 2; }))
        << pageColumns().join(' ').toStdString();
    ASSERT_TRUE(ui().waitIdle());
    keep(QStringLiteral("e2e-subscriptions-page-") + width);
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("subscriptions.add"))));
    ASSERT_TRUE(waitFor([&] {
        return AutomationClient::findById(ui().tree(), QStringLiteral("manager.button.8"))
            .has_value();
    }));
    ASSERT_TRUE(ui().waitIdle());
    keep(QStringLiteral("e2e-subscriptions-manager-") + width);
}

INSTANTIATE_TEST_SUITE_P(Widths, SubscriptionScreens,
                         testing::Values("320x568", "375x667", "414x736"));

}  // namespace
}  // namespace e2e
