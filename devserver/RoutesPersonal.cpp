// The logged-in user's messages and favourites, each list in pages of ten, newest first.
//
// "msg" (GET, "page" from 1) answers {"data": [messages], "page": n}; a message is {"id", "msg",
// "date", "isread"}. PUT "msg" with "id" marks that message read, DELETE "msg" with "id" deletes
// it. "favorite" (GET, "page") answers the array of favourites {"articleid", "type", "catid",
// "title", "date", "url", "thumb"}; adding and removing them are the component routes'.
//
// Every request names its user by the session hash (in the path or as a parameter) and reaches
// only that user's records: another user's message id is answered as unknown.

#include "devserver/RouteModules.h"
#include "devserver/RouteSupport.h"
#include "devserver/Store.h"
#include "devserver/Text.h"

#include <httplib.h>
#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

namespace devserver {
namespace {

using httplib::Request;
using nlohmann::json;

constexpr char kSampleDir[] = ZOVELLE_DEVSERVER_SAMPLE_DIR;
constexpr std::int64_t kPageSize = 10;
constexpr char kNoSuchMessage[] = "消息不存在";
/// The setting that says the sample favourites were added (once, also to an older database).
constexpr char kSampleFavouritesAdded[] = "sampleFavouritesAdded";

bool step(sqlite3* db, sqlite3_stmt* statement) {
    const int result = sqlite3_step(statement);
    if (result != SQLITE_ROW && result != SQLITE_DONE)
        throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db));
    return result == SQLITE_ROW;
}

std::string text(sqlite3_stmt* statement, int column) {
    const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return value != nullptr ? std::string(value) : std::string();
}

void bindText(sqlite3_stmt* statement, int index, const std::string& value) {
    sqlite3_bind_text(statement, index, value.c_str(), static_cast<int>(value.size()),
                      SQLITE_TRANSIENT);
}

// --- Messages -----------------------------------------------------------------------------------

Envelope listMessages(Store& store, const Request& req, const Session& session) {
    const auto page = pageOf(req);
    if (!page) return Envelope::failure(failure::kBadParameters);
    json messages = json::array();
    store.withReader([&](sqlite3* db) {
        sqlite3_stmt* query =
            Store::prepared(db,
                            "SELECT id, msg, date, isread FROM messages WHERE user_id = ?1 "
                            "ORDER BY date DESC, id DESC LIMIT ?2 OFFSET ?3");
        sqlite3_bind_int64(query, 1, session.userId);
        sqlite3_bind_int64(query, 2, kPageSize);
        sqlite3_bind_int64(query, 3, pageOffset(*page, kPageSize));
        while (step(db, query)) {
            messages.push_back({{"id", std::to_string(sqlite3_column_int64(query, 0))},
                                {"msg", text(query, 1)},
                                {"date", text(query, 2)},
                                {"isread", sqlite3_column_int64(query, 3)}});
        }
    });
    return Envelope::success({{"data", messages}, {"page", *page}}, session.hash);
}

// Marks read (PUT) or deletes (DELETE) one of the user's messages.
Envelope changeMessage(Store& store, const Request& req, const Session& session, bool remove) {
    const auto id = positiveNumber(req.get_param_value("id"));
    if (!id) return Envelope::failure(failure::kBadParameters);
    int changed = 0;
    store.withDatabase([&](sqlite3* db) {
        sqlite3_stmt* change = Store::prepared(
            db, remove ? "DELETE FROM messages WHERE id = ?1 AND user_id = ?2"
                       : "UPDATE messages SET isread = 1 WHERE id = ?1 AND user_id = ?2");
        sqlite3_bind_int64(change, 1, *id);
        sqlite3_bind_int64(change, 2, session.userId);
        step(db, change);
        changed = sqlite3_changes(db);
    });
    if (changed == 0) return Envelope::failure(kNoSuchMessage);
    return Envelope::success(nullptr, session.hash);
}

// --- Favourites ---------------------------------------------------------------------------------

Envelope listFavourites(Store& store, const Request& req, const Session& session) {
    const auto page = pageOf(req);
    if (!page) return Envelope::failure(failure::kBadParameters);
    json favourites = json::array();
    store.withReader([&](sqlite3* db) {
        sqlite3_stmt* query = Store::prepared(db,
                                              "SELECT articleid, type, catid, title, url, thumb, "
                                              "created "
                                              "FROM favourites WHERE userid = ?1 ORDER BY created "
                                              "DESC, rowid DESC LIMIT ?2 OFFSET ?3");
        sqlite3_bind_int64(query, 1, session.userId);
        sqlite3_bind_int64(query, 2, kPageSize);
        sqlite3_bind_int64(query, 3, pageOffset(*page, kPageSize));
        while (step(db, query)) {
            favourites.push_back({{"articleid", std::to_string(sqlite3_column_int64(query, 0))},
                                  {"type", text(query, 1)},
                                  {"catid", text(query, 2)},
                                  {"title", asTyped(text(query, 3))},
                                  {"url", text(query, 4)},
                                  {"thumb", text(query, 5)},
                                  {"date", dateText(sqlite3_column_int64(query, 6), false)}});
        }
    });
    return Envelope::success(favourites, session.hash);
}

// The sample favourites of sample/favourites.json, added once (a database from before them gets
// them too; favourites the user removed later do not come back).
void addSampleFavourites(Store& store) {
    if (store.setting(kSampleFavouritesAdded) == "1") return;
    std::ifstream in(std::string(kSampleDir) + "/favourites.json", std::ios::binary);
    if (!in) throw std::runtime_error("cannot read sample file favourites.json");
    const json samples = json::parse(in);
    store.withDatabase([&](sqlite3* db) {
        for (const auto& sample : samples) {
            sqlite3_stmt* insert =
                Store::prepared(db,
                                "INSERT OR IGNORE INTO favourites (userid, articleid, type, catid, "
                                "title, url, thumb, created) "
                                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
            sqlite3_bind_int64(insert, 1, sample.at("user").get<std::int64_t>());
            sqlite3_bind_int64(insert, 2, sample.at("articleid").get<std::int64_t>());
            bindText(insert, 3, sample.at("type").get<std::string>());
            bindText(insert, 4, sample.at("catid").get<std::string>());
            bindText(insert, 5, sample.at("title").get<std::string>());
            bindText(insert, 6, sample.at("url").get<std::string>());
            bindText(insert, 7, sample.at("thumb").get<std::string>());
            sqlite3_bind_int64(insert, 8, sample.at("created").get<std::int64_t>());
            step(db, insert);
        }
    });
    store.setSetting(kSampleFavouritesAdded, "1");
}

}  // namespace

void installPersonalRoutes(RouteContext& context) {
    Store& store = context.store;
    context.userApi("GET", "msg/hasunread", [&store](const Request&, const Session& session) {
        return Envelope::success({{"has", store.unreadMessageCount(session.userId)}}, session.hash);
    });
    context.userApi("GET", "msg", [&store](const Request& req, const Session& session) {
        return listMessages(store, req, session);
    });
    context.userApi("PUT", "msg", [&store](const Request& req, const Session& session) {
        return changeMessage(store, req, session, false);
    });
    context.userApi("DELETE", "msg", [&store](const Request& req, const Session& session) {
        return changeMessage(store, req, session, true);
    });
    context.userApi("GET", "favorite", [&store](const Request& req, const Session& session) {
        return listFavourites(store, req, session);
    });
    // The favourites table is the component routes'; it exists once every module is installed.
    context.finishing.push_back([&store] { addSampleFavourites(store); });
}

}  // namespace devserver
