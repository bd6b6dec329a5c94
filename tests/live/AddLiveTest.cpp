// Creating and editing a live event against the development server: the checks that send
// nothing, a create with a cropped picture and an edit that keeps or replaces the cover reaching
// the server, the owner rule; the cover picker's default covers, album and crop hand-overs; the
// page's frames and the crop rectangle on each screen width.

#include "tests/support/ContentServer.h"
#include "tests/support/DevSettings.h"
#include "tests/support/RecordingRouter.h"
#include "tests/support/UITest.h"

#include "app/KKNavigationController.h"
#include "common/AppConfig.h"
#include "common/Helper.h"
#include "common/Toast.h"
#include "live/AddLiveViewController.h"
#include "live/CoverCollectionViewCell.h"
#include "live/LiveDetailViewController.h"
#include "live/SelectCoverViewController.h"
#include "live/VexaImageCropperViewController.h"
#include "platform/device/CameraSource.h"
#include "platform/device/ImagePickerController.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/ImageCropperView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/KeyboardManager.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextView.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <sqlite3.h>

#include <QDir>
#include <QUrl>

using foundation::Dict;

namespace {

// Drives the create and edit page against an HTTP server that each test owns. A test logs in,
// opens the page, calls it directly, waits in settle() for the answers, and then compares three
// things: the rows in the server's database, the page stack, and events_, which holds the toasts
// and two kinds of notification in the order they came.
class AddLiveTest : public testing_support::UITest {
  protected:
    void SetUp() override {
        UITest::SetUp();
        // The port is known only from the running server, so the client's base address is built
        // here, before a test logs in or opens a page.
        port_ = server_.port();
        ASSERT_FALSE(testing_support::useDevelopmentSettings(
            QStringLiteral("http://127.0.0.1:%1/v2/").arg(port_)));
        // The presenter captures this fixture, so TearDown has to take it out before the fixture
        // is destroyed.
        common::Toast::setPresenter(
            [this](const QString& text, double) { events_ << "toast " + text; });
        for (const QString& name :
             {QStringLiteral("refreshMainLiveData"), QStringLiteral("imageSlected")}) {
            // Writes each notification as its name, a space and a detail: the object itself if it
            // is a string, else the "type" entry of a map. That gives "refreshMainLiveData finish"
            // or "imageSlected 1". With no detail the trailing space stays, and the edit test
            // matches it.
            lifetime_ += foundation::NotificationCenter::defaultCenter().observe(
                name, [this, name](const foundation::Notification& n) {
                    events_ << name + " " +
                                   (n.object.canConvert<QString>() && !n.object.toMap().size()
                                        ? n.object.toString()
                                        : n.object.toMap().value("type").toString());
                });
        }
        // Both settings are static and outlast a test, so they are cleared here; a source or
        // folder set elsewhere would change what the picker finds.
        device::CameraSource::setSource(QString());
        device::ImagePickerController::setAlbumDirectory(QString());
    }

    void TearDown() override {
        // The order matters. The pages go first, and the second that follows lets work already
        // scheduled run out while the observers and the toast presenter still exist. Only then are
        // those removed, the configuration reset and the server stopped.
        window_->setRootViewController(nullptr);
        stack_.reset();
        advance(1);
        lifetime_.clear();
        common::Toast::setPresenter(nullptr);
        common::AppConfig::reset();
        server_->stop();
        UITest::TearDown();
    }

    // Logs in over HTTP without the login page and stores the "data" part of the answer under
    // "UserInfo", after which the page's requests count as this user's. Its ASSERTs leave only
    // this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void logIn(const std::string& phone) {
        httplib::Client http("127.0.0.1", port_);
        const auto answer = http.Post(
            "/v2/user/login", httplib::Params{{"phone", phone}, {"password", "zovelle123"}});
        ASSERT_TRUE(answer);
        const auto record = foundation::parseJson(QByteArray::fromStdString(answer->body));
        ASSERT_TRUE(record);
        foundation::UserDefaults::standard().setObject(
            foundation::readDict(record->toMap(), "data"), "UserInfo");
    }

    /// Opens the page as its opener does: create mode as the root of its own presented stack,
    /// edit mode pushed onto a stack.
    std::shared_ptr<live::AddLiveViewController> open(const QString& type = {},
                                                      const Dict& event = {}) {
        // Root and stack are made anew on every call, so a test may open the page several times
        // and nothing carries over from the page before.
        root_ = std::make_shared<ui::ViewController>();
        stack_ = std::make_shared<app::KKNavigationController>(root_);
        show(stack_);
        auto page = type.isEmpty() ? std::make_shared<live::AddLiveViewController>()
                                   : std::make_shared<live::AddLiveViewController>(type, event);
        if (type.isEmpty()) {
            root_->presentViewController(std::make_shared<app::KKNavigationController>(page),
                                         false);
        } else {
            stack_->pushViewController(page, false);
        }
        // Gives the views their frames at once, without waiting for the clock to move.
        window_->layoutIfNeeded();
        return page;
    }

    // A request is waited for as long as the client waits for its answer: the server draws the
    // default covers with ffmpeg on the first request, seconds and more on a busy machine.
    void settle() {
        ASSERT_TRUE(waitFor([] { return foundation::HttpClient::pendingCount() == 0; },
                            foundation::kDefaultRequestTimeout));
        // The wait ends with the last answer; the extra second lets what that answer set going,
        // such as a page closing, come to its end before a test looks.
        advance(1);
        window_->layoutIfNeeded();
    }

    /// The server's events, newest first, as {id, uid, title, litpic}.
    std::vector<nlohmann::json> events() const {
        std::vector<nlohmann::json> rows;
        sqlite3* db = nullptr;
        // Opens the file anew on each call, so the rows are what the server has stored by then. A
        // file that cannot be opened gives an empty list, which callers rule out before they use
        // front().
        if (sqlite3_open(server_.databasePath().toUtf8().constData(), &db) != SQLITE_OK) return {};
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT id, uid, title, litpic FROM live_events ORDER BY id DESC",
                           -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // SQLite's text pointers hold only until the next step, so the values are copied into
            // JSON strings here.
            rows.push_back(
                {{"id", sqlite3_column_int64(stmt, 0)},
                 {"uid", sqlite3_column_int64(stmt, 1)},
                 {"title", reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2))},
                 {"litpic", reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3))}});
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return rows;
    }

    /// The picture the server serves at a stored cover address.
    QImage served(const std::string& litpic) const {
        // Stored addresses begin with the literal text "{base}" in place of the host:
        // "{base}/livecovers/default2.jpg" is fetched as "/livecovers/default2.jpg".
        const std::string path = litpic.substr(std::string("{base}").size());
        httplib::Client http("127.0.0.1", port_);
        const auto answer = http.Get(path.c_str());
        // A failed request gives a null image, which then fails the caller's comparison of sizes.
        if (!answer || answer->status != 200) return {};
        return QImage::fromData(QByteArray::fromStdString(answer->body));
    }

    // Has the form in which the crop page hands over its result: type "1" with the picture itself.
    // Type "0" goes with an address as text. 640 x 360 is already 16:9.
    static Dict croppedCover() {
        QImage picture(640, 360, QImage::Format_RGB32);
        picture.fill(QColor(30, 90, 200));
        return Dict{{"image", picture}, {"type", "1"}};
    }

    testing_support::ContentServer server_;
    // Notes the pages that would be opened, and the last of them. Only with pushes set to true do
    // they really go onto the stack, which the cover picker tests need.
    testing_support::RecordingRouter router_;
    int port_ = 0;
    std::shared_ptr<ui::ViewController> root_;
    std::shared_ptr<ui::NavigationController> stack_;
    // Holds the observers that write to events_; clearing it ends them.
    foundation::Lifetime lifetime_;
    QStringList events_;
};

TEST_F(AddLiveTest, ChecksComeInOrderAndSendNothing) {
    ASSERT_NO_FATAL_FAILURE(logIn("13800000002"));
    // The count is taken before the cases, so rows that the server already has do not matter.
    const std::size_t before = events().size();
    struct Case {
        const char* name;
        bool cover;
        QString title;
        QString toast;
    };
    // With both absent the toast asks for the cover, so the cover is checked before the title.
    const Case cases[] = {
        {"neither", false, "", "toast 请添加封面"},
        {"title only", false, "夜跑", "toast 请添加封面"},
        {"cover only", true, "", "toast 请添加标题"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events_.clear();
        const auto page = open();
        if (c.cover) page->imageSlected(croppedCover());
        page->contentText()->setText(c.title);
        page->submit();
        EXPECT_FALSE(common::Helper::isHUDShown());
        EXPECT_EQ(events_.filter("toast"), QStringList{c.toast});
        // Read straight after submit(), with no waiting, so a request just started would still be
        // counted.
        EXPECT_EQ(foundation::HttpClient::pendingCount(), 0);
    }
    EXPECT_EQ(events().size(), before);
}

// While the title is typed the form stands above the keyboard: the title and "开始直播" are
// in sight under the bar, and the button answers a finger; "完成" puts the form back.
TEST_F(AddLiveTest, TheFormStandsAboveTheKeyboardWhileTheTitleIsTyped) {
    // The manager is shared and moves the form only while enabled; its toolbar supplies the button
    // that is tapped at the end.
    ui::KeyboardManager::shared().setEnabled(true);
    ui::KeyboardManager::shared().setEnableAutoToolbar(true);
    const auto page = open();
    advance(1);
    std::shared_ptr<ui::View> submit;
    for (const auto& view : page->view()->subviews()) {
        if (view->accessibilityIdentifier() == QStringLiteral("addLive.submit")) submit = view;
    }
    ASSERT_TRUE(submit);
    const auto onScreen = [](const ui::View& view) {
        // A null target converts to screen coordinates, in which the form's views can be compared
        // with the keyboard's frame.
        return view.convertRectTo(view.bounds(), nullptr);
    };
    // Kept to show at the end that the form returns to exactly the same place.
    const QRectF submitBefore = onScreen(*submit);

    testing_support::EventGenerator::tap(*page->contentText());
    ASSERT_TRUE(ui::Keyboard::shared().typeText(QStringLiteral("黄河大集")));
    advance(1);
    ASSERT_TRUE(ui::Keyboard::shared().isVisible());
    // The toolbar stands on top of the keyboard, so the space left for the form ends higher by its
    // height.
    const double keyboardTop =
        ui::Keyboard::shared().frame().top() - ui::KeyboardManager::kToolbarHeight;
    EXPECT_LE(onScreen(*submit).bottom(), keyboardTop);
    EXPECT_LE(onScreen(*page->contentText()).bottom(), keyboardTop);
    EXPECT_GE(onScreen(*page->contentText()).top(), 64) << "not under the bar";
    EXPECT_TRUE(testing_support::keepScreenshot(ui::Compositor::renderScreen(2),
                                                QStringLiteral("live-create-keyboard")));
    events_.clear();
    // No cover was chosen, so the toast about the cover is the proof that the tap reached the
    // button.
    testing_support::EventGenerator::tap(*submit);
    EXPECT_EQ(events_.filter("toast"), QStringList{"toast 请添加封面"});

    // The toolbar is shown in the keyboard's own window; that window is laid out first so the
    // button has its final frame when it is tapped.
    ui::Keyboard::shared().window()->layoutIfNeeded();
    const auto done = ui::KeyboardManager::shared().toolbar()->subviews().front();
    testing_support::EventGenerator::tap(*done);
    advance(1);
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    EXPECT_EQ(onScreen(*submit), submitBefore);
    EXPECT_EQ(page->contentText()->text(), QStringLiteral("黄河大集"));
}

TEST_F(AddLiveTest, ACreateWithACroppedPictureStoresTheEventAndOpensIt) {
    ASSERT_NO_FATAL_FAILURE(logIn("13800000002"));
    const auto page = open();
    // Had this first choice stayed, the server would refuse the address, so the stored event also
    // shows that the second choice replaced it.
    page->imageSlected(Dict{{"image", "http://elsewhere/x.jpg"}, {"type", "0"}});
    page->imageSlected(croppedCover());  // the last choice wins
    page->contentText()->setText("  ");  // blanks are a title
    page->submit();
    EXPECT_TRUE(common::Helper::isHUDShown());
    EXPECT_EQ(common::Helper::hudText(), "努力上传中");
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_FALSE(common::Helper::isHUDShown());
    const auto rows = events();
    ASSERT_FALSE(rows.empty());
    // Only an empty title is turned away; the two blanks are stored as typed, not trimmed.
    EXPECT_EQ(rows.front()["title"], "  ");
    EXPECT_EQ(rows.front()["uid"], 2);
    // The picture drawn at 2W by 9W/8 + 1 (750 x 423 at 375 points, rounded up).
    const QImage cover = served(rows.front()["litpic"]);
    // 375 * 9 / 8 is 421.875, and 1 more makes 422.875, hence 423.
    EXPECT_EQ(cover.size(), QSize(750, 423));
    EXPECT_EQ(root_->presentedViewController(), nullptr);
    ASSERT_EQ(router_.calls, QStringList{"push LiveDetailViewController"});
    // The router only noted this page and did not put it on a stack, so its view is loaded by hand
    // before the timeline is read.
    const auto opened = std::dynamic_pointer_cast<live::LiveDetailViewController>(router_.lastPage);
    ASSERT_NE(opened, nullptr);
    opened->loadViewIfNeeded();
    EXPECT_EQ(opened->timeline().eventId(), QString::number(rows.front()["id"].get<int>()));
    EXPECT_TRUE(events_.contains("refreshMainLiveData finish"));
}

TEST_F(AddLiveTest, AnEditKeepsOrReplacesTheCoverAndOnlyTheOwnerMayEdit) {
    ASSERT_NO_FATAL_FAILURE(logIn("13800000002"));
    // An event of this reporter, made through the page.
    {
        const auto page = open();
        page->imageSlected(croppedCover());
        page->contentText()->setText("社区运动会");
        page->submit();
        ASSERT_NO_FATAL_FAILURE(settle());
    }
    const nlohmann::json made = events().front();
    // Puts the server's address in place of "{base}", so the record carries a full cover address
    // that can be fetched.
    const QString litpic = QString::fromStdString(made["litpic"].get<std::string>())
                               .replace("{base}", QStringLiteral("http://127.0.0.1:%1").arg(port_));
    const Dict record{{"id", QString::number(made["id"].get<int>())},
                      {"title", "社区运动会"},
                      {"litpic", litpic}};

    // Untouched cover: the stored address goes back and stays.
    events_.clear();
    auto page = open("modify", record);
    EXPECT_EQ(page->contentText()->text(), "社区运动会");
    page->contentText()->setText("社区运动会（第二天）");
    page->submit();
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(events().front()["title"], "社区运动会（第二天）");
    // The page was given a full address, yet the row again holds the "{base}" form: the server
    // recognises its own address and stores it without the host.
    EXPECT_EQ(events().front()["litpic"], made["litpic"]);
    // An accepted edit pops the page, while an accepted create closes the whole presented stack.
    EXPECT_EQ(stack_->topViewController(), root_);
    // The detail is empty after an edit, whereas a create sends "finish".
    EXPECT_TRUE(events_.contains("refreshMainLiveData "));

    // A default cover chosen in the picker.
    page = open("modify", record);
    httplib::Client http("127.0.0.1", port_);
    http.set_read_timeout(60);  // the default covers are drawn on the first request
    // The test asks for the list itself to learn an address that the picker could have handed
    // over.
    const auto answer = http.Get("/v2/live/defaultimage");
    ASSERT_TRUE(answer);
    const auto defaults = nlohmann::json::parse(answer->body);
    ASSERT_EQ(defaults["data"].size(), 4u);
    const std::string thumb = defaults["data"][1]["thumb"];
    page->imageSlected(Dict{{"image", QString::fromStdString(thumb)}, {"type", "0"}});
    // The record still has the first title and nothing is typed over it, so this submit also puts
    // "社区运动会" back in place of "社区运动会（第二天）". The last expectation of this test builds on that.
    page->submit();
    ASSERT_NO_FATAL_FAILURE(settle());
    // Index 1 is the second cover, hence default2.
    EXPECT_EQ(events().front()["litpic"], "{base}/livecovers/default2.jpg");

    // Someone else's event is refused and stays as it was.
    ASSERT_NO_FATAL_FAILURE(logIn("13800000001"));
    events_.clear();
    page = open("modify", record);
    page->contentText()->setText("改名");
    page->submit();
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_TRUE(events_.contains("toast 无权操作"));
    // After a refusal the page stays open with what was typed, unlike after an accepted edit.
    EXPECT_EQ(stack_->topViewController(), page);
    EXPECT_EQ(events().front()["title"], "社区运动会");  // as the last edit left it
}

TEST_F(AddLiveTest, ACoverAddressFromElsewhereIsRefused) {
    ASSERT_NO_FATAL_FAILURE(logIn("13800000002"));
    const std::size_t before = events().size();
    const auto page = open();
    // Type "0" promises an address of one of the server's covers. This one has another host, so
    // the toast reports it and no row is added.
    page->imageSlected(Dict{{"image", "http://attacker.example/pixel.jpg"}, {"type", "0"}});
    page->contentText()->setText("外链封面");
    page->submit();
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_TRUE(events_.contains("toast 封面地址无效"));
    EXPECT_EQ(events().size(), before);
}

TEST_F(AddLiveTest, TheCoverPickerHandsOverADefaultCoverOrACroppedPicture) {
    ASSERT_NO_FATAL_FAILURE(logIn("13800000002"));
    // SetUp left the album directory empty, and the album then shows the pictures under "album" in
    // the data directory. The picture has to be there before the album is opened.
    const QString album = QDir(foundation::Paths::dataDir()).filePath("album");
    ASSERT_TRUE(QDir().mkpath(album));
    // 4:3 on purpose: a picture that is already 16:9 would pass the final check of proportions
    // without being cropped.
    QImage picture(1200, 900, QImage::Format_RGB32);
    picture.fill(QColor(200, 120, 40));
    ASSERT_TRUE(picture.save(album + "/street.jpg"));

    router_.pushes = true;  // the picker goes on the stack on top, the page's own
    const auto page = open();
    page->addCover();
    advance(1);
    auto picker = std::dynamic_pointer_cast<live::SelectCoverViewController>(
        page->navigationController()->topViewController());
    ASSERT_NE(picker, nullptr);
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(picker->dataArray().size(), 4);
    // At 375 points the scaled part is 355 / 710 * 340 = 170, which puts the grid at 335.
    EXPECT_EQ(picker->collectionView()->frame().y(),
              80 + 21 + 10 + 355.0 / 710 * 340 + 18 + 21 + 15);

    // A default cover: posted with "0", and back on the page.
    picker->didSelectItemAtIndexPath(*picker->collectionView(), ui::IndexPath{0, 2});
    advance(1);
    EXPECT_TRUE(events_.contains("imageSlected 0"));
    EXPECT_EQ(page->navigationController()->topViewController(), page);
    // Item 2 counts from zero, so it is the third cover, default3.
    EXPECT_TRUE(page->dataDic().value("image").toString().endsWith("/livecovers/default3.jpg"));

    // The album's picture, cropped: cancel leaves the picker open, save hands it over.
    page->addCover();
    advance(1);
    picker = std::dynamic_pointer_cast<live::SelectCoverViewController>(
        page->navigationController()->topViewController());
    ASSERT_NE(picker, nullptr);
    // Cancel comes first because it must leave the picker usable: the save round goes on with the
    // same picker.
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "cancel");
        events_.clear();
        picker->selectByLibrary();
        advance(1);
        // The pages stand on each other: the picker presents the album, and the album presents the
        // cropper. Both have to go before a result is handed over.
        auto album = std::dynamic_pointer_cast<device::ImagePickerController>(
            picker->presentedViewController());
        ASSERT_NE(album, nullptr);
        album->pickItem(0);
        advance(1);
        // The cropper is taken from the picker, not the album, although it is the album that
        // presents it.
        const auto cropper = picker->imgCropperViewController();
        ASSERT_NE(cropper, nullptr);
        EXPECT_EQ(album->presentedViewController(), cropper);
        // 16:9 over the full width: 375 x 210.9375.
        EXPECT_EQ(cropper->cropperView()->cropRect().size(), QSizeF(375, 375.0 * 9 / 16));
        if (save) {
            cropper->finishCropping();
        } else {
            cropper->cancelCropping();
        }
        EXPECT_TRUE(events_.filter("imageSlected").isEmpty());  // only once they are gone
        advance(1);
        if (!save) {
            EXPECT_EQ(page->navigationController()->topViewController(), picker);
            EXPECT_EQ(picker->presentedViewController(), nullptr);
        }
    }
    // The list was cleared at the start of the save round, so exactly one hand-over came from it,
    // and type "1" marks a cropped picture.
    EXPECT_EQ(events_.filter("imageSlected"), QStringList{"imageSlected 1"});
    EXPECT_EQ(page->navigationController()->topViewController(), page);
    const QImage cropped = page->dataDic().value("image").value<QImage>();
    ASSERT_FALSE(cropped.isNull());
    // Width and height are whole pixels, so the ratio can only come near 16:9.
    EXPECT_NEAR(double(cropped.width()) / cropped.height(), 16.0 / 9, 0.03);
}

TEST_F(AddLiveTest, TheCameraButtonWithoutACameraSaysSoAndOpensNothing) {
    ASSERT_NO_FATAL_FAILURE(logIn("13800000002"));
    router_.pushes = true;  // the picker goes on the stack on top, the page's own
    const auto page = open();
    page->addCover();
    advance(1);
    auto picker = std::dynamic_pointer_cast<live::SelectCoverViewController>(
        page->navigationController()->topViewController());
    ASSERT_NE(picker, nullptr);
    // SetUp set an empty camera source, which counts as no camera; the button then ends in a toast
    // and the picker stays as it is.
    picker->selectByCamera();
    EXPECT_TRUE(events_.contains("toast 无法使用相机"));
    EXPECT_EQ(picker->presentedViewController(), nullptr);
}

TEST_F(AddLiveTest, TheCloseButtonOfCreateModeClosesTheStackAndSendsNothing) {
    const auto page = open();
    // Makes sure the stack is really presented, since otherwise the null check after back() would
    // prove nothing.
    ASSERT_NE(root_->presentedViewController(), nullptr);
    page->back();
    advance(1);
    EXPECT_EQ(root_->presentedViewController(), nullptr);
}

// --- Geometry by screen width ------------------------------------------------------------------

TEST(LiveCreateGeometry, PageFramesFollowTheTableOfEachWidth) {
    struct Case {
        double W, H;
        bool edit;
        QRectF photo, text, button;
        double coverY;
    };
    // The photo is centred in a cover that is 20 narrower than the screen. At 375 its x is (355 -
    // 296) / 2 = 29.5 and its y is (186.5 - 170) / 2 - 1 = 7.25. In three rows the button is
    // placed from the bottom edge, for example 667 - 140 = 527. Both edit rows start the cover at
    // 36; the create rows start it at 80 and 100.
    const Case cases[] = {
        {320,
         480,
         false,
         {(300 - 253) / 2.0, (300.0 / 710 * 373 - 141) / 2 - 1, 253, 142},
         {10, 41, 280, 90},
         {45, 410, 230, 45},
         80},
        {320,
         568,
         true,
         {(300 - 253) / 2.0, (300.0 / 710 * 373 - 141) / 2 - 1, 253, 142},
         {10, 41, 280, 90},
         {45, 568 - 184, 230, 45},
         36},
        {375,
         667,
         false,
         {(355 - 296) / 2.0, (355.0 / 710 * 373 - 170) / 2 - 1, 296, 170},
         {10, 49, 335, 105},
         {37.5, 667 - 140, 300, 50},
         100},
        {414,
         736,
         true,
         {(394 - 330) / 2.0, (394.0 / 710 * 373 - 187) / 2 - 1, 330, 187},
         {10, 53, 374, 117},
         {57, 736 - 224, 300, 50},
         36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.W);
        const auto layout = live::AddLiveViewController::layoutFor(c.W, c.H, c.edit);
        EXPECT_DOUBLE_EQ(layout.coverFrame.y(), c.coverY);
        EXPECT_DOUBLE_EQ(layout.coverFrame.width(), c.W - 20);
        for (const auto& [got, want] :
             {std::pair{layout.photoView, c.photo}, std::pair{layout.contentText, c.text},
              std::pair{layout.submitButton, c.button}}) {
            // The expected values are sums of fractions, so a last-digit rounding difference must
            // not count as a wrong frame.
            EXPECT_NEAR(got.x(), want.x(), 1e-9);
            EXPECT_NEAR(got.y(), want.y(), 1e-9);
            EXPECT_NEAR(got.width(), want.width(), 1e-9);
            EXPECT_NEAR(got.height(), want.height(), 1e-9);
        }
        // Other widths take the 375 table scaled, so every view gets a frame.
        EXPECT_FALSE(live::AddLiveViewController::layoutFor(390, 844, c.edit).photoView.isEmpty());
    }
}

TEST(LiveCreateGeometry, PicturesAreFittedInsideTheCropSizeOfEachWidth) {
    struct Case {
        QSize picture;
        double W;
        bool turned;
        QSize fitted;
    };
    // The smaller of the two scales decides. 4000 x 3000 in 320 x 180 allows 0.08 and 0.06, so it
    // becomes 240 x 180. For a turned picture the sides of the crop size change places: 3000 x
    // 4000 is limited by 210.9375 / 3000, which gives 210.9 x 281.25, cut to 210 x 281.
    const Case cases[] = {
        {{4000, 3000}, 320, false, {240, 180}},  // 4:3 in 320 x 180: the height limits
        {{1920, 1080}, 375, false, {375, 210}},  // 210.9375 rounded down
        {{100, 50}, 414, false, {414, 207}},     // small: enlarged to fit
        {{3000, 4000}, 375, true, {210, 281}},   // turned: fitted to 210.9 x 375
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.W);
        const QSizeF crop(c.W, c.W * 9 / 16);
        const QSize fitted =
            live::VexaImageCropperViewController::fittedSize(c.picture, crop, c.turned);
        EXPECT_EQ(fitted, c.fitted);
        // Two cells share the width that is left after 45 points: at 375 each is 165 wide and
        // 92.8125 high.
        EXPECT_EQ(live::CoverCollectionViewCell::itemSize(c.W),
                  QSizeF((c.W - 45) / 2, (c.W - 45) / 2 * 9 / 16));
    }
}

TEST(LiveCreateGeometry, TheCropperKeepsTheRectangleCoveredAndComesBackAfterFourTurns) {
    QImage picture(480, 270, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The picture and the crop rectangle are both 16:9, so proportions alone leave no strip
    // uncovered at the start.
    ui::ImageCropperView cropper(picture, QSizeF(375, 667), QSizeF(375, 375.0 * 9 / 16));
    const QRectF first = cropper.imageRect();
    EXPECT_TRUE(first.contains(cropper.cropRect()));
    cropper.moveBy(QPointF(500, 500));  // cannot leave the rectangle uncovered
    // The picture may stop exactly at the rectangle's edge, where rounding could put it a hair
    // inside; the margin allows for that.
    EXPECT_TRUE(
        cropper.imageRect().adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(cropper.cropRect()));
    cropper.zoomBy(3);
    for (int i = 0; i < 4; ++i) {
        // A quarter turn swaps width and height: a picture 375 x 211 would be only 211 wide and
        // could not cover 375. That is why coverage is checked after each turn and not just at the
        // end.
        cropper.rotateQuarter();
        EXPECT_TRUE(
            cropper.imageRect().adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(cropper.cropRect()));
    }
    // The count starts again after a full circle, so four turns read as none.
    EXPECT_EQ(cropper.quarterTurns(), 0);
    cropper.restore();
    // The move and the zoom are still in force after the four turns; restore() has to undo both
    // and return to exactly the first rectangle.
    EXPECT_EQ(cropper.imageRect(), first);
    const QImage cropped = cropper.croppedImage();
    EXPECT_NEAR(double(cropped.width()) / cropped.height(), 16.0 / 9, 0.02);
}

}  // namespace
