// Comment lists and new comments of the development server.

#include "TestServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace devserver::testing {
namespace {

using nlohmann::json;

// Posts and lists comments over HTTP against a server with its sample data, and compares texts,
// counts and pages. An article's comments are found by id and type together and come in pages of
// ten, newest first, with an empty page after the last. Posting needs a login, and its answer
// brings a new hash, so a test that goes on writing passes the hash from one request to the next.
TEST(DevServerComments, SampleCommentsPageNewestFirstUpToAnEmptyPage) {
    const TestServer server;
    std::vector<std::size_t> sizes;
    // Dates are compared as strings, and "9999" sorts after them, so the first record passes. The
    // value is kept across pages, so page 2 must go on strictly older than page 1 ended.
    std::string previousDate = "9999";
    for (int page = 1; page <= 3; ++page) {
        const json answer =
            server.get("comment?articleid=1001&catid=0&type=article&page=" + std::to_string(page));
        ASSERT_EQ(answer["status"], 1) << answer.dump();
        EXPECT_FALSE(answer.contains("hash"));
        sizes.push_back(answer["data"].size());
        for (const auto& record : answer["data"]) {
            for (const char* key : {"comment", "avatar", "nickname", "date"}) {
                ASSERT_TRUE(record[key].is_string()) << key << " in " << record.dump();
            }
            EXPECT_LT(record["date"].get<std::string>(), previousDate);
            previousDate = record["date"].get<std::string>();
            EXPECT_EQ(record["comment"].get<std::string>().find_first_of(" +&"), std::string::npos)
                << "stored escaped: " << record["comment"];
        }
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{10, 6, 0}));                // its "commentnum" is 16
    const json first = server.get("comment?articleid=1001&type=article");  // page 1 by default
    EXPECT_EQ(first["data"][0]["nickname"], "审核中的张先生");             // the newest sample
    EXPECT_EQ(first["data"][0]["avatar"], server.base() + "/img/avatar3.png");
    // The id alone does not pick the comments: the same id as a video has none.
    EXPECT_EQ(server.get("comment?articleid=1001&type=video&page=1")["data"], json::array());
}

TEST(DevServerComments, PostStoresTheFieldAsReceivedAndAnswersTheNewCount) {
    const TestServer server;
    const std::string hash = server.login("13800000002");
    const std::string escaped = "1%2B1%20%26%20%E4%BD%A0";  // "1+1 & 你", escaped by the client
    const json answer = server.post(
        "comment?hash=" + hash,
        {{"articleid", "1002"}, {"catid", "0"}, {"type", "article"}, {"comment", escaped}});
    ASSERT_EQ(answer["status"], 1) << answer.dump();
    EXPECT_EQ(answer["data"], "10");  // after its nine sample comments
    ASSERT_TRUE(answer["hash"].is_string());
    EXPECT_NE(answer["hash"], hash);  // the session moves on

    // Goes out under the hash from the first answer and puts a newer comment above the escaped
    // one, which is why that one is looked for at index 1 below.
    const json second =
        server.post("comment?hash=" + answer["hash"].get<std::string>(),
                    {{"articleid", "1002"}, {"catid", "0"}, {"type", "article"}, {"comment", "x"}});
    EXPECT_EQ(second["data"], "11");

    const json list = server.get("comment?articleid=1002&catid=0&type=article&page=1");
    ASSERT_EQ(list["data"].size(), 10u);
    // Compared with the escaped form: had the server unescaped the field once more, it would read
    // "1+1 & 你" here.
    EXPECT_EQ(list["data"][1]["comment"], escaped);
    EXPECT_EQ(list["data"][1]["nickname"], "记者王敏");
    EXPECT_EQ(list["data"][1]["avatar"], server.base() + "/img/avatar2.png");
    EXPECT_FALSE(list["data"][1]["date"].get<std::string>().empty());
}

TEST(DevServerComments, RefusesStaleSessionsAndMissingFields) {
    const TestServer server;
    const std::string hash = server.login("13800000001");
    struct Case {
        std::string path;
        httplib::Params form;
        const char* message;
    };
    // The last two cases use the one valid hash in turn, and both must fail on their fields: a
    // refused request leaves the session as it was.
    const std::vector<Case> cases = {
        {"comment?hash=stale",
         {{"articleid", "1002"}, {"type", "article"}, {"comment", "a"}},
         "用户hash不匹配"},
        {"comment",
         {{"articleid", "1002"}, {"type", "article"}, {"comment", "a"}},
         "用户hash不匹配"},
        {"comment?hash=" + hash, {{"type", "article"}, {"comment", "a"}}, "参数错误"},
        {"comment?hash=" + hash,
         {{"articleid", "1002"}, {"type", "article"}, {"comment", ""}},
         "参数错误"},
    };
    for (const Case& c : cases) {
        const json answer = server.post(c.path, c.form);
        EXPECT_EQ(answer["status"], 0) << c.path;
        EXPECT_EQ(answer["data"], c.message) << c.path;
    }
    for (const char* query :
         {"comment?type=article&page=1", "comment?articleid=1001&type=article&page=0",
          "comment?articleid=1001&type=article&page=x"}) {
        EXPECT_EQ(server.get(query)["data"], "参数错误") << query;
    }
    EXPECT_EQ(server.get("comment?articleid=1002&type=article")["data"].size(),
              9u);  // nothing stored
}

// The counts the lists and pages show agree with the comments there are, before and after a new
// one.
TEST(DevServerComments, SampleCountsAgreeWithTheComments) {
    const TestServer server;
    // Counts by reading pages from 1 until an empty one, which is the only way out of the loop.
    // For 1001 that is 10 + 6, then page 3 is empty and 16 is returned.
    const auto commentsOf = [&](const std::string& id, const std::string& type) {
        std::size_t count = 0;
        for (int page = 1;; ++page) {
            const json answer = server.get("comment?articleid=" + id + "&type=" + type +
                                           "&page=" + std::to_string(page));
            if (answer["data"].empty()) return count;
            count += answer["data"].size();
        }
    };
    for (int id = 1001; id <= 1025; ++id) {
        SCOPED_TRACE(id);
        const json article = server.get("article?id=" + std::to_string(id))["data"];
        ASSERT_TRUE(article.is_object());
        EXPECT_EQ(article["commentnum"],
                  std::to_string(commentsOf(article["id"], article["type"])));
    }
    // One new comment must take the article's own count from 4 to 5, so the count has to follow
    // the stored comments and not stay as the sample gave it.
    const json gallery = server.get("article?id=1003")["data"];
    ASSERT_EQ(gallery["type"], "gallery");
    ASSERT_EQ(gallery["commentnum"], "4");
    const json posted =
        server.post("comment?hash=" + server.login("13800000001"),
                    {{"articleid", "1003"}, {"catid", "0"}, {"type", "gallery"}, {"comment", "x"}});
    EXPECT_EQ(posted["data"], "5");
    EXPECT_EQ(server.get("article?id=1003")["data"]["commentnum"], "5");
}

// What users type is shown as typed to every reader: the placeholders that stand for the
// server's addresses in its own texts are not expanded in a comment, a nickname, a live entry or
// a tip-off, while the server's own addresses beside them still are.
TEST(DevServerComments, UsersTextsAreShownAsTypedPlaceholdersAndAll) {
    const TestServer server;
    // U+FDD0, a noncharacter, is text a user may send as well.
    const std::string typed =
        "{foreign}/web/parks.html {base}/img/a.png { \xEF\xB7\x90"
        "base}";
    // The literal above is cut after \x90 because a hex escape takes in every hex digit that
    // follows, and the b and a of "base" are hex digits.
    const auto follow = [](const json& answer) { return answer.value("hash", ""); };
    std::string hash = server.login("13800000002");
    const auto renamed = server.client().Put("/v2/user?hash=" + hash,
                                             httplib::Params{{"nickname", "{base}"}, {"sex", "1"}});
    ASSERT_TRUE(renamed);
    hash = follow(json::parse(renamed->body));
    hash = follow(server.post(
        "comment?hash=" + hash,
        {{"articleid", "1002"}, {"catid", "0"}, {"type", "article"}, {"comment", typed}}));
    const std::string event = server.get("live?page=1")["data"][0]["id"];
    // This answer's hash is not taken up: the tip-off that follows is sent under the same one and
    // must be accepted.
    ASSERT_EQ(server.post("live/word?hash=" + hash, {{"liveid", event}, {"body", typed}})["status"],
              1);
    ASSERT_EQ(server.post("clue?hash=" + hash, {{"nickname", "王"},
                                                {"location", "济南"},
                                                {"body", typed},
                                                {"phone", "13800000002"},
                                                {"requestid", "typed"}})["status"],
              1);
    const std::string clue = server.query("SELECT id FROM clues WHERE request_id = 'typed'")[0];
    // Only an adopted tip-off opens to the public, so it is marked as adopted directly in the
    // database; the update itself returns no rows.
    EXPECT_TRUE(server.query("UPDATE clues SET status = 1 WHERE id = " + clue).empty());

    const json comment = server.get("comment?articleid=1002&type=article")["data"][0];
    EXPECT_EQ(comment["comment"], typed);
    EXPECT_EQ(comment["nickname"], "{base}");
    // The avatar is the server's own text in the same record, so it must hold the real address
    // while the nickname "{base}" beside it stays.
    EXPECT_TRUE(comment["avatar"].get<std::string>().starts_with(server.base())) << comment;
    const json entry = server.get("live/detailList?id=" + event)["data"]["details"][0];
    EXPECT_EQ(entry["body"], typed);
    EXPECT_EQ(entry["nickname"], "{base}");
    // A tip-off's text on its article page, where a brace shows as its HTML reference.
    EXPECT_EQ(server.get("clue/show?id=" + clue)["data"]["content"],
              "<p>&#123;foreign}/web/parks.html &#123;base}/img/a.png &#123; \xEF\xB7\x90"
              "base}</p>");
}

// A page number past every comment, however large, is an empty page, never another page.
TEST(DevServerComments, HugePageNumbersAreEmptyPages) {
    const TestServer server;
    // 16 comments fill two pages, so 3 is the first empty one. The next two lie on either side of
    // the signed 32-bit limit; 922337203685477580 x 10 still fits in a signed 64-bit integer with
    // 7 to spare, and the last is the largest such integer itself.
    for (const char* page :
         {"3", "2147483647", "2147483648", "922337203685477580", "9223372036854775807"}) {
        SCOPED_TRACE(page);
        const json answer =
            server.get(std::string("comment?articleid=1001&type=article&page=") + page);
        EXPECT_EQ(answer["status"], 1);
        EXPECT_EQ(answer["data"], json::array());
    }
    // One more than the largest signed 64-bit integer is refused as a bad parameter instead of
    // being an empty page.
    EXPECT_EQ(server.get("comment?articleid=1001&type=article&page=9223372036854775808")["data"],
              "参数错误");
}

}  // namespace
}  // namespace devserver::testing
