#pragma once
// Sound files for the tests of recording and uploading: a tone's samples and 16-bit PCM WAV
// files of them, as the microphone stand-in and the upload pages read them.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <cmath>
#include <cstdint>
#include <vector>

namespace testing_support {

/// A 440 Hz tone of `seconds` at `rate` samples a second, mono.
inline std::vector<std::int16_t> tone(double seconds, int rate) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(std::lround(seconds * rate)));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * i / rate));
    return samples;
}

/// A 16-bit PCM WAV file of the mono samples at `rate`, each sample on every one of `channels`
/// channels. Whether the file was written.
inline bool writeWav(const QString& path, const std::vector<std::int16_t>& mono, int rate,
                     int channels = 1) {
    const auto u32 = [](quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        return QByteArray(bytes, 4);
    };
    const auto u16 = [](quint16 value) {
        char bytes[2];
        qToLittleEndian(value, bytes);
        return QByteArray(bytes, 2);
    };
    QByteArray data;
    data.reserve(static_cast<qsizetype>(mono.size()) * 2 * channels);
    for (const std::int16_t sample : mono) {
        for (int c = 0; c < channels; ++c) data += u16(static_cast<quint16>(sample));
    }
    const auto size = static_cast<quint32>(data.size());
    const auto blockAlign = static_cast<quint16>(channels * 2);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray wav = "RIFF" + u32(36 + size) + "WAVEfmt " + u32(16) + u16(1) +
                           u16(static_cast<quint16>(channels)) + u32(static_cast<quint32>(rate)) +
                           u32(static_cast<quint32>(rate) * blockAlign) + u16(blockAlign) +
                           u16(16) + "data" + u32(size) + data;
    return file.write(wav) == wav.size();
}

}  // namespace testing_support
