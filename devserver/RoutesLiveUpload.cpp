// The media entry uploads of a live event: "live/image" (pictures), "live/video" (a short video
// with its poster) and "live/audio" (a voice recording); text entries ("live/word") are the live
// events module's. Each is a multipart POST with the session token in the query; the event's
// owner (a reporter, role "1") or a user with role "2" may post, nobody else. Every file is taken
// only when it decodes (MediaCheck.h: pictures decoded and stored as decoded, at their decoded
// size; videos and voice recordings read by their format's demuxer; the client's name and type
// are not trusted) and within its size, stored under a name the server chooses in the data
// folder's "live/", and served back at "/live-media/<name>". Captions are held to the limit of
// every entry text and a voice recording's duration to a day. Each user's uploads are held to
// the hourly allowance of live entries (Limits.h). An upload that carries a
// "requestid" is stored once: the same id again (a retry after a lost answer) is answered as the
// first was. The entry goes into the live events module's timeline table with the file's
// address, and the answer is an envelope (text/html, as every envelope) whose "data" is the
// stored entry.

#include "devserver/Envelope.h"
#include "devserver/Limits.h"
#include "devserver/LiveEntries.h"
#include "devserver/MediaCheck.h"
#include "devserver/RouteModules.h"
#include "devserver/RouteSupport.h"
#include "devserver/Statement.h"
#include "devserver/Store.h"
#include "devserver/Text.h"

#include <httplib.h>
#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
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
constexpr std::int64_t kMaxPicturePixels = 4096 * 4096;
constexpr std::int64_t kMaxDurationSeconds = 24 * 60 * 60;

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

// Where the uploads keep their files, what checks them and each user's hourly allowance.
struct Uploads {
    Store& store;
    Limits& limits;
    std::filesystem::path folder;
    FfmpegRunner ffmpeg{"live entry media", "checking an entry's medium"};
};

// Takes the upload of `parts` from the user's allowance of live entries: the refusal when the
// last hour's uploads leave no room. Taken once the upload looks right, before anything of it
// is decoded or stored.
std::optional<Envelope> takeAllowance(Uploads& uploads, const Session& session,
                                      const std::vector<const httplib::MultipartFormData*>& parts) {
    std::size_t bytes = 0;
    for (const auto* part : parts) bytes += part->content.size();
    auto refused = uploads.limits.takeUpload(session.userId, uploads::kLiveEntry, bytes);
    if (!refused) return std::nullopt;
    return Envelope::failure(std::move(*refused));
}

// What an upload is allowed to do: the session, or the failure to answer with.
struct Poster {
    Session session;
    std::int64_t liveId = 0;
    std::string requestId;  // "" when the client sent none
};

// The stored entry `id` as an upload answers it.
json entryAnswer(sqlite3* db, std::int64_t id) {
    Statement query(db,
                    "SELECT type, body, description, poster, duration, width, height, date, uid"
                    " FROM live_entries WHERE id = ?1");
    query.bind(1, id);
    if (!query.step()) return nullptr;
    const std::string type = query.text(0);
    json body = query.text(1);
    if (type == "2") body = json::parse(query.text(1), nullptr, false);
    return {{"id", std::to_string(id)},
            {"type", type},
            {"body", body},
            {"description", asTyped(query.view(2))},
            {"poster", query.text(3)},
            {"duration", query.text(4)},
            {"width", query.integer(5)},
            {"height", query.integer(6)},
            {"date", query.text(7)},
            {"uid", std::to_string(query.integer(8))}};
}

std::variant<Poster, Envelope> checkPoster(Store& store, const Request& req,
                                           const Session& session) {
    const auto liveId = positiveNumber(field(req, "liveid"));
    if (!liveId) return Envelope::failure(kNoSuchLive);
    const auto requestId = requestIdOf(req);
    if (!requestId) return Envelope::failure(failure::kBadParameters);
    if (field(req, "description").size() > kMaxLiveText) return Envelope::failure(kLiveTextTooLong);
    std::optional<std::int64_t> owner;
    std::string role;
    std::optional<std::int64_t> repeated;
    json answer;
    store.withReader([&](sqlite3* db) {
        Statement event(db, "SELECT uid FROM live_events WHERE id = ?1");
        event.bind(1, *liveId);
        if (event.step()) owner = event.integer(0);
        Statement user(db, "SELECT role FROM users WHERE id = ?1");
        user.bind(1, session.userId);
        if (user.step()) role = user.text(0);
        repeated = entryOfRequest(db, *liveId, session.userId, *requestId);
        if (repeated) answer = entryAnswer(db, *repeated);
    });
    if (!owner) return Envelope::failure(kNoSuchLive);
    const bool allowed = role == "2" || (role == "1" && *owner == session.userId);
    if (!allowed) return Envelope::failure(kNotAllowed);
    // Sent again: answered as the first time, and nothing of it is read.
    if (repeated) return Envelope::success(std::move(answer), session.hash);
    return Poster{session, *liveId, *requestId};
}

struct Entry {
    std::string type{};
    json body{};
    std::string description{};
    std::string poster{};
    std::string duration{};
    int width = 0;
    int height = 0;
};

// Adds the entry and keeps its files; when the same request id was stored meanwhile (by an
// upload sent twice at once), the files are let go and the entry stored first answers.
Envelope addEntry(Store& store, const Poster& poster, const Entry& entry, StoredFiles& files) {
    const std::string body =
        entry.body.is_string() ? entry.body.get<std::string>() : entry.body.dump();
    json record;
    store.withDatabase([&](sqlite3* db) {
        if (const auto first =
                entryOfRequest(db, poster.liveId, poster.session.userId, poster.requestId)) {
            record = entryAnswer(db, *first);
            return;
        }
        Transaction transaction(db);
        Statement insert(db,
                         "INSERT INTO live_entries (liveid, uid, type, body, description, poster,"
                         " duration, width, height, date, requestid)"
                         " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        insert.bind(1, poster.liveId)
            .bind(2, poster.session.userId)
            .bind(3, entry.type)
            .bind(4, body)
            .bind(5, entry.description)
            .bind(6, entry.poster)
            .bind(7, entry.duration)
            .bind(8, std::int64_t{entry.width})
            .bind(9, std::int64_t{entry.height})
            .bind(10, nowText())
            .bind(11, poster.requestId)
            .step();
        const std::int64_t id = sqlite3_last_insert_rowid(db);
        recordEntryFiles(db, id, files.names());
        transaction.commit();
        files.keep();
        record = entryAnswer(db, id);
    });
    return Envelope::success(std::move(record), poster.session.hash);
}

Envelope uploadPictures(Uploads& uploads, const Request& req, const Session& session) {
    auto checked = checkPoster(uploads.store, req, session);
    if (auto* answered = std::get_if<Envelope>(&checked)) return *answered;
    const auto parts = fileParts(req, "filedata[]");
    if (parts.empty()) return Envelope::failure(kNoPicture);
    if (parts.size() > kMaxPictures) return Envelope::failure(kTooManyPictures);
    for (const auto* part : parts) {
        if (part->content.size() > kMaxPictureBytes) return Envelope::failure(kFileTooLarge);
        if (!looksLikePicture(part->content)) return Envelope::failure(kNotAPicture);
    }
    if (auto refused = takeAllowance(uploads, session, parts)) return *refused;
    StoredFiles files(uploads.folder);
    json body = json::array();
    for (const auto* part : parts) {
        const auto picture =
            storeDecodedPicture(uploads.ffmpeg, part->content, uploads.folder, kMaxPicturePixels);
        if (!picture) return Envelope::failure(kNotAPicture);
        body.push_back({{"url", kLiveMediaPrefix + files.add(picture->name)},
                        {"width", std::to_string(picture->width)},
                        {"height", std::to_string(picture->height)}});
    }
    return addEntry(uploads.store, std::get<Poster>(checked),
                    Entry{"2", body, field(req, "description")}, files);
}

Envelope uploadVideo(Uploads& uploads, const Request& req, const Session& session) {
    auto checked = checkPoster(uploads.store, req, session);
    if (auto* answered = std::get_if<Envelope>(&checked)) return *answered;
    const httplib::MultipartFormData* video = nullptr;
    const httplib::MultipartFormData* poster = nullptr;
    for (const auto* part : fileParts(req, "filedata[]")) {
        if (isMp4(part->content) && video == nullptr) {
            video = part;
        } else if (looksLikePicture(part->content) && poster == nullptr) {
            poster = part;
        } else {
            return Envelope::failure(kNotAVideo);
        }
    }
    if (video == nullptr) return Envelope::failure(kNoVideo);
    if (video->content.size() > kMaxVideoBytes) return Envelope::failure(kFileTooLarge);
    if (poster != nullptr && poster->content.size() > kMaxPictureBytes)
        return Envelope::failure(kFileTooLarge);
    if (auto refused = takeAllowance(uploads, session, fileParts(req, "filedata[]")))
        return *refused;
    StoredFiles files(uploads.folder);
    Entry entry{"3", "", field(req, "description")};
    if (poster != nullptr) {
        const auto picture =
            storeDecodedPicture(uploads.ffmpeg, poster->content, uploads.folder, kMaxPicturePixels);
        if (!picture) return Envelope::failure(kNotAPicture);
        entry.poster = kLiveMediaPrefix + files.add(picture->name);
        entry.width = picture->width;
        entry.height = picture->height;
    }
    const auto name =
        storeProbedMedia(uploads.ffmpeg, video->content, uploads.folder, MediaKind::Mp4Video);
    if (!name) return Envelope::failure(kNotAVideo);
    entry.body = kLiveMediaPrefix + files.add(*name);
    return addEntry(uploads.store, std::get<Poster>(checked), entry, files);
}

Envelope uploadAudio(Uploads& uploads, const Request& req, const Session& session) {
    auto checked = checkPoster(uploads.store, req, session);
    if (auto* answered = std::get_if<Envelope>(&checked)) return *answered;
    const auto parts = fileParts(req, "filedata");
    if (parts.empty() || parts.front()->content.empty()) return Envelope::failure(kNoAudio);
    const std::string& bytes = parts.front()->content;
    if (bytes.size() > kMaxAudioBytes) return Envelope::failure(kFileTooLarge);
    if (!isMp3(bytes)) return Envelope::failure(kNotAnAudio);
    // Whole seconds, from none to a day: the counter of a recording left running goes on past
    // the recording itself, but no further.
    const std::string durationText = field(req, "duration");
    std::int64_t duration = -1;
    const auto [end, error] =
        std::from_chars(durationText.data(), durationText.data() + durationText.size(), duration);
    if (error != std::errc() || end != durationText.data() + durationText.size() || duration < 0 ||
        duration > kMaxDurationSeconds)
        return Envelope::failure(failure::kBadParameters);
    if (auto refused = takeAllowance(uploads, session, parts)) return *refused;
    StoredFiles files(uploads.folder);
    const auto name = storeProbedMedia(uploads.ffmpeg, bytes, uploads.folder, MediaKind::Mp3Audio);
    if (!name) return Envelope::failure(kNotAnAudio);
    Entry entry{"4", kLiveMediaPrefix + files.add(*name), field(req, "description")};
    entry.duration = std::to_string(duration);
    return addEntry(uploads.store, std::get<Poster>(checked), entry, files);
}

}  // namespace

void installLiveUploadRoutes(RouteContext& context) {
    // The events and their timeline are the live events module's tables, installed before.
    const std::filesystem::path folder = liveMediaFolder(context.dataDir);
    auto uploads = std::make_shared<Uploads>(context.store, context.limits, folder);
    context.userApi("POST", "live/image", [uploads](const Request& req, const Session& session) {
        return uploadPictures(*uploads, req, session);
    });
    context.userApi("POST", "live/video", [uploads](const Request& req, const Session& session) {
        return uploadVideo(*uploads, req, session);
    });
    context.userApi("POST", "live/audio", [uploads](const Request& req, const Session& session) {
        return uploadAudio(*uploads, req, session);
    });
    context.upload("live/image", kMaxPictures * kMaxPictureBytes + kFormSlack);
    context.upload("live/video", kMaxVideoBytes + kMaxPictureBytes + kFormSlack);
    context.upload("live/audio", kMaxAudioBytes + kFormSlack);
    for (const char* path : {"live/image", "live/video", "live/audio"}) {
        context.uploadRoles(path, {"1", "2"}, kNotAllowed);
    }
    context.http.Get(R"(/live-media/([^/]+))",
                     [folder](const Request& req, httplib::Response& res) {
                         const std::string name = req.matches[1];
                         if (!isStoredFileName(name)) {
                             res.status = 404;
                             return;
                         }
                         serveFile(req, folder / name, storedFileType(name), res);
                     });
}

}  // namespace devserver
