// The camera's stand-in playing a movie file: frames come on the main thread at about ten a
// second, and none comes after it stops. Access to the camera and the microphone is granted
// when their stand-ins have a readable file, and answered later, never before the ask returns.

#include "tests/support/UITest.h"

#include "platform/device/CameraSource.h"
#include "platform/device/CaptureAccess.h"
#include "platform/device/MicrophoneSource.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <optional>
#include <vector>

namespace {

class CameraSourceTest : public testing_support::UITest {
  protected:
    void TearDown() override {
        device::CameraSource::setSource(QString());
        device::MicrophoneSource::setSource(QString());
        UITest::TearDown();
    }
};

TEST_F(CameraSourceTest, AMovieSourceDeliversFramesOnTheMainThreadUntilStopped) {
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    // The movie plays while the test waits in waitFor, so this test runs on the real clock instead
    // of stepping time with advance as the access test does.
    foundation::RunLoop::main().useRealClock();
    const QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("camera.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                  "testsrc=size=160x120:rate=25:duration=1", "-pix_fmt", "yuv420p", movie});
    // Without the clip nothing below means anything, so a failure to make it ends the test here
    // rather than as missing frames later.
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    ASSERT_EQ(ffmpeg.exitCode(), 0);

    device::CameraSource::setSource(movie);
    device::CameraSource camera;
    int frames = 0;
    bool onMainThread = true;
    QSize size;
    ASSERT_TRUE(camera.start([&](const QImage& frame) {
        ++frames;
        // The flag is and-ed with its old value, so a single frame on another thread keeps it
        // false whatever the later frames do.
        onMainThread =
            onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        size = frame.size();
    }));
    ASSERT_TRUE(waitFor([&] { return frames >= 3; }, 20));
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(size, QSize(160, 120));

    camera.stop();
    // The count is taken after stop returns. At about ten frames a second, the half second that
    // follows would bring around five more if delivery went on.
    const int stoppedAt = frames;
    (void)waitFor([] { return false; }, 0.5);
    EXPECT_EQ(frames, stoppedAt);
    EXPECT_FALSE(camera.isRunning());
}

TEST_F(CameraSourceTest, AccessFollowsTheStandInsAndIsAnsweredLater) {
    using device::CaptureAccess;
    const QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("device.bin"));
    QFile present(file);
    ASSERT_TRUE(present.open(QIODevice::WriteOnly));
    // One byte is no movie or sound, yet access is expected: the grant depends on the file being
    // readable, not on what it holds.
    present.write("x");
    present.close();
    struct Case {
        const char* name;
        QString source;
        bool granted;
    };
    const std::vector<Case> cases = {
        {"unset", QString(), false},
        {"missing file", dir.filePath(QStringLiteral("none.wav")), false},
        {"readable file", file, true},
    };
    for (const Case& c : cases) {
        for (const auto type : {CaptureAccess::MediaType::Video, CaptureAccess::MediaType::Audio}) {
            SCOPED_TRACE(std::string(c.name) +
                         (type == CaptureAccess::MediaType::Video ? " camera" : " microphone"));
            // Only the device being asked about gets the case's source and the other is cleared.
            // With the readable file, an answer taken from the wrong device would come out as a
            // refusal and fail.
            device::CameraSource::setSource(type == CaptureAccess::MediaType::Video ? c.source
                                                                                    : QString());
            device::MicrophoneSource::setSource(
                type == CaptureAccess::MediaType::Audio ? c.source : QString());
            // An empty optional means no answer yet, which a plain bool could not tell from a
            // refusal.
            std::optional<bool> answer;
            CaptureAccess::requestAccess(type, [&](bool granted) { answer = granted; });
            EXPECT_FALSE(answer.has_value());
            advance(0.1);
            ASSERT_TRUE(answer.has_value());
            EXPECT_EQ(*answer, c.granted);
        }
    }
}

}  // namespace
