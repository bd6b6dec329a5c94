#pragma once
// The microphone as a source of 16-bit mono PCM. This machine has no microphone: the stand-in
// reads a WAV file (16-bit PCM, any rate and channel count: mixed down to one channel and
// resampled to the rate asked for) and hands its samples out as if they were being spoken, in
// real time on the run loop's clock: every `bufferSeconds` the samples of the time that has
// passed, in buffers of at most that length. After the file's end it gives silence, as a
// microphone in a quiet room does. `stop` hands out the samples up to the moment it is called, so
// that what was captured is exactly the time between start and stop. The file comes from
// `setSource`, which the application calls with its settings and tests call directly; unset
// means that there is no microphone, and `start` fails with a message instead of waiting.

#include "platform/foundation/RunLoop.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace device {

class MicrophoneSource {
  public:
    /// Samples of one buffer, on the main thread.
    using BufferHandler = std::function<void(const std::vector<std::int16_t>& samples)>;

    MicrophoneSource();
    ~MicrophoneSource();
    MicrophoneSource(const MicrophoneSource&) = delete;
    MicrophoneSource& operator=(const MicrophoneSource&) = delete;

    /// Chooses the WAV file every microphone reads from its next start (empty: no microphone).
    static void setSource(const QString& path);
    [[nodiscard]] static QString source();

    /// Reads a WAV file as mono 16-bit samples at `sampleRate`; false (with a message) when the
    /// file is missing or not 16-bit PCM.
    static bool readWav(const QString& path, int sampleRate, std::vector<std::int16_t>* samples,
                        QString* error);

    /// Starts capturing; false (with a message, and no handler call) when there is no
    /// microphone or its file cannot be read.
    bool start(int sampleRate, double bufferSeconds, BufferHandler handler, QString* error);
    /// Hands out the samples up to now, then stops; no handler call comes after it returns.
    void stop();
    [[nodiscard]] bool isRunning() const { return running_; }
    /// Samples handed out since the start.
    [[nodiscard]] std::int64_t samplesDelivered() const { return delivered_; }

  private:
    void deliverUntilNow();

    BufferHandler handler_;
    std::vector<std::int16_t> samples_;
    foundation::Timer timer_;
    int sampleRate_ = 0;
    std::int64_t bufferFrames_ = 0;
    std::int64_t delivered_ = 0;
    double startTime_ = 0;
    bool running_ = false;
};

}  // namespace device
