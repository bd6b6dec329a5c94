// Likes and favourites of the shared content components; comments join below in their own
// section. Each user likes an article at most once; the article's like count follows.

#include "devserver/RouteModules.h"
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
Envelope changeLike(Store& store, const Request& req, bool like) {
    const auto id = parseId(req.get_param_value("id"));
    if (!id) {
        return Envelope::failure(failure::kBadParameters);
    }
    if (!store.articleDetail(*id)) {
        return Envelope::failure(failure::kNoSuchArticle);
    }
    const auto session = store.authenticate(req.get_param_value("hash"), /*renew=*/true);
    if (!session) {
        return Envelope::failure(failure::kHashMismatch);
    }
    std::int64_t count = 0;
    store.withDatabase([&](sqlite3* db) {
        Statement change(
            db, like ? "INSERT OR IGNORE INTO article_likes (userid, articleid) VALUES (?1, ?2)"
                     : "DELETE FROM article_likes WHERE userid = ?1 AND articleid = ?2");
        change.bind(1, session->userId).bind(2, *id).step();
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
    return Envelope::success(count, session->hash);
}

void installLikeRoutes(RouteContext& context) {
    context.store.withDatabase([](sqlite3* db) { executeSql(db, kLikesSchema); });
    Store& store = context.store;
    context.api("PUT", "article/like",
                [&store](const Request& req) { return changeLike(store, req, true); });
    context.api("DELETE", "article/like",
                [&store](const Request& req) { return changeLike(store, req, false); });
}

// --- Favourites ("favorite") ---------------------------------------------------------------------

constexpr char kFavouritesSchema[] = R"(
CREATE TABLE IF NOT EXISTS favourites (
    userid INTEGER NOT NULL,
    articleid INTEGER NOT NULL,
    type TEXT NOT NULL,
    catid TEXT NOT NULL,
    title TEXT NOT NULL,
    url TEXT NOT NULL,
    created INTEGER NOT NULL,
    thumb TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (userid, articleid)
))";

// Whether the favourites table has its "thumb" column (tables made before it do not).
bool hasThumbColumn(sqlite3* db) {
    Statement columns(db,
                      "SELECT COUNT(*) FROM pragma_table_info('favourites') WHERE name = 'thumb'");
    return columns.step() && columns.integer(0) > 0;
}

// POST adds (or refreshes) a favourite: articleid, title, catid, type, url and (for live events)
// thumb. Favourites may be live events as well as articles, so the id is not looked up.
Envelope addFavourite(Store& store, const Request& req) {
    const auto id = parseId(req.get_param_value("articleid"));
    if (!id) {
        return Envelope::failure(failure::kBadParameters);
    }
    const auto session = store.authenticate(req.get_param_value("hash"), /*renew=*/true);
    if (!session) {
        return Envelope::failure(failure::kHashMismatch);
    }
    store.withDatabase([&](sqlite3* db) {
        Statement insert(
            db,
            "INSERT OR REPLACE INTO favourites (userid, articleid, type, catid, title, url, "
            "created, thumb) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, strftime('%s', 'now'), ?7)");
        insert.bind(1, session->userId)
            .bind(2, *id)
            .bind(3, req.get_param_value("type"))
            .bind(4, req.get_param_value("catid"))
            .bind(5, req.get_param_value("title"))
            .bind(6, req.get_param_value("url"))
            .bind(7, req.get_param_value("thumb"))
            .step();
    });
    return Envelope::success(nullptr, session->hash);
}

// DELETE removes a favourite by articleid; removing one that is not there succeeds.
Envelope removeFavourite(Store& store, const Request& req) {
    const auto id = parseId(req.get_param_value("articleid"));
    if (!id) {
        return Envelope::failure(failure::kBadParameters);
    }
    const auto session = store.authenticate(req.get_param_value("hash"), /*renew=*/true);
    if (!session) {
        return Envelope::failure(failure::kHashMismatch);
    }
    store.withDatabase([&](sqlite3* db) {
        Statement remove(db, "DELETE FROM favourites WHERE userid = ?1 AND articleid = ?2");
        remove.bind(1, session->userId).bind(2, *id).step();
    });
    return Envelope::success(nullptr, session->hash);
}

void installFavouriteRoutes(RouteContext& context) {
    context.store.withDatabase([](sqlite3* db) {
        executeSql(db, kFavouritesSchema);
        if (!hasThumbColumn(db))
            executeSql(db, "ALTER TABLE favourites ADD COLUMN thumb TEXT NOT NULL DEFAULT ''");
    });
    Store& store = context.store;
    context.api("POST", "favorite",
                [&store](const Request& req) { return addFavourite(store, req); });
    context.api("DELETE", "favorite",
                [&store](const Request& req) { return removeFavourite(store, req); });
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
        Statement favourite(db, "SELECT 1 FROM favourites WHERE userid = ?1 AND articleid = ?2");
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
