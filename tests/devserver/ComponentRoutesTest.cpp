// Likes and favourites of the development server.

#include "TestServer.h"
#include "devserver/Store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>

namespace devserver::testing {
namespace {

using nlohmann::json;

// Sends a form-encoded request below /v2/ and parses the answer. Any method other than PUT and
// POST goes out as a DELETE, whose form travels in the query: it is appended with "&", so the path
// must already hold a "?", as in "favorite?hash=" becoming "favorite?hash=&articleid=1003". The
// result is a null json when no answer arrives and a discarded one when the body is not JSON. The
// HTTP status is not looked at.
json send(const TestServer& server, const std::string& method, const std::string& path,
          const httplib::Params& form = {}) {
    auto client = server.client();
    const std::string body = httplib::detail::params_to_query_str(form);
    const auto type = "application/x-www-form-urlencoded";
    const auto result = method == "PUT" ? client.Put("/v2/" + path, body, type)
                        : method == "POST"
                            ? client.Post("/v2/" + path, body, type)
                            : client.Delete("/v2/" + path + (body.empty() ? "" : "&" + body));
    if (!result) return json();
    return json::parse(result->body, nullptr, false);
}

// Reads the count through a request of its own, without a hash. The article carries "likenum" as
// text, hence the conversion, while the like endpoint answers its count as a number.
int likeCount(const TestServer& server, const std::string& id) {
    const json article = server.get("article?id=" + id);
    return std::stoi(article["data"]["likenum"].get<std::string>());
}

// Likes twice and unlikes twice as one user. The expected counts hang on the count read at the
// start, so the sample record may hold any number: from 10 they would be 11, 11, 10, 10. A
// repeated step still succeeds but moves nothing.
TEST(DevServerComponents, LikeAndUnlikeAnswerTheCountOncePerUser) {
    const TestServer server;
    std::string hash = server.login("13800000001");
    const int start = likeCount(server, "1003");
    const struct {
        const char* method;
        int count;
    } steps[] = {{"PUT", start + 1}, {"PUT", start + 1}, {"DELETE", start}, {"DELETE", start}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.method);
        // The hash goes in the query and the record in the form, also for PUT.
        const json answer = send(server, step.method, "article/like?hash=" + hash,
                                 {{"id", "1003"}, {"catid", "0"}, {"type", "gallery"}});
        ASSERT_EQ(answer["status"], 1) << answer.dump();
        EXPECT_EQ(answer["data"], step.count);
        ASSERT_TRUE(answer["hash"].is_string());
        // The next step signs its request with the hash that this answer handed out.
        hash = answer["hash"];
        // Reading the article again shows that the answered count is also the stored one.
        EXPECT_EQ(likeCount(server, "1003"), step.count);
    }

    // A second user's like counts as well.
    const std::string other = server.login("13800000002");
    // The first user's like is withdrawn by now, so the one above the start is the second user's
    // alone. This form holds only the id: "catid" and "type" may be left out.
    EXPECT_EQ(send(server, "PUT", "article/like?hash=" + other, {{"id", "1003"}})["data"],
              start + 1);
}

// Each row is a request that must fail with status 0 and the message of its cause: a stale or
// empty hash, a missing or non-numeric id, or an article that does not exist.
TEST(DevServerComponents, LikesAndFavouritesRefuseStrangersAndBadIds) {
    const TestServer server;
    // Three rows share this hash, because a refusal hands back no new one to go on with.
    const std::string hash = server.login("13800000001");
    const struct {
        const char* method;
        std::string path;
        httplib::Params form;
        const char* message;
    } cases[] = {
        {"PUT", "article/like?hash=stale", {{"id", "1003"}}, "用户hash不匹配"},
        {"PUT", "article/like?hash=" + hash, {{"id", "abc"}}, "参数错误"},
        {"DELETE", "article/like?hash=" + hash, {{"id", "999999"}}, "文章不存在"},
        {"POST", "favorite?hash=stale", {{"articleid", "1003"}}, "用户hash不匹配"},
        {"POST", "favorite?hash=" + hash, {{"title", "x"}}, "参数错误"},
        {"DELETE", "favorite?hash=", {{"articleid", "1003"}}, "用户hash不匹配"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        const json answer = send(server, c.method, c.path, c.form);
        EXPECT_EQ(answer["status"], 0);
        EXPECT_EQ(answer["data"], c.message);
        EXPECT_FALSE(answer.contains("hash"));
    }
}

// Adding a favourite that is already there and removing one that is already gone both succeed, so
// a client may repeat either request. The hash changes on these repeats too.
TEST(DevServerComponents, FavouritesAreAddedAndRemovedWithARenewedHash) {
    const TestServer server;
    std::string hash = server.login("13800000001");
    for (const char* method : {"POST", "POST", "DELETE", "DELETE"}) {
        SCOPED_TRACE(method);
        const json answer = send(server, method, "favorite?hash=" + hash,
                                 {{"articleid", "1003"},
                                  {"title", "图集"},
                                  {"catid", "0"},
                                  {"type", "gallery"},
                                  {"url", ""}});
        ASSERT_EQ(answer["status"], 1) << answer.dump();
        ASSERT_TRUE(answer["hash"].is_string());
        // Compared before the variable is overwritten in the next line; after that the old value
        // is lost.
        EXPECT_NE(answer["hash"], hash);
        hash = answer["hash"];
    }
}

// A user's favourites as (type, articleid) pairs, following the renewed hash.
std::set<std::pair<std::string, std::string>> favourites(const TestServer& server,
                                                         std::string& hash) {
    // Only the first page is read, and the set drops the order of the list, so a test of the order
    // has to look at the answer itself.
    const json answer = server.get("favorite?page=1&hash=" + hash);
    // The caller's hash is both input and output. It keeps its value when the answer carries none,
    // as a refusal does.
    if (answer.contains("hash")) hash = answer["hash"];
    std::set<std::pair<std::string, std::string>> kept;
    for (const auto& item : answer["data"])
        kept.insert({item["type"].get<std::string>(), item["articleid"].get<std::string>()});
    return kept;
}

// Adds (POST) or removes (DELETE) a favourite and moves the caller's hash on, so that calls can
// follow one another without handling it. The whole answer is returned for the caller to check its
// status.
json keep(const TestServer& server, std::string& hash, const std::string& method,
          const httplib::Params& form) {
    const json answer = send(server, method, "favorite?hash=" + hash, form);
    if (answer.contains("hash")) hash = answer["hash"];
    return answer;
}

// A live event and an article that share an id are two favourites: keeping, removing and the
// article's "favorited" mark each reach the one of the kind named ("live", or any other type
// for the articles; no type is an article, as the article page and the photo browser send).
TEST(DevServerComponents, FavouritesOfTwoKindsSharingAnIdAreKeptApart) {
    const TestServer server;
    std::string hash = server.login("13800000002");
    // Asks as the signed-in user, since the mark belongs to a reader, and renews the same hash
    // that keep() and favourites() use. The result is a json copy holding the text "0" or "1", so
    // it outlives the local article.
    const auto favorited = [&] {
        const json article = server.get("article?id=1002&hash=" + hash);
        if (article.contains("hash")) hash = article["hash"];
        return article["data"]["favorited"];
    };
    // The two forms share the id 1002 and differ in "type", which is what must keep them apart.
    const httplib::Params article{
        {"articleid", "1002"}, {"title", "文章"}, {"catid", "1"}, {"type", "article"}, {"url", ""}};
    const httplib::Params live{{"articleid", "1002"}, {"title", "直播"}, {"catid", "0"},
                               {"type", "live"},      {"url", ""},       {"thumb", "t.png"}};
    ASSERT_EQ(keep(server, hash, "POST", article)["status"], 1);
    ASSERT_EQ(keep(server, hash, "POST", live)["status"], 1);
    ASSERT_EQ(keep(server, hash, "POST", live)["status"], 1);  // kept again: still one
    using Kept = std::set<std::pair<std::string, std::string>>;
    EXPECT_EQ(favourites(server, hash), (Kept{{"article", "1002"}, {"live", "1002"}}));
    EXPECT_EQ(favorited(), "1");

    // Naming the type limits the removal to the live event; the article with the same id stays and
    // keeps its mark.
    ASSERT_EQ(keep(server, hash, "DELETE", {{"articleid", "1002"}, {"type", "live"}})["status"], 1);
    EXPECT_EQ(favourites(server, hash), (Kept{{"article", "1002"}}));
    EXPECT_EQ(favorited(), "1");

    // Only the live event kept: the article is not marked, and a removal without a type (the
    // article's) leaves the live event.
    ASSERT_EQ(keep(server, hash, "POST", live)["status"], 1);
    ASSERT_EQ(keep(server, hash, "DELETE", {{"articleid", "1002"}})["status"], 1);
    EXPECT_EQ(favourites(server, hash), (Kept{{"live", "1002"}}));
    EXPECT_EQ(favorited(), "0");

    // A video article is the same article as its plain kind: keeping it again replaces it.
    ASSERT_EQ(keep(server, hash, "POST", article)["status"], 1);
    httplib::Params video = article;
    // The form is a multimap: without the erase, emplace would add a second "type" beside
    // "article" instead of replacing it.
    video.erase("type");
    video.emplace("type", "videoarticle");
    ASSERT_EQ(keep(server, hash, "POST", video)["status"], 1);
    EXPECT_EQ(favourites(server, hash), (Kept{{"videoarticle", "1002"}, {"live", "1002"}}));
}

// Favourites stored by a server that keyed them by user and id alone (and before the picture
// column) are read after an upgrade, in their order, and a live event with an article's id can
// be added beside them.
TEST(DevServerComponents, FavouritesOfTheEarlierSchemaAreKeptAndUpgraded) {
    // The directory has to outlive both servers. The first one runs only to create the database
    // file with its tables, and it is gone at the end of its braces, before the file is opened
    // directly.
    const TempDir dir;
    { const TestServer first(dir.path()); }
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir.path() / "devserver.sqlite").c_str(), &db), SQLITE_OK);
        // Puts the earlier layout in place of the new table: no "thumb" column, and a key that
        // allows one favourite per user and id. The rows belong to two users and have rising
        // creation times, which fix the expected order.
        executeSql(db,
                   "DROP TABLE favourites;"
                   "CREATE TABLE favourites (userid INTEGER NOT NULL, articleid INTEGER NOT NULL, "
                   "type TEXT NOT NULL, catid TEXT NOT NULL, title TEXT NOT NULL, url TEXT NOT "
                   "NULL, created INTEGER NOT NULL, PRIMARY KEY (userid, articleid));"
                   "INSERT INTO favourites VALUES (2, 1002, 'article', '1', 'A', '', 100);"
                   "INSERT INTO favourites VALUES (2, 55, 'live', '0', 'L', '', 200);"
                   "INSERT INTO favourites VALUES (1, 1002, 'gallery', '0', 'G', '', 300);");
        // The connection is closed before the second server opens the same file.
        sqlite3_close(db);
    }
    const TestServer later(dir.path());
    // This number signs in the user whose id is 2 in the rows above.
    std::string hash = later.login("13800000002");
    const json list = later.get("favorite?page=1&hash=" + hash);
    ASSERT_EQ(list["status"], 1) << list.dump();
    ASSERT_EQ(list["data"].size(), 2U);
    // The newest comes first: id 55 was created at 200, id 1002 at 100.
    EXPECT_EQ(list["data"][0]["articleid"], "55");
    // A row from before the picture column reads as having an empty picture.
    EXPECT_EQ(list["data"][0]["thumb"], "");
    EXPECT_EQ(list["data"][1]["title"], "A");
    // The list was fetched without favourites(), so the hash has to be carried on by hand.
    hash = list["hash"];
    // Under the earlier key, user 2 and id 1002 are already taken by the article. Both can stand
    // only if the upgraded key includes the kind.
    ASSERT_EQ(keep(later, hash, "POST",
                   {{"articleid", "1002"},
                    {"title", "L2"},
                    {"catid", "0"},
                    {"type", "live"},
                    {"url", ""},
                    {"thumb", "t.png"}})["status"],
              1);
    using Kept = std::set<std::pair<std::string, std::string>>;
    EXPECT_EQ(favourites(later, hash),
              (Kept{{"article", "1002"}, {"live", "55"}, {"live", "1002"}}));
    // The other user's row must survive the upgrade as well.
    std::string other = later.login("13800000001");
    EXPECT_TRUE(favourites(later, other).contains({"gallery", "1002"}));
}

}  // namespace
}  // namespace devserver::testing
