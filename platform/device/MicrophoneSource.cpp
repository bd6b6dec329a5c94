/*
 * Plays a WAV file as if it were being recorded. `start` has `readWav` decode the whole file into
 * memory, then a timer calls `deliverUntilNow`, which compares the time since the start with
 * `delivered_` and hands out the difference. As the amount comes from the clock and not from
 * counting ticks, a late timer delays samples but loses none. `stop` makes one last delivery
 * before it ends the run.
 */
#include "platform/device/MicrophoneSource.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace device {

namespace {

QString& sourcePath() {
    static QString path;
    return path;
}

const QString kNoMicrophone = QStringLiteral("no microphone");

}  // namespace

MicrophoneSource::MicrophoneSource() = default;

MicrophoneSource::~MicrophoneSource() {
    // Only the timer is stopped; going through `stop` would call the handler in the middle of
    // destruction.
    timer_.stop();
}

void MicrophoneSource::setSource(const QString& path) {
    sourcePath() = path;
}

QString MicrophoneSource::source() {
    return sourcePath();
}

bool MicrophoneSource::readWav(const QString& path, int sampleRate,
                               std::vector<std::int16_t>* samples, QString* error) {
    const auto fail = [error](const QString& text) {
        if (error != nullptr) *error = text;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot open %1").arg(path));
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return fail(QStringLiteral("%1 is no WAV file").arg(path));
    int channels = 0;
    int rate = 0;
    int bits = 0;
    int format = 0;
    QByteArray data;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        const qsizetype body = at + 8;
        // A chunk may claim more bytes than the file has; cutting it to what is there keeps the
        // usable part of a truncated recording.
        const qsizetype available = std::min<qsizetype>(size, bytes.size() - body);
        if (id == "fmt " && available >= 16) {
            format = qFromLittleEndian<quint16>(bytes.constData() + body);
            channels = qFromLittleEndian<quint16>(bytes.constData() + body + 2);
            rate = static_cast<int>(qFromLittleEndian<quint32>(bytes.constData() + body + 4));
            bits = qFromLittleEndian<quint16>(bytes.constData() + body + 14);
        } else if (id == "data") {
            data = bytes.mid(body, available);
        }
        // Chunks are padded to an even length: one of 5 bytes takes up 6. Using the claimed size
        // means that a cut-off chunk ends the loop.
        at = body + size + (size & 1);
    }
    // 1 is PCM; 0xFFFE (extensible) carries PCM too at 16 bits.
    if ((format != 1 && format != 0xFFFE) || bits != 16 || channels < 1 || rate <= 0)
        return fail(QStringLiteral("%1 is not 16-bit PCM").arg(path));
    // An incomplete frame at the end is dropped: 10 bytes of stereo hold 2 whole frames of 4
    // bytes.
    const qsizetype frames = data.size() / (2 * channels);
    std::vector<double> mono(static_cast<size_t>(frames));
    for (qsizetype i = 0; i < frames; ++i) {
        int sum = 0;
        for (int c = 0; c < channels; ++c) {
            sum += qFromLittleEndian<qint16>(data.constData() + 2 * (i * channels + c));
        }
        mono[static_cast<size_t>(i)] = static_cast<double>(sum) / channels;
    }
    // Linear interpolation is enough for a voice stand-in.
    const auto outFrames =
        static_cast<std::int64_t>(std::floor(static_cast<double>(frames) * sampleRate / rate));
    samples->assign(static_cast<size_t>(outFrames), 0);
    for (std::int64_t i = 0; i < outFrames; ++i) {
        // Going from 8000 to 16000 samples a second, output 3 lies at 3 * 8000 / 16000 = 1.5,
        // halfway between inputs 1 and 2.
        const double position = static_cast<double>(i) * rate / sampleRate;
        const auto left = static_cast<qsizetype>(position);
        const double fraction = position - static_cast<double>(left);
        const double a = mono[static_cast<size_t>(left)];
        // The last input has no right neighbour and stands in for it. A value between two 16-bit
        // samples also fits in 16 bits, so the cast below does not overflow.
        const double b = left + 1 < frames ? mono[static_cast<size_t>(left + 1)] : a;
        (*samples)[static_cast<size_t>(i)] =
            static_cast<std::int16_t>(std::lround(a + (b - a) * fraction));
    }
    return true;
}

bool MicrophoneSource::start(int sampleRate, double bufferSeconds, BufferHandler handler,
                             QString* error) {
    stop();
    const QString path = sourcePath();
    if (path.isEmpty()) {
        if (error != nullptr) *error = kNoMicrophone;
        return false;
    }
    if (!readWav(path, sampleRate, &samples_, error)) return false;
    handler_ = std::move(handler);
    sampleRate_ = sampleRate;
    // At least one frame, or the loop in `deliverUntilNow` would never advance. Buffers of 0.02
    // seconds at 16000 hold 320.
    bufferFrames_ = std::max<std::int64_t>(1, std::llround(bufferSeconds * sampleRate));
    delivered_ = 0;
    startTime_ = foundation::RunLoop::main().now();
    running_ = true;
    timer_.start(bufferSeconds, true, [this] { deliverUntilNow(); });
    return true;
}

void MicrophoneSource::stop() {
    if (!running_) return;
    // Must come while `running_` is still true, as the delivery loop depends on it.
    deliverUntilNow();
    timer_.stop();
    running_ = false;
    handler_ = nullptr;
}

void MicrophoneSource::deliverUntilNow() {
    const double elapsed = foundation::RunLoop::main().now() - startTime_;
    const auto due = static_cast<std::int64_t>(std::floor(elapsed * sampleRate_));
    // With buffers of 320, 320 delivered and 1000 due, this hands out 320, 320 and 40. `running_`
    // is checked each time because the handler may have stopped the source.
    while (running_ && delivered_ < due) {
        const std::int64_t count = std::min(bufferFrames_, due - delivered_);
        // Starts as silence, so whatever lies past the end of the file needs no further step.
        std::vector<std::int16_t> buffer(static_cast<size_t>(count), 0);
        const auto total = static_cast<std::int64_t>(samples_.size());
        if (delivered_ < total) {
            const std::int64_t copied = std::min(count, total - delivered_);
            std::copy_n(samples_.begin() + delivered_, copied, buffer.begin());
        }
        // Counted before the handler runs: if it calls `stop`, that delivers again from inside
        // this loop and must not repeat this buffer.
        delivered_ += count;
        // A handler may stop the source.
        const BufferHandler handler = handler_;
        if (handler) handler(buffer);
    }
}

}  // namespace device
