// Accounts in the running client against the local content server, driven through the
// automation interface from the "me" tab's login badge: a new user registers with the SMS code
// and logs in with it; a password is reset with a code and only the new one logs in; a wrong
// code, a wrong password and an expired code each show the server's message and change nothing.
//
// The SMS stand-in sends no text message: it logs that a code was sent ("sms: code sent to
// 139*****101") but never the code, which the tests read from the server's database as a
// developer would. A code is made to expire by moving its expiry into the past there.

#include "tests/e2e/ClientFixture.h"

#include <sqlite3.h>

namespace e2e {
namespace {

class AccountEndToEnd : public ClientEndToEnd {
  protected:
    /// Runs one statement on the content server's database with the phone bound to ?1; the
    /// first column of every row.
    [[nodiscard]] QStringList onServer(const char* statement, const QString& phone) const {
        QStringList values;
        sqlite3* db = nullptr;
        const QString file = server_.databasePath();
        if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK) {
            sqlite3_close(db);
            return values;
        }
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* rows = nullptr;
        if (sqlite3_prepare_v2(db, statement, -1, &rows, nullptr) == SQLITE_OK) {
            const QByteArray number = phone.toUtf8();
            sqlite3_bind_text(rows, 1, number.constData(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(rows) == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(rows, 0));
                values << QString::fromUtf8(text ? text : "");
            }
        }
        sqlite3_finalize(rows);
        sqlite3_close(db);
        return values;
    }

    /// The server's password hash of a phone (empty when the phone has no account).
    [[nodiscard]] QString passwordOf(const QString& phone) const {
        return onServer("SELECT password FROM users WHERE phone = ?1", phone).value(0);
    }

    /// The id of the logged-in user in the client's defaults (empty when nobody is).
    QString loggedInId() const {
        return ui().defaults().value("UserInfo").toObject().value("id").toString();
    }

    /// Opens the login page from the logged-out "me" tab.
    void openLogin() {
        ASSERT_NO_FATAL_FAILURE(openMeTab());
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("me.login"))));
        ASSERT_TRUE(eventually([&] { return showsId(QStringLiteral("login.submit")); }, 20))
            << controllers().join(' ').toStdString();
    }

    bool showsId(const QString& id) const {
        const auto node = AutomationClient::findById(ui().tree(), id);
        return node && isShown(*node);
    }

    /// Taps a field by its id and types into it.
    void typeInto(const QString& id, const QString& text) {
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(id)));
        const auto typed = ui().type(text);
        ASSERT_TRUE(typed.ok()) << typed.error().toStdString();
        ASSERT_TRUE(ui().waitIdle());
    }

    /// The client's log from the mark on (a mark is the log's length at some moment).
    [[nodiscard]] QString logSince(qsizetype mark) const { return client_->log().mid(mark); }
    [[nodiscard]] qsizetype logMark() const { return client_->log().size(); }

    /// Whether the toast `text` was shown after the mark (every toast is logged).
    bool toastSince(qsizetype mark, const QString& text) const {
        return eventually([&] { return logSince(mark).contains("toast: " + text + "\n"); }, 20);
    }

    /// Types the phone into the code page, asks for a code and gives the code the server issued;
    /// the client's log says it was sent and never shows it.
    QString requestCode(const QString& phone) {
        const qsizetype mark = logMark();
        typeInto(QStringLiteral("register.phone"), phone);
        if (HasFatalFailure()) return {};
        tap(ui().tapId(QStringLiteral("register.getcode")));
        if (HasFatalFailure()) return {};
        const QString line =
            QStringLiteral("sms: code sent to %1*****%2\n").arg(phone.left(3), phone.right(3));
        const bool sent = eventually([&] { return logSince(mark).contains(line); }, 20);
        EXPECT_TRUE(sent) << logSince(mark).toStdString();
        const QStringList codes = onServer("SELECT code FROM sms_codes WHERE phone = ?1", phone);
        if (codes.size() != 1 || codes.front().isEmpty()) {
            ADD_FAILURE() << "no code on the server for " << phone.toStdString();
            return {};
        }
        EXPECT_FALSE(logSince(0).contains(codes.front())) << "the code is in the client's log";
        return codes.front();
    }

    /// Registers `phone` from the login page with its SMS code and `password`; returns the
    /// new user's id (the registration closes the login page).
    QString registerAccount(const QString& phone, const QString& password) {
        tap(ui().tapId(QStringLiteral("login.register")));
        if (HasFatalFailure()) return {};
        EXPECT_TRUE(eventually([&] { return showsId(QStringLiteral("register.password")); }, 20));
        const QString code = requestCode(phone);
        if (HasFatalFailure() || code.isEmpty()) return {};
        typeInto(QStringLiteral("register.code"), code);
        typeInto(QStringLiteral("register.password"), password);
        if (HasFatalFailure()) return {};
        const qsizetype mark = logMark();
        tap(ui().tapId(QStringLiteral("register.submit")));
        EXPECT_TRUE(toastSince(mark, QStringLiteral("注册成功"))) << logSince(mark).toStdString();
        EXPECT_TRUE(eventually([&] { return !controllers().contains("LoginViewController"); }, 20));
        return loggedInId();
    }

    /// Logs in on the open login page; whether the page closed with "登录成功".
    bool logInOnPage(const QString& phone, const QString& password) {
        typeInto(QStringLiteral("login.phone"), phone);
        typeInto(QStringLiteral("login.password"), password);
        if (HasFatalFailure()) return false;
        const qsizetype mark = logMark();
        tap(ui().tapId(QStringLiteral("login.submit")));
        return toastSince(mark, QStringLiteral("登录成功")) &&
               eventually([&] { return !controllers().contains("LoginViewController"); }, 20);
    }

    /// Logs the user out from the account page, back on the "me" tab.
    void logOut() {
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("me.account"))));
        ASSERT_TRUE(eventually([&] { return showsId(QStringLiteral("account.logout")); }, 20));
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("account.logout"))));
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapText(QStringLiteral("退出"))));
        ASSERT_TRUE(eventually([&] { return loggedInId().isEmpty(); }, 20));
    }
};

TEST_F(AccountEndToEnd, ANewUserRegistersWithTheSmsCodeAndLogsInWithIt) {
    const QString phone = QStringLiteral("13900000101");
    const QString password = QStringLiteral("neu-pass1");
    ASSERT_TRUE(passwordOf(phone).isEmpty());
    ASSERT_NO_FATAL_FAILURE(startClient());
    ASSERT_NO_FATAL_FAILURE(openLogin());
    const QString id = registerAccount(phone, password);
    ASSERT_FALSE(id.isEmpty()) << client_->log().toStdString();
    EXPECT_EQ(onServer("SELECT id FROM users WHERE phone = ?1", phone), QStringList{id});
    // The nickname the registration sends: the phone with its middle masked.
    EXPECT_EQ(ui().defaults().value("UserInfo").toObject().value("nickname").toString(),
              "139*****101");

    ASSERT_NO_FATAL_FAILURE(openMeTab());
    ASSERT_NO_FATAL_FAILURE(logOut());
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("me.login"))));
    ASSERT_TRUE(eventually([&] { return showsId(QStringLiteral("login.submit")); }, 20));
    ASSERT_TRUE(logInOnPage(phone, password)) << client_->log().toStdString();
    EXPECT_EQ(loggedInId(), id);
    EXPECT_TRUE(eventually(
        [&] {
            const auto name = AutomationClient::findByText(ui().tree(), "139*****101");
            return name && isShown(*name);
        },
        20));
    // The password went to the server only: never into the log or the defaults.
    EXPECT_FALSE(client_->log().contains(password));
    EXPECT_FALSE(QJsonDocument(ui().defaults()).toJson().contains(password.toUtf8()));
}

TEST_F(AccountEndToEnd, AResetPasswordLogsInAndTheOldOneNoLonger) {
    const QString phone = QStringLiteral("13800000003");  // a sample user
    const QString newPassword = QStringLiteral("fresh-pw-9");
    ASSERT_NO_FATAL_FAILURE(startClient());
    ASSERT_NO_FATAL_FAILURE(openLogin());
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("login.forgot"))));
    ASSERT_TRUE(eventually([&] { return showsId(QStringLiteral("register.getcode")); }, 20));
    EXPECT_FALSE(showsId(QStringLiteral("register.password")));  // no password in recovery
    const QString code = requestCode(phone);
    ASSERT_FALSE(code.isEmpty());
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("register.code"), code));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("register.submit"))));
    ASSERT_TRUE(eventually([&] { return showsId(QStringLiteral("reset.password")); }, 20))
        << client_->log().toStdString();
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("reset.password"), newPassword));
    const qsizetype mark = logMark();
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("reset.submit"))));
    ASSERT_TRUE(toastSince(mark, QStringLiteral("修改成功"))) << logSince(mark).toStdString();
    // Back on the login page, not logged in.
    ASSERT_TRUE(eventually([&] { return showsId(QStringLiteral("login.submit")); }, 20));
    EXPECT_TRUE(loggedInId().isEmpty());

    // The old password is refused with the server's message; the new one logs in.
    const qsizetype refused = logMark();
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("login.phone"), phone));
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("login.password"), kPassword));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("login.submit"))));
    EXPECT_TRUE(toastSince(refused, QStringLiteral("密码错误")));
    EXPECT_TRUE(showsId(QStringLiteral("login.submit")));
    EXPECT_TRUE(loggedInId().isEmpty());

    // The fields keep what was typed: clear them by opening the page again.
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("login.close"))));
    ASSERT_TRUE(eventually([&] { return !controllers().contains("LoginViewController"); }, 20));
    ASSERT_NO_FATAL_FAILURE(openLogin());
    ASSERT_TRUE(logInOnPage(phone, newPassword)) << client_->log().toStdString();
    EXPECT_EQ(loggedInId(), "3");
}

// A wrong code, a wrong password and an expired code: the server's message as a toast, the page
// stays, nobody is logged in and the server's accounts are as they were.
TEST_F(AccountEndToEnd, AWrongCodeAWrongPasswordAndAnExpiredCodeChangeNothing) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    ASSERT_NO_FATAL_FAILURE(openLogin());

    // A wrong password on the login page.
    const QString knownPassword = passwordOf(kUserWithoutUnread);
    ASSERT_FALSE(knownPassword.isEmpty());
    qsizetype mark = logMark();
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("login.phone"), kUserWithoutUnread));
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("login.password"), QStringLiteral("wrong-1")));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("login.submit"))));
    EXPECT_TRUE(toastSince(mark, QStringLiteral("密码错误"))) << logSince(mark).toStdString();
    EXPECT_TRUE(showsId(QStringLiteral("login.submit")));
    EXPECT_TRUE(loggedInId().isEmpty());
    EXPECT_EQ(passwordOf(kUserWithoutUnread), knownPassword);

    // A wrong code on the registration page: no account is made.
    const QString phone = QStringLiteral("13900000202");
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("login.register"))));
    ASSERT_TRUE(eventually([&] { return showsId(QStringLiteral("register.password")); }, 20));
    const QString code = requestCode(phone);
    ASSERT_FALSE(code.isEmpty());
    const QString wrong = QString::number((code.toInt() + 1) % 1000000).rightJustified(6, '0');
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("register.code"), wrong));
    ASSERT_NO_FATAL_FAILURE(
        typeInto(QStringLiteral("register.password"), QStringLiteral("pw-123456")));
    mark = logMark();
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("register.submit"))));
    EXPECT_TRUE(toastSince(mark, QStringLiteral("验证码错误"))) << logSince(mark).toStdString();
    EXPECT_TRUE(showsId(QStringLiteral("register.submit")));
    EXPECT_TRUE(passwordOf(phone).isEmpty());
    EXPECT_TRUE(loggedInId().isEmpty());

    // Back to the login page and to a fresh registration page: a new code, which expires
    // before it is used, is refused as expired; still no account.
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("back"))));
    ASSERT_TRUE(eventually([&] { return showsId(QStringLiteral("login.register")); }, 20));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("login.register"))));
    ASSERT_TRUE(eventually([&] { return showsId(QStringLiteral("register.password")); }, 20));
    const QString second = requestCode(phone);
    ASSERT_FALSE(second.isEmpty());
    ASSERT_EQ(
        onServer("UPDATE sms_codes SET expires_at = 0 WHERE phone = ?1 RETURNING phone", phone),
        QStringList{phone});
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("register.code"), second));
    ASSERT_NO_FATAL_FAILURE(
        typeInto(QStringLiteral("register.password"), QStringLiteral("pw-123456")));
    mark = logMark();
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("register.submit"))));
    EXPECT_TRUE(toastSince(mark, QStringLiteral("验证码已过期，请重新获取")))
        << logSince(mark).toStdString();
    EXPECT_TRUE(showsId(QStringLiteral("register.submit")));
    EXPECT_TRUE(passwordOf(phone).isEmpty());
    EXPECT_TRUE(loggedInId().isEmpty());
}

}  // namespace
}  // namespace e2e
