// The account page against the development server: nickname, sex and birthday edits reach the
// server and the stored record, a picture from the album becomes the avatar, failures say so and
// change nothing, and logging out leaves the logged-out record (also when the server no longer
// knows the session).

#include "tests/support/ContentServer.h"
#include "tests/support/DevSettings.h"
#include "tests/support/UITest.h"

#include "app/KKNavigationController.h"
#include "common/AppConfig.h"
#include "common/Helper.h"
#include "common/Toast.h"
#include "platform/device/CameraSource.h"
#include "platform/device/ImagePickerController.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/ShareKit.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/NavigationController.h"
#include "user/UserCenterTableViewCell.h"
#include "user/UserCenterViewController.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QTemporaryDir>

using foundation::Dict;

namespace {

// The account that logIn opens. LogoutTest logs in with it a second time to end the first session.
const std::string kPhone = "13800000001";

// Runs the real page against a local server. Tests compare three things: the rows on screen, the
// record in UserDefaults and the record the server holds. Toasts and the two refresh notifications
// are collected in events_ in the order they arrive.
class UserCenterTest : public testing_support::UITest {
  protected:
    void SetUp() override {
        UITest::SetUp();
        port_ = server_.port();
        ASSERT_FALSE(testing_support::useDevelopmentSettings(
            QStringLiteral("http://127.0.0.1:%1/v2/").arg(port_)));
        // The "toast " prefix keeps messages apart from notification names, which share the same
        // list.
        common::Toast::setPresenter(
            [this](const QString& text, double) { events_ << "toast " + text; });
        for (const QString& name :
             {QStringLiteral("RefreshMyView"), QStringLiteral("RefreshMyName")}) {
            // The name is captured by copy because the loop variable is gone when a notification
            // arrives. The subscriptions last as long as lifetime_ holds them.
            lifetime_ += foundation::NotificationCenter::defaultCenter().observe(
                name, [this, name](const foundation::Notification&) { events_ << name; });
        }
        // ShareKit is shared by the whole process, so calls recorded by an earlier test would
        // spoil the count in LogoutTest.
        kits::ShareKit::shared().reset();
        device::CameraSource::setSource(QString());
        device::ImagePickerController::setAlbumDirectory(QString());
        // The user record must be stored before a test opens the page, which shows its values.
        logIn();
    }

    // The order matters. The window lets go of the controllers first, then the fixture's own
    // pointers are dropped, and the extra second lets delayed work run out while the observers,
    // the presenter and the server are still there. Only then are those taken away.
    void TearDown() override {
        window_->setRootViewController(nullptr);
        page_.reset();
        root_.reset();
        advance(1);
        lifetime_.clear();
        common::Toast::setPresenter(nullptr);
        kits::ShareKit::shared().reset();
        common::AppConfig::reset();
        server_->stop();
        UITest::TearDown();
    }

    // Logs in with a plain HTTP client instead of the app's own login code, and stores the "data"
    // part of the answer under "UserInfo", the key that stored() reads.
    void logIn() {
        httplib::Client http("127.0.0.1", port_);
        const auto answer = http.Post(
            "/v2/user/login", httplib::Params{{"phone", kPhone}, {"password", "zovelle123"}});
        // The result is true once a response has arrived, whatever its status; the checks on the
        // body come after it.
        ASSERT_TRUE(answer);
        const auto record = foundation::parseJson(QByteArray::fromStdString(answer->body));
        ASSERT_TRUE(record);
        foundation::UserDefaults::standard().setObject(
            foundation::readDict(record->toMap(), "data"), "UserInfo");
    }

    // A missing record reads as an empty Dict, which differs from the logged-out record with its
    // empty fields.
    Dict stored() const {
        return foundation::UserDefaults::standard().dictionaryForKey("UserInfo").value_or(Dict());
    }

    // The server's record of the stored session.
    nlohmann::json serverRecord() const {
        // Asks the server directly, so an edit is checked where it was saved and not in the app's
        // copy. The session hash is taken from the app at each call, so this needs a session that
        // is still logged in.
        httplib::Client http("127.0.0.1", port_);
        const auto answer = http.Get(
            ("/v2/user/checkhash?hash=" + common::Helper::verificationIsLogin().toStdString())
                .c_str());
        return answer ? nlohmann::json::parse(answer->body, nullptr, false)["data"]
                      : nlohmann::json();
    }

    // An empty root controller lies below the page, so that logging out has something to return
    // to. The layout is forced at the end because tests read the rows at once, without advancing
    // the clock.
    std::shared_ptr<user::UserCenterViewController> open() {
        root_ = std::make_shared<ui::ViewController>();
        auto stack = std::make_shared<app::KKNavigationController>(root_);
        show(stack);
        page_ = std::make_shared<user::UserCenterViewController>();
        stack->pushViewController(page_, false);
        window_->layoutIfNeeded();
        return page_;
    }

    // Gives the detail text of a row in the first section: 1 is the nickname, 2 the sex, 3 the
    // birthday. A row without a cell of the expected type gives an empty string, so the comparison
    // in the test fails instead of crashing.
    QString row(int index) const {
        const auto cell = std::dynamic_pointer_cast<user::UserCenterTableViewCell>(
            page_->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, index}));
        return cell ? cell->detail()->text() : QString();
    }

    // Puts one picture into the album folder.
    void fillAlbum() {
        const QString album = QDir(foundation::Paths::dataDir()).filePath("album");
        ASSERT_TRUE(QDir().mkpath(album));
        // The sides differ in length, so the size check on the uploaded avatar would notice a
        // cropped, scaled or turned picture.
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(QColor(40, 160, 90));
        ASSERT_TRUE(picture.save(album + "/holiday.jpg"));
    }

    // Button 1 of the sheet is the album and button 0 the camera. The half second lets the picker
    // come up, and settle() waits for the upload's answer. The assertions here end only this
    // helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void pickFromAlbum(user::UserCenterViewController& page) {
        page.showSheet();
        page.sheet()->dismissWithClickedButtonIndex(1, false);
        advance(0.5);
        ASSERT_NE(page.imagePicker(), nullptr);
        ASSERT_EQ(page.presentedViewController(), page.imagePicker());
        page.imagePicker()->pickItem(0);
        settle();
    }

    testing_support::ContentServer server_;
    int port_ = 0;
    std::shared_ptr<ui::ViewController> root_;
    std::shared_ptr<user::UserCenterViewController> page_;
    foundation::Lifetime lifetime_;
    // Tests clear this list before a step when they want to see the events of that step alone.
    QStringList events_;
};

TEST_F(UserCenterTest, NicknameSexAndBirthdayReachTheServerOneRequestPerChange) {
    const auto page = open();
    EXPECT_EQ(row(1), "泉城小李");
    EXPECT_EQ(row(2), "男");
    EXPECT_EQ(row(3), "1990-05-01");
    EXPECT_EQ(page->datePicker()->date(), QDate(1990, 5, 1));

    // The row is chosen through the table's delegate, so no touch position is involved.
    page->tableView()->delegate()->didSelectRowAtIndexPath(*page->tableView(), ui::IndexPath{0, 1});
    ASSERT_NE(page->alertView(), nullptr);
    // The current nickname is only the placeholder; the field's text has to be set for a change to
    // be sent.
    EXPECT_EQ(page->nicknameField()->placeholder(), "泉城小李");
    page->nicknameField()->setText("济南老李");
    page->alertView()->dismissWithClickedButtonIndex(1, false);
    settle();
    EXPECT_TRUE(events_.contains("toast 修改成功"));

    page->tableView()->delegate()->didSelectRowAtIndexPath(*page->tableView(), ui::IndexPath{0, 2});
    page->sheet()->dismissWithClickedButtonIndex(1, false);  // "女"
    settle();

    // Each turn of the picker is one change, sent with what is stored at that moment.
    page->tableView()->delegate()->didSelectRowAtIndexPath(*page->tableView(), ui::IndexPath{0, 3});
    // The tap below needs the picker in its final place, so its sliding in must be over first.
    advance(0.5);
    EXPECT_TRUE(page->isPickerShown());
    // With no target view the rectangle comes out in window coordinates, which the tap needs.
    const QRectF picker = page->datePicker()->convertRectTo(page->datePicker()->bounds(), nullptr);
    // Five sixths of the width is the middle of the last of three equal columns, the day. A tap 40
    // below the centre picks the next day, so 1990-05-01 becomes 1990-05-02.
    testing_support::EventGenerator::tap(
        QPointF(picker.left() + picker.width() * 5 / 6, picker.center().y() + 40));
    // Column 1 is the month, and one step back turns 1990-05-02 into 1990-04-02. The day from the
    // tap before has to survive this second change.
    page->datePicker()->turn(1, -1);
    settle();
    EXPECT_EQ(stored().value("birthday").toString(), "1990-04-02");
    const nlohmann::json server = serverRecord();
    EXPECT_EQ(server["nickname"], "济南老李");
    // The server holds the sex as a code, "2" for 女, while the row shows the word.
    EXPECT_EQ(server["sex"], "2");
    EXPECT_EQ(server["birthday"], "1990-04-02");
    EXPECT_EQ(row(1), "济南老李");
    EXPECT_EQ(row(2), "女");
    EXPECT_EQ(row(3), "1990-04-02");

    // Only the nickname changed among what the "me" tab shows.
    events_.clear();
    // Leaving the page posts the refresh notifications. The list was cleared just before, so the
    // toasts of the edits do not count.
    page->back();
    EXPECT_EQ(events_, QStringList{"RefreshMyName"});
}

// The field is left untouched, so confirming submits an empty name. The two advances bracket the
// delay: nothing after 0.4 seconds, the message by 0.6.
TEST_F(UserCenterTest, AnEmptyNicknameSendsNothingAndSaysSoHalfASecondLater) {
    const auto page = open();
    page->tableView()->delegate()->didSelectRowAtIndexPath(*page->tableView(), ui::IndexPath{0, 1});
    settle();
    page->alertView()->dismissWithClickedButtonIndex(1, false);
    advance(0.4);
    EXPECT_TRUE(events_.isEmpty());
    advance(0.2);
    EXPECT_EQ(events_, QStringList{"toast 修改失败，请填写昵称"});
    // Any request sent by mistake gets time to finish here, so the server's unchanged nickname
    // means something.
    settle();
    EXPECT_EQ(serverRecord()["nickname"], "泉城小李");
    EXPECT_FALSE(page->isModifyName());
}

TEST_F(UserCenterTest, APictureFromTheAlbumBecomesTheAvatar) {
    ASSERT_NO_FATAL_FAILURE(fillAlbum());
    const auto page = open();
    const QString before = stored().value("avatar").toString();
    ASSERT_NO_FATAL_FAILURE(pickFromAlbum(*page));
    const QString avatar = stored().value("avatar").toString();
    EXPECT_NE(avatar, before);
    EXPECT_TRUE(avatar.contains("/avatar/")) << avatar.toStdString();
    EXPECT_EQ(serverRecord()["avatar"], avatar.toStdString());
    EXPECT_EQ(page->presentedViewController(), nullptr) << "the picker closes with the answer";
    // The server keeps what was sent: a JPEG of the picture.
    httplib::Client http("127.0.0.1", port_);
    // The stored avatar is a full URL. Only its path is needed, since the client already has the
    // host and port.
    const auto served = http.Get(QUrl(avatar).path().toStdString().c_str());
    ASSERT_TRUE(served);
    // Data that is not a JPEG gives a null image of size 0 by 0, so the size check below also
    // proves the format.
    const QImage picture = QImage::fromData(QByteArray::fromStdString(served->body), "JPEG");
    EXPECT_EQ(picture.size(), QSize(300, 200));

    events_.clear();
    page->back();
    // A new avatar announces RefreshMyView alone, where a new nickname announces RefreshMyName.
    EXPECT_EQ(events_, QStringList{"RefreshMyView"});
}

TEST_F(UserCenterTest, AFailedUploadClosesThePickerSaysSoAndChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(fillAlbum());
    const auto page = open();
    const Dict before = stored();
    httplib::Client http("127.0.0.1", port_);
    // The fault is limited to the avatar path and set after the login and the opening of the page,
    // so just the upload fails.
    ASSERT_TRUE(
        http.Post("/dev/fault", R"({"path": "user/avatar", "fault": "500"})", "application/json"));
    ASSERT_NO_FATAL_FAILURE(pickFromAlbum(*page));
    EXPECT_EQ(page->presentedViewController(), nullptr);
    EXPECT_TRUE(events_.contains("toast 头像上传失败，请稍后重试"))
        << events_.join(", ").toStdString();
    // Comparing the whole record catches a change to any field, not just the avatar.
    EXPECT_EQ(stored(), before);
    EXPECT_FALSE(page->isModifyImage());
}

TEST_F(UserCenterTest, WithoutACameraTheCameraChoiceSaysSo) {
    const auto page = open();
    page->showSheet();
    page->sheet()->dismissWithClickedButtonIndex(0, false);
    advance(0.5);
    EXPECT_EQ(page->presentedViewController(), nullptr);
    // The exact comparison also shows that nothing else was announced.
    EXPECT_EQ(events_, QStringList{"toast 无法使用相机"});
}

// One way of logging out; the name becomes the end of the test's name.
struct LogoutCase {
    const char* name;
    bool sessionEndedBefore;
};

class LogoutTest : public UserCenterTest, public ::testing::WithParamInterface<LogoutCase> {};

TEST_P(LogoutTest, LeavesTheLoggedOutRecord) {
    // Something must be stored under this key first, or the later check that logging out removed
    // it would prove nothing.
    foundation::UserDefaults::standard().setObject(QVariantList{Dict{{"id", "9"}}}, "Offline_my");
    const auto page = open();
    if (GetParam().sessionEndedBefore) {
        // Another device logged in meanwhile: this session is over at the server.
        httplib::Client http("127.0.0.1", port_);
        // This login goes straight to the server, so the app still holds the hash of the old
        // session when it logs out.
        ASSERT_TRUE(http.Post("/v2/user/login",
                              httplib::Params{{"phone", kPhone}, {"password", "zovelle123"}}));
    }
    page->signout();
    // signout() only asks; button 1 of the alert confirms. The size is asserted first because
    // front() on an empty list is undefined.
    ASSERT_TRUE(ui::AlertView::visibleAlerts().size() == 1);
    ui::AlertView::visibleAlerts().front()->dismissWithClickedButtonIndex(1, false);
    settle();
    // Logging out keeps these keys and empties their values. The comparison is exact, so a
    // leftover or missing key fails too.
    const Dict loggedOut{{"avatar", ""}, {"phone", ""}, {"nickname", ""},
                         {"hash", ""},   {"sex", ""},   {"birthday", ""}};
    EXPECT_EQ(stored(), loggedOut);
    EXPECT_FALSE(foundation::UserDefaults::standard().objectForKey("Offline_my").isValid());
    EXPECT_TRUE(events_.contains("RefreshMyView"));
    // The shared list holds other calls as well, so only names containing "cancel" are counted.
    int cancelled = 0;
    for (const auto& call : kits::ShareKit::shared().calls())
        cancelled += call.name.contains("cancel") ? 1 : 0;
    EXPECT_EQ(cancelled, 3);
    EXPECT_EQ(root_->navigationController()->topViewController(), root_);
}

// Test names may hold only letters, digits and underscores, which is why the case names are
// written without spaces.
INSTANTIATE_TEST_SUITE_P(Sessions, LogoutTest,
                         ::testing::Values(LogoutCase{"Live", false},
                                           LogoutCase{"EndedAtTheServer", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UserCenterDates, BirthdaysAreCalendarDays) {
    EXPECT_EQ(user::UserCenterViewController::dateFromString("1990-05-01"), QDate(1990, 5, 1));
    // In turn: no text, month and day without leading zeros, a well-formed date that February does
    // not have, and no date at all.
    for (const char* text : {"", "1990-5-1", "1990-02-30", "yesterday"}) {
        EXPECT_FALSE(user::UserCenterViewController::dateFromString(text).has_value()) << text;
    }
}

struct AccountScreen {
    const char* name;
    QSizeF size;
};

class AccountScreenshotTest : public UserCenterTest,
                              public ::testing::WithParamInterface<AccountScreen> {
  protected:
    // Only the screen size changes; the server, login and teardown of UserCenterTest still apply.
    QSizeF screenSize() const override { return GetParam().size; }
};

TEST_P(AccountScreenshotTest, Screenshot) {
    const auto page = open();
    advance(1);
    // Pending requests are finished before the picture is taken, so it shows the settled page.
    settle();
    EXPECT_TRUE(testing_support::keepScreenshot(ui::Compositor::renderScreen(2),
                                                QStringLiteral("account-%1").arg(GetParam().name)));
    page->showPicker();
    advance(1);
    window_->layoutIfNeeded();
    EXPECT_TRUE(testing_support::keepScreenshot(
        ui::Compositor::renderScreen(2),
        QStringLiteral("account-birthday-%1").arg(GetParam().name)));
}

INSTANTIATE_TEST_SUITE_P(Screens, AccountScreenshotTest,
                         ::testing::Values(AccountScreen{"320", {320, 568}},
                                           AccountScreen{"375", {375, 667}},
                                           AccountScreen{"414", {414, 736}}),
                         [](const auto& info) { return std::string("w") + info.param.name; });

}  // namespace
