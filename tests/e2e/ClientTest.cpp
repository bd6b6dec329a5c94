// The whole client against the local content server, driven through its automation interface:
// the root screen, the stored defaults of a first and a later start, the unread mark, the login
// gate, notifications, links, payment returns and the life cycle.

#include "tests/e2e/ClientFixture.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <functional>

namespace e2e {
namespace {

TEST_F(ClientEndToEnd, RootScreenShowsTheFiveTabsLeftToRight) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    std::vector<QJsonObject> buttons;
    collect(ui().tree(), QStringLiteral("MiuButton"), buttons);
    std::sort(buttons.begin(), buttons.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return AutomationClient::frameOf(a).x() < AutomationClient::frameOf(b).x();
    });
    QJsonArray titles;
    for (const QJsonObject& button : buttons) {
        EXPECT_TRUE(isShown(button));
        titles.append(firstText(button));
    }
    EXPECT_EQ(str(titles), str(kTabTitles));
}

// The web engine is a module of its own: the root screen's first frame comes without it, and
// only once the first list has come and the client is idle is it readied for the first page.
TEST_F(ClientEndToEnd, TheWebEngineIsUnloadedAtTheFirstFrameAndReadiedOnceIdle) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    const auto mapped = [this] {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(client_->processId()));
        return maps.open(QIODevice::ReadOnly) ? QString::fromUtf8(maps.readAll()) : QString();
    };
    const QString log = client_->log();
    const qsizetype firstFrame = log.indexOf(QStringLiteral("first frame of the root screen"));
    ASSERT_GE(firstFrame, 0) << log.toStdString();
    EXPECT_TRUE(log.mid(firstFrame, log.indexOf(u'\n', firstFrame) - firstFrame)
                    .contains(QStringLiteral("web engine not loaded")))
        << log.toStdString();
    EXPECT_TRUE(mapped().contains(QStringLiteral("libQt6Widgets")));

    (void)eventually(
        [&] { return client_->log().contains(QStringLiteral("web engine ready ahead")); }, 60);
    const QString later = client_->log();
    ASSERT_TRUE(later.contains(QStringLiteral("web engine ready ahead"))) << later.toStdString();
    // Readied after the root screen's first list had come, not during it.
    EXPECT_GT(later.indexOf(QStringLiteral("web engine module opened ahead")), firstFrame);
    EXPECT_TRUE(mapped().contains(QStringLiteral("libQt6WebEngineCore")));
    EXPECT_TRUE(mapped().contains(QStringLiteral("libzovelle_web")));
    // The client still answers and shows its root screen.
    EXPECT_TRUE(ui().waitIdle(30));
}

// The media engine, the ciphers, the codes and the MP3 encoder are modules of their own too,
// opened with the first movie player or camera, cipher, code read or drawn, and recording: the
// root screen needs none, so neither they nor zxing's, qrencode's or LAME's libraries are mapped.
// The media engine alone is loaded ahead, on a worker, once the client is idle after its first
// frame, so that the first page with a player does not wait for GStreamer: until the client
// logs that, neither it nor GStreamer nor the sound server's library is mapped.
TEST_F(ClientEndToEnd, RootScreenLeavesTheModulesItDoesNotNeedUnloaded) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    ASSERT_TRUE(ui().waitIdle());
    const auto mapped = [this] {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(client_->processId()));
        return maps.open(QIODevice::ReadOnly) ? QString::fromUtf8(maps.readAll()) : QString();
    };
    const QString early = mapped();
    const QString log = client_->log();  // read after the maps: it tells what they may hold
    EXPECT_TRUE(early.contains(QStringLiteral("libQt6Widgets")));
    for (const char* library : {"libQt6Multimedia", "libzovelle_crypto", "libzovelle_codes",
                                "libZXing", "libqrencode", "libzovelle_mp3", "libmp3lame"}) {
        EXPECT_FALSE(early.contains(QLatin1String(library))) << library;
    }
    const qsizetype firstFrame = log.indexOf(QStringLiteral("first frame of the root screen"));
    const qsizetype loading = log.indexOf(QStringLiteral("media engine loading ahead"));
    ASSERT_GE(firstFrame, 0) << log.toStdString();
    if (loading < 0) {
        for (const char* library : {"libzovelle_av", "libgst", "libpulse"}) {
            EXPECT_FALSE(early.contains(QLatin1String(library))) << library;
        }
    } else {
        EXPECT_GT(loading, firstFrame) << log.toStdString();
    }

    // Loaded ahead once idle, and the client still answers.
    ASSERT_TRUE(eventually(
        [&] { return client_->log().contains(QStringLiteral("media engine ready ahead")); }, 60))
        << client_->log().toStdString();
    const QString later = mapped();
    EXPECT_TRUE(later.contains(QStringLiteral("libzovelle_av")));
    EXPECT_TRUE(later.contains(QStringLiteral("libgst")));
    EXPECT_TRUE(ui().waitIdle(30));
}

// The HTTP transport and the MP3 encoder are modules too, opened on a worker by the first request
// and by the first recording: the program itself links neither QtNetwork nor LAME, so the loader
// does not map them before main().
TEST(ClientProgram, DoesNotLinkTheLibrariesOfItsModules) {
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(ZOVELLE_CLIENT_BINARY)});
    ASSERT_TRUE(ldd.waitForFinished(30000));
    const QString linked = QString::fromUtf8(ldd.readAllStandardOutput());
    ASSERT_TRUE(linked.contains(QStringLiteral("libQt6Core"))) << linked.toStdString();
    for (const char* library : {"libQt6Network", "libmp3lame"}) {
        EXPECT_FALSE(linked.contains(QLatin1String(library))) << library;
    }
}

TEST_F(ClientEndToEnd, FirstStartWritesTheDefaults) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    const QJsonObject defaults = ui().defaults();
    EXPECT_TRUE(defaults.value("firstStart").toBool());
    EXPECT_EQ(str(defaults.value("TopBase")), str(texts({"头条", "订阅", "济南"})));
    EXPECT_EQ(str(defaults.value("TopList")), str(kChannels));
    EXPECT_EQ(str(defaults.value("BottomList")), "[]");
    EXPECT_EQ(defaults.value("ColumnList").toObject().size(), 8);
    EXPECT_EQ(defaults.value("ColumnList").toObject().value("时政").toString(), "33");
    EXPECT_EQ(defaults.value("CityList").toObject().size(), 17);
    EXPECT_EQ(defaults.value("CityList").toObject().value("青岛").toString(), "9");
    EXPECT_EQ(str(defaults.value("AlertStatus")), str(""));
    EXPECT_EQ(defaults.value("CurrentCity").toString().toStdString(), "济南");
    // The interface hides the session hash, so the logged-out record is read from the file.
    stopClient();
    const QJsonObject stored = readDefaultsFile(dataDir());
    EXPECT_EQ(str(stored.value("UserInfo")),
              R"({"avatar":"","birthday":"","hash":"","nickname":"","phone":"","sex":""})");
    EXPECT_EQ(str(stored.value("TopList")), str(kChannels));
}

TEST_F(ClientEndToEnd, FirstStartTakesTheLocatedCityAsCityChannel) {
    ASSERT_NO_FATAL_FAILURE(startClient(locatedIn(QStringLiteral("青岛市"))));
    const QJsonObject defaults = ui().defaults();
    EXPECT_EQ(str(defaults.value("TopBase")), str(texts({"头条", "订阅", "青岛"})));
    EXPECT_EQ(defaults.value("CurrentCity").toString().toStdString(), "青岛");
}

TEST_F(ClientEndToEnd, LaterStartRestoresTheChannelsAndKeepsTheBottomList) {
    ASSERT_NO_FATAL_FAILURE(afterFirstStart([](QJsonObject& defaults) {
        defaults.insert("BottomList", texts({"体育"}));
        defaults.insert("TopList",
                        texts({"娱乐", "时政", "影像力", "无人机", "大V", "专栏", "活动"}));
    }));
    ASSERT_NO_FATAL_FAILURE(startClient());
    const QJsonObject defaults = ui().defaults();
    EXPECT_TRUE(defaults.value("firstStart").toBool());
    EXPECT_EQ(str(defaults.value("TopList")), str(kChannels));
    EXPECT_EQ(str(defaults.value("BottomList")), str(texts({"体育"})));
    EXPECT_EQ(str(defaults.value("TopBase")), str(texts({"头条", "订阅", "济南"})));
}

// Who is logged in, and what that shows or opens.
struct UserCase {
    std::string name;
    QString phone;  ///< empty: logged out
    bool redDot;
    QString favouritesPage;
};

class ClientUserEndToEnd : public ClientEndToEnd, public ::testing::WithParamInterface<UserCase> {};

TEST_P(ClientUserEndToEnd, RedDotFollowsTheUnreadMessages) {
    ASSERT_NO_FATAL_FAILURE(startAs(GetParam().phone));
    const auto dot = AutomationClient::findById(ui().tree(), QStringLiteral("tabbar.reddot"));
    ASSERT_TRUE(dot.has_value());
    EXPECT_EQ(!dot->value("hidden").toBool(), GetParam().redDot);
}

TEST_P(ClientUserEndToEnd, FavouritesPassTheLoginGate) {
    ASSERT_NO_FATAL_FAILURE(startAs(GetParam().phone));
    ASSERT_NO_FATAL_FAILURE(openMeTab());
    ASSERT_TRUE(
        AutomationClient::findById(ui().tree(), QStringLiteral("me.favourites")).has_value());
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("me.favourites"))));
    const QStringList shown = controllers();
    EXPECT_TRUE(shown.contains(GetParam().favouritesPage)) << shown.join(' ').toStdString() << "\n"
                                                           << client_->log().toStdString();
    EXPECT_EQ(shown.contains("LoginViewController"),
              GetParam().favouritesPage == "LoginViewController");
}

INSTANTIATE_TEST_SUITE_P(
    Users, ClientUserEndToEnd,
    ::testing::Values(UserCase{"LoggedOut", QString(), false, "LoginViewController"},
                      UserCase{"WithUnread", kUserWithUnread, true, "MyCollectionViewController"},
                      UserCase{"AllRead", kUserWithoutUnread, false, "MyCollectionViewController"}),
    caseName<UserCase>);

// A notification opened from the background, and the page it leads to.
struct PushCase {
    std::string name;
    QJsonObject payload;
    QString page;  ///< empty: no page opens
};

class ClientPushEndToEnd : public ClientEndToEnd, public ::testing::WithParamInterface<PushCase> {};

TEST_P(ClientPushEndToEnd, BackgroundNotificationOpensThePageOfItsType) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    const QStringList before = controllers();
    ASSERT_TRUE(ui().push(GetParam().payload, QStringLiteral("background")).ok());
    ASSERT_TRUE(ui().waitIdle());
    const QStringList after = controllers();
    if (GetParam().page.isEmpty()) {
        EXPECT_EQ(after, before);
    } else {
        EXPECT_TRUE(after.contains(GetParam().page)) << after.join(' ').toStdString();
    }
}

const QJsonObject kArticlePayload{
    {"type", "article"},
    {"id", "3"},
    {"catid", "0"},
    {"title", QStringLiteral("济南今日有雨")},
    {"aps", QJsonObject{{"alert", QStringLiteral("济南今日有雨，出门带伞")}}}};

INSTANTIATE_TEST_SUITE_P(
    Payloads, ClientPushEndToEnd,
    ::testing::Values(PushCase{"Article", kArticlePayload, "NewsDetailViewController"},
                      PushCase{"Live",
                               {{"type", "live"}, {"id", "5"}, {"thumb", ""}},
                               "LiveDetailViewController"},
                      PushCase{"WatchTV", {{"type", "watchtv"}, {"id", "2"}}, QString()}),
    caseName<PushCase>);

TEST_F(ClientEndToEnd, NotificationWhileActiveAsksBeforeOpening) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    ASSERT_TRUE(ui().push(kArticlePayload, QStringLiteral("active")).ok());
    ASSERT_TRUE(ui().waitIdle());
    const auto alert = AutomationClient::findByClass(ui().tree(), QStringLiteral("AlertView"));
    ASSERT_TRUE(alert.has_value());
    EXPECT_TRUE(AutomationClient::findByText(*alert, QStringLiteral("最新消息")).has_value());
    EXPECT_TRUE(
        AutomationClient::findByText(*alert, QStringLiteral("济南今日有雨，出门带伞")).has_value());
    EXPECT_FALSE(controllers().contains("NewsDetailViewController"));

    ASSERT_NO_FATAL_FAILURE(tap(ui().tapText(QStringLiteral("查看"))));
    // The alert fades out while the article slides in; a busy machine may still be drawing both.
    EXPECT_TRUE(eventually(
        [&] {
            const QJsonObject tree = ui().tree();
            return !AutomationClient::findByClass(tree, QStringLiteral("AlertView")).has_value() &&
                   shownControllers(tree).contains("NewsDetailViewController");
        },
        10))
        << controllers().join(' ').toStdString();
}

// A universal link and the page it opens.
struct LinkCase {
    std::string name;
    QString query;  ///< after "/share/download?"
    QString page;   ///< empty: no page opens
};

class ClientLinkEndToEnd : public ClientEndToEnd, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(ClientLinkEndToEnd, UniversalLinkOpensThePageItNames) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    const QStringList before = controllers();
    const QString url = QStringLiteral("https://127.0.0.1:%1/share/download?%2")
                            .arg(serverPort_)
                            .arg(GetParam().query);
    ASSERT_TRUE(ui().openURL(url).ok());
    ASSERT_TRUE(ui().waitIdle());
    const QStringList after = controllers();
    if (GetParam().page.isEmpty()) {
        EXPECT_EQ(after, before);
    } else {
        EXPECT_TRUE(after.contains(GetParam().page)) << after.join(' ').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Links, ClientLinkEndToEnd,
    ::testing::Values(LinkCase{"Video", "video/123/45", "VideoPreviewViewController"},
                      LinkCase{"ArticleWithoutCatid", "article/123", QString()}),
    caseName<LinkCase>);

TEST_F(ClientEndToEnd, PaymentReturnReportsTheResult) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    // The return URL as the payment application builds it.
    const QByteArray result =
        QJsonDocument(
            QJsonObject{{"resultStatus", "9000"}, {"memo", ""}, {"result", "success=true"}})
            .toJson(QJsonDocument::Compact);
    const QString url = QStringLiteral("iOSZovelle://safepay/?") +
                        QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(result)));
    const auto answer = ui().openURL(url);
    ASSERT_TRUE(answer.ok()) << answer.error().toStdString();
    EXPECT_TRUE(answer.json().value("handled").toBool());
    ASSERT_TRUE(ui().waitIdle());
    const QStringList lines = client_->log().split('\n');
    const bool reported = std::any_of(lines.begin(), lines.end(), [](const QString& line) {
        return line.contains(QStringLiteral("result = ")) && line.contains(QStringLiteral("9000"));
    });
    EXPECT_TRUE(reported) << client_->log().toStdString();
}

// What stands before a return to the foreground, and whether the login motion restarts.
struct ForegroundCase {
    std::string name;
    enum class Before { Nothing, StoredLoginRestart, LoginPageShown } before;
    bool restartsLoginMotion;
};

class ClientForegroundEndToEnd : public ClientEndToEnd,
                                 public ::testing::WithParamInterface<ForegroundCase> {};

TEST_P(ClientForegroundEndToEnd, ForegroundPostsTheLuckDrawAndMaybeTheLoginMotion) {
    using Before = ForegroundCase::Before;
    if (GetParam().before == Before::StoredLoginRestart) {
        ASSERT_NO_FATAL_FAILURE(
            afterFirstStart([](QJsonObject& defaults) { defaults.insert("LoginRestart", "1"); }));
    }
    ASSERT_NO_FATAL_FAILURE(startClient());
    if (GetParam().before == Before::LoginPageShown) {
        ASSERT_NO_FATAL_FAILURE(openMeTab());
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("me.login"))));
        ASSERT_TRUE(controllers().contains("LoginViewController"));
    }
    const qsizetype logged = client_->log().size();
    ASSERT_TRUE(ui().lifecycle(QStringLiteral("background")).ok());
    ASSERT_TRUE(ui().lifecycle(QStringLiteral("foreground")).ok());
    ASSERT_TRUE(ui().waitIdle());
    const QString log = client_->log().mid(logged);
    EXPECT_TRUE(log.contains(QStringLiteral("background: post cancelTimer"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("foreground: post addLuckDraw"))) << log.toStdString();
    EXPECT_EQ(log.contains(QStringLiteral("foreground: post ChangeLoginMotion")),
              GetParam().restartsLoginMotion)
        << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    States, ClientForegroundEndToEnd,
    ::testing::Values(
        ForegroundCase{"Plain", ForegroundCase::Before::Nothing, false},
        ForegroundCase{"StoredLoginRestart", ForegroundCase::Before::StoredLoginRestart, true},
        ForegroundCase{"LoginPageShown", ForegroundCase::Before::LoginPageShown, true}),
    caseName<ForegroundCase>);

}  // namespace
}  // namespace e2e
