// The MP3 encoder module: LAME behind the plain table of platform/av/Mp3Engine.h.

#include "platform/av/Mp3Engine.h"

#include <lame/lame.h>

namespace {

using av::mp3::Stream;

lame_global_flags* lameOf(Stream* stream) {
    // Stream is only a label for LAME's own handle, so the cast must mirror the one at the end of
    // open.
    return reinterpret_cast<lame_global_flags*>(stream);
}

Stream* open(int sampleRate, int bitRate, int quality, int* writtenBitRate) {
    lame_global_flags* lame = lame_init();
    if (lame == nullptr) return nullptr;
    lame_set_num_channels(lame, 1);
    lame_set_in_samplerate(lame, sampleRate);
    lame_set_out_samplerate(lame, sampleRate);
    lame_set_brate(lame, bitRate);
    lame_set_mode(lame, MONO);
    lame_set_quality(lame, quality);
    // Reserves the first frame for the tag that tagFrame yields once encoding is over.
    lame_set_bWriteVbrTag(lame, 1);
    // The settings take effect only here; on failure the handle is closed and writtenBitRate stays
    // untouched.
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return nullptr;
    }
    *writtenBitRate = lame_get_brate(lame);
    return reinterpret_cast<Stream*>(lame);
}

int encode(Stream* stream, const short* samples, int count, unsigned char* out, int outSize) {
    // The input is mono, so the same samples stand for both channels. The result is a byte count,
    // possibly 0 while LAME buffers, or negative on error.
    return lame_encode_buffer(lameOf(stream), samples, samples, count, out, outSize);
}

int flush(Stream* stream, unsigned char* out, int outSize) {
    // Drains what encode left buffered, so it comes after the last encode and before tagFrame.
    return lame_encode_flush(lameOf(stream), out, outSize);
}

std::size_t tagFrame(Stream* stream, unsigned char* out, std::size_t size) {
    return lame_get_lametag_frame(lameOf(stream), out, size);
}

void close(Stream* stream) {
    lame_close(lameOf(stream));
}

const av::mp3::Encoder kEncoder{&open, &encode, &flush, &tagFrame, &close};

}  // namespace

extern "C" __attribute__((visibility("default"))) const av::mp3::Encoder* zovelle_mp3_encoder(
    int version) {
    return version == av::mp3::kInterfaceVersion ? &kEncoder : nullptr;
}
