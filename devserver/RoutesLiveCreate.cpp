// Creating and editing live events, and the default covers a reporter may choose from.
//
// "live" (POST, multipart or form) creates an event of the session's user, who must be a
// verified reporter (role 1) or a role-2 user; "live/edit" changes the title and cover of an
// event, for its owner or a role-2 user only. Anyone else is refused and nothing changes. The
// cover is either a picture in the part "filedata" (JPEG or PNG of at most kMaxCoverBytes,
// decoded and encoded again, kept under <dataDir>/livecovers/ and served at "/livecovers/", taken
// from the user's hourly allowance of live uploads) with "image" empty, or the address of one of
// this server's covers in "image" (a default cover, an uploaded one, a sample event's) under the
// address the request came to: an address of another host, or of a cover that does not exist, is
// refused, so that no event shows a picture from elsewhere. An uploaded cover that an edit replaces
// goes once no event shows it and no favourite names it. Titles are stored as sent, at most
// kMaxTitleBytes. Event ids are read as every route reads them (whole decimal numbers).
//
// The events are the rows of the live-event module's table "live_events".
//
// "live/defaultimage" lists the default covers (16:9 pictures made with the ffmpeg command line
// on first use). The answers of create and edit are labelled "text/html", as the client's upload
// requests demand; a create answers the new event's LiveRecord.

#include "devserver/Crypto.h"
#include "devserver/Ffmpeg.h"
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

#include <algorithm>
#include <array>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace devserver {
namespace {

namespace fs = std::filesystem;
using httplib::Request;
using nlohmann::json;

constexpr std::size_t kMaxCoverBytes = 4u << 20;
constexpr std::size_t kMaxTitleBytes = 300;
constexpr int kMaxCoverPixels = 4096 * 4096;

constexpr char kNotYours[] = "无权操作";
constexpr char kNoSuchEvent[] = "直播不存在";
constexpr char kNoTitle[] = "请添加标题";
constexpr char kNoCover[] = "请添加封面";
constexpr char kNotAPicture[] = "封面不是图片";
constexpr char kCoverTooLarge[] = "封面太大";
constexpr char kBadCover[] = "封面地址无效";
constexpr char kNotReporter[] = "您还不是认证记者";
constexpr char kTitleTooLong[] = "标题太长";

constexpr char kCoverPath[] = "/livecovers/";

// The default covers: a name and the test source ffmpeg draws it from.
struct DefaultCover {
    const char* name;
    const char* source;
};
constexpr std::array<DefaultCover, 4> kDefaultCovers{{
    {"default1.jpg", "testsrc2=size=640x360:rate=1"},
    {"default2.jpg", "smptehdbars=size=640x360:rate=1"},
    {"default3.jpg", "mandelbrot=size=640x360:rate=1"},
    {"default4.jpg", "rgbtestsrc=size=640x360:rate=1"},
}};

// A name this server gave a cover: letters, digits, "-", "_" and one ".jpg" or ".png".
bool isCoverName(const std::string& name) {
    if (name.size() < 5 || name.size() > 64) return false;
    if (!name.ends_with(".jpg") && !name.ends_with(".png")) return false;
    return std::all_of(name.begin(), name.end() - 4, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
    });
}

// The stored form ("{base}/...") of a cover address the client sent back: one of this
// server's covers that exists, or a sample event's picture, under the address the request came
// to (as the answers that gave the client the address wrote it).
std::optional<std::string> ownCover(const std::string& url, const Request& req,
                                    const fs::path& coverFolder) {
    const std::string host = req.get_header_value("Host");
    const std::string origin = "http://" + host;
    if (host.empty() || !url.starts_with(origin + "/")) return std::nullopt;
    const std::string path = url.substr(origin.size());
    if (path.starts_with(kCoverPath)) {
        const std::string name = path.substr(std::string_view(kCoverPath).size());
        std::error_code ignored;
        if (isCoverName(name) && fs::is_regular_file(coverFolder / name, ignored))
            return "{base}" + path;
    } else if (path.starts_with("/liveevents/") &&
               isLiveEventPicture(path.substr(std::string_view("/liveevents/").size()))) {
        return "{base}" + path;
    }
    return std::nullopt;
}

class Covers {
  public:
    explicit Covers(fs::path folder)
        : folder_(std::move(folder)), ffmpeg_("covers", "making a cover") {}

    // Makes the default covers once; false when ffmpeg cannot.
    bool ensureDefaults() {
        std::lock_guard lock(mutex_);
        if (defaultsMade_) return true;
        fs::create_directories(folder_);
        for (const DefaultCover& cover : kDefaultCovers) {
            const fs::path file = folder_ / cover.name;
            if (fs::exists(file)) continue;
            if (!ffmpeg_.run({"-f", "lavfi", "-i", cover.source, "-frames:v", "1", "-q:v", "4",
                              "-y", file.string()})) {
                return false;
            }
        }
        defaultsMade_ = true;
        return true;
    }

    // Stores an uploaded picture of the user `userId` as it decodes, taken from the user's
    // allowance of live uploads; its stored address, or a failure text.
    std::pair<std::optional<std::string>, std::string> store(Limits& limits, std::int64_t userId,
                                                             const std::string& bytes) {
        if (bytes.size() > kMaxCoverBytes) return {std::nullopt, kCoverTooLarge};
        if (auto refused = limits.takeUpload(userId, uploads::kLiveEntry, bytes.size()))
            return {std::nullopt, std::move(*refused)};
        const auto picture = storeDecodedPicture(ffmpeg_, bytes, folder_, kMaxCoverPixels);
        if (!picture) return {std::nullopt, kNotAPicture};
        return {kLiveCoverPrefix + picture->name, std::string()};
    }

    [[nodiscard]] const fs::path& folder() const { return folder_; }

  private:
    fs::path folder_;
    FfmpegRunner ffmpeg_;
    std::mutex mutex_;
    bool defaultsMade_ = false;
};

// The cover of a create or edit: the uploaded picture when "image" is empty, else the address.
std::pair<std::optional<std::string>, std::string> coverOf(Covers& covers, Limits& limits,
                                                           const Request& req,
                                                           const Session& session) {
    const std::string image = field(req, "image");
    if (image.empty()) {
        if (!req.has_file("filedata") || req.get_file_value("filedata").filename.empty()) {
            return {std::nullopt, kNoCover};
        }
        return covers.store(limits, session.userId, req.get_file_value("filedata").content);
    }
    auto own = ownCover(image, req, covers.folder());
    if (!own) return {std::nullopt, kBadCover};
    return {own, std::string()};
}

json recordOf(Store& store, std::int64_t id) {
    json record;
    store.withReader([&](sqlite3* db) {
        Statement find(
            db,
            "SELECT e.id, e.uid, e.title, e.litpic, e.liverolename, substr(e.date, 1, 10),"
            " COALESCE(u.nickname, '') FROM live_events e"
            " LEFT JOIN users u ON u.id = e.uid WHERE e.id = ?1");
        find.bind(1, id);
        if (!find.step()) return;
        record = {{"id", std::to_string(find.integer(0))}, {"uid", std::to_string(find.integer(1))},
                  {"title", asTyped(find.view(2))},        {"litpic", find.text(3)},
                  {"liverolename", find.text(4)},          {"date", find.text(5)},
                  {"nickname", asTyped(find.view(6))}};
    });
    return record;
}

std::optional<std::string> titleOf(const Request& req, std::string* failure) {
    const std::string title = field(req, "title");
    if (title.empty()) {
        *failure = kNoTitle;
        return std::nullopt;
    }
    if (title.size() > kMaxTitleBytes) {
        *failure = kTitleTooLong;
        return std::nullopt;
    }
    return title;
}

Envelope createEvent(Store& store, Covers& covers, Limits& limits, const Request& req,
                     const Session& session) {
    const auto user = store.userById(session.userId);
    if (!user) return Envelope::failure(failure::kNoSuchUser);
    if (user->role != "1" && user->role != "2") return Envelope::failure(kNotReporter);
    std::string failure;
    const auto title = titleOf(req, &failure);
    if (!title) return Envelope::failure(failure);
    const auto [cover, coverFailure] = coverOf(covers, limits, req, session);
    if (!cover) return Envelope::failure(coverFailure);
    std::int64_t id = 0;
    store.withDatabase([&](sqlite3* db) {
        Statement insert(db,
                         "INSERT INTO live_events (uid, title, litpic, liverolename, description,"
                         " date) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        insert.bind(1, session.userId)
            .bind(2, *title)
            .bind(3, *cover)
            .bind(4, std::string())
            .bind(5, *title)
            .bind(6, nowText())
            .step();
        id = sqlite3_last_insert_rowid(db);
    });
    return Envelope::success(recordOf(store, id), session.hash);
}

// The cover it replaces goes once nothing names it.
Envelope editEvent(Store& store, Covers& covers, Limits& limits, const std::string& dataDir,
                   const Request& req, const Session& session) {
    const auto user = store.userById(session.userId);
    if (!user) return Envelope::failure(failure::kNoSuchUser);
    const auto parsed = positiveNumber(field(req, "id"));
    if (!parsed) return Envelope::failure(failure::kBadParameters);
    const std::int64_t id = *parsed;
    std::optional<std::int64_t> owner;
    store.withReader([&](sqlite3* db) {
        Statement find(db, "SELECT uid FROM live_events WHERE id = ?1");
        find.bind(1, id);
        if (find.step()) owner = find.integer(0);
    });
    if (!owner) return Envelope::failure(kNoSuchEvent);
    if (*owner != session.userId && user->role != "2") return Envelope::failure(kNotYours);
    std::string failure;
    const auto title = titleOf(req, &failure);
    if (!title) return Envelope::failure(failure);
    const auto [cover, coverFailure] = coverOf(covers, limits, req, session);
    if (!cover) return Envelope::failure(coverFailure);
    store.withDatabase([&](sqlite3* db) {
        Statement previous(db, "SELECT litpic FROM live_events WHERE id = ?1");
        previous.bind(1, id);
        const std::string replaced = previous.step() ? previous.text(0) : std::string();
        Statement update(db, "UPDATE live_events SET title = ?2, litpic = ?3 WHERE id = ?1");
        update.bind(1, id).bind(2, *title).bind(3, *cover).step();
        if (replaced != *cover) removeCoverUnlessShown(db, dataDir, replaced);
    });
    return Envelope::success(recordOf(store, id), session.hash);
}

}  // namespace

void installLiveCreateRoutes(RouteContext& context) {
    Store& store = context.store;
    Limits& limits = context.limits;
    const std::string dataDir = context.dataDir;
    auto covers = std::make_shared<Covers>(liveCoverFolder(dataDir));
    context.userApi("POST", "live",
                    [&store, &limits, covers](const Request& req, const Session& session) {
                        return createEvent(store, *covers, limits, req, session);
                    });
    context.userApi("POST", "live/edit",
                    [&store, &limits, covers, dataDir](const Request& req, const Session& session) {
                        return editEvent(store, *covers, limits, dataDir, req, session);
                    });
    context.upload("live", kMaxCoverBytes + (64u << 10));
    context.uploadRoles("live", {"1", "2"}, kNotReporter);
    context.upload("live/edit", kMaxCoverBytes + (64u << 10));
    context.api("GET", "live/defaultimage", [covers](const Request&) {
        if (!covers->ensureDefaults()) return Envelope::failure("默认封面暂不可用");
        json list = json::array();
        for (const DefaultCover& cover : kDefaultCovers) {
            list.push_back({{"thumb", kLiveCoverPrefix + std::string(cover.name)}});
        }
        return Envelope::success(list);
    });
    context.http.Get(R"(/livecovers/([^/]+))",
                     [covers](const Request& req, httplib::Response& res) {
                         const std::string name = req.matches[1];
                         if (!isCoverName(name)) {
                             res.status = 404;
                             return;
                         }
                         serveFile(req, covers->folder() / name, storedFileType(name), res);
                     });
}

}  // namespace devserver
