// Comment lists and new comments of the development server.

#include "TestServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace devserver::testing {
namespace {

using nlohmann::json;

TEST(DevServerComments, SampleCommentsPageNewestFirstUpToAnEmptyPage) {
    const TestServer server;
    std::vector<std::size_t> sizes;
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
    EXPECT_EQ(sizes, (std::vector<std::size_t>{10, 2, 0}));
    const json first = server.get("comment?articleid=1001&type=article");  // page 1 by default
    EXPECT_EQ(first["data"][0]["nickname"], "审核中的张先生");  // the newest sample
    EXPECT_EQ(first["data"][0]["avatar"], server.base() + "/img/avatar3.png");
    EXPECT_EQ(server.get("comment?articleid=1001&type=video&page=1")["data"], json::array());
}

TEST(DevServerComments, PostStoresTheFieldAsReceivedAndAnswersTheNewCount) {
    const TestServer server;
    const std::string hash = server.login("13800000002");
    const std::string escaped = "1%2B1%20%26%20%E4%BD%A0";  // "1+1 & 你", escaped by the client
    const json answer = server.post("comment?hash=" + hash,
                                    {{"articleid", "1002"}, {"catid", "0"}, {"type", "article"}, {"comment", escaped}});
    ASSERT_EQ(answer["status"], 1) << answer.dump();
    EXPECT_EQ(answer["data"], "1");
    ASSERT_TRUE(answer["hash"].is_string());
    EXPECT_NE(answer["hash"], hash);  // the session moves on

    const json second = server.post("comment?hash=" + answer["hash"].get<std::string>(),
                                    {{"articleid", "1002"}, {"catid", "0"}, {"type", "article"}, {"comment", "x"}});
    EXPECT_EQ(second["data"], "2");

    const json list = server.get("comment?articleid=1002&catid=0&type=article&page=1");
    ASSERT_EQ(list["data"].size(), 2u);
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
    const std::vector<Case> cases = {
        {"comment?hash=stale", {{"articleid", "1002"}, {"type", "article"}, {"comment", "a"}}, "用户hash不匹配"},
        {"comment", {{"articleid", "1002"}, {"type", "article"}, {"comment", "a"}}, "用户hash不匹配"},
        {"comment?hash=" + hash, {{"type", "article"}, {"comment", "a"}}, "参数错误"},
        {"comment?hash=" + hash, {{"articleid", "1002"}, {"type", "article"}, {"comment", ""}}, "参数错误"},
    };
    for (const Case& c : cases) {
        const json answer = server.post(c.path, c.form);
        EXPECT_EQ(answer["status"], 0) << c.path;
        EXPECT_EQ(answer["data"], c.message) << c.path;
    }
    for (const char* query : {"comment?type=article&page=1", "comment?articleid=1001&type=article&page=0",
                              "comment?articleid=1001&type=article&page=x"}) {
        EXPECT_EQ(server.get(query)["data"], "参数错误") << query;
    }
    EXPECT_EQ(server.get("comment?articleid=1002&type=article")["data"], json::array());  // nothing stored
}

}  // namespace
}  // namespace devserver::testing
