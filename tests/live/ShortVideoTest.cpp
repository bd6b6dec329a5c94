// The short-video recorder with the camera stand-in on the virtual clock: which presses keep a
// clip and which cancel it, a press let go during the opening animation that records nothing, a
// kept 10 s clip exported to an MP4 that ffprobe decodes (480 x 360, 10 s) with its poster, and a
// missing camera that says so and sends nothing.

#include "tests/support/UITest.h"

#include "common/NotificationNames.h"
#include "live/LittleVideoController.h"
#include "platform/av/MovieExport.h"
#include "platform/device/CameraSource.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Label.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <optional>

namespace {

// Plays the user's finger against the recorder page and checks what comes out. SetUp() gives the
// camera a still picture and starts collecting notifications in posted_. open() puts the page on
// screen, touch() calls its touch handlers directly, and advance() moves the clock through the
// animations and the bar. The recorder's file work does not end with the clock, so tests wait in
// recordingsEnded(), and for a kept clip until isExporting() turns false, before they look at
// posted_ or the output file. The MovieExportTest cases at the end need no page and call the
// export functions themselves.
class ShortVideoTest : public testing_support::UITest {
  protected:
    void SetUp() override {
        UITest::SetUp();
        QImage scene(800, 600, QImage::Format_RGB32);
        scene.fill(QColor(20, 120, 200));
        scenePath_ = QDir(foundation::Paths::dataDir()).filePath("scene.png");
        ASSERT_TRUE(scene.save(scenePath_));
        device::CameraSource::setSource(scenePath_);
        // Each notification adds one entry, so the size of posted_ is the number of clips handed
        // over. The callback captures this, so lifetime_ must be cleared before the fixture goes.
        lifetime_ += foundation::NotificationCenter::defaultCenter().observe(
            common::notifications::kVideoMediaUoload,
            [this](const foundation::Notification& n) { posted_.push_back(n.object.toMap()); });
    }

    void TearDown() override {
        // The window drops the controllers first, so the page goes while the observer and the base
        // fixture still exist. UITest::TearDown() comes last, mirroring SetUp().
        window_->setRootViewController(nullptr);
        page_.reset();
        lifetime_.clear();
        // The source is set through a static call and would otherwise carry over into the next
        // test.
        device::CameraSource::setSource(QString());
        UITest::TearDown();
    }

    // Presents without animation and forces a layout, because target() reads the button's frame
    // right afterwards. The camera source must be set as the test wants it before this call.
    void open() {
        root_ = std::make_shared<ui::ViewController>();
        show(root_);
        page_ = std::make_shared<live::LittleVideoController>("42");
        root_->presentViewController(page_, false);
        window_->layoutIfNeeded();
    }

    // Reuses one Touch for the whole press, so the previous location must be saved before the new
    // one overwrites it. A Began at target() followed by a Moved 200 higher gives the page a step
    // of -200 in y. No hit testing takes place, so the page gets the touch whatever lies at the
    // point.
    void touch(ui::TouchPhase phase, const QPointF& point) {
        touch_.phase = phase;
        touch_.previousWindowLocation = touch_.windowLocation;
        touch_.windowLocation = point;
        touch_.window = window_.get();
        touch_.view = page_->view();
        const ui::Touches touches{&touch_};
        switch (phase) {
            case ui::TouchPhase::Began:
                page_->touchesBegan(touches);
                break;
            case ui::TouchPhase::Moved:
                page_->touchesMoved(touches);
                break;
            case ui::TouchPhase::Ended:
                page_->touchesEnded(touches);
                break;
            default:
                page_->touchesCancelled(touches);
                break;
        }
    }

    // The centre is passed to touch() as a window location, which is right only while the button's
    // parent starts at the window's origin.
    [[nodiscard]] QPointF target() const { return page_->tapBtn()->frame().center(); }

    /// Waits until the recorder's file work for `count` recordings has ended.
    bool recordingsEnded(int count) {
        // The page's count runs over its whole life, so a test with several presses passes 1, 2, 3
        // and so on, not 1 each time.
        return waitFor([&] { return page_->finishedRecordings() >= count; }, 20);
    }

    QString scenePath_;
    std::shared_ptr<ui::ViewController> root_;
    std::shared_ptr<live::LittleVideoController> page_;
    ui::Touch touch_;
    foundation::Lifetime lifetime_;
    std::vector<foundation::Dict> posted_;
};

// All four presses go to the same page, so each must also leave it ready for the next. The kept
// one comes last, so nothing it leaves behind can be taken for the output of a cancelled press.
TEST_F(ShortVideoTest, OnlyAReleaseInsideAfterAFifthOrARunOutBarKeepsTheClip) {
    enum class End { Inside, Outside, Cancelled, None };
    struct Case {
        const char* name;
        double seconds;  // held, from the press
        End end;
        bool kept;
    };
    // The hold includes the 0.5 s opening, and the bar takes 10 s. Held for 1.5 s, the bar has run
    // 1 s, a tenth, which is too short; held for 3 s it has run 2.5 s, a quarter, which is past
    // the fifth. The 9 s press would be long enough, so only the slide cancels it.
    const Case cases[] = {
        {"released inside at 1.5 s", 1.5, End::Inside, false},
        {"slid out and released at 9 s", 9, End::Outside, false},
        {"taken away by the system at 5 s", 5, End::Cancelled, false},
        {"released inside at 3 s", 3, End::Inside, true},
    };
    open();
    int recordings = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        posted_.clear();
        ASSERT_FALSE(page_->isExporting());
        touch(ui::TouchPhase::Began, target());
        // The status changes with the press itself, before the opening animation has ended and
        // recording begins.
        EXPECT_EQ(page_->status(), 1);
        // The longest hold, 9 s, stays below the 10.5 s at which the bar runs out, so it is the
        // end of the touch that decides.
        advance(c.seconds);
        EXPECT_TRUE(page_->isRecording());
        if (c.end == End::Outside) {
            // y grows downwards, so -200 is a slide up and off the button.
            touch(ui::TouchPhase::Moved, target() + QPointF(0, -200));
            EXPECT_EQ(page_->cancelTip()->text(), "松手取消录制");
            touch(ui::TouchPhase::Ended, target() + QPointF(0, -200));
        } else if (c.end == End::Cancelled) {
            touch(ui::TouchPhase::Cancelled, target());
        } else {
            touch(ui::TouchPhase::Moved, target());
            EXPECT_EQ(page_->cancelTip()->text(), "↑上移取消");
            touch(ui::TouchPhase::Ended, target());
        }
        EXPECT_FALSE(page_->isRecording());
        advance(1);
        // Cancelled presses are counted too: the recorder finishes its file work for each of the
        // four.
        ASSERT_TRUE(recordingsEnded(++recordings));
        if (c.kept) {
            // This relies on the export being under way once the recording counts as ended;
            // otherwise the wait would pass at once.
            ASSERT_TRUE(waitFor([&] { return !page_->isExporting(); }, 30));
            advance(1);
            EXPECT_EQ(posted_.size(), 1u);
        } else {
            EXPECT_FALSE(page_->isExporting());
            // Checked only after the file work has ended, so a file written late would not be
            // missed.
            EXPECT_FALSE(QFile::exists(live::LittleVideoController::outPutFilePath()));
            EXPECT_TRUE(posted_.empty());
        }
    }
}

TEST_F(ShortVideoTest, APressLetGoDuringTheOpeningAnimationRecordsNothing) {
    open();
    touch(ui::TouchPhase::Began, target());
    // 0.3 s is inside the 0.5 s opening, so the finger is gone before recording could start.
    advance(0.3);
    touch(ui::TouchPhase::Ended, target());
    advance(12);  // the opening animation's end and more than a whole bar
    EXPECT_FALSE(page_->isRecording());
    EXPECT_EQ(page_->status(), 0);
    EXPECT_FALSE(page_->canSave());
    // The next press records as usual.
    touch(ui::TouchPhase::Began, target());
    // Past the opening by half a second, so this press is recording when it is slid off.
    advance(1);
    EXPECT_TRUE(page_->isRecording());
    touch(ui::TouchPhase::Ended, target() + QPointF(0, -300));
    ASSERT_TRUE(recordingsEnded(1));
    EXPECT_TRUE(posted_.empty());
}

// No release is ever sent: the bar running out must end the recording and keep the clip by itself.
TEST_F(ShortVideoTest, ABarThatRunsOutExportsTenSecondsWithItsPoster) {
    const QString ffprobe = QStandardPaths::findExecutable("ffprobe");
    // Without ffprobe on the path the test fails instead of being skipped.
    ASSERT_FALSE(ffprobe.isEmpty());
    open();
    touch(ui::TouchPhase::Began, target());
    advance(12);  // 0.5 s opening, 10 s of bar, then the closing
    EXPECT_FALSE(page_->isRecording());
    EXPECT_DOUBLE_EQ(page_->progressWidth(), 375);
    ASSERT_TRUE(recordingsEnded(1));
    QElapsedTimer clock;  // the export and its poster, from the written recording on
    clock.start();
    ASSERT_TRUE(waitFor([&] { return !page_->isExporting(); }, 30));
    const qint64 exportMs = clock.elapsed();
    std::printf("[ bench    ] 10 s clip exported with its poster in %lld ms\n",
                static_cast<long long>(exportMs));
    advance(1);  // the recorder's dismissal, then the hand-over
    ASSERT_EQ(posted_.size(), 1u);
    const QString path = posted_.front().value("url").toString();
    EXPECT_EQ(path, live::LittleVideoController::compressedFilePath());
    const QVariantList images = posted_.front().value("image").toList();
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images.front().value<QImage>().size(), QSize(480, 360));

    QProcess probe;
    // Without the section wrappers the output is plain key=value lines, which the searches below
    // depend on.
    probe.start(ffprobe, {"-v", "error", "-select_streams", "v:0", "-show_entries",
                          "stream=codec_name,width,height:format=duration", "-of",
                          "default=noprint_wrappers=1", path});
    ASSERT_TRUE(probe.waitForFinished(20000));
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    EXPECT_TRUE(out.contains("codec_name=h264")) << out.toStdString();
    EXPECT_TRUE(out.contains("width=480")) << out.toStdString();
    EXPECT_TRUE(out.contains("height=360")) << out.toStdString();
    // From "duration=10.000000" and a line end, the first cut leaves what follows the equals sign
    // and the second stops at the line end, giving 10.0. A missing duration becomes 0 and fails
    // the check below.
    const double duration = out.section("duration=", 1).section('\n', 0, 0).toDouble();
    EXPECT_NEAR(duration, 10.0, 0.2) << out.toStdString();
    // The page has left the screen before the hand-over.
    EXPECT_EQ(root_->presentedViewController(), nullptr);
}

TEST_F(ShortVideoTest, WithoutACameraTheRecorderSaysSoAndSendsNothing) {
    // Undoes the source from SetUp(), and must come before open(), because the alert is expected
    // as soon as the page is up.
    device::CameraSource::setSource(QString());
    open();
    EXPECT_FALSE(page_->hasCamera());
    const auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.front()->title(), "出错了");
    EXPECT_EQ(alerts.front()->message(), "取得摄像头设备时出错");
    alerts.front()->dismissWithClickedButtonIndex(0, false);
    touch(ui::TouchPhase::Began, target());
    // As long as the press that exports a full clip when there is a camera.
    advance(12);
    EXPECT_FALSE(page_->isRecording());
    advance(1);
    EXPECT_FALSE(page_->isExporting());
    EXPECT_TRUE(posted_.empty());
    EXPECT_FALSE(QFile::exists(live::LittleVideoController::outPutFilePath()));
}

// The recorder as a person sees it, idle and with a finger slid off the label, at each width.
class RecorderScreens : public ShortVideoTest, public ::testing::WithParamInterface<QSizeF> {
  protected:
    QSizeF screenSize() const override { return GetParam(); }
};

TEST_P(RecorderScreens, IdleAndSlidOff) {
    open();
    advance(1);
    window_->layoutIfNeeded();
    // The width in the file name keeps the pictures of the three sizes apart.
    const QString width = QString::number(GetParam().width());
    EXPECT_TRUE(testing_support::keepScreenshot(ui::Compositor::renderScreen(2),
                                                "live-recorder-idle-" + width));
    touch(ui::TouchPhase::Began, target());
    advance(3);
    touch(ui::TouchPhase::Moved, target() + QPointF(0, -120));
    advance(1);
    window_->layoutIfNeeded();
    EXPECT_TRUE(testing_support::keepScreenshot(ui::Compositor::renderScreen(2),
                                                "live-recorder-recording-" + width));
    // Held for 4 s, the press is long enough to keep a clip, so it is the release off the label
    // that leaves posted_ empty.
    touch(ui::TouchPhase::Ended, target() + QPointF(0, -120));
    ASSERT_TRUE(recordingsEnded(1));
    EXPECT_TRUE(posted_.empty());
}

INSTANTIATE_TEST_SUITE_P(Widths, RecorderScreens,
                         ::testing::Values(QSizeF(320, 568), QSizeF(375, 667), QSizeF(414, 736)));

TEST(MovieExportTest, TheCroppedPartOfARecordingByItsShape) {
    struct Case {
        QSize natural;
        QRect crop;
    };
    // The crop is as wide as the shorter side and three quarters as high: 480 gives 360. For 640 x
    // 480 the offset is (640 - 480) / 2 = 80. For 1280 x 720 it would be 280, but only 720 - 540 =
    // 180 fits. For 480 x 640 it is (640 - 360) / 2 = 140. An empty size gives an empty crop.
    const Case cases[] = {
        {{640, 480}, {0, 80, 480, 360}},    // landscape: moved up by half the difference
        {{1280, 720}, {0, 180, 720, 540}},  // the move stops at the picture's bottom
        {{480, 640}, {0, 140, 480, 360}},   // portrait: centred
        {{0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.natural.width());
        EXPECT_EQ(av::exportCrop(c.natural), c.crop);
    }
}

TEST(MovieExportTest, AMissingRecordingIsAnErrorNotAHang) {
    const auto alive = std::make_shared<int>(0);
    // Empty until the callback runs, which tells "not called yet" from a result that carries an
    // error.
    std::optional<av::ExportResult> result;
    av::exportMovie("/nonexistent/outPut.mov", QDir::temp().filePath("never.mp4"), true, 0.1, alive,
                    [&](const av::ExportResult& r) { result = r; });
    // The limit turns a callback that never comes into a failure, and the assertion must stop the
    // test before the empty optional is read.
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return result.has_value(); }, 10));
    EXPECT_FALSE(result->error.isEmpty());
    EXPECT_TRUE(result->poster.isNull());
}

}  // namespace
