// The MP3 writer of voice recordings as a command line program, so that the recorder's
// benchmark (tests/live/RecorderBench.cpp) times it as a whole process, the way it times the
// encoder command lines beside it:
//   zovelle-mp3-encode IN.s16le OUT.mp3
// reads 16-bit mono PCM at the writer's rate from IN and writes OUT in the buffers the recorder
// hands over. Built from the writer's source and the module loader alone; the writer opens the
// encoder module (libzovelle_mp3.so) as the client does.

#include "platform/av/Mp3Writer.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kBufferSamples = 4000;  // half a second, as the microphone hands it over

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zovelle-mp3-encode IN.s16le OUT.mp3\n");
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    av::Mp3Writer writer(QString::fromLocal8Bit(argv[2]), 1e9, std::int64_t{1} << 40);
    if (!writer.open()) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        std::fclose(in);
        return 1;
    }
    std::vector<std::int16_t> buffer(kBufferSamples);
    bool written = true;
    for (;;) {
        const size_t count = std::fread(buffer.data(), sizeof(std::int16_t), buffer.size(), in);
        if (count == 0) break;
        if (writer.write(buffer.data(), static_cast<int>(count)) !=
            av::Mp3Writer::WriteResult::Written) {
            written = false;
            break;
        }
    }
    std::fclose(in);
    if (!writer.close() || !written) {
        std::fprintf(stderr, "writing %s failed\n", argv[2]);
        return 1;
    }
    return 0;
}
