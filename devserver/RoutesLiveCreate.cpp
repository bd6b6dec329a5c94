// Creating and editing live events, and the default covers a reporter may choose from.
//
// "live" (POST, multipart or form) creates an event of the session's user, who must be a
// verified reporter (role 1) or a role-2 user; "live/edit" changes the title and cover of an
// event, for its owner or a role-2 user only. Anyone else is refused and nothing changes. The
// cover is either a picture in the part "filedata" (JPEG or PNG of at most kMaxCoverBytes,
// decoded and encoded again, kept under <dataDir>/livecovers/ and served at "/livecovers/") with
// "image" empty, or the address of one of this server's covers in "image" (a default cover, an
// uploaded one, a sample event's): any other address is refused, so that no event shows a
// picture from elsewhere. Titles are stored as sent, at most kMaxTitleBytes.
//
// The events are the rows of the live-event module's table "live_events".
//
// "live/defaultimage" lists the default covers (16:9 pictures made with the ffmpeg command line
// on first use). The answers of create and edit are labelled "text/html", as the client's upload
// requests demand; a create answers the new event's LiveRecord.

#include "devserver/Crypto.h"
#include "devserver/Ffmpeg.h"
#include "devserver/RouteModules.h"
#include "devserver/Statement.h"
#include "devserver/Store.h"

#include <httplib.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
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

std::string now() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

// A form field of a multipart or form-encoded request.
std::optional<std::string> field(const Request& req, const std::string& name) {
    if (req.has_param(name)) return req.get_param_value(name);
    if (req.has_file(name)) {
        const auto part = req.get_file_value(name);
        if (part.filename.empty()) return part.content;
    }
    return std::nullopt;
}

bool isPicture(const std::string& bytes, std::string* extension) {
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xD8 &&
        static_cast<unsigned char>(bytes[2]) == 0xFF) {
        *extension = ".jpg";
        return true;
    }
    if (bytes.size() >= 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) == 0) {
        *extension = ".png";
        return true;
    }
    return false;
}

// A name this server gave a cover: letters, digits, "-", "_" and one ".jpg" or ".png".
bool isCoverName(const std::string& name) {
    if (name.size() < 5 || name.size() > 64) return false;
    if (!name.ends_with(".jpg") && !name.ends_with(".png")) return false;
    return std::all_of(name.begin(), name.end() - 4, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
    });
}

// The stored form ("{base}/...") of a cover address the client sent back: one of this
// server's covers or sample media, under whatever address the client reached it.
std::optional<std::string> ownCover(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) return std::nullopt;
    const auto slash = url.find('/', scheme + 3);
    if (slash == std::string::npos) return std::nullopt;
    const std::string path = url.substr(slash);
    for (const std::string_view prefix :
         {std::string_view(kCoverPath), std::string_view("/liveevents/")}) {
        if (path.starts_with(prefix) && isCoverName(path.substr(prefix.size()))) {
            return "{base}" + path;
        }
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

    // Stores an uploaded picture; its stored address, or a failure text.
    std::pair<std::optional<std::string>, std::string> store(const std::string& bytes) {
        std::string extension;
        if (bytes.empty() || !isPicture(bytes, &extension)) return {std::nullopt, kNotAPicture};
        if (bytes.size() > kMaxCoverBytes) return {std::nullopt, kCoverTooLarge};
        fs::create_directories(folder_);
        const std::string name = randomHex(16) + extension;
        const fs::path file = folder_ / name;
        const fs::path input = file.string() + ".upload";
        {
            std::ofstream out(input, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        const bool png = extension == ".png";
        const bool decoded = ffmpeg_.run({"-max_pixels", std::to_string(kMaxCoverPixels), "-f",
                                          png ? "png_pipe" : "jpeg_pipe", "-i", input.string(),
                                          "-frames:v", "1", "-f", "image2", "-update", "1", "-c:v",
                                          png ? "png" : "mjpeg", "-q:v", "3", file.string()});
        std::error_code ignored;
        fs::remove(input, ignored);
        if (!decoded || fs::file_size(file, ignored) == 0) {
            fs::remove(file, ignored);
            return {std::nullopt, kNotAPicture};
        }
        return {"{base}" + std::string(kCoverPath) + name, std::string()};
    }

    [[nodiscard]] const fs::path& folder() const { return folder_; }

  private:
    fs::path folder_;
    FfmpegRunner ffmpeg_;
    std::mutex mutex_;
    bool defaultsMade_ = false;
};

// The cover of a create or edit: the uploaded picture when "image" is empty, else the address.
std::pair<std::optional<std::string>, std::string> coverOf(Covers& covers, const Request& req) {
    const std::string image = field(req, "image").value_or("");
    if (image.empty()) {
        if (!req.has_file("filedata") || req.get_file_value("filedata").filename.empty()) {
            return {std::nullopt, kNoCover};
        }
        return covers.store(req.get_file_value("filedata").content);
    }
    auto own = ownCover(image);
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
        record = {{"id", std::to_string(find.integer(0))},
                  {"uid", std::to_string(find.integer(1))},
                  {"title", find.text(2)},
                  {"litpic", find.text(3)},
                  {"liverolename", find.text(4)},
                  {"date", find.text(5)},
                  {"nickname", find.text(6)}};
    });
    return record;
}

std::optional<std::string> titleOf(const Request& req, std::string* failure) {
    const std::string title = field(req, "title").value_or("");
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

Envelope createEvent(Store& store, Covers& covers, const Request& req) {
    const auto session = store.authenticate(req.get_param_value("hash"), /*renew=*/true);
    if (!session) return Envelope::failure(failure::kHashMismatch);
    const auto user = store.userById(session->userId);
    if (!user) return Envelope::failure(failure::kNoSuchUser);
    if (user->role != "1" && user->role != "2") return Envelope::failure(kNotReporter);
    std::string failure;
    const auto title = titleOf(req, &failure);
    if (!title) return Envelope::failure(failure);
    const auto [cover, coverFailure] = coverOf(covers, req);
    if (!cover) return Envelope::failure(coverFailure);
    std::int64_t id = 0;
    store.withDatabase([&](sqlite3* db) {
        Statement insert(db,
                         "INSERT INTO live_events (uid, title, litpic, liverolename, description,"
                         " date) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        insert.bind(1, session->userId)
            .bind(2, *title)
            .bind(3, *cover)
            .bind(4, std::string())
            .bind(5, *title)
            .bind(6, now())
            .step();
        id = sqlite3_last_insert_rowid(db);
    });
    return Envelope::success(recordOf(store, id), session->hash);
}

Envelope editEvent(Store& store, Covers& covers, const Request& req) {
    const auto session = store.authenticate(req.get_param_value("hash"), /*renew=*/true);
    if (!session) return Envelope::failure(failure::kHashMismatch);
    const auto user = store.userById(session->userId);
    if (!user) return Envelope::failure(failure::kNoSuchUser);
    std::int64_t id = 0;
    try {
        id = std::stoll(field(req, "id").value_or(""));
    } catch (const std::exception&) {
        return Envelope::failure(failure::kBadParameters);
    }
    std::optional<std::int64_t> owner;
    store.withReader([&](sqlite3* db) {
        Statement find(db, "SELECT uid FROM live_events WHERE id = ?1");
        find.bind(1, id);
        if (find.step()) owner = find.integer(0);
    });
    if (!owner) return Envelope::failure(kNoSuchEvent);
    if (*owner != session->userId && user->role != "2") return Envelope::failure(kNotYours);
    std::string failure;
    const auto title = titleOf(req, &failure);
    if (!title) return Envelope::failure(failure);
    const auto [cover, coverFailure] = coverOf(covers, req);
    if (!cover) return Envelope::failure(coverFailure);
    store.withDatabase([&](sqlite3* db) {
        Statement update(db, "UPDATE live_events SET title = ?2, litpic = ?3 WHERE id = ?1");
        update.bind(1, id).bind(2, *title).bind(3, *cover).step();
    });
    return Envelope::success(recordOf(store, id), session->hash);
}

}  // namespace

void installLiveCreateRoutes(RouteContext& context) {
    Store& store = context.store;
    auto covers = std::make_shared<Covers>(fs::path(context.dataDir) / "livecovers");
    context.api("POST", "live",
                [&store, covers](const Request& req) { return createEvent(store, *covers, req); });
    context.api("POST", "live/edit",
                [&store, covers](const Request& req) { return editEvent(store, *covers, req); });
    context.upload("live", kMaxCoverBytes + (64u << 10));
    context.upload("live/edit", kMaxCoverBytes + (64u << 10));
    context.api("GET", "live/defaultimage", [covers](const Request&) {
        if (!covers->ensureDefaults()) return Envelope::failure("默认封面暂不可用");
        json list = json::array();
        for (const DefaultCover& cover : kDefaultCovers) {
            list.push_back({{"thumb", "{base}" + std::string(kCoverPath) + cover.name}});
        }
        return Envelope::success(list);
    });
    context.http.Get(R"(/livecovers/([^/]+))", [covers](const Request& req,
                                                        httplib::Response& res) {
        const std::string name = req.matches[1];
        std::ifstream in(covers->folder() / name, std::ios::binary);
        if (!isCoverName(name) || !in) {
            res.status = 404;
            return;
        }
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        res.set_content(std::move(bytes), name.ends_with(".png") ? "image/png" : "image/jpeg");
    });
}

}  // namespace devserver
