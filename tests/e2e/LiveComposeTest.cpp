// Posting to a live event from its page in the running client: a comment shows in the comment
// tab; a text entry, three pictures from the album, a short video held for its full ten seconds
// before the camera and a voice entry from the microphone each reach the content server and show
// on the page once the upload page has gone; an entry's caption is edited in place. The event is
// the reporter's empty one, so that each new entry is the first row of the timeline. Screens of
// the bars, the input, the add menu and the recorder at the three widths are taken by hand.

#include "tests/e2e/ClientFixture.h"

#include "tests/support/UITest.h"
#include "tests/support/Wav.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QUrl>

#include <cmath>

namespace e2e {
namespace {

const QString kReporter = QStringLiteral("13800000002");
const QString kEvent = QStringLiteral("12");  // the reporter's event without entries
const QString kTitle = QStringLiteral("尚无内容的直播");

class LiveComposeEndToEnd : public ClientEndToEnd {
  protected:
    /// A 3 s test-card movie (the camera) and a 4 s tone (the microphone).
    QJsonObject devices() const {
        const QString movie = dir_.filePath(QStringLiteral("camera.mp4"));
        if (!QFile::exists(movie)) {
            QProcess ffmpeg;
            ffmpeg.start("ffmpeg",
                         {"-v", "error", "-f", "lavfi", "-i",
                          "testsrc=size=320x240:rate=15:duration=3", "-pix_fmt", "yuv420p", movie});
            ffmpeg.waitForFinished(60000);
        }
        const QString wav = dir_.filePath(QStringLiteral("voice.wav"));
        EXPECT_TRUE(testing_support::writeWav(wav, testing_support::tone(4, 8000), 8000));
        const QString album = dir_.filePath(QStringLiteral("album"));
        QDir().mkpath(album);
        for (int i = 0; i < 3; ++i) {
            QImage picture(640, 480, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv(i * 110, 200, 220));
            picture.save(QDir(album).filePath(QStringLiteral("p%1.jpg").arg(i)));
        }
        QJsonObject settings = locatedIn(QStringLiteral("济南市"));
        settings.insert("camera", movie);
        settings.insert("microphone", wav);
        settings.insert("album", album);
        return settings;
    }

    /// Starts the client as the reporter on a screen of that size, with the device stand-ins.
    void startReporter(const QString& screen = QStringLiteral("375x667")) {
        ASSERT_NO_FATAL_FAILURE(startAs(kReporter, devices(), screen));
    }

    /// Opens the event's page as an opened notification does; waits for its bottom bar.
    void openEvent() {
        ASSERT_TRUE(
            ui().push({{"type", "live"}, {"id", kEvent}}, QStringLiteral("background")).ok());
        ASSERT_TRUE(waitFor([](const QJsonObject& tree) { return shown(tree, "live.add"); }))
            << controllers().join(' ').toStdString() << "\n"
            << client_->log().toStdString();
        ASSERT_TRUE(ui().waitIdle());
    }

    /// The add menu's item, once the menu has risen; then the page it leads to.
    void choose(int item, const QString& leadsTo) {
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("live.add"))));
        ASSERT_TRUE(waitFor([](const QJsonObject& tree) { return shown(tree, "live.menu.4"); }));
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("live.menu.%1").arg(item))));
        ASSERT_TRUE(waitFor([&](const QJsonObject&) { return controllers().contains(leadsTo); }))
            << controllers().join(' ').toStdString();
        ASSERT_TRUE(ui().waitIdle());
    }

    /// Types the caption (or the text) on the upload page and sends; the page goes.
    void send(const QString& text) {
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("upload.text"))));
        ASSERT_TRUE(ui().type(text).ok());
        // The upload is on its way until the page goes: no wait for an idle client before that.
        const auto sent = ui().tapId(QStringLiteral("upload.send"));
        ASSERT_TRUE(sent.ok()) << sent.error().toStdString();
        ASSERT_TRUE(eventually(
            [&] {
                return !AutomationClient::findById(ui().tree(), QStringLiteral("upload.send"))
                            .has_value();
            },
            60))
            << client_->log().toStdString();
    }

    bool waitFor(const std::function<bool(const QJsonObject&)>& done, double seconds = 20) const {
        return eventually([&] { return done(ui().tree()); }, seconds);
    }

    static bool shows(const QJsonObject& tree, const QString& text) {
        const auto node = AutomationClient::findByText(tree, text);
        return node && isShown(*node);
    }

    static bool shown(const QJsonObject& tree, const char* id) {
        const auto node = AutomationClient::findById(tree, QString::fromLatin1(id));
        return node && isShown(*node) && !node->value("covered").toBool();
    }

    /// The newest entries of the event as the server gives them.
    [[nodiscard]] QJsonArray serverEntries() const {
        const auto answer =
            httplib::Client("127.0.0.1", serverPort_)
                .Get("/v2/live/detailList?multiimg=1&page=1&perpage=20&id=" + kEvent.toStdString());
        if (!answer) return {};
        return QJsonDocument::fromJson(QByteArray::fromStdString(answer->body))
            .object()
            .value("data")
            .toObject()
            .value("details")
            .toArray();
    }

    /// The timeline's first row shows `text` and is a cell of that class.
    bool firstRowShows(const QString& text, const QString& cellClass) const {
        return waitFor([&](const QJsonObject& tree) {
            const auto table = AutomationClient::findById(tree, QStringLiteral("live.timeline"));
            if (!table || !shows(*table, text)) return false;
            std::vector<QJsonObject> cells;
            collect(*table, cellClass, cells);
            return !cells.empty();
        });
    }

    /// The length of a stored upload, in seconds, by ffprobe.
    double storedSeconds(const QString& url) const {
        const QString name = url.section('/', -1);
        const QString stored = QFileInfo(server_.databasePath()).dir().filePath("live/" + name);
        QProcess ffprobe;
        ffprobe.start("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of",
                                  "default=noprint_wrappers=1:nokey=1", stored});
        if (!ffprobe.waitForFinished(20000) || ffprobe.exitCode() != 0) return -1;
        return ffprobe.readAllStandardOutput().trimmed().toDouble();
    }

    void keep(const QString& name) const {
        EXPECT_TRUE(testing_support::keepScreenshot(QImage::fromData(ui().screenshot()), name));
    }
};

TEST_F(LiveComposeEndToEnd, ACommentShowsInTheCommentTab) {
    const QString comment = QStringLiteral("现场 1+1 人 & 更多");
    ASSERT_NO_FATAL_FAILURE(startReporter());
    ASSERT_NO_FATAL_FAILURE(openEvent());
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapText(QStringLiteral("评论"))));
    ASSERT_TRUE(waitFor([](const QJsonObject& tree) { return shown(tree, "live.comment"); }));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("live.comment"))));
    ASSERT_TRUE(waitFor([](const QJsonObject& tree) { return shown(tree, "key-return"); }));
    ASSERT_TRUE(ui().type(comment).ok());
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("live.send"))));
    ASSERT_TRUE(waitFor([&](const QJsonObject& tree) {
        const auto table = AutomationClient::findById(tree, QStringLiteral("live.comments"));
        return table && shows(*table, comment);
    })) << client_->log().toStdString();
    // The keyboard went down with the input.
    EXPECT_TRUE(waitFor([](const QJsonObject& tree) { return !shown(tree, "key-return"); }));
}

TEST_F(LiveComposeEndToEnd, TextAndThreeAlbumPicturesReachTheServerAndShow) {
    ASSERT_NO_FATAL_FAILURE(startReporter());
    ASSERT_NO_FATAL_FAILURE(openEvent());

    const QString text = QStringLiteral("突发：舞台 1+1 & 灯光");
    ASSERT_NO_FATAL_FAILURE(choose(4, "MediaUploadViewController"));
    ASSERT_NO_FATAL_FAILURE(send(text));
    ASSERT_TRUE(firstRowShows(text, "LiveDetailTexTableViewCell")) << client_->log().toStdString();
    QJsonArray stored = serverEntries();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].toObject().value("type").toString(), "1");

    const QString caption = QStringLiteral("三张现场图");
    ASSERT_NO_FATAL_FAILURE(choose(1, "ImagePickerController"));
    for (int i = 0; i < 3; ++i)
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("album.item.%1").arg(i))));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("picker.done"))));
    ASSERT_TRUE(waitFor([&](const QJsonObject& tree) { return shown(tree, "upload.send"); }));
    ASSERT_NO_FATAL_FAILURE(send(caption));
    ASSERT_TRUE(firstRowShows(caption, "LiveDetailImageTableViewCell_3"))
        << client_->log().toStdString();
    stored = serverEntries();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].toObject().value("type").toString(), "2");
    EXPECT_EQ(stored[0].toObject().value("body").toArray().size(), 3);
}

TEST_F(LiveComposeEndToEnd, ATenSecondVideoFromTheCameraReachesTheServerAndShows) {
    ASSERT_NO_FATAL_FAILURE(startReporter());
    ASSERT_NO_FATAL_FAILURE(openEvent());
    ASSERT_NO_FATAL_FAILURE(choose(2, "LittleVideoController"));
    ASSERT_TRUE(waitFor([](const QJsonObject& tree) { return shown(tree, "recorder.hold"); }));
    const auto hold = AutomationClient::findById(ui().tree(), QStringLiteral("recorder.hold"));
    ASSERT_TRUE(hold);
    const QPointF centre = AutomationClient::frameOf(*hold).center();
    // Held past the end of the bar: the recorder stops at ten seconds and keeps the clip.
    ASSERT_TRUE(ui().swipe(centre, centre, 11).ok());
    ASSERT_TRUE(waitFor([](const QJsonObject& tree) { return shown(tree, "upload.send"); }, 60))
        << controllers().join(' ').toStdString() << "\n"
        << client_->log().toStdString();
    const QString caption = QStringLiteral("十秒短视频");
    ASSERT_NO_FATAL_FAILURE(send(caption));
    ASSERT_TRUE(firstRowShows(caption, "LiveDetailVideoTableViewCell"))
        << client_->log().toStdString();
    const QJsonArray stored = serverEntries();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].toObject().value("type").toString(), "3");
    const double seconds = storedSeconds(stored[0].toObject().value("body").toString());
    EXPECT_GT(seconds, 9.0);
    EXPECT_LT(seconds, 11.0);
}

TEST_F(LiveComposeEndToEnd, AVoiceEntryFromTheMicrophoneReachesTheServerAndShows) {
    ASSERT_NO_FATAL_FAILURE(startReporter());
    ASSERT_NO_FATAL_FAILURE(openEvent());
    ASSERT_NO_FATAL_FAILURE(choose(3, "MediaUploadViewController"));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("upload.record"))));
    ASSERT_TRUE(waitFor([](const QJsonObject& tree) {
        const auto label = AutomationClient::findById(tree, QStringLiteral("upload.time"));
        return label && label->value("text").toString() == "00:00:02";
    }));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("upload.record"))));
    const QString caption = QStringLiteral("一段现场录音");
    ASSERT_NO_FATAL_FAILURE(send(caption));
    ASSERT_TRUE(firstRowShows(caption, "LiveDetailAudioTableViewCell"))
        << client_->log().toStdString();
    const QJsonArray stored = serverEntries();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].toObject().value("type").toString(), "4");
    EXPECT_GT(storedSeconds(stored[0].toObject().value("body").toString()), 1.0);
}

TEST_F(LiveComposeEndToEnd, ACaptionEditIsSavedAndShows) {
    ASSERT_NO_FATAL_FAILURE(startReporter());
    ASSERT_NO_FATAL_FAILURE(openEvent());
    const QString text = QStringLiteral("原来的文字");
    ASSERT_NO_FATAL_FAILURE(choose(4, "MediaUploadViewController"));
    ASSERT_NO_FATAL_FAILURE(send(text));
    ASSERT_TRUE(firstRowShows(text, "LiveDetailTexTableViewCell"));

    ASSERT_NO_FATAL_FAILURE(tap(ui().tapText(QStringLiteral("修改描述"))));
    ASSERT_TRUE(waitFor([](const QJsonObject& tree) { return shown(tree, "key-return"); }))
        << "the entry's modify action did not open the input";
    // The input holds the entry's text; what is typed is added to it.
    const QString added = QStringLiteral("，补充 1+1 & 完");
    ASSERT_TRUE(ui().type(added).ok());
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("live.send"))));
    ASSERT_TRUE(firstRowShows(text + added, "LiveDetailTexTableViewCell"))
        << client_->log().toStdString();
    const QJsonArray stored = serverEntries();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(QUrl::fromPercentEncoding(stored[0].toObject().value("body").toString().toUtf8()),
              text + added);
}

// Run by hand (--gtest_also_run_disabled_tests) with ZOVELLE_SCREENSHOT_DIR set: at each width
// the page with its add-entry bar, the add menu, the comment bar, the comment input up, and the
// short-video recorder reached through the menu.
TEST_F(LiveComposeEndToEnd, DISABLED_ScreensAtEachWidth) {
    for (const char* screen : {"320x568", "375x667", "414x736"}) {
        SCOPED_TRACE(screen);
        const QString size = QString::fromLatin1(screen);
        ASSERT_NO_FATAL_FAILURE(startReporter(size));
        ASSERT_NO_FATAL_FAILURE(openEvent());
        keep(QStringLiteral("compose-%1-a-addbar").arg(size));
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("live.add"))));
        ASSERT_TRUE(ui().waitIdle());
        keep(QStringLiteral("compose-%1-b-menu").arg(size));
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("live.menu.close"))));
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapText(QStringLiteral("评论"))));
        keep(QStringLiteral("compose-%1-c-commentbar").arg(size));
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("live.comment"))));
        ASSERT_TRUE(ui().type(QStringLiteral("说点什么")).ok());
        ASSERT_TRUE(ui().waitIdle());
        keep(QStringLiteral("compose-%1-d-input").arg(size));
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("live.inputClose"))));
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapText(QStringLiteral("直播"))));
        ASSERT_NO_FATAL_FAILURE(choose(2, "LittleVideoController"));
        keep(QStringLiteral("compose-%1-e-recorder").arg(size));
        client_->stop();
    }
}

}  // namespace
}  // namespace e2e
