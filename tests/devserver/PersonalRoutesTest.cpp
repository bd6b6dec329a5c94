// The user's messages and favourites on the development server: pages, marking read, deleting,
// and that a user reaches only their own records.

#include "TestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace devserver::testing {
namespace {

using nlohmann::json;

// A user's session, following the hash each answer renews.
class Session {
  public:
    // The server is held by reference and has to outlive the session. Each Session logs in by
    // itself, so two users can be followed side by side in one test.
    Session(const TestServer& server, const std::string& phone)
        : server_(server), hash_(server.login(phone)) {}

    json call(const std::string& method, const std::string& path, const std::string& query = {}) {
        auto client = server_.client();
        const std::string target =
            "/v2/" + path + "?hash=" + hash_ + (query.empty() ? "" : "&" + query);
        // PUT sends an empty body, as its parameters travel in the query like those of GET and
        // DELETE. A method that is neither GET nor PUT is sent as DELETE.
        const auto result = method == "GET" ? client.Get(target)
                            : method == "PUT"
                                ? client.Put(target, "", "application/x-www-form-urlencoded")
                                : client.Delete(target);
        // No answer gives null, and a body that is not JSON gives a discarded value instead of an
        // exception; neither is an object, so hash_ stays as it was.
        if (!result) return json();
        json answer = json::parse(result->body, nullptr, false);
        // The hash is replaced only when the answer carries one, so a refusal without it leaves
        // the session usable for the next call.
        if (answer.is_object() && answer.contains("hash")) hash_ = answer["hash"];
        return answer;
    }

    json messages(int page) {
        // Messages lie one level deeper than favourites: their list is the "data" inside the
        // answer's "data".
        return call("GET", "msg", "page=" + std::to_string(page))["data"]["data"];
    }
    json favourites(int page) {
        return call("GET", "favorite", "page=" + std::to_string(page))["data"];
    }
    [[nodiscard]] const std::string& hash() const { return hash_; }

  private:
    const TestServer& server_;
    std::string hash_;
};

std::vector<std::string> field(const json& list, const char* key) {
    std::vector<std::string> values;
    // at() throws on a missing key and get on a value that is not a string, so a malformed row
    // fails the test instead of adding an empty value.
    for (const auto& item : list) values.push_back(item.at(key).get<std::string>());
    return values;
}

TEST(DevServerPersonal, MessagesComeInPagesOfTenNewestFirst) {
    const TestServer server;
    Session user(server, "13800000001");
    const json first = user.messages(1);
    // The user has 15 sample messages: 10 on the first page, 5 on the second, and an empty third
    // page rather than an error.
    const json second = user.messages(2);
    ASSERT_EQ(first.size(), 10U);
    ASSERT_EQ(second.size(), 5U);
    EXPECT_TRUE(user.messages(3).empty());
    EXPECT_EQ(first[0]["msg"], "您的爆料已被采纳，感谢参与。");
    EXPECT_EQ(first[0]["isread"], 0);
    EXPECT_TRUE(first[0]["id"].is_string());
    // Dates are compared as text, which follows time only while they are written year first and
    // with a fixed width.
    EXPECT_GT(first[0]["date"].get<std::string>(), second[0]["date"].get<std::string>());
    // The other sample user sees only their own.
    Session other(server, "13800000002");
    EXPECT_EQ(field(other.messages(1), "msg"), std::vector<std::string>{"您的记者认证已通过。"});
}

TEST(DevServerPersonal, MarkingReadAndDeletingChangeOnlyThatMessage) {
    const TestServer server;
    Session user(server, "13800000001");
    const json before = user.messages(1);
    const std::string unread = before[0]["id"];
    const std::string other = before[1]["id"];
    // "has" is the number of unread messages, not a flag: it is 2 here and 1 once the first has
    // been marked read.
    EXPECT_EQ(user.call("GET", "msg/hasunread")["data"]["has"], 2);

    ASSERT_EQ(user.call("PUT", "msg", "id=" + unread)["status"], 1);
    EXPECT_EQ(user.messages(1)[0]["isread"], 1);
    EXPECT_EQ(user.messages(1)[1]["isread"], 0);
    EXPECT_EQ(user.call("GET", "msg/hasunread")["data"]["has"], 1);

    ASSERT_EQ(user.call("DELETE", "msg", "id=" + other)["status"], 1);
    const std::vector<std::string> ids = field(user.messages(1), "id");
    EXPECT_EQ(std::count(ids.begin(), ids.end(), other), 0);
    // The message marked read keeps its place at the top; reading does not reorder the list.
    EXPECT_EQ(ids[0], unread);
    // 14 of the 15 are left. The first page fills up again from the second, which drops from 5 to
    // 4.
    EXPECT_EQ(user.messages(2).size(), 4U);
    EXPECT_EQ(user.call("DELETE", "msg", "id=" + other)["data"], "消息不存在");
}

TEST(DevServerPersonal, RequestsAreRefusedWithoutTheirUserOrWithBadParameters) {
    const TestServer server;
    Session owner(server, "13800000002");
    // A real id, but of another user. It must get the same answer as a message that does not
    // exist, the one a second deletion gets in the test above.
    const std::string theirs = owner.messages(1)[0]["id"];
    Session user(server, "13800000001");
    const struct {
        const char* method;
        const char* path;
        std::string query;
        const char* message;
    } cases[] = {
        {"PUT", "msg", "id=" + theirs, "消息不存在"},
        {"DELETE", "msg", "id=" + theirs, "消息不存在"},
        {"PUT", "msg", "id=abc", "参数错误"},
        {"DELETE", "msg", "", "参数错误"},
        {"GET", "msg", "page=0", "参数错误"},
        {"GET", "favorite", "page=x", "参数错误"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path + "?" + c.query);
        const json answer = user.call(c.method, c.path, c.query);
        EXPECT_EQ(answer["status"], 0);
        EXPECT_EQ(answer["data"], c.message);
    }
    EXPECT_EQ(owner.messages(1).size(), 1U) << "another user's message stays";
    // Three ways of having no session: an unknown hash, an empty one and none at all. They go
    // through the server's plain get, since a Session would add its own hash.
    for (const char* path : {"msg?hash=stale", "favorite?hash=", "msg"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(server.get(path)["data"], "用户hash不匹配");
    }
}

TEST(DevServerPersonal, FavouritesOfEveryKindComeInPagesAndGoWhenRemoved) {
    const TestServer server;
    Session user(server, "13800000001");
    const json first = user.favourites(1);
    const json second = user.favourites(2);
    // 13 sample favourites: 10 and 3, then an empty page.
    ASSERT_EQ(first.size(), 10U);
    ASSERT_EQ(second.size(), 3U);
    EXPECT_TRUE(user.favourites(3).empty());
    std::set<std::string> kinds;
    for (const json& page : {first, second}) {
        for (const auto& item : page) kinds.insert(item["type"].get<std::string>());
    }
    EXPECT_EQ(kinds,
              (std::set<std::string>{"article", "videoarticle", "live", "gallery", "photo"}));
    EXPECT_EQ(first[0]["articleid"], "1011");
    EXPECT_EQ(first[0]["date"], "2026-05-08");
    const auto live = std::find_if(first.begin(), first.end(),
                                   [](const json& item) { return item["type"] == "live"; });
    // Stops the test before the iterator is dereferenced, in case no live event is on the first
    // page.
    ASSERT_NE(live, first.end());
    EXPECT_EQ((*live)["thumb"], server.base() + "/liveevents/cover1.jpg");

    // A favourite is named by article id and type together. One of 13 goes, so the second page
    // shrinks from 3 to 2.
    ASSERT_EQ(user.call("DELETE", "favorite", "articleid=1013&type=gallery")["status"], 1);
    const std::vector<std::string> ids = field(user.favourites(1), "articleid");
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "1013"), 0);
    EXPECT_EQ(user.favourites(2).size(), 2U);

    // A live event kept from its page brings its picture; the other user has none of these.
    auto client = server.client();
    // Session has no POST, so the request is built here with its current hash. The assertion only
    // shows that an answer came; that the favourite was stored is seen from its picture at the top
    // of the list.
    ASSERT_TRUE(client.Post("/v2/favorite?hash=" + user.hash(),
                            httplib::Params{{"articleid", "77"},
                                            {"type", "live"},
                                            {"title", "直播"},
                                            {"catid", "0"},
                                            {"url", ""},
                                            {"thumb", "http://x/t.png"}}));
    // (the POST renewed the hash; the one before stays good for the next call)
    EXPECT_EQ(user.favourites(1)[0]["thumb"], "http://x/t.png");
    Session other(server, "13800000002");
    EXPECT_TRUE(other.favourites(1).empty());
}

// A favourite bears the title of the item it opens, and a live event's favourite that event's
// cover: the row of the list and the page opened from it show the same item.
TEST(DevServerPersonal, EachSampleFavouriteBearsTheTitleOfWhatItOpens) {
    const TestServer server;
    Session user(server, "13800000001");
    // Walks all pages, so sample favourites added later are checked too; the first empty page ends
    // the loop.
    for (int page = 1;; ++page) {
        const json items = user.favourites(page);
        if (items.empty()) break;
        for (const auto& item : items) {
            const std::string id = item["articleid"];
            const bool live = item["type"] == "live";
            SCOPED_TRACE(item["type"].get<std::string>() + " " + id);
            // A live event opens through its own route and every other kind through the article
            // route, with the same id parameter.
            const json opened = server.get((live ? "live/detail?id=" : "article?id=") + id);
            ASSERT_EQ(opened["status"], 1);
            EXPECT_EQ(item["title"], opened["data"]["title"]);
            if (live) {
                EXPECT_EQ(item["thumb"], opened["data"]["litpic"]);
            }
        }
    }
}

}  // namespace
}  // namespace devserver::testing
