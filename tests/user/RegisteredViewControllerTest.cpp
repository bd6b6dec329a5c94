// Registration and password recovery against the development server: the SMS code the server
// issues (read from the server's database, as a developer would), the countdown, registering and
// logging in, resetting and logging in with the new password, and the refusals that change nothing.

#include "tests/support/ContentServer.h"
#include "tests/support/DevSettings.h"
#include "tests/support/RecordingRouter.h"
#include "tests/support/UITest.h"

#include "app/KKNavigationController.h"
#include "common/AppConfig.h"
#include "common/Helper.h"
#include "common/Toast.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/SmsKit.h"
#include "platform/ui/Button.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "user/LoginViewController.h"
#include "user/RegisteredViewController.h"
#include "user/RequestPasswordViewController.h"

#include <QTemporaryDir>

#include <sqlite3.h>

using foundation::Dict;
using testing_support::EventGenerator;

namespace {

// This number must have no account when a test starts: registering it has to succeed, and the
// refusal test ends by expecting 用户不存在 for it.
const QString kNewPhone = QStringLiteral("13900000077");
// The server already has an account for this number with the password below. The recovery tests
// change or try to change that password, so both constants must match the server's sample data.
const QString kSamplePhone = QStringLiteral("13800000001");
const QString kSamplePassword = QStringLiteral("zovelle123");

// Drives the real pages with taps against a server in the same process, and judges them by what
// they leave behind: the event list, the log, the stored user record and the server's database.
// Toasts and the RefreshMyView notification share one list, so a test can compare their order as
// well as their content. GoogleTest builds a new fixture for each test, so the lists start empty.
class RegisteredViewControllerTest : public testing_support::UITest {
  protected:
    // Prepares the base class first, then points the settings and the SMS kit at this server's
    // port, and last installs the recorders.
    void SetUp() override {
        UITest::SetUp();
        const int port = server_.port();
        const QString base = QStringLiteral("http://127.0.0.1:%1/v2/").arg(port);
        // A false result means success here. A fatal failure in SetUp makes GoogleTest skip the
        // test body, yet TearDown still runs.
        ASSERT_FALSE(testing_support::useDevelopmentSettings(base));
        // The kit is shared by the whole process, and tests count its calls, so it must not bring
        // any over from an earlier test. The URL is set after the reset so that the reset cannot
        // undo it.
        kits::SmsKit::shared().reset();
        kits::SmsKit::shared().setServiceURL(base + "sms/send");
        // The presenter and the log sink below are global and capture this fixture, so TearDown
        // has to remove them before the fixture is destroyed.
        common::Toast::setPresenter(
            [this](const QString& text, double) { events_ << "toast " + text; });
        foundation::setLogSink([this](const QString& line) { log_ << line; });
        // The observation lasts as long as its entry in lifetime_; clearing that in TearDown ends
        // it while events_ still exists.
        lifetime_ += foundation::NotificationCenter::defaultCenter().observe(
            QStringLiteral("RefreshMyView"),
            [this](const foundation::Notification&) { events_ << "RefreshMyView"; });
    }

    // Takes things down from the outside in: the pages go first, then the recorders that point at
    // this fixture, then the shared settings and the server.
    void TearDown() override {
        window_->setRootViewController(nullptr);
        base_.reset();
        // Gives work the pages left on the run loop a second to finish while the recorders and the
        // server are still there to receive it.
        advance(1);
        lifetime_.clear();
        foundation::setLogSink(nullptr);
        common::Toast::setPresenter(nullptr);
        kits::SmsKit::shared().reset();
        common::AppConfig::reset();
        server_->stop();
        UITest::TearDown();
    }

    // Presents the login page in its stack over a plain page.
    std::shared_ptr<user::LoginViewController> presentLogin() {
        // Can be called repeatedly in a test: each call makes a new login page and a new base_,
        // and the new base replaces the former root of the window.
        auto login = std::make_shared<user::LoginViewController>();
        base_ = std::make_shared<ui::ViewController>();
        show(base_);
        base_->presentViewController(std::make_shared<app::KKNavigationController>(login), true);
        // Lets the animated presentation end and then lays out the window, so that later taps aim
        // at final positions.
        advance(0.5);
        window_->layoutIfNeeded();
        return login;
    }

    // The login page must still be in its stack, since the pointer is dereferenced unchecked.
    // After a successful registration the stack is closed and this must not be called.
    ui::NavigationController& stack(user::LoginViewController& login) {
        return *login.navigationController();
    }

    // Waits for a push or pop to finish before looking. The result is null when the page on top
    // has another type, so a caller's assertion on it also proves that the expected page opened.
    template <class Page>
    std::shared_ptr<Page> top(user::LoginViewController& login) {
        advance(0.5);
        window_->layoutIfNeeded();
        return std::dynamic_pointer_cast<Page>(stack(login).topViewController());
    }

    // Opens registration or recovery from the login page.
    std::shared_ptr<user::RegisteredViewController> open(user::LoginViewController& login,
                                                         bool recovery) {
        // Both ways lead to the same page class. Its mode shows in passwordField(), which is null
        // for recovery.
        recovery ? login.forget() : login.showRegist();
        return top<user::RegisteredViewController>(login);
    }

    // Asks for a code with the page's button and reads it where the server keeps it; the log
    // says it was sent and never shows it.
    QString requestCode(user::RegisteredViewController& page, const QString& phone) {
        // Settling after the tap lets the request reach the server, so the code is in the table
        // before it is queried.
        page.phoneField()->setText(phone);
        EventGenerator::tap(*page.verificationButton());
        settle();
        // With no row for the phone, value(0) gives an empty string instead of failing; callers
        // therefore assert that the code is not empty.
        const QString code =
            server_.query("SELECT code FROM sms_codes WHERE phone = '" + phone.toStdString() + "'")
                .value(0);
        // The log masks the middle of the number: 13900000077 gives "139", five stars and "077",
        // thus "139*****077".
        const QString sent =
            QStringLiteral("sms: code sent to %1*****%2").arg(phone.left(3), phone.right(3));
        const QString log = log_.join(QLatin1Char('\n'));
        EXPECT_TRUE(log.contains(sent)) << log.toStdString();
        for (const QString& line : log_) {
            // The test for an empty code is needed because every string contains the empty one;
            // without it, a missing code would be reported as a leak on each line.
            EXPECT_FALSE(!code.isEmpty() && line.contains(code)) << line.toStdString();
        }
        return code;
    }

    // Serves both modes of the page: a recovery page has no password field, so the password
    // argument is ignored there. The final settle lets a request finish, so callers can read the
    // outcome at once.
    void fillAndSubmit(user::RegisteredViewController& page, const QString& code,
                       const QString& password) {
        page.codeField()->setText(code);
        if (page.passwordField()) page.passwordField()->setText(password);
        EventGenerator::tap(*page.submitButton());
        settle();
    }

    // Reads the client's stored login, not the server's view, so a test can log out by removing
    // the user record.
    bool loggedIn() const { return !common::Helper::verificationIsLogin().isEmpty(); }

    // Logs in on a fresh login page; gives the toast it ended with.
    QString logIn(const QString& phone, const QString& password) {
        // The list is cleared just before the tap, so the result belongs to this attempt. It is
        // the last event of whichever kind, hence a toast only if no notification follows it, and
        // an empty string if nothing happened.
        const auto login = presentLogin();
        login->username()->setText(phone);
        login->password()->setText(password);
        events_.clear();
        EventGenerator::tap(*login->submitButton());
        settle();
        return events_.isEmpty() ? QString() : events_.last();
    }

    // Makes every issued code expired, as if its time had passed.
    void expireCodes() {
        // This is a second connection to a database the running server also uses.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(server_.databasePath().toUtf8().constData(), &db), SQLITE_OK);
        // If the server holds the lock, SQLite retries for up to 5000 ms instead of failing at
        // once as busy.
        sqlite3_busy_timeout(db, 5000);
        // A non-fatal check, so that the connection is closed even when the update fails. The
        // statement has no WHERE clause and touches the codes of all phones.
        EXPECT_EQ(
            sqlite3_exec(db, "UPDATE sms_codes SET expires_at = 0", nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
    }

    // Searches every line logged since SetUp, so call it after the last step that handles the
    // secret. The secret must not be empty, or each line would match.
    void expectNoSecretInLog(const QString& secret) {
        for (const QString& line : log_) EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }

    // Declared first and so destroyed last, after the pages and the router below.
    testing_support::ContentServer server_;
    // Kept so that a test can ask whether the login stack is still presented over it.
    std::shared_ptr<ui::ViewController> base_;
    foundation::Lifetime lifetime_;
    // Toasts carry the prefix "toast "; the notification is recorded under its bare name.
    QStringList events_;
    QStringList log_;
    testing_support::RecordingRouter router_{/*pushPages=*/true};  // pages open on the stack
};

// Follows one account through its whole start: request a code, register, be logged in by that, log
// out, and log in by password.
TEST_F(RegisteredViewControllerTest, ANewUserRegistersWithTheCodeAndLogsInWithIt) {
    const auto login = presentLogin();
    const auto page = open(*login, false);
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->passwordField());
    EXPECT_TRUE(
        testing_support::keepScreenshot(ui::Compositor::renderScreen(2), "registration-page"));

    const QString code = requestCode(*page, kNewPhone);
    // Fatal, since the remaining steps mean nothing without a code; the log is printed to show why
    // none was issued.
    ASSERT_EQ(code.size(), 6) << log_.join('\n').toStdString();
    EXPECT_TRUE(events_.contains("toast 发送成功，请耐心等待"));
    EXPECT_TRUE(page->isWaiting());

    // Drops the toast about the sent code, so that the exact comparison below covers the submit
    // alone.
    events_.clear();
    fillAndSubmit(*page, code, QStringLiteral("brandnew1"));
    // A missing record becomes an empty dictionary, which fails the checks below instead of ending
    // the test with an exception.
    const Dict user = foundation::UserDefaults::standard()
                          .dictionaryForKey(common::kUserInfoKey)
                          .value_or(Dict{});
    EXPECT_EQ(foundation::readString(user, "phone"), kNewPhone);
    // The account was given no name, so it gets the masked phone: "139", five stars, "077".
    EXPECT_EQ(foundation::readString(user, "nickname"), "139*****077");
    EXPECT_TRUE(loggedIn());
    // The login page closed the whole stack, then said so.
    EXPECT_EQ(base_->presentedViewController(), nullptr);
    // Comparing the complete list proves the order and also that neither event came twice.
    EXPECT_EQ(events_, QStringList({"RefreshMyView", "toast 注册成功"}));

    // Logged out, the new account logs in with its password.
    foundation::UserDefaults::standard().removeObjectForKey(common::kUserInfoKey);
    EXPECT_EQ(logIn(kNewPhone, QStringLiteral("brandnew1")), "toast 登录成功");
    // Read afresh, because the earlier copy in user would still hold the phone even if this login
    // had stored nothing.
    EXPECT_EQ(foundation::readString(foundation::UserDefaults::standard()
                                         .dictionaryForKey(common::kUserInfoKey)
                                         .value_or(Dict{}),
                                     "phone"),
              kNewPhone);
    // Placed last so that it covers the password's two trips, in the registration and in the
    // login.
    expectNoSecretInLog(QStringLiteral("brandnew1"));
}

// Checks the countdown through the button's title, which shows the seconds left. The arithmetic
// depends on settle() using up one second each time.
TEST_F(RegisteredViewControllerTest,
       TheCountdownBlocksNewRequestsForSixtySecondsAndEndsWhenThePageIsLeft) {
    const auto login = presentLogin();
    const auto page = open(*login, false);
    ASSERT_FALSE(requestCode(*page, kNewPhone).isEmpty());
    // "60" at once; the request's settling took one second of the countdown.
    EXPECT_EQ(page->verificationButton()->titleLabel()->text(), "59");
    // Taken after the first request as a baseline, so that the checks below count only further
    // ones.
    const std::size_t requests = kits::SmsKit::shared().calls().size();

    // From 59, 29 seconds lead to 30.
    advance(29);
    EXPECT_EQ(page->verificationButton()->titleLabel()->text(), "30");
    EventGenerator::tap(*page->verificationButton());
    settle();
    EXPECT_EQ(kits::SmsKit::shared().calls().size(), requests);  // ignored while waiting

    // The settle after the ignored tap took a second, from 30 to 29, so 28 more leave 1.
    advance(28);
    EXPECT_EQ(page->verificationButton()->titleLabel()->text(), "1");
    advance(1);
    EXPECT_EQ(page->verificationButton()->titleLabel()->text(), "重新获取");
    EXPECT_FALSE(page->isWaiting());
    // A new request after the countdown proves that the button works again, and it starts a second
    // countdown, which the last part of the test interrupts.
    ASSERT_FALSE(requestCode(*page, kNewPhone).isEmpty());
    EXPECT_EQ(kits::SmsKit::shared().calls().size(), requests + 1);

    // Leaving ends the wait: the button works again when the page comes back.
    page->viewWillDisappear(false);
    EXPECT_FALSE(page->isWaiting());
    EXPECT_EQ(page->verificationButton()->titleLabel()->text(), "获取验证码");
    // A timer still running would by now have written a number over the title. The title after
    // leaving also differs from 重新获取, which follows a countdown that ran out.
    advance(5);
    EXPECT_EQ(page->verificationButton()->titleLabel()->text(), "获取验证码");
}

// Taps the button directly instead of using requestCode, because that helper expects the log to
// report a sent code.
TEST_F(RegisteredViewControllerTest, AFailedSendIsShownAndStartsNoCountdown) {
    const auto login = presentLogin();
    const auto page = open(*login, false);
    // Replaces the URL from SetUp with a port where no server is expected to listen, so the
    // connection itself fails.
    kits::SmsKit::shared().setServiceURL(QStringLiteral("http://127.0.0.1:1/v2/sms/send"));
    page->phoneField()->setText(kNewPhone);
    EventGenerator::tap(*page->verificationButton());
    settle();
    // The error alone: "sent" is never shown for a code that was not sent.
    EXPECT_EQ(events_, QStringList{"toast 验证码发送失败，请稍后重试"});
    EXPECT_FALSE(page->isWaiting());
    EXPECT_EQ(page->verificationButton()->titleLabel()->text(), "获取验证码");
}

// Follows recovery over three pages, from code to new password and back to login, then tries both
// passwords to see what the server stored.
TEST_F(RegisteredViewControllerTest, APasswordResetLandsOnTheLoginPageAndTheNewPasswordLogsIn) {
    const auto login = presentLogin();
    const auto page = open(*login, true);
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->passwordField());
    const QString code = requestCode(*page, kSamplePhone);
    ASSERT_FALSE(code.isEmpty());
    // The empty password is not used: this page has no field for it, as asserted above.
    fillAndSubmit(*page, code, {});
    const auto reset = top<user::RequestPasswordViewController>(*login);
    ASSERT_TRUE(reset);
    EXPECT_FALSE(page->isWaiting());  // the countdown ended with the push
    EXPECT_TRUE(
        testing_support::keepScreenshot(ui::Compositor::renderScreen(2), "reset-password-page"));

    // Five characters, one below the minimum. The toast is read straight after the tap without
    // settling, so the refusal has to come at once.
    reset->pwsField()->setText(QStringLiteral("12345"));
    EventGenerator::tap(*reset->submitButton());
    EXPECT_EQ(events_.last(), "toast 密码不能低于6位");

    reset->pwsField()->setText(QStringLiteral("fresh-secret"));
    EventGenerator::tap(*reset->submitButton());
    settle();
    EXPECT_EQ(events_.last(), "toast 修改成功");
    // Compares the objects themselves: the stack must return to the login page it started from,
    // not open another.
    EXPECT_EQ(top<user::LoginViewController>(*login), login);  // back on the login page
    // Resetting a password does not log the user in; that takes the logins below.
    EXPECT_FALSE(loggedIn());

    // The old password is refused with the login page's message; the new one logs in.
    window_->setRootViewController(nullptr);
    // Proves that the reset replaced the old password instead of adding a second valid one.
    EXPECT_EQ(logIn(kSamplePhone, kSamplePassword), "toast 密码错误");
    EXPECT_FALSE(loggedIn());
    EXPECT_EQ(logIn(kSamplePhone, QStringLiteral("fresh-secret")), "toast 登录成功");
    EXPECT_TRUE(loggedIn());
    expectNoSecretInLog(QStringLiteral("fresh-secret"));
}

// Each refusal shows its message, keeps the page and stores nothing; the server still knows the
// account as before.
TEST_F(RegisteredViewControllerTest, WrongOrExpiredCodesAndBadPasswordsChangeNothing) {
    // Each row has one fault. The wrong passwords sit just outside the limits of 6 and 20, with 5
    // and 21 characters, and are sent with a valid code. Recovery rows leave the password empty
    // because their page has no field for it.
    const struct {
        const char* name;
        bool recovery;
        bool wrongCode;
        bool expire;
        const char* password;
        const char* toast;
    } cases[] = {
        {"registration, wrong code", false, true, false, "brandnew1", "验证码错误"},
        {"registration, expired code", false, false, true, "brandnew1", "验证码已过期，请重新获取"},
        {"registration, short password", false, false, false, "12345", "密码不能低于6位"},
        {"registration, long password", false, false, false, "123456789012345678901",
         "密码不能高于20位"},
        {"registration, no password", false, false, false, "", "请填写密码"},
        {"recovery, wrong code", true, true, false, "", "验证码错误"},
        {"recovery, expired code", true, false, true, "", "验证码已过期，请重新获取"},
    };
    // The rows share one server and its data, so a row that wrongly created an account or changed
    // a password would also show in the logins after the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto login = presentLogin();
        const auto page = open(*login, c.recovery);
        ASSERT_TRUE(page);
        const QString phone = c.recovery ? kSamplePhone : kNewPhone;
        // Requested anew in each row, since an earlier row may have expired the stored code.
        const QString code = requestCode(*page, phone);
        ASSERT_FALSE(code.isEmpty());
        if (c.expire) expireCodes();
        // "000000" is the wrong code unless the server happened to issue just that; then "000001"
        // is used, so the sent code differs in either case.
        const QString sent =
            c.wrongCode ? (code == "000000" ? QStringLiteral("000001") : QStringLiteral("000000"))
                        : code;
        fillAndSubmit(*page, sent, QString::fromUtf8(c.password));
        EXPECT_EQ(events_.last(), QStringLiteral("toast ") + QString::fromUtf8(c.toast));
        EXPECT_FALSE(loggedIn());
        EXPECT_EQ(top<user::RegisteredViewController>(*login), page);  // the page stays
        // Ends this page's countdown by hand, because the page is dropped without being popped.
        // The base is then released and given a second, so that nothing of this row runs into the
        // next.
        page->viewWillDisappear(false);
        window_->setRootViewController(nullptr);
        base_.reset();
        advance(1);
    }
    // The two logins check the server's side: no row created the new account, and the sample
    // account kept its password.
    EXPECT_EQ(logIn(kNewPhone, QStringLiteral("brandnew1")), "toast 用户不存在");
    EXPECT_EQ(logIn(kSamplePhone, kSamplePassword), "toast 登录成功");
}

// Each row leaves out one field and fills in the rest, so the toast can be traced to that field.
TEST_F(RegisteredViewControllerTest, TheFormChecksComeBeforeAnyRequest) {
    const struct {
        const char* name;
        bool recovery;
        const char* phone;
        const char* code;
        const char* toast;
    } cases[] = {
        {"registration, no phone", false, "", "123456", "请填写手机号"},
        {"registration, no code", false, "13900000077", "", "请先获取验证码"},
        {"recovery, no phone", true, "", "123456", "请填写手机号"},
        {"recovery, no code", true, "13800000001", "", "请先获取验证码"},
    };
    // One login page serves every row; the pop at the end of each brings it back to the top for
    // the next open.
    const auto login = presentLogin();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto page = open(*login, c.recovery);
        page->phoneField()->setText(QString::fromUtf8(c.phone));
        fillAndSubmit(*page, QString::fromUtf8(c.code), QStringLiteral("brandnew1"));
        EXPECT_EQ(events_.last(), QStringLiteral("toast ") + QString::fromUtf8(c.toast));
        // Without animation, so the stack is back at the login page before the next row pushes.
        stack(*login).popViewControllerAnimated(false);
    }
    // The code button refuses a phone that is not 11 digits, without asking the kit.
    const auto page = open(*login, false);
    // Ten digits, one too few.
    page->phoneField()->setText(QStringLiteral("1390000007"));
    EventGenerator::tap(*page->verificationButton());
    EXPECT_EQ(events_.last(), "toast 手机号码格式错误");
    // The kit was reset in SetUp, so an empty list covers the whole test: neither this tap nor the
    // four submits above asked for a code.
    EXPECT_TRUE(kits::SmsKit::shared().calls().empty());
}

}  // namespace
