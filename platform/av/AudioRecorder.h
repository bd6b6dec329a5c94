#pragma once
// The voice recorder: 16-bit mono PCM at 8000 Hz from the microphone source, in buffers of
// 0.5 s, encoded to MP3 (Mp3Writer) and written on a worker thread of its own, so that the main
// thread never waits for the encoder while recording. `record` activates the audio session
// (play-and-record), truncates the file and starts the microphone; `stop` hands the last samples
// over, waits for the worker to flush the encoder and close the file, and deactivates the
// session, so a file read right after `stop` is complete. A buffer that would pass the length or
// size limit is dropped and the recorder stops itself (`onStop`); an audio-session interruption
// stops it too. Failures stop recording, close the file and reach `onError` with the failing
// step's text. Callbacks come on the main thread. Owned by the page that records.

#include "platform/foundation/Subscription.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace av {

class AudioRecorder {
  public:
    static constexpr int kSampleRate = 8000;
    static constexpr double kBufferSeconds = 0.5;

    /// The failing steps' texts.
    static const QString kSessionCategoryFailed;
    static const QString kSessionActivationFailed;
    static const QString kFileCreationFailed;
    static const QString kInputQueueFailed;
    static const QString kWriteFailed;
    static const QString kCloseFailed;

    AudioRecorder(QString filePath, double maxSeconds, std::int64_t maxBytes);
    /// Stops a recording under way.
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    [[nodiscard]] const QString& filePath() const { return path_; }

    /// Starts a new recording over the file; false (after `onError`) when a step fails.
    bool record();
    /// Ends the recording; the file is closed when this returns. Nothing when not recording.
    void stop();
    [[nodiscard]] bool isRecording() const { return recording_; }

    /// Seconds of audio in the file of the last recording, as the encoder counted them.
    [[nodiscard]] double recordedSeconds() const;
    /// The bit rate the encoder writes, in kbit/s (0 before the first recording).
    [[nodiscard]] int bitRate() const;

    /// The recorder stopped by itself (a limit, an interruption).
    std::function<void()> onStop;
    /// A step failed; the text says which.
    std::function<void(const QString& message)> onError;

  private:
    struct Worker;
    void buffer(const std::vector<std::int16_t>& samples);
    void fail(const QString& message);
    void stopByItself();
    /// Stops the source and the worker's file; returns whether closing succeeded.
    bool finish();

    QString path_;
    std::shared_ptr<Worker> worker_;
    std::shared_ptr<bool> alive_;
    foundation::Subscription interruption_;
    bool recording_ = false;
};

}  // namespace av
