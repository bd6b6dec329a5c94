// Tip-offs sent by the audience, in pages of ten, newest first.
//
// "clue/list" (GET, "page" from 1, a hash optional) answers the public list: [{"id", "title",
// "date", "click", "imgs"}]. "clue/my" (GET, "page", hash) the user's own, each with its review
// "status" (0 being handled, 1 adopted, 2 not adopted). "clue" GET with "id" answers one of the
// user's own tip-offs {"status", "statustext", "body", "nickname", "location", "date", "imgs"};
// DELETE with "id" deletes one of the user's own. POST "clue" (multipart: "nickname",
// "location", "body", "phone", "requestid" and up to three "filedata[]" JPEG or PNG photos)
// stores a new tip-off, being handled; its photos are taken only when they decode and stored as
// decoded (MediaCheck.h), and served back at "/clue/img/<name>".
//
// The public list, and the public view of one tip-off ("clue/show"), hold the tip-offs the
// editors adopted (status 1) only: one being handled is seen by its sender alone. A tip-off sent
// again with the same "requestid" (a retry after its answer was lost) is stored once and
// answered as the first was. Tip-offs count against the sender's hourly upload allowance
// (Limits). Another user's tip-off is answered as unknown, for reading and deleting alike.

#include "devserver/Limits.h"
#include "devserver/MediaCheck.h"
#include "devserver/RouteModules.h"
#include "devserver/RouteSupport.h"
#include "devserver/Statement.h"
#include "devserver/Store.h"
#include "devserver/Text.h"

#include <httplib.h>
#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace devserver {
namespace {

using httplib::Request;
using nlohmann::json;

constexpr std::int64_t kPageSize = 10;
constexpr std::size_t kMaxPhotos = 3;
constexpr std::size_t kMaxPhotoBytes = 8u << 20;
constexpr std::size_t kMaxTextBytes = 4000;
constexpr std::int64_t kMaxPhotoPixels = 4096 * 4096;
constexpr char kNoSuchClue[] = "爆料不存在";
constexpr char kThanks[] = "爆料成功，感谢您的参与";
constexpr char kImagePrefix[] = "{base}/clue/img/";

constexpr char kSchema[] = R"(
CREATE TABLE IF NOT EXISTS clues (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL,
    title TEXT NOT NULL,
    body TEXT NOT NULL,
    nickname TEXT NOT NULL,
    location TEXT NOT NULL,
    phone TEXT NOT NULL,
    status INTEGER NOT NULL DEFAULT 0,
    click INTEGER NOT NULL DEFAULT 0,
    created INTEGER NOT NULL,
    imgs TEXT NOT NULL DEFAULT '[]',
    request_id TEXT
);
-- The lists walk an index newest first and stop at their page, whatever the table's size.
CREATE INDEX IF NOT EXISTS clues_by_date ON clues (created, id);
CREATE INDEX IF NOT EXISTS clues_by_status ON clues (status, created, id);
CREATE INDEX IF NOT EXISTS clues_by_user ON clues (user_id, created, id);
)";

// One tip-off per request id of a user; after the table, which an older database has without
// "request_id".
constexpr char kRequestIndex[] =
    "CREATE UNIQUE INDEX IF NOT EXISTS clues_request ON clues (user_id, request_id)";

const char* statusText(std::int64_t status) {
    switch (status) {
        case 0:
            return "正在处理";
        case 1:
            return "已采纳";
        default:
            return "未采纳";
    }
}

// The first characters of the text (whole UTF-8 characters), as the tip-off's title.
std::string titleOf(const std::string& body) {
    constexpr std::size_t kTitleChars = 24;
    std::size_t chars = 0;
    std::size_t i = 0;
    while (i < body.size() && chars < kTitleChars) {
        if (body[i] == '\n') break;
        ++i;
        while (i < body.size() && (static_cast<unsigned char>(body[i]) & 0xC0) == 0x80) ++i;
        ++chars;
    }
    return body.substr(0, i);
}

// --- Lists --------------------------------------------------------------------------------------

Envelope listClues(Store& store, const Request& req, bool own) {
    const auto session = sessionOf(store, req);
    if (own && !session) return notLoggedIn();
    const auto page = pageOf(req);
    if (!page) return Envelope::failure(failure::kBadParameters);
    json clues = json::array();
    store.withReader([&](sqlite3* db) {
        Statement query(db, own ? "SELECT id, title, created, click, imgs, status FROM clues "
                                  "WHERE user_id = ?1 ORDER BY created DESC, id DESC "
                                  "LIMIT ?2 OFFSET ?3"
                                : "SELECT id, title, created, click, imgs, status FROM clues "
                                  "WHERE status = 1 AND ?1 = ?1 ORDER BY created DESC, id DESC "
                                  "LIMIT ?2 OFFSET ?3");
        query.bind(1, own ? session->userId : std::int64_t{0})
            .bind(2, kPageSize)
            .bind(3, pageOffset(*page, kPageSize));
        while (query.step()) {
            json clue = {{"id", std::to_string(query.integer(0))},
                         {"title", asTyped(query.view(1))},
                         {"date", dateText(query.integer(2))},
                         {"click", std::to_string(query.integer(3))},
                         {"imgs", json::parse(query.text(4))}};
            if (own) clue["status"] = query.integer(5);
            clues.push_back(std::move(clue));
        }
    });
    if (!session) return Envelope::success(clues);
    return Envelope::success(clues, session->hash);
}

// --- One tip-off --------------------------------------------------------------------------------

Envelope showClue(Store& store, const Request& req, const Session& session) {
    const auto id = positiveNumber(req.get_param_value("id"));
    if (!id) return Envelope::failure(failure::kBadParameters);
    std::optional<json> clue;
    store.withReader([&](sqlite3* db) {
        Statement query(db,
                        "SELECT status, body, nickname, location, created, imgs FROM clues "
                        "WHERE id = ?1 AND user_id = ?2");
        query.bind(1, *id).bind(2, session.userId);
        if (!query.step()) return;
        clue =
            json{{"status", query.integer(0)},         {"statustext", statusText(query.integer(0))},
                 {"body", asTyped(query.view(1))},     {"nickname", asTyped(query.view(2))},
                 {"location", asTyped(query.view(3))}, {"date", dateText(query.integer(4), false)},
                 {"imgs", json::parse(query.text(5))}};
    });
    if (!clue) return Envelope::failure(kNoSuchClue);
    return Envelope::success(*clue, session.hash);
}

// The text as HTML text: the tip-off's body goes into the article page's content as it was typed.
std::string htmlText(const std::string& text) {
    std::string html;
    html.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                html += "&amp;";
                break;
            case '<':
                html += "&lt;";
                break;
            case '>':
                html += "&gt;";
                break;
            case '"':
                html += "&quot;";
                break;
            case '\'':
                html += "&#39;";
                break;
            default:
                html += c;
        }
    }
    return html;
}

// What a user typed as HTML text that shows it as typed: a "{" as its character reference too, so
// that no placeholder of the server's addresses is read in it.
std::string typedHtml(const std::string& text) {
    std::string html;
    for (const char c : htmlText(text)) {
        if (c == '{')
            html += "&#123;";
        else
            html += c;
    }
    return html;
}

}  // namespace

std::optional<json> publicClueAsArticle(Store& store, std::int64_t id) {
    std::optional<json> article;
    store.withReader([&](sqlite3* db) {
        Statement query(db,
                        "SELECT title, body, created, imgs FROM clues WHERE id = ?1 AND "
                        "status = 1");
        query.bind(1, id);
        if (!query.step()) return;
        std::string content = "<p>" + typedHtml(query.text(1)) + "</p>";
        for (const auto& picture : json::parse(query.text(3))) {
            if (picture.is_string()) content += "<p><img src=\"" + htmlText(picture) + "\"></p>";
        }
        article = json{{"id", std::to_string(id)},        {"type", "clue"},
                       {"title", asTyped(query.view(0))}, {"date", dateText(query.integer(2))},
                       {"copyfrom", "网友爆料"},          {"content", std::move(content)}};
    });
    return article;
}

namespace {

// Removes the photos of a tip-off that were uploaded with it.
void removePhotos(const std::filesystem::path& folder, const json& imgs) {
    for (const auto& url : imgs) {
        if (!url.is_string()) continue;
        const std::string text = url.get<std::string>();
        if (!text.starts_with(kImagePrefix)) continue;
        const std::string name = text.substr(sizeof(kImagePrefix) - 1);
        std::error_code ignored;
        if (isStoredPictureName(name)) std::filesystem::remove(folder / name, ignored);
    }
}

Envelope deleteClue(Store& store, const std::filesystem::path& folder, const Request& req,
                    const Session& session) {
    const auto id = positiveNumber(req.get_param_value("id"));
    if (!id) return Envelope::failure(failure::kBadParameters);
    std::optional<std::string> imgs;
    store.withDatabase([&](sqlite3* db) {
        Statement find(db, "SELECT imgs FROM clues WHERE id = ?1 AND user_id = ?2");
        find.bind(1, *id).bind(2, session.userId);
        if (!find.step()) return;
        imgs = find.text(0);
        Statement remove(db, "DELETE FROM clues WHERE id = ?1 AND user_id = ?2");
        remove.bind(1, *id).bind(2, session.userId).step();
    });
    if (!imgs) return Envelope::failure(kNoSuchClue);
    removePhotos(folder, json::parse(*imgs));  // the photos that were uploaded with it go too
    return Envelope::success(nullptr, session.hash);
}

// --- Upload -------------------------------------------------------------------------------------

bool storedBefore(Store& store, std::int64_t userId, const std::string& requestId) {
    bool found = false;
    store.withReader([&](sqlite3* db) {
        Statement find(db, "SELECT 1 FROM clues WHERE user_id = ?1 AND request_id = ?2");
        find.bind(1, userId).bind(2, requestId);
        found = find.step();
    });
    return found;
}

// Where tip-off photos are kept, and what decodes them.
struct Photos {
    std::filesystem::path folder;
    FfmpegRunner ffmpeg{"tip-off photos", "decoding a tip-off photo"};
};

Envelope postClue(Store& store, Limits& limits, Photos& photos, const Request& req,
                  const Session& session) {
    const auto requestId = requestIdOf(req);
    if (!requestId) return Envelope::failure(failure::kBadParameters);
    // A retry of a tip-off already stored: the answer the first one had.
    if (!requestId->empty() && storedBefore(store, session.userId, *requestId))
        return Envelope::success(kThanks, session.hash);
    const std::string nickname = field(req, "nickname");
    const std::string location = field(req, "location");
    const std::string body = field(req, "body");
    const std::string phone = field(req, "phone");
    if (nickname.empty()) return Envelope::failure("请输入您的真实姓名");
    if (phone.empty()) return Envelope::failure("请输入手机号");
    if (location.empty()) return Envelope::failure("请选择地点");
    if (body.empty()) return Envelope::failure("请输入爆料内容");
    if (nickname.size() > 200 || location.size() > 200 || phone.size() > 40 ||
        body.size() > kMaxTextBytes)
        return Envelope::failure("内容过长");

    const auto [first, last] = req.files.equal_range("filedata[]");
    if (static_cast<std::size_t>(std::distance(first, last)) > kMaxPhotos)
        return Envelope::failure("最多上传3张图片");
    std::size_t bytes = nickname.size() + location.size() + body.size() + phone.size();
    for (auto it = first; it != last; ++it) {
        const auto& file = it->second;
        if (file.content.size() > kMaxPhotoBytes || !looksLikePicture(file.content))
            return Envelope::failure("图片无效");
        bytes += file.content.size();
    }
    if (auto refused = limits.takeUpload(session.userId, uploads::kTipOff, bytes))
        return Envelope::failure(std::move(*refused));

    // What was decoded is kept, encoded again: nothing else the upload held is served.
    StoredFiles files(photos.folder);
    json imgs = json::array();
    for (auto it = first; it != last; ++it) {
        const auto photo =
            storeDecodedPicture(photos.ffmpeg, it->second.content, photos.folder, kMaxPhotoPixels);
        if (!photo) return Envelope::failure("图片无效");
        imgs.push_back(kImagePrefix + files.add(photo->name));
    }
    bool stored = false;
    store.withDatabase([&](sqlite3* db) {
        // The same id sent twice at once: the one stored first stays, and both are answered
        // as stored.
        Statement insert(db,
                         "INSERT OR IGNORE INTO clues (user_id, title, body, nickname, location, "
                         "phone, status, created, imgs, request_id) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, ?7, ?8, NULLIF(?9, ''))");
        insert.bind(1, session.userId)
            .bind(2, titleOf(body))
            .bind(3, body)
            .bind(4, nickname)
            .bind(5, location)
            .bind(6, phone)
            .bind(7, static_cast<std::int64_t>(std::time(nullptr)))
            .bind(8, imgs.dump())
            .bind(9, *requestId)
            .step();
        stored = insert.changes() == 1;
    });
    if (stored) files.keep();
    return Envelope::success(kThanks, session.hash);
}

// --- Samples ------------------------------------------------------------------------------------

// Thirty tip-offs of users 1 and 2, each user's in every review state, eighteen of them adopted
// (two pages of the public list), with none to three sample photos.
void addSampleClues(Store& store) {
    bool empty = true;
    store.withReader([&](sqlite3* db) {
        Statement count(db, "SELECT COUNT(*) FROM clues");
        if (count.step()) empty = count.integer(0) == 0;
    });
    if (!empty) return;
    const char* places[] = {"济南", "青岛", "烟台", "潍坊"};
    const char* pictures[] = {"{base}/img/gallery1.png", "{base}/img/gallery2.png",
                              "{base}/img/gallery3.png"};
    const std::int64_t now = std::time(nullptr);
    store.withDatabase([&](sqlite3* db) {
        for (int i = 1; i <= 30; ++i) {
            json imgs = json::array();
            for (int k = 0; k < i % 4; ++k) imgs.push_back(pictures[k]);
            const std::string body = "第" + std::to_string(i) + "条爆料：" + places[i % 4] +
                                     "市区一路段积水严重，车辆通行缓慢，请有关部门尽快处理。";
            Statement insert(db,
                             "INSERT INTO clues (user_id, title, body, nickname, location, phone, "
                             "status, click, created, imgs) "
                             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
            insert.bind(1, std::int64_t{i % 2 == 0 ? 1 : 2})
                .bind(2, titleOf(body))
                .bind(3, body)
                .bind(4, i % 2 == 0 ? std::string("张先生") : std::string("李女士"))
                .bind(5, std::string(places[i % 4]))
                .bind(6, std::string("1380000000") + std::to_string(i % 2 == 0 ? 1 : 2))
                .bind(7, std::int64_t{i % 5 == 3   ? 0
                                      : i % 5 == 4 ? 2
                                                   : 1})
                .bind(8, std::int64_t{i * 7})
                .bind(9, now - std::int64_t{i} * 3600)
                .bind(10, imgs.dump())
                .step();
        }
    });
}

}  // namespace

void installClueRoutes(RouteContext& context) {
    Store& store = context.store;
    store.withDatabase([](sqlite3* db) {
        executeSql(db, kSchema);
        Statement column(db,
                         "SELECT COUNT(*) FROM pragma_table_info('clues') WHERE name = "
                         "'request_id'");
        if (column.step() && column.integer(0) == 0)
            executeSql(db, "ALTER TABLE clues ADD COLUMN request_id TEXT");
        executeSql(db, kRequestIndex);
    });
    addSampleClues(store);
    Limits& limits = context.limits;
    const std::filesystem::path folder = std::filesystem::path(context.dataDir) / "clues";
    auto photos = std::make_shared<Photos>(folder);
    // Photos that no tip-off shows, left by an upload cut short.
    store.withReader([&folder](sqlite3* db) {
        std::set<std::string> shown;
        Statement clues(db, "SELECT imgs FROM clues WHERE imgs <> '[]'");
        while (clues.step()) {
            for (const auto& url : json::parse(clues.text(0), nullptr, false)) {
                if (url.is_string() && url.get<std::string>().starts_with(kImagePrefix))
                    shown.insert(url.get<std::string>().substr(sizeof(kImagePrefix) - 1));
            }
        }
        sweepUploads(folder, [&shown](const std::string& name) { return shown.contains(name); });
    });
    context.api("GET", "clue/list",
                [&store](const Request& req) { return listClues(store, req, false); });
    context.api("GET", "clue/my",
                [&store](const Request& req) { return listClues(store, req, true); });
    context.userApi("GET", "clue", [&store](const Request& req, const Session& session) {
        return showClue(store, req, session);
    });
    context.userApi("DELETE", "clue", [&store, folder](const Request& req, const Session& session) {
        return deleteClue(store, folder, req, session);
    });
    context.userApi("POST", "clue",
                    [&store, &limits, photos](const Request& req, const Session& session) {
                        return postClue(store, limits, *photos, req, session);
                    });
    // Three photos and the texts around them.
    context.upload("clue", kMaxPhotos * kMaxPhotoBytes + (64u << 10));
    context.http.Get(R"(/clue/img/([^/]+))", [folder](const Request& req, httplib::Response& res) {
        const std::string name = req.matches[1];
        if (!isStoredPictureName(name)) {
            res.status = 404;
            return;
        }
        serveFile(req, folder / name, storedFileType(name), res);
    });
}

}  // namespace devserver
