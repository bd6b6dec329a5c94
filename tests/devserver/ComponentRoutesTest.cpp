// Likes and favourites of the development server.

#include "TestServer.h"

#include <gtest/gtest.h>

namespace devserver::testing {
namespace {

using nlohmann::json;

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

int likeCount(const TestServer& server, const std::string& id) {
    const json article = server.get("article?id=" + id);
    return std::stoi(article["data"]["likenum"].get<std::string>());
}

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
        const json answer = send(server, step.method, "article/like?hash=" + hash,
                                 {{"id", "1003"}, {"catid", "0"}, {"type", "gallery"}});
        ASSERT_EQ(answer["status"], 1) << answer.dump();
        EXPECT_EQ(answer["data"], step.count);
        ASSERT_TRUE(answer["hash"].is_string());
        hash = answer["hash"];
        EXPECT_EQ(likeCount(server, "1003"), step.count);
    }

    // A second user's like counts as well.
    const std::string other = server.login("13800000002");
    EXPECT_EQ(send(server, "PUT", "article/like?hash=" + other, {{"id", "1003"}})["data"],
              start + 1);
}

TEST(DevServerComponents, LikesAndFavouritesRefuseStrangersAndBadIds) {
    const TestServer server;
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
        EXPECT_NE(answer["hash"], hash);
        hash = answer["hash"];
    }
}

}  // namespace
}  // namespace devserver::testing
