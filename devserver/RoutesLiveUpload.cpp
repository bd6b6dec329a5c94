// The media entry uploads of a live event: "live/image" (pictures), "live/video" (a short video
// with its poster) and "live/audio" (a voice recording); text entries ("live/word") are the live
// events module's. Each is a multipart POST with the session token in the query; the event's
// owner (a reporter, role "1") or a user with role "2" may post, nobody else. Every file is checked
// by its bytes (JPEG or PNG, MP4, MP3, the client's name and type are not trusted) and its size,
// stored under a name the server chooses in the data folder's "live/", and served back at
// "/live-media/<name>". The entry goes into the live events module's timeline table with the file's
// address, and the answer is an envelope (text/html, as every envelope) whose "data" is the stored
// entry.

#include "devserver/Crypto.h"
#include "devserver/Envelope.h"
#include "devserver/RouteModules.h"
#include "devserver/RouteSupport.h"
#include "devserver/Statement.h"
#include "devserver/Store.h"

#include <httplib.h>
#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace devserver {

namespace {

using httplib::Request;
using nlohmann::json;

constexpr std::size_t kMaxPictureBytes = 8u << 20;
constexpr std::size_t kMaxPictures = 4;
constexpr std::size_t kMaxVideoBytes = 64u << 20;
constexpr std::size_t kMaxAudioBytes = 16u << 20;
constexpr std::size_t kFormSlack = 64u << 10;
constexpr char kMediaPrefix[] = "{base}/live-media/";

constexpr char kNoSuchLive[] = "直播不存在";
constexpr char kNotAllowed[] = "无权操作";  // as the live events module says it
constexpr char kNoPicture[] = "请添加至少一张图片后上传";
constexpr char kTooManyPictures[] = "最多上传4张图片";
constexpr char kNotAPicture[] = "图片格式不正确";
constexpr char kNoVideo[] = "请上传视频";
constexpr char kNotAVideo[] = "视频格式不正确";
constexpr char kNoAudio[] = "请录制后上传";
constexpr char kNotAnAudio[] = "音频格式不正确";
constexpr char kFileTooLarge[] = "文件过大";

std::vector<const httplib::MultipartFormData*> fileParts(const Request& req,
                                                         const std::string& name) {
    std::vector<const httplib::MultipartFormData*> parts;
    const auto range = req.files.equal_range(name);
    for (auto it = range.first; it != range.second; ++it) {
        if (!it->second.filename.empty()) parts.push_back(&it->second);
    }
    return parts;
}

bool startsWith(const std::string& bytes, std::size_t at, const char* magic, std::size_t size) {
    return bytes.size() >= at + size && bytes.compare(at, size, magic, size) == 0;
}

// ".jpg" or ".png" by the picture's signature, with its size in pixels when the header tells it.
struct Picture {
    std::string extension;
    int width = 0;
    int height = 0;
};

std::optional<Picture> pictureOf(const std::string& bytes) {
    const auto byte = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (startsWith(bytes, 0, "\x89PNG\r\n\x1a\n", 8)) {
        Picture picture{".png"};
        if (bytes.size() >= 24) {
            picture.width = (byte(16) << 24) | (byte(17) << 16) | (byte(18) << 8) | byte(19);
            picture.height = (byte(20) << 24) | (byte(21) << 16) | (byte(22) << 8) | byte(23);
        }
        return picture;
    }
    if (!startsWith(bytes, 0, "\xff\xd8\xff", 3)) return std::nullopt;
    Picture picture{".jpg"};
    // The first start-of-frame marker holds the size.
    std::size_t at = 2;
    while (at + 9 < bytes.size() && byte(at) == 0xff) {
        const unsigned marker = byte(at + 1);
        const std::size_t length = (byte(at + 2) << 8) | byte(at + 3);
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 &&
            marker != 0xcc) {
            picture.height = (byte(at + 5) << 8) | byte(at + 6);
            picture.width = (byte(at + 7) << 8) | byte(at + 8);
            break;
        }
        at += 2 + length;
    }
    return picture;
}

bool isMp4(const std::string& bytes) {
    return startsWith(bytes, 4, "ftyp", 4);
}

// An MP3: an ID3 tag, or an MPEG audio frame header at the start.
bool isMp3(const std::string& bytes) {
    if (startsWith(bytes, 0, "ID3", 3)) return true;
    return bytes.size() >= 4 && static_cast<unsigned char>(bytes[0]) == 0xff &&
           (static_cast<unsigned char>(bytes[1]) & 0xe0) == 0xe0 &&
           (static_cast<unsigned char>(bytes[1]) & 0x06) != 0;  // layer given
}

bool isMediaName(const std::string& name) {
    if (name.size() != 36) return false;
    const std::string extension = name.substr(32);
    if (extension != ".jpg" && extension != ".png" && extension != ".mp4" && extension != ".mp3")
        return false;
    return std::all_of(name.begin(), name.begin() + 32,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string contentTypeOf(const std::string& name) {
    if (name.ends_with(".png")) return "image/png";
    if (name.ends_with(".mp4")) return "video/mp4";
    if (name.ends_with(".mp3")) return "audio/mpeg";
    return "image/jpeg";
}

// Writes the bytes under a fresh name; returns the address the client reads them from.
std::string storeFile(const std::filesystem::path& folder, const std::string& bytes,
                      const std::string& extension) {
    std::filesystem::create_directories(folder);
    const std::string name = randomHex(16) + extension;
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + (folder / name).string());
    return kMediaPrefix + name;
}

// What an upload is allowed to do: the session, or the failure to answer with.
struct Poster {
    Session session;
    std::int64_t liveId = 0;
};

std::variant<Poster, Envelope> checkPoster(Store& store, const Request& req,
                                           const Session& session) {
    const std::string liveText = field(req, "liveid");
    std::int64_t liveId = 0;
    const auto [end, error] =
        std::from_chars(liveText.data(), liveText.data() + liveText.size(), liveId);
    if (error != std::errc() || end != liveText.data() + liveText.size())
        return Envelope::failure(kNoSuchLive);
    std::optional<std::int64_t> owner;
    std::string role;
    store.withReader([&](sqlite3* db) {
        Statement event(db, "SELECT uid FROM live_events WHERE id = ?1");
        event.bind(1, liveId);
        if (event.step()) owner = event.integer(0);
        Statement user(db, "SELECT role FROM users WHERE id = ?1");
        user.bind(1, session.userId);
        if (user.step()) role = user.text(0);
    });
    if (!owner) return Envelope::failure(kNoSuchLive);
    const bool allowed = role == "2" || (role == "1" && *owner == session.userId);
    if (!allowed) return Envelope::failure(kNotAllowed);
    return Poster{session, liveId};
}

struct Entry {
    std::string type;
    json body;
    std::string description;
    std::string poster;
    std::string duration;
    int width = 0;
    int height = 0;
};

Envelope addEntry(Store& store, const Poster& poster, const Entry& entry) {
    const std::string body =
        entry.body.is_string() ? entry.body.get<std::string>() : entry.body.dump();
    const std::string date = nowText();
    json record = {{"type", entry.type},
                   {"body", entry.body},
                   {"description", entry.description},
                   {"poster", entry.poster},
                   {"duration", entry.duration},
                   {"width", entry.width},
                   {"height", entry.height},
                   {"date", date},
                   {"uid", std::to_string(poster.session.userId)}};
    store.withDatabase([&](sqlite3* db) {
        Statement insert(db,
                         "INSERT INTO live_entries (liveid, uid, type, body, description, poster,"
                         " duration, width, height, date) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        insert.bind(1, poster.liveId)
            .bind(2, poster.session.userId)
            .bind(3, entry.type)
            .bind(4, body)
            .bind(5, entry.description)
            .bind(6, entry.poster)
            .bind(7, entry.duration)
            .bind(8, std::int64_t{entry.width})
            .bind(9, std::int64_t{entry.height})
            .bind(10, date)
            .step();
        record["id"] = std::to_string(sqlite3_last_insert_rowid(db));
    });
    return Envelope::success(record, poster.session.hash);
}

Envelope uploadPictures(Store& store, const std::filesystem::path& folder, const Request& req,
                        const Session& session) {
    auto checked = checkPoster(store, req, session);
    if (auto* failed = std::get_if<Envelope>(&checked)) return *failed;
    const auto parts = fileParts(req, "filedata[]");
    if (parts.empty()) return Envelope::failure(kNoPicture);
    if (parts.size() > kMaxPictures) return Envelope::failure(kTooManyPictures);
    std::vector<Picture> pictures;
    for (const auto* part : parts) {
        if (part->content.size() > kMaxPictureBytes) return Envelope::failure(kFileTooLarge);
        const auto picture = pictureOf(part->content);
        if (!picture) return Envelope::failure(kNotAPicture);
        pictures.push_back(*picture);
    }
    json body = json::array();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        body.push_back({{"url", storeFile(folder, parts[i]->content, pictures[i].extension)},
                        {"width", std::to_string(pictures[i].width)},
                        {"height", std::to_string(pictures[i].height)}});
    }
    return addEntry(store, std::get<Poster>(checked), Entry{"2", body, field(req, "description")});
}

Envelope uploadVideo(Store& store, const std::filesystem::path& folder, const Request& req,
                     const Session& session) {
    auto checked = checkPoster(store, req, session);
    if (auto* failed = std::get_if<Envelope>(&checked)) return *failed;
    const httplib::MultipartFormData* video = nullptr;
    const httplib::MultipartFormData* poster = nullptr;
    std::optional<Picture> posterPicture;
    for (const auto* part : fileParts(req, "filedata[]")) {
        if (isMp4(part->content) && video == nullptr) {
            video = part;
        } else if (auto picture = pictureOf(part->content); picture && poster == nullptr) {
            poster = part;
            posterPicture = picture;
        } else {
            return Envelope::failure(kNotAVideo);
        }
    }
    if (video == nullptr) return Envelope::failure(kNoVideo);
    if (video->content.size() > kMaxVideoBytes) return Envelope::failure(kFileTooLarge);
    if (poster != nullptr && poster->content.size() > kMaxPictureBytes)
        return Envelope::failure(kFileTooLarge);
    Entry entry{"3", storeFile(folder, video->content, ".mp4"), field(req, "description")};
    if (poster != nullptr) {
        entry.poster = storeFile(folder, poster->content, posterPicture->extension);
        entry.width = posterPicture->width;
        entry.height = posterPicture->height;
    }
    return addEntry(store, std::get<Poster>(checked), entry);
}

Envelope uploadAudio(Store& store, const std::filesystem::path& folder, const Request& req,
                     const Session& session) {
    auto checked = checkPoster(store, req, session);
    if (auto* failed = std::get_if<Envelope>(&checked)) return *failed;
    const auto parts = fileParts(req, "filedata");
    if (parts.empty() || parts.front()->content.empty()) return Envelope::failure(kNoAudio);
    const std::string& bytes = parts.front()->content;
    if (bytes.size() > kMaxAudioBytes) return Envelope::failure(kFileTooLarge);
    if (!isMp3(bytes)) return Envelope::failure(kNotAnAudio);
    const std::string durationText = field(req, "duration");
    std::int64_t duration = -1;
    const auto [end, error] =
        std::from_chars(durationText.data(), durationText.data() + durationText.size(), duration);
    if (error != std::errc() || end != durationText.data() + durationText.size() || duration < 0)
        return Envelope::failure(failure::kBadParameters);
    Entry entry{"4", storeFile(folder, bytes, ".mp3"), field(req, "description")};
    entry.duration = std::to_string(duration);
    return addEntry(store, std::get<Poster>(checked), entry);
}

}  // namespace

void installLiveUploadRoutes(RouteContext& context) {
    // The events and their timeline are the live events module's tables, installed before.
    Store& store = context.store;
    const std::filesystem::path folder = std::filesystem::path(context.dataDir) / "live";
    context.userApi("POST", "live/image",
                    [&store, folder](const Request& req, const Session& session) {
                        return uploadPictures(store, folder, req, session);
                    });
    context.userApi("POST", "live/video",
                    [&store, folder](const Request& req, const Session& session) {
                        return uploadVideo(store, folder, req, session);
                    });
    context.userApi("POST", "live/audio",
                    [&store, folder](const Request& req, const Session& session) {
                        return uploadAudio(store, folder, req, session);
                    });
    context.upload("live/image", kMaxPictures * kMaxPictureBytes + kFormSlack);
    context.upload("live/video", kMaxVideoBytes + kMaxPictureBytes + kFormSlack);
    context.upload("live/audio", kMaxAudioBytes + kFormSlack);
    context.http.Get(R"(/live-media/([^/]+))", [folder](const Request& req,
                                                        httplib::Response& res) {
        const std::string name = req.matches[1];
        std::ifstream in(folder / name, std::ios::binary);
        if (!isMediaName(name) || !in) {
            res.status = 404;
            return;
        }
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        res.set_content(std::move(bytes), contentTypeOf(name));
    });
}

}  // namespace devserver
