// Likes and favourites of the shared content components; comments join below in their own
// section. Each user likes an article at most once; the article's like count follows.

#include "devserver/RouteModules.h"
#include "devserver/RouteSupport.h"
#include "devserver/Statement.h"
#include "devserver/Store.h"

#include <httplib.h>
#include <sqlite3.h>

#include <charconv>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace devserver {

namespace {

using httplib::Request;
using nlohmann::json;

// --- Shared helpers ------------------------------------------------------------------------------

std::optional<std::int64_t> parseId(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1) {
        return std::nullopt;
    }
    return value;
}

// --- Likes ("article/like") ----------------------------------------------------------------------

constexpr char kLikesSchema[] = R"(
CREATE TABLE IF NOT EXISTS article_likes (
    userid INTEGER NOT NULL,
    articleid INTEGER NOT NULL,
    PRIMARY KEY (userid, articleid)
))";

// PUT likes, DELETE unlikes; both answer the article's like count. Liking twice, or unliking
// an article the user does not like, changes nothing and answers the count as it is.
Envelope changeLike(Store& store, const Request& req, const Session& session, bool like) {
    const auto id = parseId(req.get_param_value("id"));
    if (!id) {
        return Envelope::failure(failure::kBadParameters);
    }
    if (!store.articleDetail(*id)) {
        return Envelope::failure(failure::kNoSuchArticle);
    }
    std::int64_t count = 0;
    store.withDatabase([&](sqlite3* db) {
        Statement change(
            db, like ? "INSERT OR IGNORE INTO article_likes (userid, articleid) VALUES (?1, ?2)"
                     : "DELETE FROM article_likes WHERE userid = ?1 AND articleid = ?2");
        change.bind(1, session.userId).bind(2, *id).step();
        if (change.changes() > 0) {
            Statement update(
                db, like ? "UPDATE articles SET likenum = likenum + 1 WHERE id = ?1"
                         : "UPDATE articles SET likenum = MAX(likenum - 1, 0) WHERE id = ?1");
            update.bind(1, *id).step();
        }
        Statement read(db, "SELECT likenum FROM articles WHERE id = ?1");
        read.bind(1, *id);
        if (read.step()) count = read.integer(0);
    });
    return Envelope::success(count, session.hash);
}

void installLikeRoutes(RouteContext& context) {
    context.store.withDatabase([](sqlite3* db) { executeSql(db, kLikesSchema); });
    Store& store = context.store;
    context.userApi("PUT", "article/like", [&store](const Request& req, const Session& session) {
        return changeLike(store, req, session, true);
    });
    context.userApi("DELETE", "article/like", [&store](const Request& req, const Session& session) {
        return changeLike(store, req, session, false);
    });
}

// --- Favourites ("favorite") ---------------------------------------------------------------------

// A favourite is one item of one kind: live events and articles number their items apart, so a
// live event and an article may share an id. The kind follows from the stored type: "live" is a
// live event, every other type (articles, video articles, galleries) an item of the articles.
constexpr char kFavouritesTable[] = R"(
CREATE TABLE favourites (
    userid INTEGER NOT NULL,
    articleid INTEGER NOT NULL,
    type TEXT NOT NULL,
    catid TEXT NOT NULL,
    title TEXT NOT NULL,
    url TEXT NOT NULL,
    created INTEGER NOT NULL,
    thumb TEXT NOT NULL DEFAULT '',
    kind TEXT GENERATED ALWAYS AS (CASE type WHEN 'live' THEN 'live' ELSE 'article' END) VIRTUAL
))";
constexpr char kFavouritesKey[] =
    "CREATE UNIQUE INDEX IF NOT EXISTS favourites_key ON favourites (userid, kind, articleid)";

bool hasColumn(sqlite3* db, const char* table, const char* column) {
    Statement columns(db, "SELECT COUNT(*) FROM pragma_table_info(?1) WHERE name = ?2");
    columns.bind(1, std::string(table)).bind(2, std::string(column));
    return columns.step() && columns.integer(0) > 0;
}

// Makes the favourites table, or brings one of an earlier schema up to date: tables made before
// the "thumb" column get it, and tables keyed by user and id alone are copied into the table
// keyed by user, kind and id (their rows, in their order, stay as they were).
void prepareFavourites(sqlite3* db) {
    if (!hasColumn(db, "favourites", "userid")) {
        executeSql(db, kFavouritesTable);
    } else if (!hasColumn(db, "favourites", "kind")) {
        if (!hasColumn(db, "favourites", "thumb"))
            executeSql(db, "ALTER TABLE favourites ADD COLUMN thumb TEXT NOT NULL DEFAULT ''");
        Transaction transaction(db);
        executeSql(db, "ALTER TABLE favourites RENAME TO favourites_by_id");
        executeSql(db, kFavouritesTable);
        executeSql(db,
                   "INSERT INTO favourites (userid, articleid, type, catid, title, url, "
                   "created, thumb) SELECT userid, articleid, type, catid, title, url, "
                   "created, thumb FROM favourites_by_id ORDER BY rowid");
        executeSql(db, "DROP TABLE favourites_by_id");
        transaction.commit();
    }
    executeSql(db, kFavouritesKey);
}

// The kind of a favourite named by its type; a request without a type (the article page and the
// photo browser send none) means an item of the articles.
std::string favouriteKind(const std::string& type) {
    return type == "live" ? "live" : "article";
}

// POST adds (or refreshes) a favourite: articleid, title, catid, type, url and (for live events)
// thumb. Favourites may be live events as well as articles, so the id is not looked up.
Envelope addFavourite(Store& store, const Request& req, const Session& session) {
    const auto id = parseId(req.get_param_value("articleid"));
    if (!id) {
        return Envelope::failure(failure::kBadParameters);
    }
    store.withDatabase([&](sqlite3* db) {
        Statement insert(
            db,
            "INSERT OR REPLACE INTO favourites (userid, articleid, type, catid, title, url, "
            "created, thumb) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, strftime('%s', 'now'), ?7)");
        insert.bind(1, session.userId)
            .bind(2, *id)
            .bind(3, req.get_param_value("type"))
            .bind(4, req.get_param_value("catid"))
            .bind(5, req.get_param_value("title"))
            .bind(6, req.get_param_value("url"))
            .bind(7, req.get_param_value("thumb"))
            .step();
    });
    return Envelope::success(nullptr, session.hash);
}

// DELETE removes a favourite by articleid and type (its kind); removing one that is not there
// succeeds.
Envelope removeFavourite(Store& store, const Request& req, const Session& session) {
    const auto id = parseId(req.get_param_value("articleid"));
    if (!id) {
        return Envelope::failure(failure::kBadParameters);
    }
    store.withDatabase([&](sqlite3* db) {
        Statement remove(
            db, "DELETE FROM favourites WHERE userid = ?1 AND kind = ?2 AND articleid = ?3");
        remove.bind(1, session.userId)
            .bind(2, favouriteKind(req.get_param_value("type")))
            .bind(3, *id)
            .step();
    });
    return Envelope::success(nullptr, session.hash);
}

void installFavouriteRoutes(RouteContext& context) {
    context.store.withDatabase(prepareFavourites);
    Store& store = context.store;
    context.userApi("POST", "favorite", [&store](const Request& req, const Session& session) {
        return addFavourite(store, req, session);
    });
    context.userApi("DELETE", "favorite", [&store](const Request& req, const Session& session) {
        return removeFavourite(store, req, session);
    });
}

}  // namespace

void markForReader(Store& store, json& detail, std::int64_t userId) {
    const auto id = parseId(detail.value("id", std::string()));
    if (!id) {
        return;
    }
    bool liked = false;
    bool favorited = false;
    store.withDatabase([&](sqlite3* db) {
        Statement like(db, "SELECT 1 FROM article_likes WHERE userid = ?1 AND articleid = ?2");
        liked = like.bind(1, userId).bind(2, *id).step();
        Statement favourite(db,
                            "SELECT 1 FROM favourites WHERE userid = ?1 AND kind = 'article' AND "
                            "articleid = ?2");
        favorited = favourite.bind(1, userId).bind(2, *id).step();
    });
    detail["liked"] = liked ? "1" : "0";
    detail["favorited"] = favorited ? "1" : "0";
}

void installComponentRoutes(RouteContext& context) {
    installLikeRoutes(context);
    installFavouriteRoutes(context);
}

}  // namespace devserver
