// Subscriptions: the column categories a user may subscribe to, the user's subscribed columns in
// the user's own order, and the subscriptions feed.
//
// "cate" (GET) answers the categories [{"catname", "cates": [{"catid", "catname", "type",
// "thumb", "subscribed": "1" | "0"}]}] in their order. "subscribe" (GET) answers the user's
// columns [{"catid", "catname", "type", "thumb"}] in the user's order; PUT adds a column at the
// end ("catid"; the name and type are the store's), DELETE removes one ("catid"), POST
// "subscribe/batch" sets the whole order ("catid[]" once per subscribed column, each exactly
// once). "article/my" answers the user's columns in that order, each with its newest items
// (at most four): [{"catname", "catid", "type", "items"}].
//
// Every request names its user by the session hash and reaches only that user's subscriptions.
// The categories and columns come from sample/columns.json when the tables are first made.

#include "devserver/RouteModules.h"
#include "devserver/RouteSupport.h"
#include "devserver/Statement.h"
#include "devserver/Store.h"

#include <httplib.h>
#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace devserver {
namespace {

using httplib::Request;
using nlohmann::json;

constexpr char kSampleDir[] = ZOVELLE_DEVSERVER_SAMPLE_DIR;
constexpr char kNoSuchColumn[] = "栏目不存在";
constexpr char kNotSubscribed[] = "未订阅该栏目";
constexpr char kOrderMismatch[] = "订阅列表已变化，请刷新后重试";
/// The newest items shown of each subscribed column.
constexpr std::int64_t kItemsPerColumn = 4;

// --- Schema (one block) --------------------------------------------------------------------------

constexpr char kSchema[] = R"(
CREATE TABLE IF NOT EXISTS column_categories (
    id INTEGER PRIMARY KEY,
    catname TEXT NOT NULL,
    position INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS subscribable_columns (
    catid TEXT PRIMARY KEY,
    category_id INTEGER NOT NULL REFERENCES column_categories(id),
    catname TEXT NOT NULL,
    type TEXT NOT NULL,
    thumb TEXT NOT NULL DEFAULT '',
    position INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS subscriptions (
    user_id INTEGER NOT NULL,
    catid TEXT NOT NULL,
    position INTEGER NOT NULL,
    PRIMARY KEY (user_id, catid)
);
)";

/// Fills the categories and columns from sample/columns.json when there are none yet.
void createAndFill(Store& store) {
    store.withDatabase([](sqlite3* db) {
        executeSql(db, kSchema);
        Statement count(db, "SELECT COUNT(*) FROM column_categories");
        if (count.step() && count.integer(0) > 0) return;
        std::ifstream in(std::string(kSampleDir) + "/columns.json", std::ios::binary);
        if (!in) throw std::runtime_error("cannot read sample file columns.json");
        const json categories = json::parse(in);
        Statement addCategory(
            db, "INSERT INTO column_categories (id, catname, position) VALUES (?1, ?2, ?1)");
        Statement addColumn(db,
                            "INSERT INTO subscribable_columns (catid, category_id, catname, type, "
                            "thumb, position) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        std::int64_t categoryId = 0;
        for (const auto& category : categories) {
            ++categoryId;
            addCategory.bind(1, categoryId).bind(2, category.at("catname").get<std::string>());
            addCategory.run();
            std::int64_t position = 0;
            for (const auto& column : category.at("cates")) {
                addColumn.bind(1, column.at("catid").get<std::string>())
                    .bind(2, categoryId)
                    .bind(3, column.at("catname").get<std::string>())
                    .bind(4, column.at("type").get<std::string>())
                    .bind(5, column.value("thumb", std::string()))
                    .bind(6, ++position);
                addColumn.run();
            }
        }
    });
}

// --- Reading ----------------------------------------------------------------------------------

/// The user's subscribed columns in the user's order.
json subscribedColumns(Store& store, std::int64_t userId) {
    json columns = json::array();
    store.withReader([&](sqlite3* db) {
        Statement query(db,
                        "SELECT c.catid, c.catname, c.type, c.thumb FROM subscriptions s JOIN "
                        "subscribable_columns c ON c.catid = s.catid WHERE s.user_id = ?1 "
                        "ORDER BY s.position, s.rowid");
        query.bind(1, userId);
        while (query.step()) {
            columns.push_back({{"catid", query.text(0)},
                               {"catname", query.text(1)},
                               {"type", query.text(2)},
                               {"thumb", query.text(3)}});
        }
    });
    return columns;
}

Envelope listCategories(Store& store, const Session& session) {
    json categories = json::array();
    store.withReader([&](sqlite3* db) {
        Statement query(db,
                        "SELECT k.id, k.catname, c.catid, c.catname, c.type, c.thumb, "
                        "EXISTS (SELECT 1 FROM subscriptions s WHERE s.user_id = ?1 AND s.catid "
                        "= c.catid) FROM column_categories k LEFT JOIN subscribable_columns c ON "
                        "c.category_id = k.id ORDER BY k.position, k.id, c.position, c.catid");
        query.bind(1, session.userId);
        std::int64_t current = -1;
        while (query.step()) {
            if (query.integer(0) != current) {
                current = query.integer(0);
                categories.push_back({{"catname", query.text(1)}, {"cates", json::array()}});
            }
            if (query.text(2).empty()) continue;  // a category without columns
            categories.back()["cates"].push_back({{"catid", query.text(2)},
                                                  {"catname", query.text(3)},
                                                  {"type", query.text(4)},
                                                  {"thumb", query.text(5)},
                                                  {"subscribed", query.integer(6) ? "1" : "0"}});
        }
    });
    return Envelope::success(categories, session.hash);
}

Envelope listSubscriptions(Store& store, const Session& session) {
    return Envelope::success(subscribedColumns(store, session.userId), session.hash);
}

Envelope subscriptionsFeed(Store& store, const Session& session) {
    json feed = json::array();
    for (const auto& column : subscribedColumns(store, session.userId)) {
        const std::string catid = column.at("catid").get<std::string>();
        feed.push_back({{"catname", column.at("catname")},
                        {"catid", catid},
                        {"type", column.at("type")},
                        {"items", json::parse(store.articlePage(catid, 1, kItemsPerColumn))}});
    }
    return Envelope::success(feed, session.hash);
}

// --- Changing -----------------------------------------------------------------------------------

Envelope subscribe(Store& store, const Request& req, const Session& session) {
    const std::string catid = req.get_param_value("catid");
    if (catid.empty()) return Envelope::failure(failure::kBadParameters);
    bool known = false;
    store.withDatabase([&](sqlite3* db) {
        Statement column(db, "SELECT 1 FROM subscribable_columns WHERE catid = ?1");
        column.bind(1, catid);
        known = column.step();
        if (!known) return;
        // A column subscribed again keeps its place.
        Statement add(db,
                      "INSERT OR IGNORE INTO subscriptions (user_id, catid, position) VALUES (?1, "
                      "?2, (SELECT COALESCE(MAX(position), 0) + 1 FROM subscriptions WHERE "
                      "user_id = ?1))");
        add.bind(1, session.userId).bind(2, catid);
        add.run();
    });
    if (!known) return Envelope::failure(kNoSuchColumn);
    return Envelope::success(nullptr, session.hash);
}

Envelope unsubscribe(Store& store, const Request& req, const Session& session) {
    const std::string catid = req.get_param_value("catid");
    if (catid.empty()) return Envelope::failure(failure::kBadParameters);
    int removed = 0;
    store.withDatabase([&](sqlite3* db) {
        Statement remove(db, "DELETE FROM subscriptions WHERE user_id = ?1 AND catid = ?2");
        remove.bind(1, session.userId).bind(2, catid);
        remove.step();
        removed = remove.changes();
    });
    if (removed == 0) return Envelope::failure(kNotSubscribed);
    return Envelope::success(nullptr, session.hash);
}

// The new order names every subscribed column exactly once; anything else (a column missing, one
// twice, one not subscribed) is refused and the stored order stays.
Envelope reorder(Store& store, const Request& req, const Session& session) {
    std::vector<std::string> order;
    const std::size_t count = req.get_param_value_count("catid[]");
    for (std::size_t i = 0; i < count; ++i) order.push_back(req.get_param_value("catid[]", i));
    bool matches = false;
    store.withDatabase([&](sqlite3* db) {
        std::set<std::string> stored;
        Statement current(db, "SELECT catid FROM subscriptions WHERE user_id = ?1");
        current.bind(1, session.userId);
        while (current.step()) stored.insert(current.text(0));
        const std::set<std::string> sent(order.begin(), order.end());
        matches = sent.size() == order.size() && sent == stored;
        if (!matches) return;
        Statement place(db,
                        "UPDATE subscriptions SET position = ?3 WHERE user_id = ?1 AND catid = ?2");
        for (std::size_t i = 0; i < order.size(); ++i) {
            place.bind(1, session.userId)
                .bind(2, order[i])
                .bind(3, static_cast<std::int64_t>(i + 1));
            place.run();
        }
    });
    if (!matches) return Envelope::failure(kOrderMismatch);
    return Envelope::success(nullptr, session.hash);
}

}  // namespace

void installSubscribeRoutes(RouteContext& context) {
    Store& store = context.store;
    createAndFill(store);
    context.userApi("GET", "cate", [&store](const Request&, const Session& session) {
        return listCategories(store, session);
    });
    context.userApi("GET", "subscribe", [&store](const Request&, const Session& session) {
        return listSubscriptions(store, session);
    });
    context.userApi("PUT", "subscribe", [&store](const Request& req, const Session& session) {
        return subscribe(store, req, session);
    });
    context.userApi("DELETE", "subscribe", [&store](const Request& req, const Session& session) {
        return unsubscribe(store, req, session);
    });
    context.userApi("POST", "subscribe/batch",
                    [&store](const Request& req, const Session& session) {
                        return reorder(store, req, session);
                    });
    context.userApi("GET", "article/my", [&store](const Request&, const Session& session) {
        return subscriptionsFeed(store, session);
    });
}

}  // namespace devserver
