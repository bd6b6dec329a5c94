// The camera's stand-in playing a movie file: frames come on the main thread at about ten a
// second, and none comes after it stops.

#include "tests/support/UITest.h"

#include "platform/device/CameraSource.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

namespace {

class CameraSourceTest : public testing_support::UITest {
  protected:
    void TearDown() override {
        device::CameraSource::setSource(QString());
        UITest::TearDown();
    }
};

TEST_F(CameraSourceTest, AMovieSourceDeliversFramesOnTheMainThreadUntilStopped) {
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    foundation::RunLoop::main().useRealClock();
    const QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("camera.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                  "testsrc=size=160x120:rate=25:duration=1", "-pix_fmt", "yuv420p", movie});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    ASSERT_EQ(ffmpeg.exitCode(), 0);

    device::CameraSource::setSource(movie);
    device::CameraSource camera;
    int frames = 0;
    bool onMainThread = true;
    QSize size;
    ASSERT_TRUE(camera.start([&](const QImage& frame) {
        ++frames;
        onMainThread =
            onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        size = frame.size();
    }));
    ASSERT_TRUE(waitFor([&] { return frames >= 3; }, 20));
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(size, QSize(160, 120));

    camera.stop();
    const int stoppedAt = frames;
    (void)waitFor([] { return false; }, 0.5);
    EXPECT_EQ(frames, stoppedAt);
    EXPECT_FALSE(camera.isRunning());
}

}  // namespace
