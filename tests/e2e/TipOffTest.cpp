// Tip-offs in the running client: the public list of the "爆料" tab (adopted tip-offs only)
// paged to its end without a tip-off twice, the user's own tip-off opening with its photos, the
// form refusing missing and bad fields and sending three album photos that the server keeps, a
// send the server fails (the form says so, and sending again stores the tip-off once), the
// do-not-remind box, and deleting one's own tip-off (another user's is refused by the server).

#include "tests/e2e/ClientFixture.h"

#include "tests/support/UITest.h"

#include <sqlite3.h>

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QRegularExpression>

#include <set>

namespace e2e {
namespace {

const QString kBody = QStringLiteral("经十路与舜耕路路口信号灯故障，车辆拥堵");

class TipOffEndToEnd : public ClientEndToEnd {
  protected:
    void keep(const QString& name) const {
        EXPECT_TRUE(testing_support::keepScreenshot(QImage::fromData(ui().screenshot()), name));
    }

    /// The settings with an album of three camera-sized photos.
    QJsonObject withAlbum() const {
        const QString album = dir_.filePath(QStringLiteral("album"));
        QDir().mkpath(album);
        const QColor colours[] = {QColor(200, 80, 40), QColor(40, 140, 90), QColor(50, 80, 200)};
        for (int i = 0; i < 3; ++i) {
            const QString file = album + QStringLiteral("/photo%1.jpg").arg(i);
            if (QFile::exists(file)) continue;
            QImage photo(4000, 3000, QImage::Format_RGB32);
            photo.fill(colours[i]);
            QPainter painter(&photo);
            painter.fillRect(1000, 800, 2000, 1400, Qt::white);
            painter.end();
            photo.save(file, "JPEG", 80);
        }
        QJsonObject settings = locatedIn(QStringLiteral("济南市"));
        settings.insert("album", album);
        return settings;
    }

    /// The titles of tip-offs ("第N条爆料…") the tree shows, each with how often.
    static std::map<int, int> shownClues(const QJsonObject& tree) {
        std::map<int, int> seen;
        static const QRegularExpression title(QStringLiteral("^第(\\d+)条爆料"));
        std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
            if (!isShown(node)) return;
            const auto match = title.match(node.value("text").toString());
            if (match.hasMatch()) ++seen[match.captured(1).toInt()];
            for (const auto& child : node.value("children").toArray()) walk(child.toObject());
        };
        walk(tree);
        return seen;
    }

    void openTipOffTab() {
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("tabbar.3"))));
        const bool shown =
            waitFor([](const QJsonObject& tree) { return !shownClues(tree).empty(); });
        if (!shown) keep(QStringLiteral("tipoff-tab-missing"));
        ASSERT_TRUE(shown) << controllers().join(' ').toStdString();
    }

    void typeInto(const QString& id, const QString& text) {
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(id)));
        ASSERT_TRUE(ui().type(text).ok());
        ASSERT_TRUE(ui().waitIdle());
    }

    /// Whether the on-screen keyboard is down (below the screen, or never shown).
    static bool keyboardDown(const QJsonObject& tree) {
        const auto keyboard = AutomationClient::findByClass(tree, "Keyboard");
        return !keyboard || !isShown(*keyboard) ||
               AutomationClient::frameOf(*keyboard).top() >=
                   AutomationClient::frameOf(tree).bottom();
    }

    /// Taps "完成" over the keyboard, as a person does to reach the rows under it (the city
    /// wheel's own "完成" lies below the screen meanwhile), and waits until the keyboard is down.
    void dismissKeyboard() {
        if (keyboardDown(ui().tree())) return;
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("key-done"))));
        ASSERT_TRUE(waitFor(keyboardDown)) << "the keyboard stayed up";
    }

    void submitExpecting(const QString& message) {
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("publish"))));
        EXPECT_TRUE(waitFor([&](const QJsonObject& tree) { return shows(tree, message); }, 10))
            << message.toStdString();
    }

    /// Opens the form from the public list, fills it and picks the album's three photos.
    void fillForm(const QString& body, const QString& phone = {}) {
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("baoliao"))));
        ASSERT_TRUE(waitFor([](const QJsonObject& tree) {
            return AutomationClient::findById(tree, QStringLiteral("publish")).has_value();
        }));
        ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("name"), QStringLiteral("王先生")));
        if (!phone.isEmpty()) {
            ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("phone"), phone));
        }
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("cityButton"))));
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("pickerDone"))));
        ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("content"), body));
        ASSERT_NO_FATAL_FAILURE(dismissKeyboard());
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("album"))));
        for (int i = 0; i < 3; ++i)
            ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("album.item.%1").arg(i))));
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("picker.done"))));
        ASSERT_TRUE(waitFor([](const QJsonObject& tree) {
            std::vector<QJsonObject> cells;
            collect(tree, QStringLiteral("UnitCell"), cells);
            return cells.size() == 3;
        })) << "the three photos did not reach the strip";
    }
};

TEST_F(TipOffEndToEnd, PublicListPagesToItsEndWithoutRepeatsAndOwnTipOffOpensWithPhotos) {
    ASSERT_NO_FATAL_FAILURE(startAs(kUserWithUnread));
    ASSERT_NO_FATAL_FAILURE(openTipOffTab());
    keep(QStringLiteral("tipoff-list"));

    // Pull up until the oldest adopted sample tip-off shows; no screen shows one twice, and the
    // list holds the adopted ones only.
    std::set<int> adopted;
    static const QRegularExpression number(QStringLiteral("^第(\\d+)条爆料"));
    for (const QString& title : query("SELECT title FROM clues WHERE status = 1"))
        adopted.insert(number.match(title).captured(1).toInt());
    ASSERT_GT(adopted.size(), 10u) << "the sample has too few adopted tip-offs to page";
    std::set<int> seen;
    for (int swipe = 0; swipe < 80 && !seen.contains(*adopted.rbegin()); ++swipe) {
        const auto shown = shownClues(ui().tree());
        for (const auto& [number, count] : shown) {
            EXPECT_EQ(count, 1) << "tip-off " << number << " shows twice";
            seen.insert(number);
        }
        ASSERT_TRUE(ui().swipe({187, 500}, {187, 300}, 0.8).ok());
        ASSERT_TRUE(ui().waitIdle());
    }
    for (const auto& [number, count] : shownClues(ui().tree())) seen.insert(number);
    EXPECT_EQ(seen, adopted) << "pages were passed over, or a tip-off not adopted shows";

    // The user's own list: a tip-off with photos opens the detail page with its photo row.
    ASSERT_NO_FATAL_FAILURE(openMeTab());
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("me.breaknews"))));
    const QString withPhotos = QStringLiteral("第2条爆料");
    ASSERT_TRUE(waitFor([](const QJsonObject& tree) { return shownClues(tree).contains(2); }))
        << client_->log().toStdString();
    const auto row = AutomationClient::findNode(ui().tree(), [&](const QJsonObject& node) {
        return node.value("text").toString().startsWith(withPhotos) && isShown(node);
    });
    ASSERT_TRUE(row.has_value());
    const QPointF at = AutomationClient::frameOf(*row).center();
    ASSERT_NO_FATAL_FAILURE(tap(ui().tap(at.x(), at.y())));
    ASSERT_TRUE(waitFor([](const QJsonObject& tree) {
        return AutomationClient::findById(tree, QStringLiteral("cluePhoto.1")).has_value();
    })) << controllers().join(' ').toStdString();
    EXPECT_TRUE(shows(ui().tree(), QStringLiteral("张先生")));
    keep(QStringLiteral("tipoff-detail"));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("cluePhoto.1"))));
    EXPECT_TRUE(waitFor(
        [&](const QJsonObject&) { return controllers().contains("PhotoBrowerViewController"); }));
}

TEST_F(TipOffEndToEnd, FormRefusesBadFieldsSendsThreePhotosAndTheBoxKeepsTheAlertAway) {
    // No located city.
    const QJsonObject user = logIn(kUserWithUnread);
    ASSERT_NO_FATAL_FAILURE(afterFirstStart([&](QJsonObject& defaults) {
        defaults.insert("UserInfo", user);
        defaults.insert("CurrentCity", QString());
    }));
    ASSERT_NO_FATAL_FAILURE(startClient(withAlbum()));
    // Without a city the news tab offers the located one; the user declines.
    ASSERT_TRUE(
        waitFor([](const QJsonObject& tree) { return shows(tree, QStringLiteral("取消")); }));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapText(QStringLiteral("取消"))));
    ASSERT_NO_FATAL_FAILURE(openTipOffTab());
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("baoliao"))));
    ASSERT_TRUE(waitFor([](const QJsonObject& tree) {
        return AutomationClient::findById(tree, QStringLiteral("publish")).has_value();
    })) << client_->log().toStdString();
    keep(QStringLiteral("tipoff-form"));

    // The checks in their order, each with its text.
    ASSERT_NO_FATAL_FAILURE(submitExpecting(QStringLiteral("请输入您的真实姓名以方便我们联系")));
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("name"), QStringLiteral("王先生")));
    // The user's phone is preset; one digit more makes twelve, the keyboard's delete key eleven.
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("phone"), QStringLiteral("9")));
    ASSERT_NO_FATAL_FAILURE(submitExpecting(QStringLiteral("手机号码不正确，请重新输入")));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("phone"))));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("key-delete"))));
    ASSERT_NO_FATAL_FAILURE(submitExpecting(QStringLiteral("请选择地点以方便我们联系")));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("cityButton"))));
    EXPECT_TRUE(shows(ui().tree(), QStringLiteral("济南")));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("pickerDone"))));
    ASSERT_NO_FATAL_FAILURE(submitExpecting(QStringLiteral("请输入爆料内容以方便我们核实")));
    EXPECT_TRUE(query("SELECT id FROM clues WHERE body = '" + kBody.toStdString() + "'").isEmpty());

    // Three album photos, then the upload: the server keeps the tip-off and its three photos.
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("content"), kBody));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("album"))));
    for (int i = 0; i < 3; ++i)
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("album.item.%1").arg(i))));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("picker.done"))));
    ASSERT_TRUE(waitFor([](const QJsonObject& tree) {
        std::vector<QJsonObject> cells;
        collect(tree, QStringLiteral("UnitCell"), cells);
        return cells.size() == 3;
    }));
    keep(QStringLiteral("tipoff-form-filled"));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("publish"))));
    ASSERT_TRUE(waitFor(
        [](const QJsonObject& tree) { return shows(tree, QStringLiteral("爆料成功")); }, 60))
        << client_->log().toStdString();
    const QStringList stored = query("SELECT imgs FROM clues WHERE body = '" + kBody.toStdString() +
                                     "' AND location = '济南' AND phone = "
                                     "'13800000001' AND nickname = '王先生'");
    ASSERT_EQ(stored.size(), 1);
    const QJsonArray imgs = QJsonDocument::fromJson(stored[0].toUtf8()).array();
    ASSERT_EQ(imgs.size(), 3);
    for (const auto& url : imgs) {
        const QString name = url.toString().section('/', -1);
        EXPECT_TRUE(QFile::exists(
            QFileInfo(server_.databasePath()).dir().filePath(QStringLiteral("clues/") + name)))
            << name.toStdString();
    }
    keep(QStringLiteral("tipoff-alert"));

    // The box ticked: the next tip-off closes the form with the server's text and no alert.
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("alertCheckBox"))));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapText(QStringLiteral("知道了"))));
    ASSERT_TRUE(
        waitFor([](const QJsonObject& tree) { return !shows(tree, QStringLiteral("爆料成功")); }));
    ASSERT_NO_FATAL_FAILURE(fillForm(QStringLiteral("第二次爆料：趵突泉南门附近井盖缺失")));
    // The server fails the send: the form says so and stays; sending again stores the tip-off
    // once.
    ASSERT_TRUE(httplib::Client("127.0.0.1", serverPort_)
                    .Post("/dev/fault", R"({"path": "clue", "fault": "500", "count": 1})",
                          "application/json"));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("publish"))));
    EXPECT_TRUE(waitFor(
        [](const QJsonObject& tree) {
            return shows(tree, QStringLiteral("爆料提交失败，请重新提交"));
        },
        60))
        << client_->log().toStdString();
    keep(QStringLiteral("tipoff-send-failed"));
    EXPECT_TRUE(AutomationClient::findById(ui().tree(), QStringLiteral("publish")).has_value());
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("publish"))));
    EXPECT_TRUE(waitFor(
        [](const QJsonObject& tree) {
            return shows(tree, QStringLiteral("爆料成功，感谢您的参与"));
        },
        60));
    EXPECT_FALSE(AutomationClient::findByClass(ui().tree(), "AlertView").has_value());
    EXPECT_EQ(query("SELECT COUNT(*) FROM clues WHERE body LIKE '第二次爆料%' AND request_id "
                    "IS NOT NULL"),
              QStringList{"1"});
}

TEST_F(TipOffEndToEnd, AUserDeletesTheirOwnTipOffAndNotAnothers) {
    ASSERT_NO_FATAL_FAILURE(startAs(kUserWithUnread));
    ASSERT_NO_FATAL_FAILURE(openMeTab());
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("me.breaknews"))));
    ASSERT_TRUE(waitFor([](const QJsonObject& tree) { return shownClues(tree).contains(2); }))
        << client_->log().toStdString();
    keep(QStringLiteral("tipoff-my-list"));
    const QString mine =
        query("SELECT id FROM clues WHERE user_id = 1 ORDER BY created DESC LIMIT 1").value(0);
    ASSERT_FALSE(mine.isEmpty());

    // The first row's delete button, then "删除" in the confirmation.
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("clueDelete"))));
    ASSERT_TRUE(
        waitFor([](const QJsonObject& tree) { return shows(tree, QStringLiteral("确认删除")); }));
    const auto alert = AutomationClient::findByClass(ui().tree(), "AlertView");
    ASSERT_TRUE(alert.has_value());
    const auto confirm = AutomationClient::findByText(*alert, QStringLiteral("删除"));
    ASSERT_TRUE(confirm.has_value());
    const QPointF at = AutomationClient::frameOf(*confirm).center();
    ASSERT_NO_FATAL_FAILURE(tap(ui().tap(at.x(), at.y())));
    EXPECT_TRUE(eventually(
        [&] { return query("SELECT id FROM clues WHERE id = " + mine.toStdString()).isEmpty(); },
        20));
    EXPECT_TRUE(waitFor([](const QJsonObject& tree) { return !shownClues(tree).contains(2); }));

    // Another user's tip-off cannot be deleted with this user's session.
    const QString theirs = query("SELECT id FROM clues WHERE user_id = 2 LIMIT 1").value(0);
    ASSERT_FALSE(theirs.isEmpty());
    const QString hash = logIn(kUserWithUnread).value("hash").toString();
    const auto answer = httplib::Client("127.0.0.1", serverPort_)
                            .Delete(("/v2/clue?hash=" + hash + "&id=" + theirs).toStdString());
    ASSERT_TRUE(answer);
    EXPECT_NE(answer->body.find("\"status\":0"), std::string::npos) << answer->body;
    EXPECT_EQ(query("SELECT COUNT(*) FROM clues WHERE id = " + theirs.toStdString()),
              QStringList{"1"});
}

// Run by hand (--gtest_also_run_disabled_tests) with ZOVELLE_SCREENSHOT_DIR set: the list,
// a detail page and the form at each screen size.
TEST_F(TipOffEndToEnd, DISABLED_PagesAtEachScreenSize) {
    for (const char* screen : {"320x568", "375x667", "414x736"}) {
        SCOPED_TRACE(screen);
        const QString size = QString::fromLatin1(screen);
        ASSERT_NO_FATAL_FAILURE(startAs(kUserWithUnread, withAlbum(), size));
        ASSERT_NO_FATAL_FAILURE(openTipOffTab());
        keep(QStringLiteral("tipoff-list-%1").arg(size));
        ASSERT_NO_FATAL_FAILURE(fillForm(kBody));
        keep(QStringLiteral("tipoff-form-%1").arg(size));
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("close"))));
        ASSERT_NO_FATAL_FAILURE(openMeTab());
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("me.breaknews"))));
        ASSERT_TRUE(waitFor([](const QJsonObject& tree) { return shownClues(tree).contains(2); }));
        keep(QStringLiteral("tipoff-mylist-%1").arg(size));
        const auto row = AutomationClient::findNode(ui().tree(), [](const QJsonObject& node) {
            return node.value("text").toString().startsWith(QStringLiteral("第2条爆料"));
        });
        ASSERT_TRUE(row.has_value());
        const QPointF at = AutomationClient::frameOf(*row).center();
        ASSERT_NO_FATAL_FAILURE(tap(ui().tap(at.x(), at.y())));
        ASSERT_TRUE(waitFor([](const QJsonObject& tree) {
            return AutomationClient::findById(tree, QStringLiteral("cluePhoto.0")).has_value();
        }));
        keep(QStringLiteral("tipoff-detail-%1").arg(size));
        client_->stop();
        QDir(dataDir()).removeRecursively();
        QDir().mkpath(dataDir());
    }
}

}  // namespace
}  // namespace e2e
