/*
 * Turns 16-bit mono samples into an MP3 file by passing each buffer through a table of encoder
 * functions and appending the bytes that come back. `open` takes the file first and the encoder
 * stream second, `write` may then run many times, and `close` flushes the encoder, patches the
 * start of the file and lets both go. A non-null file marks the writer as open, so a failed `open`
 * leaves it closed.
 */
#include "platform/av/Mp3Writer.h"

#include "platform/av/Mp3Engine.h"
#include "platform/foundation/LazyModule.h"

#include <QFile>

#include <utility>

namespace av {

namespace {

// The encoder module's table, opened by the first recording; null when it cannot be opened
// (logged once). Any thread.
const mp3::Encoder* encoder() {
    // Both statics are set up once, even when threads race here. A load that failed is kept as
    // null and not tried again.
    static foundation::LazyModule module(QStringLiteral("libzovelle_mp3.so"));
    static const mp3::Encoder* const table = module.table<const mp3::Encoder>(
        mp3::kEntryPoint, mp3::kInterfaceVersion, QStringLiteral("MP3 encoder"));
    return table;
}

}  // namespace

Mp3Writer::Mp3Writer(QString path, double maxSeconds, std::int64_t maxBytes)
    : path_(std::move(path)), maxSeconds_(maxSeconds), maxBytes_(maxBytes) {}

Mp3Writer::~Mp3Writer() {
    release();
}

// Drops the stream without flushing it, so a recording given up here lacks its tail and tag frame.
// Each part is tested on its own because `open` can fail between the two.
void Mp3Writer::release() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (stream_ != nullptr) {
        encoder_->close(stream_);
        stream_ = nullptr;
    }
}

bool Mp3Writer::open() {
    release();
    samples_ = 0;
    bytes_ = 0;
    // "w+b": the tag frame is written back over the first frame at the end.
    file_ = std::fopen(QFile::encodeName(path_).constData(), "w+b");
    if (file_ == nullptr) return false;
    encoder_ = encoder();
    if (encoder_ != nullptr) {
        stream_ = encoder_->open(kSampleRate, kRequestedBitRate, kQuality, &bitRate_);
    }
    if (stream_ == nullptr) {
        release();
        return false;
    }
    return true;
}

bool Mp3Writer::append(const unsigned char* data, int size) {
    // The encoder may hold samples back and give 0 bytes, which counts as success.
    if (size <= 0) return true;
    if (std::fwrite(data, 1, static_cast<size_t>(size), file_) != static_cast<size_t>(size))
        return false;
    bytes_ += size;
    return true;
}

Mp3Writer::WriteResult Mp3Writer::write(const std::int16_t* samples, int count) {
    if (!isOpen()) return WriteResult::Failed;
    if (count <= 0) return WriteResult::Written;
    // Tested before encoding, so a refused buffer leaves the encoder untouched. With a limit of 60
    // s, 479000 samples written (59.875 s) and 1000 more make exactly 60 s and pass; the 1e-9
    // absorbs rounding.
    if (secondsWritten() + static_cast<double>(count) / kSampleRate > maxSeconds_ + 1e-9)
        return WriteResult::LimitReached;
    // LAME's worst case: 1.25 × samples + 7200 bytes.
    out_.resize(static_cast<size_t>(count) * 5 / 4 + 7200);
    const int encoded =
        encoder_->encode(stream_, samples, count, out_.data(), static_cast<int>(out_.size()));
    if (encoded < 0) return WriteResult::Failed;
    if (bytes_ + encoded > maxBytes_) return WriteResult::LimitReached;
    if (!append(out_.data(), encoded)) return WriteResult::Failed;
    samples_ += count;
    return WriteResult::Written;
}

bool Mp3Writer::close() {
    if (!isOpen()) return true;
    bool ok = true;
    out_.resize(7200);
    const int tail = encoder_->flush(stream_, out_.data(), static_cast<int>(out_.size()));
    ok = tail >= 0 && append(out_.data(), tail);
    if (ok) {
        // The Info tag frame goes over the first frame that LAME left for it.
        unsigned char tag[2880];
        const size_t size = encoder_->tagFrame(stream_, tag, sizeof tag);
        if (size > 0 && size <= sizeof tag) {
            // This overwrites bytes already counted, so `bytes_` stays as it is.
            ok = std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(tag, 1, size, file_) == size &&
                 std::fseek(file_, 0, SEEK_END) == 0;
        }
    }
    // `ok` stands last so that the flush and the close run even after an earlier failure.
    ok = std::fflush(file_) == 0 && ok;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    encoder_->close(stream_);
    stream_ = nullptr;
    return ok;
}

}  // namespace av
