/*
 * Makes movies by running ffmpeg and ffprobe as child processes on a small thread pool and queues
 * the results back to the main thread. `exportMovie` probes the size, derives the crop and gets
 * movie and poster from one ffmpeg run. `MovieFileOutput` collects camera pictures as JPEGs at a
 * constant rate in memory, and `stopRecording` hands them to a worker that wraps them into a
 * movie. The process helpers return an error text, empty on success, and block their thread until
 * the program ends.
 */
#include "platform/av/MovieExport.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace av {

namespace {

constexpr int kRecordedFrameQuality = 85;  // JPEG quality of a recorded frame, of 100

// At most two jobs run at a time and further ones wait in the pool's queue. The pool belongs to
// the application object, whose destruction waits for the running jobs, so the application must
// exist at the first call.
QThreadPool& workers() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool(QCoreApplication::instance());
        p->setMaxThreadCount(2);
        return p;
    }();
    return *pool;
}

// Rounds down to an even number, but not below 2: 719 gives 718, and 1.5 gives 2. The yuv420p
// format of the export stores colour at half the width and height, so x264 refuses odd sides.
int even(double value) {
    return std::max(2, static_cast<int>(std::floor(value / 2)) * 2);
}

// Runs a program with arguments; its standard output into `out` when given.
QString runProgram(const QString& program, const QStringList& arguments, QByteArray* out) {
    if (program.isEmpty()) return QStringLiteral("ffmpeg is not installed");
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // With a null input the program cannot sit waiting for an answer.
    process.setStandardInputFile(QProcess::nullDevice());
    // Output nobody asked for is discarded and not gathered in memory.
    if (out == nullptr) process.setStandardOutputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(kFfmpegTimeoutSeconds * 1000)) {
        return QStringLiteral("cannot start %1: %2").arg(program, process.errorString());
    }
    if (!process.waitForFinished(kFfmpegTimeoutSeconds * 1000)) {
        process.kill();
        // Gives the killed process a second to end, since a `QProcess` should not be destroyed
        // while its program runs.
        process.waitForFinished(1000);
        return QStringLiteral("%1 took longer than %2 s")
            .arg(QFileInfo(program).fileName())
            .arg(kFfmpegTimeoutSeconds);
    }
    // Filled even when the program failed, so callers look at the returned text before using it.
    if (out != nullptr) *out = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString message = QString::fromUtf8(process.readAllStandardError()).trimmed();
        // Only the last line of the program's messages is reported. The text was trimmed first,
        // because a closing line break would make that last line empty.
        return message.isEmpty() ? QStringLiteral("%1 failed").arg(QFileInfo(program).fileName())
                                 : message.section(QLatin1Char('\n'), -1);
    }
    return {};
}

QStringList quiet(const QStringList& arguments) {
    return QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                       QStringLiteral("error"), QStringLiteral("-nostdin")} +
           arguments;
}

// Runs `work` on the main thread while `alive` lives.
void onMainThread(std::weak_ptr<void> alive, std::function<void()> work) {
    QCoreApplication* const app = QCoreApplication::instance();
    // Without an application there is no event loop to run the work, and it is dropped.
    if (app == nullptr) return;
    QMetaObject::invokeMethod(
        app,
        [alive = std::move(alive), work = std::move(work)] {
            // Tested when the queued call runs, not when it is posted, so a receiver that went
            // away in between is not called.
            if (alive.lock()) work();
        },
        Qt::QueuedConnection);
}

}  // namespace

QString ffmpegProgram() {
    // Empty when the program is not found; `runProgram` turns that into an error text.
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

QString runFfmpeg(const QStringList& arguments) {
    return runProgram(ffmpegProgram(), quiet(arguments), nullptr);
}

// Picks a 4:3 window as wide as the shorter side, with both sides even. A 720x1280 portrait
// picture gives a 720x540 window at y = (1280 - 540) / 2 = 370.
QRect exportCrop(const QSize& natural) {
    if (natural.isEmpty()) return {};
    const int w = natural.width();
    const int h = natural.height();
    const int s = even(std::min(w, h));
    const int height = even(0.75 * s);
    if (w >= h) {
        // The clamp keeps the window inside the picture: at 1280x720 the offset 280 is cut to 720
        // - 540 = 180, while at 640x480 the offset 80 stays below the limit of 120.
        const int y = std::clamp((w - h) / 2, 0, h - height);
        return QRect(0, y, s, height);
    }
    return QRect(0, (h - height) / 2, s, height);
}

QStringList exportArguments(const QString& input, const QString& output, const QRect& crop,
                            double posterSeconds) {
    // The rate is fixed before the split, so the poster's frame number counts frames at the export
    // rate, whatever the rate of the input.
    QString picture = QStringLiteral("fps=%1").arg(kExportFrameRate);
    if (!crop.isEmpty()) {
        picture = QStringLiteral("crop=%1:%2:%3:%4,")
                      .arg(crop.width())
                      .arg(crop.height())
                      .arg(crop.x())
                      .arg(crop.y()) +
                  picture;
    }
    // One pass makes the movie and, from the same frames, the poster (as PNG on the standard
    // output): the frame shown at the poster time.
    const int posterFrame = static_cast<int>(std::lround(posterSeconds * kExportFrameRate));
    // At a rate of 10, for example, a poster time of 0.5 s selects frame 5. The backslash reaches
    // ffmpeg and keeps the comma inside eq() from being read as the start of the next filter.
    const QString graph = QStringLiteral(
                              "[0:v:0]%1,split=2[movie][still];"
                              "[still]select=eq(n\\,%2)[poster]")
                              .arg(picture)
                              .arg(posterFrame);
    // Order matters: ffmpeg applies options to the output named after them, so everything up to
    // `output` shapes the movie and the rest shapes the poster on the pipe. The question mark in
    // `0:a:0?` makes sound optional, so a silent recording still exports. `+faststart` moves the
    // index to the front, which lets playback begin before the whole file has arrived.
    return {QStringLiteral("-y"),
            QStringLiteral("-i"),
            input,
            QStringLiteral("-filter_complex"),
            graph,
            QStringLiteral("-map"),
            QStringLiteral("[movie]"),
            QStringLiteral("-map"),
            QStringLiteral("0:a:0?"),
            QStringLiteral("-c:v"),
            QStringLiteral("libx264"),
            QStringLiteral("-preset"),
            QStringLiteral("veryfast"),
            QStringLiteral("-crf"),
            QStringLiteral("26"),
            QStringLiteral("-pix_fmt"),
            QStringLiteral("yuv420p"),
            QStringLiteral("-c:a"),
            QStringLiteral("aac"),
            QStringLiteral("-b:a"),
            QStringLiteral("64k"),
            QStringLiteral("-movflags"),
            QStringLiteral("+faststart"),
            QStringLiteral("-f"),
            QStringLiteral("mp4"),
            output,
            QStringLiteral("-map"),
            QStringLiteral("[poster]"),
            QStringLiteral("-frames:v"),
            QStringLiteral("1"),
            QStringLiteral("-f"),
            QStringLiteral("image2pipe"),
            QStringLiteral("-c:v"),
            QStringLiteral("png"),
            QStringLiteral("-")};
}

// Seeks before opening the input, with the time in milliseconds precision (1.5 becomes 1.500). A
// null image means failure.
QImage posterImage(const QString& movie, double seconds, QString* error) {
    QByteArray png;
    const QString failed =
        runProgram(ffmpegProgram(),
                   quiet({QStringLiteral("-ss"), QString::number(seconds, 'f', 3),
                          QStringLiteral("-i"), movie, QStringLiteral("-frames:v"),
                          QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("image2pipe"),
                          QStringLiteral("-c:v"), QStringLiteral("png"), QStringLiteral("-")}),
                   &png);
    QImage image;
    if (failed.isEmpty()) image.loadFromData(png, "PNG");
    // ffmpeg can end without an error and still deliver no picture, for instance when the time
    // lies past the end. That case gets a text of its own.
    if (image.isNull() && error != nullptr) {
        *error = failed.isEmpty() ? QStringLiteral("no frame at %1 s").arg(seconds) : failed;
    }
    return image;
}

// ffprobe is told to print just the sides of the first video stream, as in 1280x720. An error or
// any other shape of answer gives an empty size.
QSize movieSize(const QString& movie) {
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    QByteArray out;
    if (!runProgram(ffprobe,
                    {QStringLiteral("-v"), QStringLiteral("error"),
                     QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                     QStringLiteral("-show_entries"), QStringLiteral("stream=width,height"),
                     QStringLiteral("-of"), QStringLiteral("csv=p=0:s=x"), movie},
                    &out)
             .isEmpty()) {
        return {};
    }
    const QStringList sides = QString::fromUtf8(out).trimmed().split(QLatin1Char('x'));
    if (sides.size() != 2) return {};
    return QSize(sides[0].toInt(), sides[1].toInt());
}

void exportMovie(const QString& input, const QString& output, bool crop, double posterSeconds,
                 std::weak_ptr<void> receiver, std::function<void(const ExportResult&)> done) {
    workers().start([input, output, crop, posterSeconds, receiver, done] {
        ExportResult result;
        result.path = output;
        if (!QFileInfo::exists(input)) {
            result.error = QStringLiteral("no recording at %1").arg(input);
        } else {
            // An earlier movie at this path goes first, so it cannot be taken for the result of an
            // export that failed.
            QFile::remove(output);
            QRect area;
            if (crop) {
                QSize natural = movieSize(input);
                // A failed probe does not stop the export: the size that `MovieFileOutput` records
                // in is assumed.
                if (natural.isEmpty()) natural = kRecordingSize;
                area = exportCrop(natural);
            }
            QByteArray png;
            result.error = runProgram(
                ffmpegProgram(), quiet(exportArguments(input, output, area, posterSeconds)), &png);
            if (result.error.isEmpty()) {
                result.poster.loadFromData(png, "PNG");
                // A clip too short for the poster time: its frame is taken from the movie.
                QString posterError;
                if (result.poster.isNull()) {
                    result.poster = posterImage(output, posterSeconds, &posterError);
                }
                // A missing poster is only logged. `error` stays empty and the movie counts as
                // exported, so the receiver must be ready for a null poster.
                if (result.poster.isNull()) {
                    foundation::logLine(
                        QStringLiteral("thumbnailImageGenerationError %1").arg(posterError));
                }
            }
        }
        // `path` is set even when the export failed; `error` is what tells the two apart.
        onMainThread(receiver, [done, result] { done(result); });
    });
}

// --- Recording ---------------------------------------------------------------------------------

MovieFileOutput::MovieFileOutput() = default;

MovieFileOutput::~MovieFileOutput() = default;

void MovieFileOutput::startRecording(const QString& path, Finished finished) {
    QFile::remove(path);
    frames_.clear();
    last_.reset();
    path_ = path;
    finished_ = std::move(finished);
    // Frame times are measured from here, not from the first picture.
    started_ = foundation::RunLoop::main().now();
    recording_ = true;
}

// Repeats the last picture until the list is as long as the time elapsed. At 10 frames per second,
// 0.35 s needs ceil(3.5) = 4 entries. The small subtraction keeps a product a hair above 3 from
// asking for a fourth. Repeats share one JPEG, so a still scene costs only pointers.
void MovieFileOutput::fillTo(double seconds) {
    // Before the first picture there is nothing to repeat. Once it has come, the next call fills
    // the time before it with that picture, so a slow camera start does not shorten the movie.
    if (!last_) return;
    const auto wanted = static_cast<std::size_t>(std::ceil(seconds * kRecordingFrameRate - 1e-6));
    while (frames_.size() < wanted) frames_.push_back(last_);
}

void MovieFileOutput::appendFrame(const QImage& frame) {
    if (!recording_ || frame.isNull()) return;
    // The frame that showed until now stands for the time up to now.
    fillTo(foundation::RunLoop::main().now() - started_);
    // Scales until the picture covers the recording size, then cuts the middle out, so there are
    // no bars and no distortion. For a size of 640x480, a 1280x720 picture becomes 853x480 and
    // loses 106 columns on the left.
    const QImage sized =
        frame.scaled(kRecordingSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QImage shown = sized.copy((sized.width() - kRecordingSize.width()) / 2,
                                    (sized.height() - kRecordingSize.height()) / 2,
                                    kRecordingSize.width(), kRecordingSize.height());
    auto jpeg = std::make_shared<QByteArray>();
    QBuffer buffer(jpeg.get());
    buffer.open(QIODevice::WriteOnly);
    shown.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", kRecordedFrameQuality);
    // Replaced only after `fillTo`, which still needed the picture before it.
    last_ = std::move(jpeg);
    // The first picture is entered at once, so a recording stopped in the same instant still has a
    // frame.
    if (frames_.empty()) frames_.push_back(last_);
}

void MovieFileOutput::stopRecording() {
    if (!recording_) return;
    recording_ = false;
    fillTo(foundation::RunLoop::main().now() - started_);
    // The recording moves into locals and the members are cleared, so a new one can start while
    // the worker still writes this one.
    auto frames = std::move(frames_);
    frames_.clear();
    last_.reset();
    const QString path = path_;
    Finished finished = std::move(finished_);
    // A moved-from `std::function` has no specified content, so it is emptied explicitly.
    finished_ = nullptr;
    if (frames.empty()) {
        // Nothing came from the camera: there is no recording.
        onMainThread(alive_, [finished] {
            if (finished) finished(QString(), QStringLiteral("no frames from the camera"));
        });
        return;
    }
    workers().start(
        [frames = std::move(frames), path, finished, alive = std::weak_ptr<int>(alive_)] {
            // JPEGs written one after another form a motion-JPEG stream, which ffmpeg can wrap
            // without encoding again. The stream carries no times, so the frame rate is given on
            // the command line.
            const QString stream = path + QStringLiteral(".mjpeg");
            QString error;
            {
                // The inner block closes the file, and so flushes it, before ffmpeg reads it.
                QFile out(stream);
                if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                    error = QStringLiteral("cannot write %1").arg(stream);
                } else {
                    for (const auto& frame : frames) out.write(*frame);
                }
            }
            if (error.isEmpty()) {
                error = runFfmpeg({QStringLiteral("-y"), QStringLiteral("-f"),
                                   QStringLiteral("mjpeg"), QStringLiteral("-framerate"),
                                   QString::number(kRecordingFrameRate), QStringLiteral("-i"),
                                   stream, QStringLiteral("-c:v"), QStringLiteral("copy"),
                                   QStringLiteral("-f"), QStringLiteral("mov"), path});
            }
            // The intermediate stream is removed after success and failure alike.
            QFile::remove(stream);
            onMainThread(alive, [finished, path, error] {
                // The path is passed on only without an error, so an empty path means there is no
                // movie to use.
                if (finished) finished(error.isEmpty() ? path : QString(), error);
            });
        });
}

}  // namespace av
