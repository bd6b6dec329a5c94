#pragma once
// The MP3 writer of voice recordings: 16-bit mono PCM in, MP3 through LAME (in a module of its
// own, Mp3Engine.h, opened by the first `open`) out to one file.
// One channel, 8000 Hz in and out, mono, quality 2, asked for 128 kbit/s; LAME caps MPEG-2.5
// (below 16 kHz) at 64 kbit/s, so `bitRate` after `open` says what is really written. `close`
// flushes the encoder's tail and writes the LAME tag frame over the first frame, so that players
// know the exact length (no encoder delay or padding heard). Limits on the audio's length and
// the file's size drop a buffer that would pass them. Used from one thread at a time (the
// recorder's worker). Without the encoder module, `open` fails and logs why.

#include <QString>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace av {

namespace mp3 {
struct Encoder;
struct Stream;
}  // namespace mp3

class Mp3Writer {
  public:
    static constexpr int kSampleRate = 8000;
    static constexpr int kRequestedBitRate = 128;
    static constexpr int kQuality = 2;

    enum class WriteResult { Written, LimitReached, Failed };

    Mp3Writer(QString path, double maxSeconds, std::int64_t maxBytes);
    ~Mp3Writer();
    Mp3Writer(const Mp3Writer&) = delete;
    Mp3Writer& operator=(const Mp3Writer&) = delete;

    [[nodiscard]] const QString& filePath() const { return path_; }
    /// Creates (truncates) the file and sets the encoder up; false when either fails.
    bool open();
    /// Encodes one buffer and appends it; a buffer that would pass a limit is dropped.
    WriteResult write(const std::int16_t* samples, int count);
    /// Flushes the encoder, writes the tag frame and closes the file; false when writing fails.
    /// Closing a writer that is not open does nothing and succeeds.
    bool close();
    [[nodiscard]] bool isOpen() const { return file_ != nullptr; }

    /// Samples encoded since `open`.
    [[nodiscard]] std::int64_t samplesWritten() const { return samples_; }
    /// Seconds of audio encoded since `open`.
    [[nodiscard]] double secondsWritten() const {
        return static_cast<double>(samples_) / kSampleRate;
    }
    /// Bytes in the file.
    [[nodiscard]] std::int64_t bytesWritten() const { return bytes_; }
    /// The bit rate LAME really writes, in kbit/s (0 before `open`).
    [[nodiscard]] int bitRate() const { return bitRate_; }

  private:
    bool append(const unsigned char* data, int size);
    void release();

    QString path_;
    double maxSeconds_;
    std::int64_t maxBytes_;
    const mp3::Encoder* encoder_ = nullptr;
    mp3::Stream* stream_ = nullptr;
    std::FILE* file_ = nullptr;
    std::vector<unsigned char> out_;
    std::int64_t samples_ = 0;
    std::int64_t bytes_ = 0;
    int bitRate_ = 0;
};

}  // namespace av
