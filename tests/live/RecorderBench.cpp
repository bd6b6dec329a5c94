// Benchmarks of the voice recorder, run by hand:
//   build/tests/test_live --gtest_also_run_disabled_tests --gtest_filter='RecorderBench.*'
// EncodeSpeed: 60 s of 8 kHz mono PCM through the MP3 writer (its settings), best of 5, in this
// process; then the writer as a program of its own (zovelle-mp3-encode), ffmpeg's libmp3lame and
// the lame command line (when installed) on the same PCM file, each as a whole process, in turns,
// best of 5.
// FrameTimesWhileRecording: the upload page recording from the microphone stand-in on the real
// clock for 6 s, each main-thread frame (events, then drawing the screen) timed, against the same
// page idle; and the stop, which waits for the encoder's last frames.

#include "tests/support/UITest.h"
#include "tests/support/Wav.h"

#include "live/MediaUploadViewController.h"
#include "platform/av/Mp3Writer.h"
#include "platform/device/MicrophoneSource.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/Compositor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

std::vector<std::int16_t> speech(double seconds) {
    std::vector<std::int16_t> pcm(static_cast<size_t>(seconds * 8000));
    std::mt19937 noise(7);
    std::normal_distribution<double> hiss(0, 600);
    for (size_t i = 0; i < pcm.size(); ++i) {
        const double t = static_cast<double>(i) / 8000;
        const double voice =
            (0.5 + 0.5 * std::sin(2 * M_PI * 3 * t)) *
            (6000 * std::sin(2 * M_PI * 220 * t) + 2500 * std::sin(2 * M_PI * 1200 * t));
        pcm[i] = static_cast<std::int16_t>(std::clamp(voice + hiss(noise), -32768.0, 32767.0));
    }
    return pcm;
}

double bestOf(int runs, const std::function<void()>& work) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

TEST(RecorderBench, DISABLED_EncodeSpeed) {
    constexpr double kSeconds = 60;
    const std::vector<std::int16_t> pcm = speech(kSeconds);
    QTemporaryDir dir;
    const QString mp3 = dir.filePath("out.mp3");
    const double inProcess = bestOf(5, [&] {
        av::Mp3Writer writer(mp3, 300, std::int64_t{1} << 30);
        ASSERT_TRUE(writer.open());
        for (size_t at = 0; at < pcm.size(); at += 4000)
            ASSERT_EQ(writer.write(pcm.data() + at, 4000), av::Mp3Writer::WriteResult::Written);
        ASSERT_TRUE(writer.close());
    });
    std::printf(
        "MP3 writer in this process: %.0f s of audio in %.1f ms = %.0fx real time (%lld "
        "bytes)\n",
        kSeconds, inProcess * 1000, kSeconds / inProcess,
        static_cast<long long>(QFile(mp3).size()));
    EXPECT_GE(kSeconds / inProcess, 200);

    // The writer and the command lines are compared the same way: each as a whole process
    // encoding the same raw file, the start and end of the process included, in turns.
    const QString raw = dir.filePath("in.s16le");
    QFile file(raw);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(pcm.data()),
               static_cast<qint64>(pcm.size() * sizeof(std::int16_t)));
    file.close();
    struct Tool {
        const char* label;
        QString program;
        QStringList arguments;
        double best = 1e9;
    };
    std::vector<Tool> tools{
        {"MP3 writer (zovelle-mp3-encode)",
         QCoreApplication::applicationDirPath() + "/zovelle-mp3-encode",
         {raw, dir.filePath("writer.mp3")}},
        {"ffmpeg libmp3lame",
         "ffmpeg",
         {"-v",         "error",    "-y",   "-f",
          "s16le",      "-ar",      "8000", "-ac",
          "1",          "-i",       raw,    "-c:a",
          "libmp3lame", "-b:a",     "128k", "-compression_level",
          "2",          "-threads", "1",    dir.filePath("ffmpeg.mp3")}},
        {"lame command line",
         "lame",
         {"--silent", "-r", "-s", "8", "--bitwidth", "16", "-m", "m", "-b", "128", "-q", "2", raw,
          dir.filePath("lame.mp3")}},
    };
    ASSERT_TRUE(QFileInfo(tools.front().program).isExecutable())
        << "build the target zovelle-mp3-encode";
    for (int round = 0; round < 5; ++round) {
        for (Tool& tool : tools) {
            if (QStandardPaths::findExecutable(tool.program).isEmpty()) continue;
            tool.best = std::min(tool.best, bestOf(1, [&] {
                                     QProcess process;
                                     process.start(tool.program, tool.arguments);
                                     ASSERT_TRUE(process.waitForFinished(60000));
                                     ASSERT_EQ(process.exitCode(), 0)
                                         << process.readAllStandardError().toStdString();
                                 }));
        }
    }
    const double ours = tools.front().best;
    for (const Tool& tool : tools) {
        if (tool.best >= 1e9) {
            std::printf("%s: not installed\n", tool.label);
        } else {
            std::printf(
                "%s, as a process: %.1f ms = %.0fx real time; the writer is %.2fx its "
                "speed\n",
                tool.label, tool.best * 1000, kSeconds / tool.best, tool.best / ours);
        }
    }
}

class RecorderFrameBench : public testing_support::UITest {};

TEST_F(RecorderFrameBench, DISABLED_FrameTimesWhileRecording) {
    foundation::RunLoop::main().useRealClock();
    const QString wav = QDir(foundation::Paths::dataDir()).filePath("voice.wav");
    ASSERT_TRUE(testing_support::writeWav(wav, speech(10), 8000));
    device::MicrophoneSource::setSource(wav);
    auto page = std::make_shared<live::MediaUploadViewController>(
        live::MediaUploadViewController::Mode::Audio, std::vector<QImage>{}, QString(), "1");
    show(page);
    const auto measure = [&](const char* what) {
        std::vector<double> frames;
        QElapsedTimer total;
        total.start();
        while (total.elapsed() < 6000) {
            QElapsedTimer frame;
            frame.start();
            QCoreApplication::processEvents();
            (void)ui::Compositor::renderScreen(2);
            frames.push_back(static_cast<double>(frame.nsecsElapsed()) / 1e6);
            QThread::msleep(16);
        }
        std::sort(frames.begin(), frames.end());
        std::printf("%s: %zu frames, median %.2f ms, p99 %.2f ms, worst %.2f ms\n", what,
                    frames.size(), frames[frames.size() / 2], frames[frames.size() * 99 / 100],
                    frames.back());
        return frames[frames.size() * 99 / 100];
    };
    measure("idle page");
    page->startRecond();
    ASSERT_TRUE(page->recording());
    const double p99 = measure("recording");
    // Stopping waits for the encoder's flush and the tag frame.
    QElapsedTimer stop;
    stop.start();
    page->startRecond();
    std::printf("recorded %d s; stopping took %.2f ms on the main thread\n",
                page->recordedDuration(), static_cast<double>(stop.nsecsElapsed()) / 1e6);
    // The worst single frame follows the machine's load (the idle page's too); the 99th
    // percentile is the page's own.
    EXPECT_LE(p99, 8.0);
    device::MicrophoneSource::setSource({});
}

}  // namespace
