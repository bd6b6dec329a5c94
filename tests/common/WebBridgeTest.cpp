// The "ios:" bridge: which links are calls, who may call, and that an allowed call runs its
// action on the next turn of the event loop while no bridge link is ever loaded.

#include "tests/support/AppTest.h"

#include "common/WebBridge.h"

#include <QUrlQuery>

using common::WebBridge;

namespace {

class WebBridgeTest : public testing_support::AppTest {
  protected:
    QString own(const QString& path) const {
        return QString::fromStdString(server_.baseURL()).chopped(1) + path;
    }
};

TEST_F(WebBridgeTest, OnlyTheMainFrameOfAnOwnPageCallsARegisteredAction) {
    QStringList heard;
    WebBridge bridge(QStringLiteral("TestPage"));
    bridge.on("openPayView", [&](const QString& text) { heard << "pay " + text; });
    bridge.on("back", [&](const QString& text) { heard << "old " + text; });
    bridge.on("back", [&](const QString& text) { heard << "back " + text; });

    const QUrl ownPage(own("/web/bridge/pay"));
    const QUrl foreignPage(
        QStringLiteral("http://localhost:%1/web/bridge/pay").arg(QUrl(own("/")).port()));
    const struct {
        const char* name;
        QString link;
        bool mainFrame;
        QUrl page;
        bool loads;
        QStringList heard;
    } cases[] = {
        {"a plain address loads", own("/web/next.html"), true, ownPage, true, {}},
        {"an own page pays",
         "ios:openPayView:weixin:A1",
         true,
         ownPage,
         false,
         {"pay ios:openPayView:weixin:A1"}},
        {"the later registration counts", "ios:back", true, ownPage, false, {"back ios:back"}},
        {"an unknown action does nothing", "ios:format:c", true, ownPage, false, {}},
        {"a frame inside an own page may not call", "ios:back", false, ownPage, false, {}},
        {"another site may not call", "ios:openPayView:weixin:A1", true, foreignPage, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        ui::WebNavigation navigation;
        navigation.url = QUrl(c.link);
        navigation.isMainFrame = c.mainFrame;
        navigation.pageURL = c.page;
        EXPECT_EQ(bridge.shouldStartLoad(navigation), c.loads);
        EXPECT_TRUE(heard.isEmpty());  // never inside the web view's own call
        advance(0.1);
        EXPECT_EQ(heard, c.heard);
    }

    const auto call = WebBridge::parse(QUrl("ios:openPayView:zhifubao:B2"));
    ASSERT_TRUE(call);
    EXPECT_EQ(call->action, "openPayView");
    EXPECT_EQ(call->text, "ios:openPayView:zhifubao:B2");
    EXPECT_FALSE(WebBridge::parse(QUrl("https://ios.example/openPayView")));
}

TEST_F(WebBridgeTest, OwnPagesAloneGetTheWebIdentity) {
    const QString foreign = QStringLiteral("http://localhost:1/a?b=1");
    EXPECT_EQ(common::addressWithWebIdentity(foreign), foreign);
    EXPECT_EQ(common::addressWithWebIdentity(own("/a?b=1")), own("/a?b=1&__id=&_platform=ios"));
    logIn({{"id", "7"}, {"hash", "h"}});
    const QUrlQuery query(QUrl(common::addressWithWebIdentity(own("/a"))));
    EXPECT_FALSE(query.queryItemValue("__id").isEmpty());
    EXPECT_EQ(query.queryItemValue("_platform"), "ios");
}

TEST(WebAddressTest, OnlyHttpAndHttpsAddressesWithAHostAreWebAddresses) {
    const struct {
        const char* text;
        bool web;
    } cases[] = {
        {"http://example.com/a", true}, {"HTTPS://example.com", true},
        {"ftp://example.com/a", false}, {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},  {"http://", false},
        {"example.com/a", false},       {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(common::isWebAddress(QString::fromLatin1(c.text)), c.web) << c.text;
        EXPECT_EQ(common::isWebAddress(QUrl(QString::fromLatin1(c.text))), c.web) << c.text;
    }
    // Read strictly, a text with a space is no address; an address already parsed leniently is.
    EXPECT_FALSE(common::isWebAddress(QStringLiteral("http://example.com/a b")));
    EXPECT_TRUE(common::isWebAddress(QUrl(QStringLiteral("http://example.com/a b"))));
}

}  // namespace
