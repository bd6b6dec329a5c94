/*
 * Checks uploaded pictures and media by having ffmpeg decode them, and stores the ones that pass
 * under random names. Work happens in files ending in ".upload" or ".part" beside the final one,
 * and a rename gives the finished file its name, so a half-written file never carries a stored
 * name. Pictures are encoded anew, while video and audio keep the bytes that were sent. The form
 * of a stored name, tested by isStoredFileName(), is what lets sweepUploads() tell uploads from
 * other files in the same folder.
 */
#include "devserver/MediaCheck.h"

#include "devserver/Crypto.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace devserver {

namespace {

namespace fs = std::filesystem;

bool startsWith(const std::string& bytes, const char* magic, std::size_t size) {
    return bytes.size() >= size && bytes.compare(0, size, magic, size) == 0;
}

void writeFile(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a full disk shows in the stream's state before it is tested.
    // When this throws, the partial file stays until sweepUploads() removes it by its ending.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that can't be opened reads as empty, for which sizeOf() gives 0 by 0.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The size a PNG or a JPEG that ffmpeg wrote gives in its header (its IHDR chunk, or its first
// start-of-frame marker).
std::pair<int, int> sizeOf(const std::string& bytes) {
    // Through unsigned char, so that bytes from 0x80 up don't turn negative and spoil the shifts.
    const auto byte = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (startsWith(bytes, "\x89PNG\r\n\x1a\n", 8) && bytes.size() >= 24) {
        const auto word = [&byte](std::size_t at) {
            return static_cast<int>((byte(at) << 24) | (byte(at + 1) << 16) | (byte(at + 2) << 8) |
                                    byte(at + 3));
        };
        // The signature takes 8 bytes and the chunk's length and type 8 more, so the width starts
        // at 16 and the height at 20, most significant byte first: 00 00 02 80 is 640.
        return {word(16), word(20)};
    }
    // Skips the two-byte start-of-image marker to reach the first segment.
    std::size_t at = 2;
    while (at + 9 < bytes.size() && byte(at) == 0xff) {
        const unsigned marker = byte(at + 1);
        // Start-of-frame markers run from C0 to CF, except C4, C8 and CC, which mean other things.
        // Inside the segment the height comes before the width.
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 &&
            marker != 0xcc) {
            return {(byte(at + 7) << 8) | byte(at + 8), (byte(at + 5) << 8) | byte(at + 6)};
        }
        // The segment's length counts its own two bytes but not the marker's. A segment at 2 with
        // length 16 puts the next at 2 + 2 + 16 = 20.
        at += 2 + ((byte(at + 2) << 8) | byte(at + 3));
    }
    return {0, 0};
}

}  // namespace

// Looks at the first bytes alone, so true doesn't mean that the picture decodes.
bool looksLikePicture(const std::string& bytes) {
    return startsWith(bytes, "\x89PNG\r\n\x1a\n", 8) || startsWith(bytes, "\xff\xd8\xff", 3);
}

std::optional<DecodedPicture> storeDecodedPicture(FfmpegRunner& ffmpeg, const std::string& bytes,
                                                  const fs::path& folder, std::int64_t maxPixels) {
    if (!looksLikePicture(bytes)) return std::nullopt;
    const bool png = startsWith(bytes, "\x89PNG\r\n\x1a\n", 8);
    fs::create_directories(folder);
    // The name has to fit isStoredFileName(); otherwise stored addresses would not be recognised
    // and the sweep would pass the file over.
    const std::string name = randomHex(16) + (png ? ".png" : ".jpg");
    const fs::path file = folder / name;
    const fs::path input = folder / (name + ".upload");
    const fs::path output = folder / (name + ".part");
    writeFile(input, bytes);
    const bool decoded =
        ffmpeg.run({"-max_pixels", std::to_string(maxPixels), "-f", png ? "png_pipe" : "jpeg_pipe",
                    "-i", input.string(), "-frames:v", "1", "-f", "image2", "-update", "1", "-c:v",
                    png ? "png" : "mjpeg", "-q:v", "2", output.string()});
    std::error_code ignored;
    fs::remove(input, ignored);
    // A failed run counts as 0 by 0, so it takes the same way out as an output whose size can't be
    // read.
    const auto [width, height] = decoded ? sizeOf(readFile(output)) : std::pair{0, 0};
    if (width <= 0 || height <= 0) {
        fs::remove(output, ignored);
        return std::nullopt;
    }
    fs::rename(output, file);
    return DecodedPicture{name, width, height};
}

bool isStoredFileName(std::string_view name) {
    // 32 digits and an extension of 4. This test must come first, since substr(32) throws on a
    // shorter name.
    if (name.size() != 36) return false;
    const std::string_view extension = name.substr(32);
    if (extension != ".jpg" && extension != ".png" && extension != ".mp4" && extension != ".mp3")
        return false;
    return std::all_of(name.begin(), name.begin() + 32,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool isStoredPictureName(std::string_view name) {
    return isStoredFileName(name) && (name.ends_with(".jpg") || name.ends_with(".png"));
}

const char* storedFileType(std::string_view name) {
    if (name.ends_with(".png")) return "image/png";
    if (name.ends_with(".mp4")) return "video/mp4";
    if (name.ends_with(".mp3")) return "audio/mpeg";
    // Any other ending is served as JPEG too, so callers should pass names that isStoredFileName()
    // accepts.
    return "image/jpeg";
}

// Removes the added files unless kept_ is set, so leaving early, by an exception for instance,
// doesn't strand them. The error code keeps a failed removal from throwing out of the destructor.
StoredFiles::~StoredFiles() {
    if (kept_) return;
    for (const std::string& name : names_) {
        std::error_code ignored;
        fs::remove(folder_ / name, ignored);
    }
}

const std::string& StoredFiles::add(std::string name) {
    names_.push_back(std::move(name));
    return names_.back();
}

void sweepUploads(const fs::path& folder, const std::function<bool(const std::string&)>& named) {
    std::error_code error;
    // Collected first and removed after the walk, since whether a directory iterator sees changes
    // made during it is unspecified.
    std::vector<fs::path> gone;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (!entry.is_regular_file(error)) continue;
        const std::string name = entry.path().filename().string();
        // Unfinished files go without asking `named`, so this must not run while an upload is
        // being stored in the folder.
        const bool cutShort = name.ends_with(".upload") || name.ends_with(".part");
        if (cutShort || (isStoredFileName(name) && !named(name))) gone.push_back(entry.path());
    }
    for (const fs::path& file : gone) fs::remove(file, error);
}

std::optional<std::string> storeProbedMedia(FfmpegRunner& ffmpeg, const std::string& bytes,
                                            const fs::path& folder, MediaKind kind) {
    const bool video = kind == MediaKind::Mp4Video;
    fs::create_directories(folder);
    const std::string name = randomHex(16) + (video ? ".mp4" : ".mp3");
    const fs::path part = folder / (name + ".part");
    writeFile(part, bytes);
    // The demuxer of the format, not a guess from the content; the first frame of its first
    // stream of the kind decoded, and nothing written.
    const bool readable = ffmpeg.run({"-f", video ? "mp4" : "mp3", "-i", part.string(), "-map",
                                      video ? "0:v:0" : "0:a:0", video ? "-frames:v" : "-frames:a",
                                      "1", "-f", "null", "-"});
    std::error_code ignored;
    if (!readable) {
        fs::remove(part, ignored);
        return std::nullopt;
    }
    fs::rename(part, folder / name);
    return name;
}

}  // namespace devserver
