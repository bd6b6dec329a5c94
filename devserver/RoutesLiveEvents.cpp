// Live events as the readers and reporters of the client see them: the lists ("live" and the
// user's own "live/my", ten rows a page, newest first), an event's detail ("live/detail") and its
// timeline ("live/detailList", always page 1 and as long as "perpage" asks), text entries
// ("live/word"), caption and text edits ("live/editdetail") and deletes of entries and events.
// The comments of an event are those of "comment" with the type "live".
//
// Who may change what is decided here, from the session token alone, never from what the client
// believes about its user: an event is deleted only by its owner or a role-2 user; an entry is
// added only by the event's owner while a reporter (role 1), or by a role-2 user; an entry is
// edited or deleted only by its author, the event's owner or a role-2 user. Anyone else is
// refused with kNotYours and nothing changes.
//
// The sample events (made once, in the store's own tables) cover running events with a stream
// and ended ones without, an empty one, and one whose timeline holds every kind of entry (text,
// one to five pictures, a GIF-postered video, a video, a voice recording) over several pages,
// with comments over several pages. Their media are small files made with the ffmpeg command
// line on first use, into a cache shared by the servers of this machine, and served under
// "/liveevents/"; the videos and streams are the programme media of "/media/".

#include "devserver/Ffmpeg.h"
#include "devserver/LiveEntries.h"
#include "devserver/RouteModules.h"
#include "devserver/RouteSupport.h"
#include "devserver/Statement.h"
#include "devserver/Store.h"
#include "devserver/Text.h"

#include <httplib.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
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
using nlohmann::json;

constexpr std::int64_t kEventPageSize = 10;
constexpr std::int64_t kDetailEntries = 15;
constexpr std::int64_t kDetailComments = 10;
constexpr std::int64_t kMaxPerpage = 1000;
constexpr char kMediaVersion[] = "liveevents-v1";

constexpr char kNotYours[] = "无权操作";
constexpr char kNoSuchEvent[] = "直播不存在";
constexpr char kNoSuchEntry[] = "内容不存在";

// --- Media -------------------------------------------------------------------------------------

// One small file made with ffmpeg: its name under "/liveevents/" and the arguments that write it
// (the output path follows them).
struct MediaFile {
    const char* name;
    std::vector<std::string> arguments;
};

std::vector<std::string> still(const std::string& source) {
    return {"-f", "lavfi", "-i", source, "-frames:v", "1"};
}

const std::vector<MediaFile>& mediaFiles() {
    static const std::vector<MediaFile> files = {
        {"cover1.jpg", still("testsrc2=size=600x245")},
        {"cover2.jpg", still("smptebars=size=600x245")},
        {"cover3.jpg", still("rgbtestsrc=size=600x245")},
        {"pic1.jpg", still("testsrc2=size=400x300")},
        {"pic2.jpg", still("smptehdbars=size=300x400")},
        {"pic3.jpg", still("color=c=0x3a7bd5:size=400x400")},
        {"pic4.jpg", still("color=c=0xe4572e:size=400x300")},
        {"pic5.jpg", still("mandelbrot=size=400x300")},
        {"poster.jpg", still("testsrc=size=320x240")},
        {"poster.gif",
         {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=5", "-t", "1.6", "-loop", "0"}},
        {"voice.mp3",
         {"-f", "lavfi", "-i", "sine=frequency=660:sample_rate=8000", "-t", "3", "-ac", "1", "-c:a",
          "libmp3lame", "-b:a", "16k"}},
    };
    return files;
}

std::optional<std::string> mediaType(const std::string& name) {
    const std::string extension = fs::path(name).extension().string();
    if (extension == ".jpg") return "image/jpeg";
    if (extension == ".gif") return "image/gif";
    if (extension == ".mp3") return "audio/mpeg";
    return std::nullopt;
}

// Makes the files that are not made yet in `dir`.
bool makeMedia(FfmpegRunner& ffmpeg, const fs::path& dir) {
    std::error_code error;
    fs::create_directories(dir, error);
    if (error) return false;
    for (const MediaFile& file : mediaFiles()) {
        const fs::path target = dir / file.name;
        if (fs::exists(target)) continue;
        // Written beside the target and renamed, so that a half-made file is never served.
        // Servers of other processes may make the same file at the same time.
        const fs::path part = dir / ("making-" + std::to_string(::getpid()) + "-" + file.name);
        std::vector<std::string> arguments = file.arguments;
        arguments.push_back("-y");
        arguments.push_back(part.string());
        if (!ffmpeg.run(arguments)) return false;
        fs::rename(part, target, error);
        if (error) return false;
    }
    return true;
}

void serveMedia(MediaMaker& maker, const fs::path& dir, const httplib::Request& req,
                httplib::Response& res) {
    const std::string name = req.matches[1];
    const bool known = std::any_of(mediaFiles().begin(), mediaFiles().end(),
                                   [&](const MediaFile& file) { return name == file.name; });
    const auto type = mediaType(name);
    if (!known || !type || !maker.waitUntilReady()) {
        res.status = 404;
        return;
    }
    serveFile(req, dir / name, type->c_str(), res);
}

// --- Store -------------------------------------------------------------------------------------

// The tables of this module, created when it is installed.
constexpr char kSchema[] =
    "CREATE TABLE IF NOT EXISTS live_events ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, uid INTEGER NOT NULL, title TEXT NOT NULL,"
    " litpic TEXT NOT NULL, liverolename TEXT NOT NULL DEFAULT '', description TEXT NOT NULL"
    " DEFAULT '', date TEXT NOT NULL, refreshtime INTEGER NOT NULL DEFAULT 10,"
    " ended INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS live_streams ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, liveid INTEGER NOT NULL, video TEXT NOT NULL,"
    " poster TEXT NOT NULL, title TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS live_entries ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, liveid INTEGER NOT NULL, uid INTEGER NOT NULL,"
    " type TEXT NOT NULL, body TEXT NOT NULL, description TEXT NOT NULL DEFAULT '',"
    " poster TEXT NOT NULL DEFAULT '', duration TEXT NOT NULL DEFAULT '',"
    " width INTEGER NOT NULL DEFAULT 0, height INTEGER NOT NULL DEFAULT 0, date TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS live_entries_by_event ON live_entries (liveid, id);";

std::string media(const std::string& name) {
    return "{base}/liveevents/" + name;
}

// A picture record as a picture entry's body holds it.
json picture(const std::string& name, int width, int height) {
    return {{"url", media(name)}, {"width", width}, {"height", height}};
}

struct SampleEntry {
    std::string type{};
    std::string body{};  // text (unescaped), a URL, or a JSON array of pictures
    std::string description{};
    std::string poster{};
    std::string duration{};
    int width = 0;
    int height = 0;
};

// The kinds of entries, in turn, for the sample timeline of every kind.
std::vector<SampleEntry> entryKinds() {
    const json one = json::array({picture("pic1.jpg", 400, 300)});
    const json unsized = json::array({picture("pic2.jpg", 0, 0)});
    const json two = json::array({picture("pic1.jpg", 400, 300), picture("pic2.jpg", 300, 400)});
    const json three = json::array({picture("pic3.jpg", 400, 400), picture("pic4.jpg", 400, 300),
                                    picture("pic5.jpg", 400, 300)});
    const json five = json::array({picture("pic1.jpg", 400, 300), picture("pic2.jpg", 300, 400),
                                   picture("pic3.jpg", 400, 400), picture("pic4.jpg", 400, 300),
                                   picture("pic5.jpg", 400, 300)});
    return {
        {"1", "记者已抵达现场，活动即将开始。"},
        {"2", one.dump(), "开幕式现场"},
        {"3", "{base}/media/programme.mp4", "", media("poster.gif"), "", 320, 240},
        {"1", "观众 1+1 人 & 更多朋友正在入场"},
        {"2", two.dump(), ""},
        {"4", media("voice.mp3"), "现场采访录音", "", "3"},
        {"2", three.dump(), "嘉宾合影"},
        {"3", "{base}/media/programme.mp4", "主会场实况", media("poster.jpg"), "", 320, 240},
        {"2", five.dump(), "更多现场图片"},
        {"2", unsized.dump(), ""},
    };
}

void insertEntry(sqlite3* db, std::int64_t liveId, std::int64_t uid, const SampleEntry& entry,
                 const std::string& date) {
    Statement insert(db,
                     "INSERT INTO live_entries (liveid, uid, type, body, description, poster,"
                     " duration, width, height, date) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, liveId)
        .bind(2, uid)
        .bind(3, entry.type)
        .bind(4, entry.type == "1" ? escapeFreeText(entry.body) : entry.body)
        .bind(5, escapeFreeText(entry.description))
        .bind(6, entry.poster)
        .bind(7, entry.duration)
        .bind(8, std::int64_t{entry.width})
        .bind(9, std::int64_t{entry.height})
        .bind(10, date)
        .step();
}

std::string sampleDate(int day, int minute) {
    char date[32];
    std::snprintf(date, sizeof date, "2026-06-%02d %02d:%02d", day, minute / 60 % 24, minute % 60);
    return date;
}

// The sample events, oldest first (so the newest has the largest id and is listed first).
void addSampleEvents(sqlite3* db) {
    Statement count(db, "SELECT COUNT(*) FROM live_events");
    if (count.step() && count.integer(0) > 0) return;
    struct Event {
        std::int64_t uid;
        const char* title;
        const char* cover;
        const char* roleName;
        bool ended;
        bool stream;
    };
    const std::vector<Event> events = {
        {2, "春季马拉松赛道直击", "cover1.jpg", "记者王敏", true, false},
        {2, "城市书展开幕", "cover2.jpg", "", true, false},
        {3, "老街改造回访", "cover3.jpg", "", true, false},
        {2, "防汛演练现场", "cover1.jpg", "记者王敏", true, false},
        {2, "新能源车展", "cover2.jpg", "记者王敏", true, false},
        {2, "少儿合唱比赛", "cover3.jpg", "", true, false},
        {3, "地铁新线试运行", "cover1.jpg", "", true, true},
        {2, "社区义诊日", "cover2.jpg", "记者王敏", false, false},
        {2, "非遗手作市集", "cover3.jpg", "记者王敏", false, false},
        {2, "夜间灯光秀彩排", "cover1.jpg", "记者王敏", false, true},
        {2, "高校招聘会", "cover2.jpg", "", false, false},
        {2, "尚无内容的直播", "cover3.jpg", "记者王敏", false, false},
        {2, "泉城广场音乐节", "cover1.jpg", "记者王敏", false, true},
    };
    int day = 1;
    for (const Event& event : events) {
        Statement insert(db,
                         "INSERT INTO live_events (uid, title, litpic, liverolename, description,"
                         " date, refreshtime, ended) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        insert.bind(1, event.uid)
            .bind(2, std::string(event.title))
            .bind(3, media(event.cover))
            .bind(4, std::string(event.roleName))
            .bind(5, std::string(event.title) + "：图文直播")
            .bind(6, sampleDate(day, 9 * 60).substr(0, 10))  // the list shows the day only
            .bind(7, std::int64_t{event.ended ? 0 : 10})
            .bind(8, std::int64_t{event.ended ? 1 : 0})
            .step();
        const std::int64_t liveId = sqlite3_last_insert_rowid(db);
        if (event.stream) {
            for (int i = 1; i <= 2; ++i) {
                Statement stream(db,
                                 "INSERT INTO live_streams (liveid, video, poster, title)"
                                 " VALUES (?, ?, ?, ?)");
                stream.bind(1, liveId)
                    .bind(2, std::string("{base}/media/vod/index.m3u8"))
                    .bind(3, media(i == 1 ? "poster.jpg" : "pic1.jpg"))
                    .bind(4, "机位" + std::to_string(i))
                    .step();
            }
        }
        // The newest event holds every kind of entry over several pages, the empty one none,
        // the others a few.
        const bool newest = &event == &events.back();
        const int entries = newest ? 40 : (std::string(event.title) == "尚无内容的直播" ? 0 : 3);
        const auto kinds = entryKinds();
        for (int i = 0; i < entries; ++i) {
            insertEntry(db, liveId, event.uid, kinds[static_cast<std::size_t>(i) % kinds.size()],
                        sampleDate(day, 9 * 60 + 5 * i));
        }
        if (newest) {
            for (int i = 0; i < 25; ++i) {
                const std::int64_t userId = i % 3 == 0 ? 1 : (i % 3 == 1 ? 4 : 3);
                Statement comment(
                    db,
                    "INSERT INTO comments (articleid, catid, type, userid, comment, date)"
                    " VALUES (?, '0', 'live', ?, ?, ?)");
                comment.bind(1, std::to_string(liveId))
                    .bind(2, userId)
                    .bind(3,
                          escapeFreeText("第" + std::to_string(i + 1) + "条评论：现场气氛真好！"))
                    .bind(4, sampleDate(day, 10 * 60 + 3 * i))
                    .step();
            }
        }
        ++day;
    }
}

// --- Reading -----------------------------------------------------------------------------------

struct EventRow {
    std::int64_t id = 0;
    std::int64_t uid = 0;
    std::string title, litpic, roleName, description, date;
    std::int64_t refreshtime = 0;
};

// An event's "date" is the day the lists show: an event created here is stored with its time.
constexpr char kEventColumns[] =
    "SELECT id, uid, title, litpic, liverolename, description, substr(date, 1, 10), refreshtime"
    " FROM live_events";

EventRow readEvent(Statement& query) {
    return {query.integer(0), query.integer(1), query.text(2), query.text(3),
            query.text(4),    query.text(5),    query.text(6), query.integer(7)};
}

std::optional<EventRow> eventById(sqlite3* db, std::int64_t id) {
    Statement query(db, (std::string(kEventColumns) + " WHERE id = ?").c_str());
    query.bind(1, id);
    if (!query.step()) return std::nullopt;
    return readEvent(query);
}

json nicknameOf(Store& store, std::int64_t userId) {
    const auto user = store.userById(userId);
    return user ? asTyped(user->nickname) : json("");
}

json listRow(Store& store, const EventRow& event) {
    return {{"id", std::to_string(event.id)}, {"title", asTyped(event.title)},
            {"litpic", event.litpic},         {"nickname", nicknameOf(store, event.uid)},
            {"liverolename", event.roleName}, {"date", event.date}};
}

// An entry as the timeline lists it; its author shows the event's reporter name when the author
// is the event's owner.
json entryRecord(Store& store, Statement& query, const EventRow& event) {
    const std::string type = query.text(3);
    json body = type == "1" ? asTyped(query.view(4)) : json(query.text(4));
    if (type == "2") {
        body = json::parse(query.text(4), nullptr, false);
        if (!body.is_array()) body = json::array();
    }
    const std::int64_t uid = query.integer(2);
    const auto user = store.userById(uid);
    return {{"id", std::to_string(query.integer(0))},
            {"type", type},
            {"body", body},
            {"description", asTyped(query.view(5))},
            {"poster", query.text(6)},
            {"duration", query.text(7)},
            {"width", query.integer(8)},
            {"height", query.integer(9)},
            {"date", query.text(10)},
            {"uid", std::to_string(uid)},
            {"nickname", user ? asTyped(user->nickname) : json("")},
            {"liverolename", uid == event.uid ? event.roleName : ""}};
}

// The event's entries, newest first: `count` of them after the newest `skip`.
json entries(Store& store, sqlite3* db, const EventRow& event, std::int64_t count,
             std::int64_t skip = 0) {
    Statement query(db,
                    "SELECT id, liveid, uid, type, body, description, poster, duration, width,"
                    " height, date FROM live_entries WHERE liveid = ? ORDER BY id DESC LIMIT ?"
                    " OFFSET ?");
    query.bind(1, event.id).bind(2, count).bind(3, skip);
    json list = json::array();
    while (query.step()) list.push_back(entryRecord(store, query, event));
    return list;
}

json comments(Store& store, sqlite3* db, std::int64_t liveId, std::int64_t count) {
    Statement query(db,
                    "SELECT userid, comment, date FROM comments WHERE articleid = ? AND"
                    " type = 'live' ORDER BY id DESC LIMIT ?");
    query.bind(1, std::to_string(liveId)).bind(2, count);
    json list = json::array();
    while (query.step()) {
        const auto user = store.userById(query.integer(0));
        list.push_back({{"comment", asTyped(query.view(1))},
                        {"avatar", user ? user->avatar : ""},
                        {"nickname", user ? asTyped(user->nickname) : json("")},
                        {"date", query.text(2)}});
    }
    return list;
}

bool isFavourite(sqlite3* db, std::int64_t userId, std::int64_t liveId) {
    if (userId == 0) return false;
    Statement query(
        db, "SELECT 1 FROM favourites WHERE userid = ? AND articleid = ? AND type = 'live'");
    query.bind(1, userId).bind(2, liveId);
    return query.step();
}

// --- Rights ------------------------------------------------------------------------------------

bool isAdministrator(const std::optional<User>& user) {
    return user && user->role == "2";
}

// The event's owner, or a role-2 user.
bool mayManageEvent(const std::optional<User>& user, const EventRow& event) {
    return user && (user->id == event.uid || isAdministrator(user));
}

// The event's owner while a reporter, or a role-2 user.
bool mayPostTo(const std::optional<User>& user, const EventRow& event) {
    return user && ((user->id == event.uid && user->role == "1") || isAdministrator(user));
}

// --- Routes ------------------------------------------------------------------------------------

Envelope eventList(Store& store, const httplib::Request& req, bool mine) {
    const auto page = pageOf(req);
    if (!page) return Envelope::failure(failure::kBadParameters);
    const auto session = sessionOf(store, req);
    if (mine && !session) return notLoggedIn();
    std::vector<EventRow> rows;
    store.withReader([&](sqlite3* db) {
        Statement query(db,
                        (std::string(kEventColumns) + (mine ? " WHERE uid = ?3" : " WHERE ?3 = 0") +
                         " ORDER BY id DESC LIMIT ?1 OFFSET ?2")
                            .c_str());
        query.bind(1, kEventPageSize)
            .bind(2, pageOffset(*page, kEventPageSize))
            .bind(3, mine ? session->userId : std::int64_t{0});
        while (query.step()) rows.push_back(readEvent(query));
    });
    json list = json::array();
    for (const EventRow& row : rows) list.push_back(listRow(store, row));
    return Envelope::success(std::move(list),
                             session ? std::optional<std::string>(session->hash) : std::nullopt);
}

Envelope eventDetail(Store& store, const httplib::Request& req) {
    const auto id = positiveNumber(req.get_param_value("id"));
    if (!id) return Envelope::failure(failure::kBadParameters);
    const auto session = sessionOf(store, req);
    std::optional<json> detail;
    store.withReader([&](sqlite3* db) {
        const auto event = eventById(db, *id);
        if (!event) return;
        json videos = json::array();
        Statement streams(db,
                          "SELECT video, poster, title FROM live_streams WHERE liveid = ? ORDER"
                          " BY id");
        streams.bind(1, *id);
        while (streams.step())
            videos.push_back({{"video", streams.text(0)},
                              {"poster", streams.text(1)},
                              {"title", streams.text(2)}});
        json record = listRow(store, *event);
        record["uid"] = std::to_string(event->uid);
        record["description"] = asTyped(event->description);
        record["shareurl"] = "{base}/web/share.html?id=live" + std::to_string(event->id);
        record["shareicon"] = event->litpic;
        record["favorited"] = isFavourite(db, session ? session->userId : 0, *id) ? "1" : "0";
        record["refreshtime"] = std::to_string(event->refreshtime);
        record["videos"] = std::move(videos);
        record["details"] = entries(store, db, *event, kDetailEntries);
        record["comments"] = comments(store, db, *id, kDetailComments);
        detail = std::move(record);
    });
    if (!detail) return Envelope::failure(kNoSuchEvent);
    return Envelope::success(std::move(*detail),
                             session ? std::optional<std::string>(session->hash) : std::nullopt);
}

// Page `page` of the timeline, `perpage` entries (at most kMaxPerpage) a page: the client asks
// page 1 as long as it shows, and the entries beyond a thousand are on the pages after it.
Envelope timeline(Store& store, const httplib::Request& req) {
    const auto id = positiveNumber(req.get_param_value("id"));
    const auto perpage = req.has_param("perpage") ? positiveNumber(req.get_param_value("perpage"))
                                                  : std::optional<std::int64_t>(kDetailEntries);
    const auto page = pageOf(req);
    if (!id || !perpage || !page) return Envelope::failure(failure::kBadParameters);
    const std::int64_t length = std::min(*perpage, kMaxPerpage);
    const auto session = sessionOf(store, req);
    std::optional<json> list;
    store.withReader([&](sqlite3* db) {
        const auto event = eventById(db, *id);
        if (!event) return;
        list = entries(store, db, *event, length, pageOffset(*page, length));
    });
    if (!list) return Envelope::failure(kNoSuchEvent);
    return Envelope::success({{"details", std::move(*list)}},
                             session ? std::optional<std::string>(session->hash) : std::nullopt);
}

// The identified user of a request that changes something, with the renewed token.
struct Actor {
    Session session;
    std::optional<User> user;
};

Actor actor(Store& store, const Session& session) {
    return Actor{session, store.userById(session.userId)};
}

// What deleting an event and deleting an entry share: the id the request names, the refusal
// `refusal` gives (none when the user may delete it), and in one transaction the rows `remove`
// takes, which gives the names of the entries' files that go with them; the files go once the rows
// have gone.
Envelope deleteById(
    Store& store, const std::string& dataDir, const httplib::Request& req, const Session& session,
    const std::function<std::string(sqlite3*, const std::optional<User>&, std::int64_t)>& refusal,
    const std::function<std::vector<std::string>(sqlite3*, std::int64_t)>& remove) {
    const auto who = actor(store, session);
    const auto id = positiveNumber(req.get_param_value("id"));
    if (!id) return Envelope::failure(failure::kBadParameters);
    std::string refused;
    std::vector<std::string> files;
    store.withDatabase([&](sqlite3* db) {
        refused = refusal(db, who.user, *id);
        if (!refused.empty()) return;
        Transaction transaction(db);
        files = remove(db, *id);
        transaction.commit();
    });
    if (!refused.empty()) return Envelope::failure(refused);
    removeEntryFiles(dataDir, files);
    return Envelope::success("删除成功", who.session.hash);
}

// An event goes with what belongs to it: its entries and streams, their files, its comments and
// its place among readers' favourites, and its uploaded cover unless another event shows it.
Envelope deleteEvent(Store& store, const std::string& dataDir, const httplib::Request& req,
                     const Session& session) {
    std::string cover;
    Envelope answer = deleteById(
        store, dataDir, req, session,
        [&cover](sqlite3* db, const std::optional<User>& user, std::int64_t id) -> std::string {
            const auto event = eventById(db, id);
            if (!event) return kNoSuchEvent;
            if (!mayManageEvent(user, *event)) return kNotYours;
            cover = event->litpic;
            return {};
        },
        [](sqlite3* db, std::int64_t id) {
            auto files = takeEntryFiles(db, id, /*ofEvent=*/true);
            for (const char* sql :
                 {"DELETE FROM live_entries WHERE liveid = ?",
                  "DELETE FROM live_streams WHERE liveid = ?",
                  "DELETE FROM live_events WHERE id = ?",
                  "DELETE FROM favourites WHERE type = 'live' AND articleid = ?"}) {
                Statement remove(db, sql);
                remove.bind(1, id).step();
            }
            Statement comments(db, "DELETE FROM comments WHERE type = 'live' AND articleid = ?");
            comments.bind(1, std::to_string(id)).step();
            return files;
        });
    if (answer.ok) {
        store.withDatabase([&](sqlite3* db) { removeCoverUnlessShown(db, dataDir, cover); });
    }
    return answer;
}

// The entry `id` and its event, when both exist.
struct EntryOwner {
    std::int64_t authorId = 0;
    EventRow event;
    std::string type;
};

std::optional<EntryOwner> entryById(sqlite3* db, std::int64_t id) {
    Statement query(db, "SELECT uid, liveid, type FROM live_entries WHERE id = ?");
    query.bind(1, id);
    if (!query.step()) return std::nullopt;
    const std::int64_t author = query.integer(0);
    const std::string type = query.text(2);
    const auto event = eventById(db, query.integer(1));
    if (!event) return std::nullopt;
    return EntryOwner{author, *event, type};
}

bool mayChangeEntry(const std::optional<User>& user, const EntryOwner& entry) {
    return user && (user->id == entry.authorId || mayManageEvent(user, entry.event));
}

Envelope deleteEntry(Store& store, const std::string& dataDir, const httplib::Request& req,
                     const Session& session) {
    return deleteById(
        store, dataDir, req, session,
        [](sqlite3* db, const std::optional<User>& user, std::int64_t id) -> std::string {
            const auto entry = entryById(db, id);
            if (!entry) return kNoSuchEntry;
            if (!mayChangeEntry(user, *entry)) return kNotYours;
            return {};
        },
        [](sqlite3* db, std::int64_t id) {
            auto files = takeEntryFiles(db, id, /*ofEvent=*/false);
            Statement remove(db, "DELETE FROM live_entries WHERE id = ?");
            remove.bind(1, id).step();
            return files;
        });
}

Envelope editEntry(Store& store, const httplib::Request& req, const Session& session) {
    const auto who = actor(store, session);
    const auto id = positiveNumber(field(req, "id"));
    const std::string body = field(req, "body");
    if (!id || !isUtf8(body)) return Envelope::failure(failure::kBadParameters);
    if (body.size() > kMaxLiveText) return Envelope::failure(kLiveTextTooLong);
    std::string refusal;
    store.withDatabase([&](sqlite3* db) {
        const auto entry = entryById(db, *id);
        if (!entry) {
            refusal = kNoSuchEntry;
            return;
        }
        if (!mayChangeEntry(who.user, *entry)) {
            refusal = kNotYours;
            return;
        }
        // A text entry's text, or any other entry's caption.
        Statement update(db, entry->type == "1"
                                 ? "UPDATE live_entries SET body = ? WHERE id = ?"
                                 : "UPDATE live_entries SET description = ? WHERE id = ?");
        update.bind(1, body).bind(2, *id).step();
    });
    if (!refusal.empty()) return Envelope::failure(refusal);
    return Envelope::success("修改成功", who.session.hash);
}

Envelope addTextEntry(Store& store, const httplib::Request& req, const Session& session) {
    const auto who = actor(store, session);
    const auto liveId = positiveNumber(field(req, "liveid"));
    const std::string body = field(req, "body");
    const auto requestId = requestIdOf(req);
    if (!liveId || body.empty() || !isUtf8(body) || !requestId)
        return Envelope::failure(failure::kBadParameters);
    if (body.size() > kMaxLiveText) return Envelope::failure(kLiveTextTooLong);
    std::string refusal;
    store.withDatabase([&](sqlite3* db) {
        const auto event = eventById(db, *liveId);
        if (!event) {
            refusal = kNoSuchEvent;
            return;
        }
        if (!mayPostTo(who.user, *event)) {
            refusal = kNotYours;
            return;
        }
        // Sent again with its request id: stored the first time.
        if (entryOfRequest(db, *liveId, who.user->id, *requestId)) return;
        Statement insert(db,
                         "INSERT INTO live_entries (liveid, uid, type, body, date, requestid)"
                         " VALUES (?, ?, '1', ?, ?, ?)");
        insert.bind(1, *liveId)
            .bind(2, who.user->id)
            .bind(3, body)
            .bind(4, nowText())
            .bind(5, *requestId)
            .step();
    });
    if (!refusal.empty()) return Envelope::failure(refusal);
    return Envelope::success("发布成功", who.session.hash);
}

}  // namespace

bool isLiveEventPicture(const std::string& name) {
    return name.ends_with(".jpg") &&
           std::any_of(mediaFiles().begin(), mediaFiles().end(),
                       [&](const MediaFile& file) { return name == file.name; });
}

void installLiveEventRoutes(RouteContext& context) {
    Store& store = context.store;
    store.withDatabase([](sqlite3* db) {
        executeSql(db, kSchema);
        prepareEntryRequestIds(db);
        prepareEntryFiles(db);
    });
    // After the comment module made its table; no upload runs yet.
    context.finishing.push_back([&store, dataDir = context.dataDir] {
        store.withDatabase([&dataDir](sqlite3* db) {
            Transaction transaction(db);
            addSampleEvents(db);
            transaction.commit();
            sweepLiveUploads(db, dataDir);
        });
    });

    context.api("GET", "live", [&store](const httplib::Request& req) {
        return eventList(store, req, /*mine=*/false);
    });
    context.api("GET", "live/my", [&store](const httplib::Request& req) {
        return eventList(store, req, /*mine=*/true);
    });
    const std::string dataDir = context.dataDir;
    context.userApi("DELETE", "live",
                    [&store, dataDir](const httplib::Request& req, const Session& session) {
                        return deleteEvent(store, dataDir, req, session);
                    });
    context.api("GET", "live/detail",
                [&store](const httplib::Request& req) { return eventDetail(store, req); });
    context.userApi("DELETE", "live/detail",
                    [&store, dataDir](const httplib::Request& req, const Session& session) {
                        return deleteEntry(store, dataDir, req, session);
                    });
    context.api("GET", "live/detailList",
                [&store](const httplib::Request& req) { return timeline(store, req); });
    context.userApi("POST", "live/editdetail",
                    [&store](const httplib::Request& req, const Session& session) {
                        return editEntry(store, req, session);
                    });
    context.userApi("POST", "live/word",
                    [&store](const httplib::Request& req, const Session& session) {
                        return addTextEntry(store, req, session);
                    });

    const fs::path dir = sharedMediaCache(context.dataDir, kMediaVersion);
    auto maker = std::make_shared<MediaMaker>(
        "live-event media", "making the live-event media",
        [dir](FfmpegRunner& ffmpeg) { return makeMedia(ffmpeg, dir); });
    context.http.Get(R"(/liveevents/([a-z0-9]+\.[a-z0-9]+))",
                     [maker, dir](const httplib::Request& req, httplib::Response& res) {
                         serveMedia(*maker, dir, req, res);
                     });
}

}  // namespace devserver
