// Creating and editing a live event in the running client: a reporter opens the create page from
// the live tab, takes a picture from the album stand-in, crops it, types a title and starts the
// event, which the server stores with the cropped cover; then edits its title from the user's own
// list. Without a camera the cover picker's camera button sends nothing. The cover picker and the
// crop page are kept as screenshots at 320, 375 and 414 points.

#include "tests/e2e/ClientFixture.h"

#include "tests/support/UITest.h"

#include <sqlite3.h>

#include <QImage>

namespace e2e {
namespace {

const QString kReporter = QStringLiteral("13800000002");

class LiveCreateEndToEnd : public ClientEndToEnd {
  protected:
    void SetUp() override {
        ClientEndToEnd::SetUp();
        album_ = dir_.filePath(QStringLiteral("album"));
        ASSERT_TRUE(QDir().mkpath(album_));
        QImage picture(1600, 1200, QImage::Format_RGB32);
        picture.fill(QColor(40, 110, 190));
        for (int y = 0; y < 1200; y += 100) {
            for (int x = (y / 100 % 2) * 100; x < 1600; x += 200) {
                for (int dy = 0; dy < 100; ++dy)
                    for (int dx = 0; dx < 100; ++dx) picture.setPixel(x + dx, y + dy, 0xFFF0A030);
            }
        }
        ASSERT_TRUE(picture.save(album_ + "/square.jpg", "JPEG", 90));
    }

    /// A reporter's client at a screen size, with the album stand-in and no camera.
    void startReporter(const QString& screen) {
        QJsonObject settings = locatedIn(QStringLiteral("济南市"));
        settings.insert("album", album_);
        if (started_) {
            ASSERT_NO_FATAL_FAILURE(startClient(settings, screen));
            return;
        }
        ASSERT_NO_FATAL_FAILURE(startAs(kReporter, settings, screen));
        started_ = true;
    }

    static bool showsText(const QJsonObject& tree, const QString& text) {
        const auto node = AutomationClient::findByText(tree, text);
        return node && isShown(*node);
    }

    [[nodiscard]] bool showsController(const QString& name) const {
        return eventually([&] { return controllers().contains(name); }, 20);
    }

    void keep(const QString& name) const {
        const QImage image = QImage::fromData(ui().screenshot(), "PNG");
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(testing_support::keepScreenshot(image, name));
    }

    /// Taps a view by its id; the pictures of the lists (made by the server on first use) may
    /// keep the client busy a while, so idleness is waited for but not required.
    void press(const QString& id) {
        const auto tapped = ui().tapId(id);
        ASSERT_TRUE(tapped.ok()) << id.toStdString() << ": " << tapped.error().toStdString();
        (void)ui().waitIdle(60);
    }

    /// Ends the typing with the keyboard's "完成", so that nothing covers the page's buttons.
    void endTyping() {
        if (showsText(ui().tree(), QStringLiteral("完成"))) {
            ASSERT_TRUE(ui().tapText(QStringLiteral("完成")).ok());
        }
        ASSERT_TRUE(eventually(
            [&] {
                const auto submit = AutomationClient::findById(ui().tree(), "addLive.submit");
                return submit && !submit->value("covered").toBool();
            },
            10));
    }

    /// The create page from the live tab's button.
    void openCreatePage() {
        ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("tabbar.2")));
        ASSERT_TRUE(eventually(
            [&] { return AutomationClient::findById(ui().tree(), "addLive").has_value(); }, 20));
        ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("addLive")));
        ASSERT_TRUE(showsController("AddLiveViewController"))
            << controllers().join(' ').toStdString();
    }

    /// From the create or edit page: the cover picker with its default covers shown.
    void openCoverPicker() {
        ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("addLive.addCover")));
        ASSERT_TRUE(showsController("SelectCoverViewController"));
        ASSERT_TRUE(eventually(
            [&] {
                std::vector<QJsonObject> cells;
                collect(ui().tree(), "CoverCollectionViewCell", cells);
                return cells.size() == 4;
            },
            20));
        (void)ui().waitIdle(60);
    }

    /// From the cover picker: the album's picture on the crop page.
    void openCropPage() {
        ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("cover.album")));
        ASSERT_TRUE(eventually(
            [&] { return AutomationClient::findById(ui().tree(), "album.item.0").has_value(); },
            20));
        ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("album.item.0")));
        ASSERT_TRUE(showsController("VexaImageCropperViewController"));
        (void)ui().waitIdle(60);
    }

    [[nodiscard]] int serverRequests(const QString& method, const QString& path) const {
        const auto answer = httplib::Client("127.0.0.1", serverPort_).Get("/dev/requests");
        if (!answer || answer->status != 200) return -1;
        int count = 0;
        for (const QJsonValue& request :
             QJsonDocument::fromJson(QByteArray::fromStdString(answer->body))
                 .object()
                 .value("requests")
                 .toArray()) {
            const QJsonObject r = request.toObject();
            if (r.value("method").toString() == method && r.value("path").toString() == path)
                ++count;
        }
        return count;
    }

    /// The newest event of the reporter: {id, title, litpic}.
    [[nodiscard]] QStringList newestEvent() const {
        QStringList values;
        sqlite3* db = nullptr;
        if (sqlite3_open(server_.databasePath().toUtf8().constData(), &db) != SQLITE_OK) {
            return values;
        }
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* rows = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT id, title, litpic FROM live_events WHERE uid = 2"
                               " ORDER BY id DESC LIMIT 1",
                               -1, &rows, nullptr) == SQLITE_OK &&
            sqlite3_step(rows) == SQLITE_ROW) {
            for (int i = 0; i < 3; ++i)
                values << QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(rows, i)));
        }
        sqlite3_finalize(rows);
        sqlite3_close(db);
        return values;
    }

    QString album_;
    bool started_ = false;
};

TEST_F(LiveCreateEndToEnd, AnEventWithACroppedCoverIsCreatedAndItsTitleEdited) {
    ASSERT_NO_FATAL_FAILURE(startReporter(QStringLiteral("375x667")));
    const QStringList before = newestEvent();
    ASSERT_NO_FATAL_FAILURE(openCreatePage());

    // No camera here: the camera button says so and opens nothing.
    ASSERT_NO_FATAL_FAILURE(openCoverPicker());
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("cover.camera")));
    EXPECT_TRUE(
        eventually([&] { return showsText(ui().tree(), QStringLiteral("无法使用相机")); }, 20));
    EXPECT_FALSE(controllers().contains("ImagePickerController"));

    ASSERT_NO_FATAL_FAILURE(openCropPage());
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("cropper.save")));
    ASSERT_TRUE(eventually(
        [&] {
            const QStringList shown = controllers();
            return shown.contains("AddLiveViewController") &&
                   !shown.contains("SelectCoverViewController") &&
                   !shown.contains("VexaImageCropperViewController");
        },
        20));
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("addLive.title")));
    ASSERT_TRUE(ui().type(QStringLiteral("泉城夜跑直播")).ok());
    ASSERT_NO_FATAL_FAILURE(endTyping());
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("addLive.submit")));

    // The server stores it with the cropped picture, and the new event's page opens.
    ASSERT_TRUE(eventually([&] { return newestEvent() != before; }, 30));
    const QStringList made = newestEvent();
    EXPECT_EQ(made.value(1), "泉城夜跑直播");
    ASSERT_TRUE(made.value(2).startsWith("{base}/livecovers/")) << made.value(2).toStdString();
    const auto cover = httplib::Client("127.0.0.1", serverPort_)
                           .Get(made.value(2).mid(QStringLiteral("{base}").size()).toStdString());
    ASSERT_TRUE(cover && cover->status == 200);
    const QImage served = QImage::fromData(QByteArray::fromStdString(cover->body));
    EXPECT_EQ(served.size(), QSize(750, 423));
    ASSERT_TRUE(showsController("LiveDetailViewController"))
        << controllers().join(' ').toStdString();
    EXPECT_FALSE(controllers().contains("AddLiveViewController"));

    // The edit, from the user's own list: the title changes, the cover stays.
    // Back from the event's page: its back button, else the swipe from the left edge.
    if (!ui().tapId(QStringLiteral("back")).ok() && !ui().tapText(QStringLiteral("返回")).ok()) {
        ASSERT_TRUE(ui().swipe(QPointF(3, 300), QPointF(320, 300), 0.3).ok());
    }
    ASSERT_TRUE(eventually([&] { return !controllers().contains("LiveDetailViewController"); }, 20))
        << controllers().join(' ').toStdString();
    (void)ui().waitIdle(60);
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("tabbar.4")));
    ASSERT_TRUE(eventually(
        [&] { return AutomationClient::findById(ui().tree(), "me.live").has_value(); }, 20));
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("me.live")));
    ASSERT_TRUE(
        eventually([&] { return showsText(ui().tree(), QStringLiteral("泉城夜跑直播")); }, 20));
    // The newest event comes first: its row's edit button is the first in the tree.
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("modify")));
    ASSERT_TRUE(showsController("AddLiveViewController"));
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("addLive.title")));
    ASSERT_TRUE(ui().type(QStringLiteral("（第二晚）")).ok());
    ASSERT_NO_FATAL_FAILURE(endTyping());
    const int edits = serverRequests(QStringLiteral("POST"), QStringLiteral("live/edit"));
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("addLive.submit")));
    ASSERT_TRUE(eventually(
        [&] {
            return serverRequests(QStringLiteral("POST"), QStringLiteral("live/edit")) == edits + 1;
        },
        30));
    ASSERT_TRUE(eventually([&] { return newestEvent().value(1) == "泉城夜跑直播（第二晚）"; }, 20));
    EXPECT_EQ(newestEvent().value(2), made.value(2));
    EXPECT_TRUE(eventually([&] { return !controllers().contains("AddLiveViewController"); }, 20));
}

TEST_F(LiveCreateEndToEnd, TheCoverPickerAndTheCropPageAtEveryWidth) {
    for (const char* screen : {"320x568", "375x667", "414x736"}) {
        SCOPED_TRACE(screen);
        ASSERT_NO_FATAL_FAILURE(startReporter(QString::fromLatin1(screen)));
        ASSERT_NO_FATAL_FAILURE(openCreatePage());
        keep(QStringLiteral("live-create-%1").arg(QString::fromLatin1(screen)));
        ASSERT_NO_FATAL_FAILURE(openCoverPicker());
        keep(QStringLiteral("live-cover-picker-%1").arg(QString::fromLatin1(screen)));
        ASSERT_NO_FATAL_FAILURE(openCropPage());
        keep(QStringLiteral("live-cover-crop-%1").arg(QString::fromLatin1(screen)));
    }
}

}  // namespace
}  // namespace e2e
