#pragma once
// The line between the MP3 writer and its encoder module (libzovelle_mp3.so, built from
// platform/mp3/engine/ on LAME). The module is opened when the first recording starts, so that a
// start that records nothing never maps LAME. Only plain C types cross.

#include <cstddef>

namespace av::mp3 {

/// Bumped whenever the table below changes, so that a stale module is refused.
inline constexpr int kInterfaceVersion = 1;
/// The module's one exported entry point: `const Encoder* zovelle_mp3_encoder(int version)`, null
/// when the module was built for another version.
inline constexpr char kEntryPoint[] = "zovelle_mp3_encoder";

/// An encoder of 16-bit mono PCM; `Stream` is the encoder's own state, opaque to the program.
struct Stream;

struct Encoder {
    /// A mono stream at `sampleRate` in and out, asked for `bitRate` kbit/s at `quality`, with
    /// room left for the Info tag frame; sets `writtenBitRate` to the bit rate really written.
    /// Null when the encoder refuses the settings.
    Stream* (*open)(int sampleRate, int bitRate, int quality, int* writtenBitRate);
    /// Encodes `count` samples into `out` (room for `outSize` bytes); the bytes written, or a
    /// negative number on failure.
    int (*encode)(Stream* stream, const short* samples, int count, unsigned char* out, int outSize);
    /// Flushes the encoder's tail into `out`; the bytes written, or a negative number.
    int (*flush)(Stream* stream, unsigned char* out, int outSize);
    /// The Info tag frame that goes over the first frame; its size (0 when none or when `size`
    /// is too small).
    std::size_t (*tagFrame)(Stream* stream, unsigned char* out, std::size_t size);
    void (*close)(Stream* stream);
};

}  // namespace av::mp3
