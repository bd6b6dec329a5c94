// Comments: GET "comment" lists the comments of one content item page by page, newest first;
// POST "comment" stores a new one for the logged-in user. The "comment" field is kept exactly
// as the server receives it (the client sends free text percent-escaped, so that is what is
// stored and listed again).

#include "devserver/RouteModules.h"
#include "devserver/RouteSupport.h"
#include "devserver/Statement.h"
#include "devserver/Store.h"
#include "devserver/Text.h"

#include <httplib.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace devserver {

namespace {

constexpr int kCommentPageSize = 10;
constexpr std::int64_t kMaxCommentPageSize = 1000;

struct CommentRow {
    std::int64_t userId = 0;
    std::string comment;
    std::string date;
};

// Sample comments: as many on each article as its "commentnum" says, so that the counts the
// lists show agree with the comments there are. Written for the articles that have no comments
// yet, once every module has added its sample items.
void addSampleComments(sqlite3* db) {
    const std::vector<std::pair<std::int64_t, std::string>> samples = {
        {4, "晚上灯光能再亮一点就好了。"},           {2, "街角那块空地终于派上用场了。"},
        {1, "这种小公园比大广场实用多了 👍"},         {4, "带孩子去过，滑梯有点少。"},
        {2, "希望多装几个遮阳棚，夏天中午太晒了。"}, {1, "家门口就有一个，晚饭后去走走很舒服。"},
        {1, "周末去拍了几张照片，绿化做得不错。"},   {2, "点赞园林部门！"},
        {4, "座椅有点少，老人家走累了没地方坐。"},   {1, "希望每个小区附近都能有一个。"},
        {2, "健身器材很新，早上锻炼的人不少。"},     {4, "停车不太方便，建议步行过去。"},
    };
    struct Article {
        std::string id;
        std::string catid;
        std::string type;
        std::int64_t comments = 0;
    };
    std::vector<Article> articles;
    Statement list(
        db,
        "SELECT id, catid, type, commentnum FROM articles AS a WHERE commentnum > 0 AND NOT EXISTS "
        "(SELECT 1 FROM comments AS c WHERE c.articleid = CAST(a.id AS TEXT) AND c.type = a.type) "
        "ORDER BY id");
    while (list.step())
        articles.push_back({list.text(0), list.text(1), list.text(2), list.integer(3)});
    for (const Article& article : articles) {
        // Oldest first, a quarter of an hour apart, so that the newest is listed first.
        for (std::int64_t i = 0; i < article.comments; ++i) {
            const auto& [userId, text] = samples[static_cast<std::size_t>(i) % samples.size()];
            const std::int64_t minute = 8 * 60 + 15 * i;
            char date[32];
            std::snprintf(date, sizeof date, "2026-05-%02d %02d:%02d",
                          static_cast<int>(10 + minute / (24 * 60)),
                          static_cast<int>(minute / 60 % 24), static_cast<int>(minute % 60));
            Statement insert(db,
                             "INSERT INTO comments (articleid, catid, type, userid, comment, date) "
                             "VALUES (?, ?, ?, ?, ?, ?)");
            insert.bind(1, article.id)
                .bind(2, article.catid)
                .bind(3, article.type)
                .bind(4, userId)
                .bind(5, escapeFreeText(text))
                .bind(6, std::string(date))
                .step();
        }
    }
}

std::int64_t countComments(sqlite3* db, const std::string& articleId, const std::string& type) {
    Statement count(db, "SELECT COUNT(*) FROM comments WHERE articleid = ? AND type = ?");
    count.bind(1, articleId).bind(2, type);
    return count.step() ? count.integer(0) : 0;
}

}  // namespace

void installCommentRoutes(RouteContext& context) {
    Store& store = context.store;
    store.withDatabase([](sqlite3* db) {
        executeSql(db,
                   "CREATE TABLE IF NOT EXISTS comments ("
                   " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                   " articleid TEXT NOT NULL, catid TEXT NOT NULL, type TEXT NOT NULL,"
                   " userid INTEGER NOT NULL, comment TEXT NOT NULL, date TEXT NOT NULL)");
        // An item's comments are counted and paged without reading the others'.
        executeSql(db,
                   "CREATE INDEX IF NOT EXISTS comments_by_item ON comments (articleid, type, id)");
    });
    context.finishing.push_back([&store] {
        store.withDatabase([](sqlite3* db) {
            Transaction transaction(db);
            addSampleComments(db);
            transaction.commit();
        });
    });

    // articleid, catid, type, page (from 1; 1 when missing), perpage: CommentRecords, newest first.
    context.api("GET", "comment", [&store](const httplib::Request& req) {
        const std::string articleId = req.get_param_value("articleid");
        const auto page = pageOf(req);
        // "perpage" (live events ask a longer first page instead of the next one), at most
        // kMaxCommentPageSize; kCommentPageSize when missing.
        const auto perpage = req.has_param("perpage")
                                 ? positiveNumber(req.get_param_value("perpage"))
                                 : std::optional<std::int64_t>(kCommentPageSize);
        if (articleId.empty() || !page || !perpage)
            return Envelope::failure(failure::kBadParameters);
        const std::int64_t size = std::min<std::int64_t>(*perpage, kMaxCommentPageSize);
        std::vector<CommentRow> rows;
        store.withDatabase([&](sqlite3* db) {
            Statement query(
                db,
                "SELECT userid, comment, date FROM comments WHERE articleid = ? AND type = ? "
                "ORDER BY id DESC LIMIT ? OFFSET ?");
            query.bind(1, articleId)
                .bind(2, req.get_param_value("type"))
                .bind(3, size)
                .bind(4, pageOffset(*page, size));
            while (query.step()) rows.push_back({query.integer(0), query.text(1), query.text(2)});
        });
        nlohmann::json list = nlohmann::json::array();
        for (const CommentRow& row : rows) {
            const auto user = store.userById(row.userId);
            list.push_back({{"comment", asTyped(row.comment)},
                            {"avatar", user ? user->avatar : ""},
                            {"nickname", user ? asTyped(user->nickname) : nlohmann::json("")},
                            {"date", row.date}});
        }
        return Envelope::success(std::move(list));
    });

    // "?hash=" in the path; form articleid, catid, type, comment: the item's new comment count
    // as text.
    context.userApi(
        "POST", "comment", [&store](const httplib::Request& req, const Session& session) {
            const std::string articleId = req.get_param_value("articleid");
            const std::string type = req.get_param_value("type");
            const std::string comment = req.get_param_value("comment");
            if (articleId.empty() || comment.empty())
                return Envelope::failure(failure::kBadParameters);
            std::int64_t count = 0;
            store.withDatabase([&](sqlite3* db) {
                Statement insert(
                    db,
                    "INSERT INTO comments (articleid, catid, type, userid, comment, date) "
                    "VALUES (?, ?, ?, ?, ?, ?)");
                insert.bind(1, articleId)
                    .bind(2, req.get_param_value("catid"))
                    .bind(3, type)
                    .bind(4, session.userId)
                    .bind(5, comment)
                    .bind(6, nowText())
                    .step();
                count = countComments(db, articleId, type);
                // The article's own count follows, for its page and its list row.
                Statement update(db,
                                 "UPDATE articles SET commentnum = ? WHERE id = ? AND type = ?");
                update.bind(1, count).bind(2, articleId).bind(3, type).step();
            });
            return Envelope::success(std::to_string(count), session.hash);
        });
}

}  // namespace devserver
