// Programme pages: the programme videos ("video"), the episodes of the video programme columns
// ("video/list"), the audio programmes ("radio") and the programmes of the audio columns
// ("radio/list"). The catalogue is made in code: the videos of the news lists' video strips
// (columns "12" and "13"), six episodes in each recommended video column (101 to 107) and seven
// programmes in each recommended audio column (201 to 206). Videos alternate between the HLS
// programme and the MP4, audio programmes between the MP3 and the AAC of the media routes; the
// strip video 2115 and the last programme of column 206 link a medium that does not exist.
//
// Every programme is also a row of the articles table (under a column name of its own, so that
// no news list shows it), so that likes and comments work on it as on articles; its counts are
// read from there.

#include "devserver/RouteModules.h"
#include "devserver/RouteSupport.h"
#include "devserver/Statement.h"
#include "devserver/Store.h"
#include "devserver/Text.h"

#include <httplib.h>
#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace devserver {
namespace {

using httplib::Request;
using nlohmann::json;

constexpr std::int64_t kVideoPageSize = 4;
constexpr std::int64_t kAudioPageSize = 5;
constexpr std::int64_t kPositionBase = 900000;       // after every sample item of the other modules
constexpr std::int64_t kFirstDateline = 1764590400;  // 2025-12-01 12:00 UTC
constexpr char kNoSuchProgramme[] = "节目不存在";

const char* const kVideoTitles[] = {"城市早高峰", "老街新貌",   "泉城夜色", "田野里的春天",
                                    "非遗传承人", "社区运动会", "山村课堂"};
const char* const kAudioTitles[] = {"清晨问候", "新闻速递",   "经典回放", "听众来信",
                                    "城市故事", "健康小贴士", "晚安曲"};

struct Programme {
    std::int64_t id = 0;
    std::string catid;
    std::string catname;
    std::string type;  // "video" or "radio"
    std::string title;
    std::string thumb;
    std::string fileurl;
    std::int64_t dateline = 0;
};

std::vector<Programme> makeCatalogue() {
    static const char* const kVideoColumns[][2] = {
        {"101", "新闻联播"}, {"102", "天气早知道"}, {"103", "生活帮"},  {"104", "拉呱"},
        {"105", "齐鲁文化"}, {"106", "体育快报"},   {"107", "乡村季风"}};
    static const char* const kAudioColumns[][2] = {{"201", "早安新闻"},   {"202", "午间快车"},
                                                   {"203", "音乐时光"},   {"204", "故事会"},
                                                   {"205", "健康加油站"}, {"206", "夜色温柔"}};
    // The strips' videos 2104 to 2115, titled as the tiles of the news lists that link them
    // (sample/news.json).
    static const char* const kStripTitles[] = {
        "地铁新线试乘",     "泉水人家",       "夜色中的大桥", "校园里的运动会",
        "山路上的骑行者",   "港口的吊车",     "田间的收割机", "早市里的烟火气",
        "海边的第一缕阳光", "老手艺人的一天", "地铁新线试乘", "泉水人家"};
    std::vector<Programme> all;
    const auto thumb = [](std::int64_t n) {
        return "{base}/img/thumb" + std::to_string(n % 8 + 1) + ".png";
    };
    // The headline list's strip.
    all.push_back({2001, "12", "视频", "video", "早高峰的地铁站", "{base}/img/thumb7.png",
                   "{base}/media/programme.mp4", kFirstDateline});
    all.push_back({2002, "12", "视频", "video", "老街里的手工面馆", "{base}/img/thumb8.png",
                   "{base}/media/vod/index.m3u8", kFirstDateline + 3600});
    all.push_back({2003, "13", "音乐", "video", "湖畔音乐会精彩片段", "{base}/img/thumb3.png",
                   "{base}/media/programme.mp4", kFirstDateline + 7200});
    // The strips of the other channels.
    for (std::int64_t id = 2104; id <= 2115; ++id) {
        const std::int64_t k = id - 2104;
        all.push_back({id, "12", "视频", "video", kStripTitles[k], thumb(k),
                       id == 2115    ? "{base}/media/gone/index.m3u8"
                       : id % 2 == 0 ? "{base}/media/programme.mp4"
                                     : "{base}/media/vod/index.m3u8",
                       kFirstDateline + k * 86400});
    }
    for (const auto& column : kVideoColumns) {
        const std::int64_t cat = std::stoll(column[0]);
        for (std::int64_t k = 1; k <= 6; ++k) {
            all.push_back(
                {cat * 100 + k, column[0], column[1], "video",
                 std::string(column[1]) + " 第" + std::to_string(k) + "期 " +
                     kVideoTitles[(cat + k) % 7],
                 thumb(cat + k),
                 k % 2 == 1 ? "{base}/media/programme.mp4" : "{base}/media/vod/index.m3u8",
                 kFirstDateline + (10 - k) * 86400});
        }
    }
    for (const auto& column : kAudioColumns) {
        const std::int64_t cat = std::stoll(column[0]);
        for (std::int64_t k = 1; k <= 7; ++k) {
            const bool missing = cat == 206 && k == 7;
            all.push_back({cat * 100 + k, column[0], column[1], "radio",
                           std::string(column[1]) + " 第" + std::to_string(k) + "期 " +
                               kAudioTitles[(cat + k) % 7],
                           thumb(cat + k),
                           missing      ? "{base}/media/gone.mp3"
                           : k % 2 == 1 ? "{base}/media/programme.mp3"
                                        : "{base}/media/programme.m4a",
                           kFirstDateline + (10 - k) * 86400});
        }
    }
    return all;
}

const std::vector<Programme>& catalogue() {
    static const std::vector<Programme> all = makeCatalogue();
    return all;
}

const Programme* find(std::int64_t id, const std::string& type) {
    for (const Programme& p : catalogue()) {
        if (p.id == id && p.type == type) return &p;
    }
    return nullptr;
}

std::vector<const Programme*> column(const std::string& catid, const std::string& type) {
    std::vector<const Programme*> items;
    for (const Programme& p : catalogue()) {
        if (p.catid == catid && p.type == type) items.push_back(&p);
    }
    return items;
}

// The programme as the lists and pages show it, with its counts from the articles table.
json record(Store& store, const Programme& p) {
    std::int64_t likes = 0;
    std::int64_t comments = 0;
    store.withReader([&](sqlite3* db) {
        Statement read(db, "SELECT likenum, commentnum FROM articles WHERE id = ?1");
        read.bind(1, p.id);
        if (read.step()) {
            likes = read.integer(0);
            comments = read.integer(1);
        }
    });
    const std::string id = std::to_string(p.id);
    return {{"id", id},
            {"catid", p.catid},
            {"catname", p.catname},
            {"type", p.type},
            {"title", p.title},
            {"thumb", p.thumb},
            {"fileurl", p.fileurl},
            {"date", dateText(p.dateline, false)},
            {"likenum", std::to_string(likes)},
            {"commentnum", std::to_string(comments)},
            {"liked", "0"},
            {"shareurl", "{base}/web/share.html?id=" + id},
            {"description", p.title + "。本台节目，欢迎收看收听。"}};
}

// One page (from 1) of a column; an empty array past its end.
json page(Store& store, const std::string& catid, const std::string& type, std::int64_t number,
          std::int64_t size) {
    const auto items = column(catid, type);
    json data = json::array();
    const std::int64_t first = pageOffset(number, size);
    for (std::int64_t i = first; i - first < size && i < static_cast<std::int64_t>(items.size());
         ++i)
        data.push_back(record(store, *items[static_cast<std::size_t>(i)]));
    return data;
}

// Adds the programmes to the articles table once, so that likes and comments find them.
void addProgrammeRows(sqlite3* db) {
    Transaction transaction(db);
    Statement row(db,
                  "INSERT OR IGNORE INTO articles (id, catid, position, type, title, likenum, "
                  "commentnum, fields) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    std::int64_t position = kPositionBase;
    for (const Programme& p : catalogue()) {
        const json fields = {{"thumb", p.thumb},
                             {"date", dateText(p.dateline, false)},
                             {"catname", p.catname},
                             {"description", p.title}};
        row.bind(1, p.id)
            .bind(2, "programme:" + p.catid)
            .bind(3, position++)
            .bind(4, p.type)
            .bind(5, p.title)
            .bind(6, (p.id * 7) % 50)
            .bind(7, (p.id * 3) % 20)
            .bind(8, fields.dump());
        row.run();
    }
    transaction.commit();
}

Envelope listPage(Store& store, const Request& req, const std::string& type, std::int64_t size) {
    const auto number = pageOf(req);
    const std::string catid = req.get_param_value("catid");
    if (!number || catid.empty()) return Envelope::failure(failure::kBadParameters);
    return Envelope::success(page(store, catid, type, *number, size));
}

}  // namespace

void installProgrammeRoutes(RouteContext& context) {
    Store& store = context.store;
    store.withDatabase(addProgrammeRows);

    // VideoDetail: the video with its publication time, source and up to four suggestions (the
    // other videos of its column).
    context.api("GET", "video", [&store](const Request& req) {
        const auto id = positiveNumber(req.get_param_value("id"));
        const Programme* p = id ? find(*id, "video") : nullptr;
        if (!p) return Envelope::failure(kNoSuchProgramme);
        json data = record(store, *p);
        data["dateline"] = p->dateline;
        data["copyfrom"] = "本台" + p->catname;
        json suggests = json::array();
        for (const Programme* other : column(p->catid, "video")) {
            if (other->id == p->id || suggests.size() == 4) continue;
            json s = record(store, *other);
            suggests.push_back({{"id", s["id"]},
                                {"catid", s["catid"]},
                                {"title", s["title"]},
                                {"thumb", s["thumb"]},
                                {"date", s["date"]},
                                {"fileurl", s["fileurl"]}});
        }
        data["suggests"] = std::move(suggests);
        return Envelope::success(std::move(data));
    });
    context.api("GET", "video/list", [&store](const Request& req) {
        return listPage(store, req, "video", kVideoPageSize);
    });

    // An audio programme with the first page of its column as its related programmes; a hash
    // that names no session is refused, none at all reads as a guest.
    context.api("GET", "radio", [&store](const Request& req) {
        const auto id = positiveNumber(req.get_param_value("id"));
        const Programme* p = id ? find(*id, "radio") : nullptr;
        if (!p) return Envelope::failure(kNoSuchProgramme);
        std::optional<std::string> hash;
        json data = record(store, *p);
        if (req.has_param("hash") && !req.get_param_value("hash").empty()) {
            const auto session = sessionOf(store, req);
            if (!session) return notLoggedIn();
            markForReader(store, data, session->userId);
            hash = session->hash;
        }
        data["suggests"] = page(store, p->catid, "radio", 1, kAudioPageSize);
        return Envelope::success(std::move(data), hash);
    });
    context.api("GET", "radio/list", [&store](const Request& req) {
        return listPage(store, req, "radio", kAudioPageSize);
    });
}

}  // namespace devserver
