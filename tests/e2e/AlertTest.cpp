// Alerts as a person meets them in the running client: one at a time, their texts readable in
// the automation tree, and the tree telling what the launch advertisement covers.

#include "tests/e2e/ClientFixture.h"

#include "tests/support/UITest.h"

#include <QElapsedTimer>
#include <QImage>
#include <QThread>

namespace e2e {
namespace {

using testing_support::AutomationClient;

// The tests here drive a running client by taps and pushed notifications, then judge it from JSON
// snapshots of its automation tree. Each check reads a tree fetched after the action before it,
// since a snapshot does not follow later changes. Alerts are counted as nodes of class AlertView,
// while each node's "covered" flag tells whether something opaque lies over it. Screenshots are
// kept along the way as a record beside the tree checks.
const QString kCityMessage = QStringLiteral("系统检测到您当前的城市是青岛，是否要切换城市");
const QString kPushMessage = QStringLiteral("济南今日有雨，出门带伞");

std::vector<QJsonObject> alertsIn(const QJsonObject& tree) {
    std::vector<QJsonObject> alerts;
    collect(tree, QStringLiteral("AlertView"), alerts);
    return alerts;
}

// Uses EXPECT, so a picture that cannot be kept fails the test but lets its remaining steps run.
void keep(const QByteArray& png, const QString& name) {
    EXPECT_TRUE(testing_support::keepScreenshot(QImage::fromData(png), name));
}

TEST_F(ClientEndToEnd, AlertsComeOneAtATimeWithTheirMessagesInTheTree) {
    // A later start in another city offers that city, with a message and no title.
    ASSERT_NO_FATAL_FAILURE(afterFirstStart([](QJsonObject&) {}));
    // The located name carries the suffix "市", while the message and the stored CurrentCity use
    // the bare "青岛".
    ASSERT_NO_FATAL_FAILURE(startClient(locatedIn(QStringLiteral("青岛市"))));
    QJsonObject tree = ui().tree();
    ASSERT_EQ(alertsIn(tree).size(), 1u) << client_->log().toStdString();
    const auto message = AutomationClient::findByText(tree, kCityMessage);
    ASSERT_TRUE(message.has_value());
    EXPECT_TRUE(isShown(*message));
    EXPECT_FALSE(message->value("covered").toBool());

    // A notification while the city alert is up: its alert waits.
    const QJsonObject payload{{"type", "article"},
                              {"id", "3"},
                              {"catid", "0"},
                              {"aps", QJsonObject{{"alert", kPushMessage}}}};
    ASSERT_TRUE(ui().push(payload, QStringLiteral("active")).ok());
    // Without this wait the tree might be read before the push took effect, and the absence of its
    // alert would prove nothing.
    ASSERT_TRUE(ui().waitIdle());
    tree = ui().tree();
    EXPECT_EQ(alertsIn(tree).size(), 1u);
    EXPECT_TRUE(AutomationClient::findByText(tree, kCityMessage).has_value());
    EXPECT_FALSE(AutomationClient::findByText(tree, kPushMessage).has_value());
    keep(ui().screenshot(), QStringLiteral("e2e-alert-1-city"));

    // The city alert's "切换" is the only one on screen; after it the notification's alert.
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapText(QStringLiteral("切换"))));
    EXPECT_EQ(ui().defaults().value("CurrentCity").toString().toStdString(), "青岛");
    tree = ui().tree();
    ASSERT_EQ(alertsIn(tree).size(), 1u);
    EXPECT_FALSE(AutomationClient::findByText(tree, kCityMessage).has_value());
    EXPECT_TRUE(AutomationClient::findByText(tree, QStringLiteral("最新消息")).has_value());
    EXPECT_TRUE(AutomationClient::findByText(tree, kPushMessage).has_value());
    keep(ui().screenshot(), QStringLiteral("e2e-alert-2-notification"));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapText(QStringLiteral("忽略"))));
    // An empty result shows that nothing else was queued behind the two alerts.
    EXPECT_TRUE(alertsIn(ui().tree()).empty());
}

TEST_F(ClientEndToEnd, AnAlertOverAPageWithTextHidesThatTextUnderItsBody) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapText(QStringLiteral("我的"))));
    ASSERT_TRUE(ui().push({{"type", "article"},
                           {"id", "3"},
                           {"catid", "0"},
                           {"aps", QJsonObject{{"alert", kPushMessage}}}},
                          QStringLiteral("active"))
                    .ok());
    ASSERT_TRUE(ui().waitIdle());
    const QJsonObject tree = ui().tree();
    const auto alerts = alertsIn(tree);
    ASSERT_EQ(alerts.size(), 1u);
    keep(ui().screenshot(), QStringLiteral("e2e-alert-over-page"));
    // The alert's body is opaque: what lies wholly under it is covered; its own texts are not.
    const auto body = AutomationClient::findNode(alerts[0], [](const QJsonObject& node) {
        // A View with fewer than three children is passed over and the search goes on, so a plain
        // wrapper is not taken for the body.
        return node.value("class").toString() == "View" &&
               node.value("children").toArray().size() >= 3;
    });
    ASSERT_TRUE(body.has_value());
    const QRectF box = AutomationClient::frameOf(*body);
    int under = 0;
    // The search serves as a full walk: the predicate returns false for every node, so it never
    // stops early and its result is dropped.
    static_cast<void>(AutomationClient::findNode(tree, [&](const QJsonObject& node) {
        const QRectF frame = AutomationClient::frameOf(node);
        if (node.value("text").toString().isEmpty() || !isShown(node)) return false;
        // Nodes are JSON values without identity, so membership in the alert is decided by equal
        // content, found by searching the alert's subtree again for each text.
        const bool inAlert = AutomationClient::findNode(alerts[0], [&](const QJsonObject& n) {
                                 return n == node;
                             }).has_value();
        if (inAlert) {
            EXPECT_FALSE(node.value("covered").toBool())
                << node.value("text").toString().toStdString();
        } else if (box.contains(frame)) {
            ++under;
            EXPECT_TRUE(node.value("covered").toBool())
                << node.value("text").toString().toStdString();
        }
        return false;
    }));
    // Guards against an empty pass: with no page text under the body, the covered check above
    // would never have run.
    EXPECT_GT(under, 0) << "a text of the page lies under the alert";
}

TEST_F(ClientEndToEnd, TheLaunchAdvertisementCoversTheTabBarUntilItGoes) {
    ASSERT_NO_FATAL_FAILURE(makeClient());
    const auto problem = client_->start(30, false);
    // The problem text is dereferenced only when the assertion fails, which is exactly when the
    // optional holds one.
    ASSERT_FALSE(problem.has_value()) << problem->toStdString();
    // Fetches a new tree on each call, so it can be polled. A tab missing from the tree reads as
    // not covered, so the first check needs the tab both present and covered.
    const auto tabCovered = [&] {
        const auto tab = AutomationClient::findByText(ui().tree(), QStringLiteral("我的"));
        return tab.has_value() && tab->value("covered").toBool();
    };
    EXPECT_TRUE(tabCovered());
    EXPECT_TRUE(eventually([&] { return !tabCovered(); }, 30));
}

}  // namespace
}  // namespace e2e
