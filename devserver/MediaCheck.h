#pragma once
// Uploaded pictures and media, taken only when they decode: a picture is decoded with the ffmpeg
// command line and what was decoded is stored, encoded again, so that its size is the decoded
// size and nothing else the upload held (a page after a picture's first bytes) is ever served; a
// video or a voice recording is read by ffmpeg's demuxer of its format and its first frame
// decoded. The first bytes only choose which decoder is asked.

#include "devserver/Ffmpeg.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace devserver {

/// A picture stored by storeDecodedPicture(): its file name in the folder and its decoded size.
struct DecodedPicture {
    std::string name;  ///< 32 hex digits and ".jpg" or ".png"
    int width = 0;
    int height = 0;
};

/// Decodes `bytes` as a JPEG or a PNG (by their signature) of at most `maxPixels` pixels and
/// writes what was decoded, encoded again in the same format, under a new random name in
/// `folder`; nothing when they are no such picture.
[[nodiscard]] std::optional<DecodedPicture> storeDecodedPicture(FfmpegRunner& ffmpeg,
                                                                const std::string& bytes,
                                                                const std::filesystem::path& folder,
                                                                std::int64_t maxPixels);

/// The kinds of media an upload may hold besides pictures.
enum class MediaKind {
    Mp4Video,  ///< an MP4 file with a video stream
    Mp3Audio,  ///< an MP3 stream
};

/// Writes `bytes` under a new random name with the extension of `kind` in `folder` when they
/// are such a medium (read by its demuxer, its first frame decoded); the file name, or nothing.
[[nodiscard]] std::optional<std::string> storeProbedMedia(FfmpegRunner& ffmpeg,
                                                          const std::string& bytes,
                                                          const std::filesystem::path& folder,
                                                          MediaKind kind);

}  // namespace devserver
