// Programme media: an HLS programme (a playlist of MPEG-TS segments) and an MP4, both 8 s of
// test picture and tone, and two audio programmes of 10 s of tone (MP3, and AAC in an MP4
// container), made with the ffmpeg command line into <dataDir>/media/ when missing and served
// under "/media/"; the MP4 also under each name the sample records give their videos. Making
// them takes seconds, so it runs on a worker thread, started by the first request for them, which
// waits for it. Without ffmpeg nothing is served.

#include "devserver/Ffmpeg.h"
#include "devserver/RouteModules.h"
#include "devserver/RouteSupport.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace devserver {
namespace {

namespace fs = std::filesystem;

// The picture and sound of every programme: a test pattern and a 440 Hz tone, 8 s.
const std::vector<std::string> kSources = {
    "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25",
    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100",
    "-t", "8"};
const std::vector<std::string> kCodecs = {
    "-c:v", "libx264",  "-preset", "veryfast", "-g",  "50",   "-keyint_min", "50",  "-sc_threshold",
    "0",    "-pix_fmt", "yuv420p", "-c:a",     "aac", "-b:a", "64k",         "-ac", "2"};

// The audio programmes: a lower tone, 10 s, as MP3 and as AAC.
const std::vector<std::string> kAudioSource = {
    "-f", "lavfi", "-i", "sine=frequency=330:sample_rate=44100", "-t", "10"};
const std::vector<std::string> kAudioFiles = {"programme.mp3", "programme.m4a"};

// The names under which the sample records link their videos: each is the programme's MP4.
const std::vector<std::string> kSampleVideos = {"bridge.mp4", "marathon.mp4"};

// Content types by file extension; httplib has none for playlists and segments.
std::optional<std::string> contentType(const fs::path& path) {
    const std::string extension = path.extension().string();
    if (extension == ".m3u8") return "application/vnd.apple.mpegurl";
    if (extension == ".ts") return "video/mp2t";
    if (extension == ".mp4") return "video/mp4";
    if (extension == ".mp3") return "audio/mpeg";
    if (extension == ".m4a") return "audio/mp4";
    return std::nullopt;
}

// A path below the media folder made of plain names: no "..", no hidden files, no empty parts.
std::optional<fs::path> safeMediaPath(const std::string& requested) {
    if (requested.empty() || requested.size() > 200) return std::nullopt;
    fs::path result;
    std::size_t start = 0;
    while (start <= requested.size()) {
        const std::size_t end = std::min(requested.find('/', start), requested.size());
        const std::string part = requested.substr(start, end - start);
        const bool plain = !part.empty() && part.front() != '.' &&
                           std::all_of(part.begin(), part.end(), [](unsigned char c) {
                               return std::isalnum(c) || c == '_' || c == '-' || c == '.';
                           });
        if (!plain) return std::nullopt;
        result /= part;
        start = end + 1;
    }
    return result;
}

// Whether every programme file is in `mediaDir`.
bool complete(const fs::path& mediaDir) {
    return fs::exists(mediaDir / "vod" / "index.m3u8") && fs::exists(mediaDir / "programme.mp4") &&
           std::all_of(kSampleVideos.begin(), kSampleVideos.end(),
                       [&](const std::string& name) { return fs::exists(mediaDir / name); }) &&
           std::all_of(kAudioFiles.begin(), kAudioFiles.end(),
                       [&](const std::string& name) { return fs::exists(mediaDir / name); });
}

// Makes the programmes in `workDir` and moves them to `mediaDir`, unless they are there.
bool makeProgrammes(FfmpegRunner& ffmpeg, const fs::path& mediaDir, const fs::path& workDir) {
    if (complete(mediaDir)) return true;
    std::error_code error;
    fs::remove_all(workDir, error);
    fs::create_directories(workDir / "vod", error);
    fs::create_directories(mediaDir, error);
    if (error) {
        std::cerr << "zovelle-devserver: cannot create " << workDir << ": " << error.message()
                  << '\n';
        return false;
    }
    const std::string vod = (workDir / "vod").string();
    std::vector<std::string> hls = {"-f",
                                    "hls",
                                    "-hls_time",
                                    "2",
                                    "-hls_playlist_type",
                                    "vod",
                                    "-hls_segment_filename",
                                    vod + "/seg%03d.ts",
                                    vod + "/index.m3u8"};
    std::vector<std::string> encode = kSources;
    encode.insert(encode.end(), kCodecs.begin(), kCodecs.end());
    encode.insert(encode.end(), hls.begin(), hls.end());
    // The MP4 repacks the same programme without encoding it again.
    const std::vector<std::string> repack = {"-i",
                                             vod + "/index.m3u8",
                                             "-c",
                                             "copy",
                                             "-bsf:a",
                                             "aac_adtstoasc",
                                             "-movflags",
                                             "+faststart",
                                             (workDir / "programme.mp4").string()};
    std::vector<std::string> mp3 = kAudioSource;
    mp3.insert(mp3.end(),
               {"-c:a", "libmp3lame", "-b:a", "64k", (workDir / kAudioFiles[0]).string()});
    std::vector<std::string> aac = kAudioSource;
    aac.insert(aac.end(), {"-c:a", "aac", "-b:a", "64k", "-movflags", "+faststart",
                           (workDir / kAudioFiles[1]).string()});
    if (!ffmpeg.run(encode) || !ffmpeg.run(repack) || !ffmpeg.run(mp3) || !ffmpeg.run(aac))
        return false;
    for (const std::string& name : kSampleVideos) {
        if (!error) fs::copy_file(workDir / "programme.mp4", workDir / name, error);
    }
    fs::remove_all(mediaDir / "vod", error);
    fs::rename(workDir / "vod", mediaDir / "vod", error);
    for (const std::string& name : kSampleVideos) {
        if (!error) fs::rename(workDir / name, mediaDir / name, error);
    }
    for (const std::string& name : kAudioFiles) {
        if (!error) fs::rename(workDir / name, mediaDir / name, error);
    }
    if (!error) fs::rename(workDir / "programme.mp4", mediaDir / "programme.mp4", error);
    fs::remove_all(workDir, error);
    return complete(mediaDir);
}

void serveMedia(MediaMaker& maker, const fs::path& mediaDir, const httplib::Request& req,
                httplib::Response& res) {
    const std::string requested = req.matches[1];
    const auto path = safeMediaPath(requested);
    const auto type = path ? contentType(*path) : std::nullopt;
    if (!type || !maker.waitUntilReady()) {
        res.status = 404;
        return;
    }
    serveFile(req, mediaDir / *path, type->c_str(), res);
}

}  // namespace

void installMediaRoutes(RouteContext& context) {
    const fs::path mediaDir = fs::path(context.dataDir) / "media";
    const fs::path workDir = fs::path(context.dataDir) / "media-work";
    // Made on first use: servers that never play anything never pay for it.
    auto maker = std::make_shared<MediaMaker>("programme media", "making the programme media",
                                              [mediaDir, workDir](FfmpegRunner& ffmpeg) {
                                                  return makeProgrammes(ffmpeg, mediaDir, workDir);
                                              });
    context.http.Get(R"(/media/(.+))",
                     [maker, mediaDir](const httplib::Request& req, httplib::Response& res) {
                         serveMedia(*maker, mediaDir, req, res);
                     });
}

}  // namespace devserver
