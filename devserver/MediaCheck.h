#pragma once
// Uploaded pictures and media, taken only when they decode: a picture is decoded with the ffmpeg
// command line and what was decoded is stored, encoded again, so that its size is the decoded
// size and nothing else the upload held (a page after a picture's first bytes) is ever served; a
// video or a voice recording is read by ffmpeg's demuxer of its format and its first frame
// decoded. The first bytes only choose which decoder is asked.

#include "devserver/Ffmpeg.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devserver {

/// A picture stored by storeDecodedPicture(): its file name in the folder and its decoded size.
struct DecodedPicture {
    std::string name;  ///< 32 hex digits and ".jpg" or ".png"
    int width = 0;
    int height = 0;
};

/// Whether `bytes` begin as a JPEG or a PNG does: which decoder storeDecodedPicture() would ask.
[[nodiscard]] bool looksLikePicture(const std::string& bytes);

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

/// Whether `name` is one this module gave a stored file: 32 hex digits and ".jpg", ".png",
/// ".mp4" or ".mp3".
[[nodiscard]] bool isStoredFileName(std::string_view name);
/// Whether `name` is one this module gave a stored picture: 32 hex digits and ".jpg" or ".png".
[[nodiscard]] bool isStoredPictureName(std::string_view name);
/// The content type a stored file is served with, by its extension.
[[nodiscard]] const char* storedFileType(std::string_view name);

/// The files one request stored in a folder so far: removed again when it goes away, unless the
/// row that names them was kept.
class StoredFiles {
  public:
    explicit StoredFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}
    ~StoredFiles();
    StoredFiles(const StoredFiles&) = delete;
    StoredFiles& operator=(const StoredFiles&) = delete;

    /// Notes a file stored under `name`; returns the name.
    const std::string& add(std::string name);
    /// The names noted so far, in order.
    [[nodiscard]] const std::vector<std::string>& names() const { return names_; }
    /// Keeps the files: a stored row names them now.
    void keep() { kept_ = true; }

  private:
    std::filesystem::path folder_;
    std::vector<std::string> names_;
    bool kept_ = false;
};

/// Clears an upload folder as the server starts, before any request: the ".upload" and ".part"
/// files of uploads cut short, and the stored files (isStoredFileName) that `named` says no
/// stored row names. Anything else in the folder stays.
void sweepUploads(const std::filesystem::path& folder,
                  const std::function<bool(const std::string& name)>& named);

}  // namespace devserver
