// The article page's requests on the development server: the related items under an article, the
// search pages, and the reader's own like and favourite marks on an article.

#include "TestServer.h"

#include <gtest/gtest.h>

#include <set>

namespace devserver::testing {
namespace {

using nlohmann::json;

// Checks the article routes over HTTP: each test starts a TestServer of its own, sends requests
// and reads the JSON answers, in which a refusal puts its message where the data would be. The
// helper reads a field that is missing or not a string as an empty string, so a malformed item
// fails an expectation rather than throwing. The test of the marks also handles sessions: a change
// answers with a new hash, which the next request of that reader carries.
std::string text(const json& item, const char* key) {
    return item.contains(key) && item[key].is_string() ? item[key].get<std::string>()
                                                       : std::string();
}

TEST(DevServerArticle, RelatedItemsAreOtherArticlesAndGalleriesOfTheChannelThenTheHeadlines) {
    const TestServer server;
    const struct {
        std::string query;
        std::size_t count;
        const char* channel;  // every item's channel, or "" when the channel itself has enough
    } cases[] = {
        {"id=1001&catid=0&pagesize=2", 2, "0"},
        {"id=1001&catid=0", 2, "0"},               // two by default
        {"id=1001&catid=0&pagesize=500", 10, ""},  // no more than ten
        {"id=1001&catid=999&pagesize=3", 3, "0"},  // an empty channel: the headlines
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const json answer = server.get("article/hot?" + c.query);
        ASSERT_EQ(answer["status"], 1) << answer.dump();
        ASSERT_TRUE(answer["data"].is_array());
        EXPECT_EQ(answer["data"].size(), c.count);
        // Filled afresh for each query: an item may come back under another query, but not twice
        // in one answer.
        std::set<std::string> ids;
        for (const json& item : answer["data"]) {
            EXPECT_NE(text(item, "id"), "1001") << "never the article itself";
            EXPECT_TRUE(text(item, "type") == "article" || text(item, "type") == "gallery")
                << item.dump();
            EXPECT_FALSE(text(item, "title").empty());
            if (*c.channel != '\0') {
                EXPECT_EQ(text(item, "catid"), c.channel);
            }
            EXPECT_TRUE(ids.insert(text(item, "id")).second) << "twice: " << item.dump();
        }
    }
    // No id, an id that is not a number and a page size of 0 are refused, while the 500 above is
    // cut to ten: too large is corrected, too small is not.
    for (const char* bad : {"catid=0", "id=abc&catid=0", "id=1001&catid=0&pagesize=0"}) {
        EXPECT_EQ(server.get(std::string("article/hot?") + bad)["data"], "参数错误") << bad;
    }
}

TEST(DevServerArticle, ATipOffOfThePublicListOpensAsAnArticle) {
    const TestServer server;
    const json list = server.get("clue/list?page=1");
    ASSERT_EQ(list["status"], 1) << list.dump();
    ASSERT_FALSE(list["data"].empty());
    const std::string id = text(list["data"][0], "id");

    const json shown = server.get("clue/show?id=" + id);
    ASSERT_EQ(shown["status"], 1) << shown.dump();
    EXPECT_EQ(text(shown["data"], "title"), text(list["data"][0], "title"));
    EXPECT_EQ(text(shown["data"], "type"), "clue");
    const std::string content = text(shown["data"], "content");
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the content begins with a paragraph.
    EXPECT_EQ(content.rfind("<p>", 0), 0u) << content;

    // The articles' own tip-offs still come from the articles, and a missing one is refused.
    EXPECT_EQ(server.get("clue/show?id=1008")["data"]["title"], "网友爆料：经十路一处井盖松动");
    EXPECT_EQ(server.get("clue/show?id=999999")["data"], "爆料不存在");
}

TEST(DevServerArticle, SearchPagesUpToAnEmptyPageAndAWordWithoutResults) {
    const TestServer server;
    std::set<std::string> seen;
    std::size_t pages = 0;
    // The bound only stops a server that never reaches an empty page; the loop is meant to end at
    // the break, which comes before the page is counted.
    for (int page = 1; page < 50; ++page) {
        const json answer =
            server.get("article/search?keyword=%E6%B5%8E%E5%8D%97&page=" + std::to_string(page));
        ASSERT_EQ(answer["status"], 1) << answer.dump();
        const json& items = answer["data"];
        ASSERT_LE(items.size(), 10u);
        if (items.empty()) break;
        ++pages;
        for (const json& item : items) {
            // Type and id together make the key, so equal ids of two types count as two results,
            // while one result on two pages fails.
            EXPECT_TRUE(seen.insert(text(item, "type") + text(item, "id")).second) << item.dump();
            EXPECT_TRUE(text(item, "title").find("济南") != std::string::npos ||
                        text(item, "catname").find("济南") != std::string::npos)
                << item.dump();
        }
    }
    EXPECT_GT(pages, 1u) << "more than one page of results";
    EXPECT_EQ(server.get("article/search?keyword=%E6%B2%A1%E6%9C%89&page=1")["data"],
              json::array());
    EXPECT_EQ(server.get("article/search?keyword=&page=1")["data"], json::array());
    EXPECT_EQ(server.get("article/search?keyword=x&page=0")["data"], "参数错误");
    // Pages far past the last one are empty, also where page x 10 passes the largest integer
    // (1844674407370955163 x 10 would wrap round to the fifth result).
    for (const char* page : {"1844674407370955163", "9223372036854775807", "922337203685477581"}) {
        // The first number times 10 is 18446744073709551630, which is 14 past 2^64; less the ten
        // of one page that is offset 4, the fifth result. The last number times 10 is only 3 past
        // the largest signed 64-bit integer.
        const json answer =
            server.get("article/search?keyword=%E6%B5%8E%E5%8D%97&page=" + std::string(page));
        EXPECT_EQ(answer["data"], json::array()) << page;
    }
}

TEST(DevServerArticle, AnArticleCarriesTheReadersOwnLikeAndFavourite) {
    const TestServer server;
    std::string reader = server.login("13800000001");
    const std::string other = server.login("13800000002");
    // Gives the two marks as digits, liked first: "10" is liked but not a favourite.
    const auto marks = [&](const std::string& hash) {
        const json answer = server.get("article?hash=" + hash + "&id=1002&catid=0");
        // The new hash is kept only when the request was the reader's, so asking for someone
        // else's marks does not switch the session that the changes use.
        if (answer.contains("hash")) {
            if (hash == reader) reader = answer["hash"];
        }
        return text(answer["data"], "liked") + text(answer["data"], "favorited");
    };
    // Sends one change as the reader and keeps the hash that comes back. A failed ASSERT leaves
    // only this lambda, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
    const auto change = [&](const std::string& method, const std::string& path,
                            const httplib::Params& form) {
        auto client = server.client();
        const std::string body = httplib::detail::params_to_query_str(form);
        const std::string target = "/v2/" + path + "?hash=" + reader;
        // PUT and POST send the form as the body; DELETE appends it to the query, after the hash.
        const auto result =
            method == "PUT"    ? client.Put(target, body, "application/x-www-form-urlencoded")
            : method == "POST" ? client.Post(target, body, "application/x-www-form-urlencoded")
                               : client.Delete(target + "&" + body);
        ASSERT_TRUE(result);
        const json answer = json::parse(result->body);
        ASSERT_EQ(answer["status"], 1) << answer.dump();
        reader = answer["hash"];
    };
    EXPECT_EQ(marks(reader), "00");
    ASSERT_NO_FATAL_FAILURE(
        change("PUT", "article/like", {{"id", "1002"}, {"catid", "0"}, {"type", "article"}}));
    EXPECT_EQ(marks(reader), "10");
    ASSERT_NO_FATAL_FAILURE(change(
        "POST", "favorite",
        {{"articleid", "1002"}, {"title", "t"}, {"catid", "0"}, {"type", "article"}, {"url", ""}}));
    EXPECT_EQ(marks(reader), "11");
    EXPECT_EQ(marks(other), "00") << "another reader's marks are their own";
    EXPECT_EQ(marks(""), "00") << "an anonymous reader has none";
    EXPECT_EQ(marks("stale"), "00");
    // The like is taken back first and the favourite must survive it, hence "01" next.
    ASSERT_NO_FATAL_FAILURE(change("DELETE", "article/like", {{"id", "1002"}}));
    EXPECT_EQ(marks(reader), "01");
    ASSERT_NO_FATAL_FAILURE(change("DELETE", "favorite", {{"articleid", "1002"}}));
    EXPECT_EQ(marks(reader), "00");
}

}  // namespace
}  // namespace devserver::testing
