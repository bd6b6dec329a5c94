// The "me" tab and the account page against the local content server, driven through the
// automation interface: the tab shows the user's name, avatar and unread dot; nickname and sex
// edits reach the server and survive a restart; a picture from the album becomes the
// avatar; the birthday picker's changes each reach the server as one request and survive a
// restart; logging out leaves the guest; and screenshots of the pages at three screen sizes.

#include "tests/e2e/ClientFixture.h"

#include "tests/support/UITest.h"

#include <sqlite3.h>

#include <QImage>

namespace e2e {
namespace {

// The suite's bounded poll, with this file's default wait.
bool eventually(const std::function<bool()>& done, double seconds = 20) {
    // The qualified name finds the function declared directly in e2e; an unqualified call would
    // find this one first and recurse without end.
    return e2e::eventually(done, seconds);
}

// The text must match whole, and both conditions sit in one predicate so that a hidden node with
// the same text does not end the search before a shown one is reached.
bool showsText(const QJsonObject& node, const QString& text) {
    return AutomationClient::findNode(node,
                                      [&](const QJsonObject& n) {
                                          return n.value("text").toString() == text && isShown(n);
                                      })
        .has_value();
}

class MeEndToEnd : public ClientEndToEnd {
  protected:
    // The server's record of a user: nickname, sex, birthday, avatar.
    [[nodiscard]] QStringList serverRecord(const QString& phone) const {
        // The list stays empty when the database cannot be opened or has no such phone. Callers
        // read it with value(i), which gives an empty string past the end, so a poll simply tries
        // again.
        QStringList values;
        sqlite3* db = nullptr;
        const QString file = server_.databasePath();
        // This is a second connection beside the running server's; read-only, it can neither
        // create the file nor change a row.
        if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
            SQLITE_OK)
            return values;
        // A read that meets a lock held by another connection retries for up to 5 s instead of
        // failing at once and looking like a missing user.
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* statement = nullptr;
        // The column order fixes the positions the tests use: 0 nickname, 1 sex, 2 birthday, 3
        // avatar. A new column belongs at the end, with the loop's bound raised.
        sqlite3_prepare_v2(db, "SELECT nickname, sex, birthday, avatar FROM users WHERE phone = ?1",
                           -1, &statement, nullptr);
        const QByteArray number = phone.toUtf8();
        sqlite3_bind_text(statement, 1, number.constData(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(statement) == SQLITE_ROW) {
            for (int i = 0; i < 4; ++i)
                values << QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(statement, i)));
        }
        // The column texts live only until the statement moves on or is finalized, so they are
        // copied into strings before this. The statement goes before the connection, which
        // sqlite3_close would otherwise refuse to close.
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return values;
    }

    // Whether the account page's birthday row shows the day.
    bool birthdayRowShows(const QString& day) const {
        // Only the row's own subtree is searched, because the picker on the same page carries the
        // same day as its text.
        const auto row =
            AutomationClient::findById(ui().tree(), QStringLiteral("account.birthday"));
        return row && showsText(*row, day);
    }

    std::optional<QJsonObject> avatarView() const {
        return AutomationClient::findByClass(ui().tree(), "PAImageView");
    }

    // Expects the "me" tab to be in front. A failed ASSERT leaves only this helper, so callers
    // wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void openAccountPage() {
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("me.account"))));
        ASSERT_TRUE(eventually([&] { return controllers().contains("UserCenterViewController"); }))
            << controllers().join(' ').toStdString() << "\n"
            << client_->log().toStdString();
        ASSERT_TRUE(ui().waitIdle());
    }

    void keep(const QString& name) {
        const QByteArray png = ui().screenshot();
        EXPECT_TRUE(testing_support::keepScreenshot(QImage::fromData(png), name));
    }
};

TEST_F(MeEndToEnd, TheTabShowsTheUsersNameAvatarAndUnreadDot) {
    const QJsonObject user = logIn(kUserWithUnread);
    ASSERT_NO_FATAL_FAILURE(startAs(kUserWithUnread));
    ASSERT_NO_FATAL_FAILURE(openMeTab());
    const QString avatar = user.value("avatar").toString();
    // With an empty name here, a view without a picture would pass the comparison below, since
    // both sides would be empty strings.
    ASSERT_FALSE(avatar.isEmpty());
    EXPECT_TRUE(eventually([&] {
        return avatarView() && avatarView()->value("image").toString() == avatar;
    })) << str(*avatarView());
    const QJsonObject tree = ui().tree();
    EXPECT_TRUE(showsText(tree, user.value("nickname").toString()));
    EXPECT_TRUE(showsText(tree, QStringLiteral("普通用户")));
    const auto dot = AutomationClient::findById(tree, QStringLiteral("me.unreaddot"));
    ASSERT_TRUE(dot.has_value());
    // Finding the dot is not enough: after a logout the same node is still in the tree, only
    // hidden.
    EXPECT_TRUE(isShown(*dot));
}

TEST_F(MeEndToEnd, NicknameAndSexEditsReachTheServerAndSurviveARestart) {
    const QString phone = QStringLiteral("13800000004");
    ASSERT_NO_FATAL_FAILURE(startAs(phone));
    ASSERT_NO_FATAL_FAILURE(openMeTab());
    ASSERT_NO_FATAL_FAILURE(openAccountPage());

    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("account.nickname"))));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("account.nicknameField"))));
    ASSERT_TRUE(ui().type(QStringLiteral("泉城新名")).ok());
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapText(QStringLiteral("确定"))));
    // The whole name is compared, so remains of the old nickname in the field would fail here as
    // well as a lost edit.
    ASSERT_TRUE(eventually([&] {
        return serverRecord(phone).value(0) == QStringLiteral("泉城新名");
    })) << serverRecord(phone).join(", ").toStdString()
        << "\n"
        << client_->log().toStdString();

    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("account.sex"))));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapText(QStringLiteral("女"))));
    // The page shows the word, while the server keeps a code: choosing "女" must store "2".
    ASSERT_TRUE(eventually([&] { return serverRecord(phone).value(1) == QStringLiteral("2"); }));

    // After a restart the tab and the page show what the server keeps.
    ASSERT_NO_FATAL_FAILURE(startClient());
    ASSERT_NO_FATAL_FAILURE(openMeTab());
    // The name is checked before the account page is opened, so the match has to come from the tab
    // itself.
    EXPECT_TRUE(showsText(ui().tree(), QStringLiteral("泉城新名")));
    ASSERT_NO_FATAL_FAILURE(openAccountPage());
    const QJsonObject tree = ui().tree();
    EXPECT_TRUE(showsText(tree, QStringLiteral("女")));
}

TEST_F(MeEndToEnd, BirthdayChangesThroughThePickerReachTheServerAndSurviveARestart) {
    const QString phone = kUserWithoutUnread;  // born 1986-11-23
    ASSERT_NO_FATAL_FAILURE(startAs(phone));
    ASSERT_NO_FATAL_FAILURE(openMeTab());
    ASSERT_NO_FATAL_FAILURE(openAccountPage());
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("account.birthday"))));
    const auto picker =
        AutomationClient::findById(ui().tree(), QStringLiteral("account.birthdayPicker"));
    ASSERT_TRUE(picker.has_value());
    // Every day expected in the steps below is counted from this one, so a changed seed birthday
    // means recomputing them all.
    EXPECT_EQ(picker->value("text").toString(), "1986-11-23");
    // The frame holds x, y, width and height in that order.
    const QJsonArray frame = picker->value("frame").toArray();
    const double left = frame[0].toDouble();
    const double width = frame[2].toDouble();
    const double middle = frame[1].toDouble() + frame[3].toDouble() / 2;
    // The picker is three equal columns, year, month and day, and this gives a column's centre.
    // With left 0 and width 300 the centres are 50, 150 and 250.
    const auto wheel = [&](int index) { return left + width * (2 * index + 1) / 6; };
    // Requests made before the first turn are subtracted, so only the picker's own count.
    const int putsBefore = serverRequests(QStringLiteral("PUT"), QStringLiteral("user"));

    // Each row a wheel turns is one change: the server gets it as a calendar day.
    struct Step {
        const char* what;
        // The gesture is kept as a function so that it runs when the loop reaches its step; a
        // stored result would mean all three gestures ran while the array was being built.
        std::function<AutomationClient::Result()> act;
        QString day;
        int changes;
    };
    // Each step starts from the day the one before it left, so their order matters. The taps land
    // 50 points from the middle, inside the neighbouring row, which at 36 points a row covers 18
    // to 54.
    const Step steps[] = {
        {"drag the day wheel up two rows",
         [&] {
             // Moving up 72 points turns two rows of 36 points towards later days, from the 23rd
             // to the 25th.
             return ui().swipe({wheel(2), middle}, {wheel(2), middle - 72}, 0.4);
         },
         "1986-11-25", 2},
        {"tap the month below the middle row", [&] { return ui().tap(wheel(1), middle + 50); },
         "1986-12-25", 1},
        {"tap the year above the middle row", [&] { return ui().tap(wheel(0), middle - 50); },
         "1985-12-25", 1},
    };
    // The total runs over all steps, 2, then 3, then 4, so a surplus request that arrives after
    // one step's poll has ended still upsets the next step's count.
    int changes = 0;
    for (const Step& step : steps) {
        // The checks below are the same lines for each step; the trace tells which gesture a
        // failure belongs to.
        SCOPED_TRACE(step.what);
        ASSERT_NO_FATAL_FAILURE(tap(step.act()));
        changes += step.changes;
        EXPECT_TRUE(eventually([&] { return serverRecord(phone).value(2) == step.day; }))
            << serverRecord(phone).join(", ").toStdString();
        EXPECT_TRUE(eventually([&] {
            return serverRequests(QStringLiteral("PUT"), QStringLiteral("user")) - putsBefore ==
                   changes;
        })) << serverRequests(QStringLiteral("PUT"), QStringLiteral("user")) - putsBefore;
        EXPECT_TRUE(birthdayRowShows(step.day));
    }
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("account.pickerDone"))));

    // After a restart the page and its picker show the day the server keeps.
    ASSERT_NO_FATAL_FAILURE(startClient());
    ASSERT_NO_FATAL_FAILURE(openMeTab());
    ASSERT_NO_FATAL_FAILURE(openAccountPage());
    EXPECT_TRUE(birthdayRowShows(QStringLiteral("1985-12-25")));
    // The picker is looked up without tapping the birthday row again, so it must already be in the
    // page's tree.
    const auto restarted =
        AutomationClient::findById(ui().tree(), QStringLiteral("account.birthdayPicker"));
    ASSERT_TRUE(restarted.has_value());
    EXPECT_EQ(restarted->value("text").toString(), "1985-12-25");
    EXPECT_EQ(serverRecord(phone).value(2), "1985-12-25");
}

TEST_F(MeEndToEnd, APictureFromTheAlbumBecomesTheAvatar) {
    const QString album = dir_.filePath(QStringLiteral("album"));
    ASSERT_TRUE(QDir().mkpath(album));
    QImage picture(240, 240, QImage::Format_RGB32);
    // One picture is the whole album, which makes "album.item.0" below certain to be this one.
    picture.fill(QColor(30, 140, 200));
    ASSERT_TRUE(picture.save(album + "/beach.jpg"));
    const QString phone = kUserWithoutUnread;
    QJsonObject settings = locatedIn(QStringLiteral("济南市"));
    // The client learns the folder from its settings, so it has to be filled and entered here
    // before startAs.
    settings.insert("album", album);
    ASSERT_NO_FATAL_FAILURE(startAs(phone, settings));
    ASSERT_NO_FATAL_FAILURE(openMeTab());
    ASSERT_NO_FATAL_FAILURE(openAccountPage());
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("account.avatar"))));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapText(QStringLiteral("从手机相册选取"))));
    ASSERT_TRUE(eventually([&] { return controllers().contains("ImagePickerController"); }));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("album.item.0"))));
    ASSERT_TRUE(eventually([&] { return serverRecord(phone).value(3).contains("/avatar/"); }))
        << client_->log().toStdString();
    // The picker must be gone before the tap on "back", which is meant for the account page
    // beneath it.
    ASSERT_TRUE(eventually([&] { return !controllers().contains("ImagePickerController"); }));

    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("back"))));
    const QString uploaded = serverRecord(phone).value(3);
    EXPECT_TRUE(eventually([&] {
        const auto view = avatarView();
        // Only the file name is compared, as the client may hold a longer address than the
        // server's column: "/avatar/a.jpg" is reduced to "a.jpg".
        return view && view->value("image").toString().endsWith(uploaded.section('/', -1));
    })) << (avatarView() ? str(*avatarView()) : std::string());
}

TEST_F(MeEndToEnd, LoggingOutLeavesTheGuest) {
    ASSERT_NO_FATAL_FAILURE(startAs(kUserWithUnread));
    ASSERT_NO_FATAL_FAILURE(openMeTab());
    ASSERT_NO_FATAL_FAILURE(openAccountPage());
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("account.logout"))));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapText(QStringLiteral("退出"))));
    ASSERT_TRUE(eventually([&] { return !controllers().contains("UserCenterViewController"); }));
    EXPECT_TRUE(eventually([&] { return showsText(ui().tree(), QStringLiteral("未登录游客")); }));
    // Logging out must also clear the stored user, not just the labels: no id may remain and the
    // nickname must be empty.
    const QJsonObject record = ui().defaults().value("UserInfo").toObject();
    EXPECT_FALSE(record.contains("id")) << str(record);
    EXPECT_EQ(record.value("nickname").toString(), "");
    const auto dot = AutomationClient::findById(ui().tree(), QStringLiteral("me.unreaddot"));
    // The dot has to be found first, so that its being hidden is seen on the real node and not
    // inferred from a missing one.
    ASSERT_TRUE(dot.has_value());
    EXPECT_FALSE(isShown(*dot));
}

struct ScreenCase {
    // Letters and digits only, as gtest requires of a parameterized test's name; the screen text
    // goes to startAs and into the picture's file name.
    std::string name;
    QString screen;
};

// A class of its own keeps the size parameter away from the plain tests of MeEndToEnd, which would
// otherwise have to run as parameterized ones.
class MeScreensEndToEnd : public MeEndToEnd, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(MeScreensEndToEnd, TheTabTheAccountPageAndTheLoginPage) {
    const QJsonObject user = logIn(kUserWithUnread);
    ASSERT_NO_FATAL_FAILURE(
        startAs(kUserWithUnread, locatedIn(QStringLiteral("济南市")), GetParam().screen));
    ASSERT_NO_FATAL_FAILURE(openMeTab());
    // The picture is awaited so that the screenshot includes it; being an EXPECT, a missing avatar
    // still lets the remaining screenshots be taken.
    EXPECT_TRUE(eventually([&] {
        return avatarView() &&
               avatarView()->value("image").toString() == user.value("avatar").toString();
    }));
    keep(QStringLiteral("e2e-me-%1").arg(GetParam().screen));
    ASSERT_NO_FATAL_FAILURE(openAccountPage());
    (void)ui().waitIdle();
    keep(QStringLiteral("e2e-account-%1").arg(GetParam().screen));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("account.logout"))));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapText(QStringLiteral("退出"))));
    // The logout comes before the last two pictures because both the guest's tab and its
    // "me.login" entry need a client without a user.
    ASSERT_TRUE(eventually([&] { return showsText(ui().tree(), QStringLiteral("未登录游客")); }));
    keep(QStringLiteral("e2e-me-guest-%1").arg(GetParam().screen));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("me.login"))));
    ASSERT_TRUE(eventually([&] { return controllers().contains("LoginViewController"); }));
    (void)ui().waitIdle();
    keep(QStringLiteral("e2e-login-%1").arg(GetParam().screen));
}

INSTANTIATE_TEST_SUITE_P(Screens, MeScreensEndToEnd,
                         ::testing::Values(ScreenCase{"w320", "320x568"},
                                           ScreenCase{"w375", "375x667"},
                                           ScreenCase{"w414", "414x736"}),
                         caseName<ScreenCase>);

}  // namespace
}  // namespace e2e
