// The lottery's draws and prize claims and the identity applications on the development server:
// prizes never handed out more often than they exist, also by draws at the same time; a claim
// only by the winner and only once (the same claim again is the success it was); an application
// that puts the user under review, and the approval that makes the user a reporter.

#include "TestServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace devserver::testing {
namespace {

using nlohmann::json;

json post(const TestServer& server, const std::string& target, const httplib::Params& form) {
    const auto result = server.client().Post(target, form);
    return result ? json::parse(result->body, nullptr, false) : json();
}

bool control(const TestServer& server, const std::string& path, const json& body) {
    const auto result = server.client().Post(path, body.dump(), "application/json");
    return result && result->status == 200;
}

json draw(const TestServer& server, const std::string& hash) {
    return post(server, "/v2/rock?hash=" + hash, {{"rockid", "7"}});
}

TEST(DevServerLottery, DrawsAtTheSameTimeWinNoMorePiecesThanThereAre) {
    const TestServer server;
    ASSERT_TRUE(control(
        server, "/dev/lottery",
        {{"prizes", {{{"title", "杯"}, {"thumb", ""}, {"count", 3}}}}, {"winChance", 1.0}}));
    const std::vector<std::string> hashes = {
        server.login("13800000001"), server.login("13800000002"), server.login("13800000003"),
        server.login("13800000004")};
    std::atomic<int> wins{0};
    std::atomic<int> misses{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 12; ++t) {
        threads.emplace_back([&, t] {
            const json answer = draw(server, hashes[t % hashes.size()]);
            if (answer.value("status", 0) != 1) return;
            (answer["data"].value("prize", 0) == 1 ? wins : misses)++;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wins.load(), 3);
    EXPECT_EQ(misses.load(), 9);
    // All gone: the next draw misses.
    const json after = draw(server, server.login("13800000001"));
    EXPECT_EQ(after["data"]["prize"], 0);
    EXPECT_EQ(after["data"]["begin"], 1);
}

TEST(DevServerLottery, ADrawNeedsASessionAndARunningLottery) {
    const TestServer server;
    EXPECT_EQ(draw(server, "")["data"], "用户hash不匹配");
    const std::string hash = server.login("13800000001");
    EXPECT_EQ(post(server, "/v2/rock?hash=" + hash, {{"rockid", "8"}})["status"], 0);
    for (const int begin : {0, 2}) {
        ASSERT_TRUE(control(
            server, "/dev/rock",
            {{"status", 1}, {"data", {{"id", 7}, {"begin", begin}, {"start", "1767225600"}}}}));
        const json answer = draw(server, server.login("13800000001"));
        EXPECT_EQ(answer["status"], 1);
        EXPECT_EQ(answer["data"], json({{"begin", begin}}));
    }
}

TEST(DevServerLottery, OnlyTheWinnerClaimsAPrizeAndOnlyOnce) {
    const TestServer server;
    ASSERT_TRUE(control(
        server, "/dev/lottery",
        {{"prizes", {{{"title", "杯"}, {"thumb", ""}, {"count", 1}}}}, {"winChance", 1.0}}));
    std::string winner = server.login("13800000001");
    const json won = draw(server, winner);
    ASSERT_EQ(won["data"]["prize"], 1) << won.dump();
    winner = won["hash"];
    const std::string secret = won["data"]["secret"];
    const auto claim = [&](const std::string& hash, const std::string& name) {
        return post(server, "/v2/rock/save?hash=" + hash,
                    {{"name", name},
                     {"phone", "139"},
                     {"addr", "历下区"},
                     {"secret", secret},
                     {"nickname", "泉城小李"}});
    };
    EXPECT_EQ(claim(server.login("13800000002"), "王敏")["data"], "没有可领取的奖品");
    EXPECT_EQ(claim(winner, "")["data"], "请填写完整信息");
    EXPECT_EQ(claim("", "李明")["data"], "用户hash不匹配");
    const json first = claim(server.login("13800000001"), "李明");
    EXPECT_EQ(first["status"], 1) << first.dump();
    // The same claim again, as after a lost answer, is the success it was; other details for the
    // claimed prize are refused and change nothing.
    const json again = claim(server.login("13800000001"), "李明");
    EXPECT_EQ(again["status"], 1) << again.dump();
    EXPECT_EQ(again["data"], first["data"]);
    EXPECT_EQ(claim(server.login("13800000001"), "李华")["data"], "奖品已领取");
    EXPECT_EQ(server.query("SELECT name FROM lottery_claims"), std::vector<std::string>{"李明"});
}

TEST(DevServerLottery, AnApplicationPutsTheUserUnderReview) {
    if (!haveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
    const TestServer server;
    const auto verify = [&] {
        const auto result = server.client().Get("/v2/identity?hash=" + server.login("13800000001"));
        return json::parse(result->body)["data"]["verify"];
    };
    EXPECT_EQ(verify(), 2);
    httplib::MultipartFormDataItems parts = {
        {"name", "李明", "", ""},
        {"idcode", "370102199001011234", "", ""},
        {"filedata", "not a picture", "a.jpg", "image/jpg"},
    };
    auto result = server.client().Post("/v2/identity?hash=" + server.login("13800000001"), parts);
    ASSERT_TRUE(result);
    EXPECT_EQ(json::parse(result->body)["data"], "照片格式不正确");
    EXPECT_EQ(verify(), 2);

    parts[2].content = encodedPicture(8, 8, "JPEG");
    result = server.client().Post("/v2/identity?hash=" + server.login("13800000001"), parts);
    ASSERT_TRUE(result);
    EXPECT_EQ(json::parse(result->body)["status"], 1) << result->body;
    EXPECT_NE(result->get_header_value("Content-Type").find("text/html"), std::string::npos);
    EXPECT_EQ(verify(), 0);
    // The photo is the owner's only.
    int photos = 0;
    for (const auto& entry : std::filesystem::directory_iterator(server.dataDir() / "identity")) {
        ++photos;
        EXPECT_EQ(entry.status().permissions() & std::filesystem::perms::others_read,
                  std::filesystem::perms::none);
    }
    EXPECT_EQ(photos, 1);

    // The reviewer's approval gives the reporter role that creating an event asks for (the cover
    // here is refused, after the role was checked); moving the user back takes it away.
    const auto create = [&] {
        return post(server, "/v2/live?hash=" + server.login("13800000001"),
                    {{"title", "泉城夜市"}, {"image", "http://elsewhere.example/c.png"}})["data"];
    };
    EXPECT_EQ(create(), "您还不是认证记者");
    ASSERT_TRUE(control(server, "/dev/identity", {{"phone", "13800000001"}, {"verify", 1}}));
    EXPECT_EQ(verify(), 1);
    EXPECT_EQ(create(), "封面地址无效");
    ASSERT_TRUE(control(server, "/dev/identity", {{"phone", "13800000001"}, {"verify", 2}}));
    EXPECT_EQ(create(), "您还不是认证记者");
    // A role-2 user keeps that role whatever the review says.
    ASSERT_TRUE(control(server, "/dev/identity", {{"phone", "13800000003"}, {"verify", 2}}));
    EXPECT_EQ(server.query("SELECT role FROM users WHERE phone = '13800000003'"),
              std::vector<std::string>{"2"});
}

}  // namespace
}  // namespace devserver::testing
