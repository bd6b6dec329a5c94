// Live events on the development server: the lists over pages, an event's detail and timeline
// with every kind of entry, and that only the event's owner or a role-2 user changes anything.

#include "TestServer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace devserver::testing {
namespace {

using nlohmann::json;

// Phones of the sample users: an ordinary reader, the reporter who owns most events (role 1), a
// role-2 user, another ordinary reader.
const std::string kReader = "13800000001";
const std::string kReporter = "13800000002";
const std::string kEditor = "13800000003";

class LiveUser {
  public:
    LiveUser(const TestServer& server, const std::string& phone)
        : server_(server), hash_(server.login(phone)) {}

    json call(const std::string& method, const std::string& path, const std::string& query = {},
              const httplib::Params& form = {}) {
        auto client = server_.client();
        const std::string target =
            "/v2/" + path + "?hash=" + hash_ + (query.empty() ? "" : "&" + query);
        const auto result = method == "GET"      ? client.Get(target)
                            : method == "DELETE" ? client.Delete(target)
                                                 : client.Post(target, form);
        if (!result) return json();
        json answer = json::parse(result->body, nullptr, false);
        if (answer.is_object() && answer.contains("hash")) hash_ = answer["hash"];
        return answer;
    }

  private:
    const TestServer& server_;
    std::string hash_;
};

json detail(const TestServer& server, const std::string& id) {
    return server.get("live/detail?multiimg=1&id=" + id)["data"];
}

TEST(DevServerLiveEvents, EventsComeInPagesOfTenWithoutRepeats) {
    const TestServer server;
    const json first = server.get("live?page=1")["data"];
    const json second = server.get("live?page=2")["data"];
    ASSERT_EQ(first.size(), 10u);
    ASSERT_GE(second.size(), 1u);
    std::set<std::string> ids;
    for (const json* page : {&first, &second}) {
        for (const auto& row : *page) {
            EXPECT_TRUE(ids.insert(row["id"].get<std::string>()).second) << row.dump();
            for (const char* key : {"title", "litpic", "nickname", "liverolename", "date"})
                EXPECT_TRUE(row.contains(key)) << key;
        }
    }
    EXPECT_TRUE(server.get("live?page=9")["data"].empty());
    EXPECT_EQ(server.get("live?page=0")["status"], 0);
    // The user's own list needs a session and holds only the user's events.
    EXPECT_EQ(server.get("live/my?page=1")["status"], 0);
    LiveUser editor(server, kEditor);
    const json mine = editor.call("GET", "live/my", "page=1")["data"];
    ASSERT_FALSE(mine.empty());
    for (const auto& row : mine)
        EXPECT_EQ(detail(server, row["id"].get<std::string>())["uid"], "3");
}

// The lists show an event's day in a label that holds "YYYY-MM-DD": an event created now is
// listed with its day, as the sample events are, wherever a LiveRecord is sent.
TEST(DevServerLiveEvents, EventsOfEveryOriginAreSentWithTheirDayOnly) {
    const TestServer server;
    LiveUser reporter(server, kReporter);
    const json created = reporter.call(
        "POST", "live", "",
        {{"title", "新建的直播"}, {"image", server.base() + "/liveevents/cover1.jpg"}});
    ASSERT_EQ(created["status"], 1) << created.dump();
    const std::string id = created["data"]["id"];
    const auto isDay = [](const json& date) {
        const std::string text = date.is_string() ? date.get<std::string>() : "";
        if (text.size() != 10) return false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const bool dash = i == 4 || i == 7;
            if (dash ? text[i] != '-' : (text[i] < '0' || text[i] > '9')) return false;
        }
        return true;
    };
    EXPECT_TRUE(isDay(created["data"]["date"])) << created["data"]["date"];
    const json all = server.get("live?page=1")["data"];
    const json mine = reporter.call("GET", "live/my", "page=1")["data"];
    ASSERT_FALSE(all.empty());
    ASSERT_FALSE(mine.empty());
    EXPECT_EQ(all[0]["id"], id);
    EXPECT_EQ(mine[0]["id"], id);
    for (const json* list : {&all, &mine}) {
        for (const auto& row : *list) EXPECT_TRUE(isDay(row["date"])) << row.dump();
    }
    EXPECT_TRUE(isDay(detail(server, id)["date"]));
}

TEST(DevServerLiveEvents, TheNewestEventHoldsEveryKindOfEntryAndLongerTimelines) {
    const TestServer server;
    const std::string id = server.get("live?page=1")["data"][0]["id"];
    const json event = detail(server, id);
    EXPECT_EQ(event["refreshtime"], "10");
    EXPECT_FALSE(event["videos"].empty());
    EXPECT_EQ(event["details"].size(), 15u);
    EXPECT_EQ(event["comments"].size(), 10u);
    std::set<std::string> kinds;
    std::set<std::size_t> pictureCounts;
    const json all =
        server.get("live/detailList?multiimg=1&page=1&perpage=100&id=" + id)["data"]["details"];
    EXPECT_EQ(all.size(), 40u);
    for (const auto& entry : all) {
        kinds.insert(entry["type"].get<std::string>());
        if (entry["type"] == "2") pictureCounts.insert(entry["body"].size());
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(pictureCounts, (std::set<std::size_t>{1, 2, 3, 5}));
    EXPECT_EQ(server.get("live/detailList?multiimg=1&page=1&perpage=16&id=" + id)["data"]["details"]
                  .size(),
              16u);
    // Comments of the event page by "perpage" too.
    EXPECT_EQ(server.get("comment?articleid=" + id + "&catid=0&type=live&page=1&perpage=21")["data"]
                  .size(),
              21u);
    EXPECT_EQ(server.get("live/detail?id=99999")["status"], 0);
}

TEST(DevServerLiveEvents, OnlyTheOwnerOrARoleTwoUserChangesAnEvent) {
    const TestServer server;
    const std::string id = server.get("live?page=1")["data"][0]["id"];  // the reporter's
    const std::string entryId = detail(server, id)["details"][0]["id"];
    LiveUser reader(server, kReader);
    LiveUser reporter(server, kReporter);
    LiveUser editor(server, kEditor);

    // Another user is refused everything, and nothing changes.
    EXPECT_EQ(reader.call("POST", "live/word", "", {{"liveid", id}, {"body", "x"}})["status"], 0);
    EXPECT_EQ(
        reader.call("POST", "live/editdetail", "", {{"id", entryId}, {"body", "x"}})["status"], 0);
    EXPECT_EQ(reader.call("DELETE", "live/detail", "multiimg=1&id=" + entryId)["status"], 0);
    EXPECT_EQ(reader.call("DELETE", "live", "id=" + id)["status"], 0);
    EXPECT_EQ(detail(server, id)["details"][0]["id"], entryId);

    // The owner posts, edits and deletes.
    EXPECT_EQ(reporter.call("POST", "live/word", "", {{"liveid", id}, {"body", "a%2Bb"}})["status"],
              1);
    const json newest = detail(server, id)["details"][0];
    EXPECT_EQ(newest["body"], "a%2Bb");
    EXPECT_EQ(newest["uid"], "2");
    EXPECT_EQ(reporter.call("POST", "live/editdetail", "",
                            {{"id", newest["id"].get<std::string>()}, {"body", "c"}})["status"],
              1);
    EXPECT_EQ(detail(server, id)["details"][0]["body"], "c");
    EXPECT_EQ(
        reporter.call("DELETE", "live/detail", "id=" + newest["id"].get<std::string>())["status"],
        1);
    EXPECT_EQ(detail(server, id)["details"][0]["id"], entryId);

    // A role-2 user may change another's event, and deletes it.
    EXPECT_EQ(editor.call("DELETE", "live/detail", "id=" + entryId)["status"], 1);
    EXPECT_EQ(editor.call("DELETE", "live", "id=" + id)["status"], 1);
    EXPECT_EQ(server.get("live/detail?id=" + id)["status"], 0);
    EXPECT_EQ(reporter.call("DELETE", "live", "id=" + id)["status"], 0);
}

TEST(DevServerLiveEvents, ServesItsMediaMadeWithFfmpeg) {
    if (std::system("command -v ffmpeg > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
    const TestServer server;
    auto client = server.client();
    for (const auto& [name, type] :
         {std::pair{"poster.gif", "image/gif"}, std::pair{"pic1.jpg", "image/jpeg"},
          std::pair{"voice.mp3", "audio/mpeg"}}) {
        const auto result = client.Get(std::string("/liveevents/") + name);
        ASSERT_TRUE(result) << name;
        EXPECT_EQ(result->status, 200) << name;
        EXPECT_EQ(result->get_header_value("Content-Type"), type);
        EXPECT_GT(result->body.size(), 100u) << name;
    }
    EXPECT_EQ(client.Get("/liveevents/other.jpg")->status, 404);
}

}  // namespace
}  // namespace devserver::testing
