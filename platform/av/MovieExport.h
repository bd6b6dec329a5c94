#pragma once
// Short movies as the recorder makes them: a movie file output that records the camera's frames
// (as they come, each held until the next) into a movie, and the export of such a recording to
// an MP4 for upload, with its poster. Both do their file work with the ffmpeg command line on a
// worker thread (arguments as a list, never through a shell) and answer on the main thread; a
// missing ffmpeg, a missing file or a run that takes too long gives an error, never a hang.

#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace av {

/// The size every recording has (the capture preset).
inline constexpr QSize kRecordingSize{640, 480};
/// Frames a second a recording keeps.
inline constexpr int kRecordingFrameRate = 10;
/// Frames a second of an exported movie.
inline constexpr int kExportFrameRate = 30;
/// Seconds an ffmpeg run may take before it is stopped.
inline constexpr int kFfmpegTimeoutSeconds = 60;

/// The ffmpeg program (empty when it is not installed).
[[nodiscard]] QString ffmpegProgram();

/// Runs ffmpeg with the arguments (after its quiet options) on the calling thread, at most
/// `kFfmpegTimeoutSeconds`; an empty text on success, else what went wrong.
[[nodiscard]] QString runFfmpeg(const QStringList& arguments);

/// The part of a recording of `natural` size that a cropped export keeps: the shorter side s
/// wide and three quarters of s high; a landscape recording moved up by half the difference of
/// its sides, a portrait one centred. Sides are even.
[[nodiscard]] QRect exportCrop(const QSize& natural);

/// The ffmpeg arguments of an export (`crop` an empty rectangle for the plain export) that also
/// write the frame at `posterSeconds` as PNG to the standard output.
[[nodiscard]] QStringList exportArguments(const QString& input, const QString& output,
                                          const QRect& crop, double posterSeconds);

/// The frame of a movie at `seconds`, or a null image (with `error` set) when there is none.
[[nodiscard]] QImage posterImage(const QString& movie, double seconds, QString* error = nullptr);

/// What an export gives.
struct ExportResult {
    QString error;  ///< empty on success
    QString path;   ///< the exported movie
    QImage poster;  ///< its frame at the poster time (null when none could be taken)
};

/// Exports `input` to `output` on a worker thread (a cropped export when `crop`), takes the
/// poster at `posterSeconds`, and runs `done` on the main thread while `receiver` lives.
void exportMovie(const QString& input, const QString& output, bool crop, double posterSeconds,
                 std::weak_ptr<void> receiver, std::function<void(const ExportResult&)> done);

/// The size of a movie's first video stream (empty when unknown).
[[nodiscard]] QSize movieSize(const QString& movie);

/// Records frames into a movie file: each frame stands until the next, on the run loop's clock;
/// the file is written when the recording stops. Owned by the page that records.
class MovieFileOutput {
  public:
    /// The finished recording's file, or an empty path and what went wrong.
    using Finished = std::function<void(const QString& path, const QString& error)>;

    MovieFileOutput();
    ~MovieFileOutput();
    MovieFileOutput(const MovieFileOutput&) = delete;
    MovieFileOutput& operator=(const MovieFileOutput&) = delete;

    /// Starts a recording to `path` (an earlier file there is removed first).
    void startRecording(const QString& path, Finished finished);
    /// Adds the camera's frame shown now.
    void appendFrame(const QImage& frame);
    /// Ends the recording; the file is written on a worker thread and `finished` runs on the main
    /// thread (not inside this call).
    void stopRecording();
    [[nodiscard]] bool isRecording() const { return recording_; }
    /// Frames kept so far.
    [[nodiscard]] int frameCount() const { return static_cast<int>(frames_.size()); }

  private:
    void fillTo(double seconds);

    bool recording_ = false;
    QString path_;
    Finished finished_;
    double started_ = 0;
    std::vector<std::shared_ptr<const QByteArray>> frames_;
    std::shared_ptr<const QByteArray> last_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace av
