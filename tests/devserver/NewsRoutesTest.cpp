// The news tab's lists, banners, lottery announcement and animated picture on the development
// server.

#include "TestServer.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace devserver::testing {
namespace {

using nlohmann::json;

// Collects a whole channel by asking for page after page until one comes back empty, so it relies
// on the server answering a page past the end with an empty list.
json allItems(const TestServer& server, const std::string& catid) {
    json items = json::array();
    for (int page = 1;; ++page) {
        const json answer =
            server.get("article/list?page=" + std::to_string(page) + "&catid=" + catid);
        if (answer["data"].empty()) return items;
        for (const auto& item : answer["data"]) items.push_back(item);
    }
}

TEST(DevServerNews, EveryChannelOfTheStartUpTablesHasMoreThanOnePage) {
    const TestServer server;
    for (const char* catid : {"0", "8", "9", "4", "5", "33", "34", "44", "28", "25", "32"}) {
        SCOPED_TRACE(catid);
        const json first = server.get(std::string("article/list?page=1&catid=") + catid);
        const json second = server.get(std::string("article/list?page=2&catid=") + catid);
        // A full page holds 10 items. The second page may be shorter but not empty, and its first
        // item must differ, which shows that the page number is followed.
        ASSERT_EQ(first["data"].size(), 10u);
        ASSERT_FALSE(second["data"].empty());
        EXPECT_NE(first["data"][0]["id"], second["data"][0]["id"]);
    }
}

TEST(DevServerNews, TheHeadlineReachesEveryRowKind) {
    const TestServer server;
    std::map<std::string, int> kinds;
    // These sets gather the different sizes seen, so the checks below ask that each layout occurs
    // at least once, not how often.
    std::set<std::size_t> galleryCounts;
    std::set<std::size_t> stripSizes;
    bool gifAd = false;
    std::set<std::string> dateForms;
    for (const auto& item : allItems(server, "0")) {
        const std::string type = item["type"];
        ++kinds[type];
        if (type == "gallery") galleryCounts.insert(item["gallery"].size());
        if (type == "video") stripSizes.insert(item["videos"].size());
        if (type == "ad" && item["thumb"].get<std::string>().ends_with("gif")) gifAd = true;
        const std::string date = item["date"];
        // "前" ends a relative date such as "an hour ago". Otherwise more than 12 bytes counts as a
        // full date; a bare day like 2026-05-08 has 10 and would count as neither.
        if (date.ends_with("前"))
            dateForms.insert("ago");
        else if (date.size() > 12)
            dateForms.insert("full");
    }
    for (const char* type :
         {"article", "ad", "gallery", "photo", "video", "live", "clue", "url", "special"}) {
        // Indexing the map with a kind that never came adds it with 0, so a missing kind fails
        // here with its name.
        EXPECT_GT(kinds[type], 0) << type;
    }
    EXPECT_TRUE(galleryCounts.count(1) && galleryCounts.count(3) && galleryCounts.count(5));
    EXPECT_TRUE(stripSizes.count(10) && stripSizes.count(3));
    EXPECT_TRUE(gifAd);
    EXPECT_EQ(dateForms.size(), 2u);
}

TEST(DevServerNews, EveryStripTileOpensTheVideoItNames) {
    const TestServer server;
    int tiles = 0;
    for (const auto& item : allItems(server, "0")) {
        if (item["type"] != "video") continue;
        for (const auto& tile : item["videos"]) {
            const std::string id = tile["id"];
            const json video = server.get("video?id=" + id);
            ASSERT_EQ(video["status"], 1) << id;
            EXPECT_EQ(video["data"]["title"], tile["title"]) << id;
            ++tiles;
        }
    }
    // Without this the test would pass on a list that has no video strips, since the loops would
    // check nothing.
    EXPECT_GT(tiles, 0);
}

TEST(DevServerNews, SlidesOfEveryKindAndABannerThatCannotRoll) {
    const TestServer server;
    std::set<std::string> kinds;
    for (const char* catid : {"0", "9", "5", "4", "33", "44"}) {
        const json slides = server.get(std::string("slide?catid=") + catid)["data"];
        for (const auto& slide : slides) kinds.insert(slide["type"]);
    }
    // The kinds are pooled over all six channels and compared for equality, so a new kind in the
    // sample slides fails this as much as a missing one.
    EXPECT_EQ(kinds, (std::set<std::string>{"article", "gallery", "live", "url"}));
    // The three slides of this channel cover pictures that cannot be shown: the second has no
    // address, and the third points at this server but answers 404. The base is cut off to leave
    // the path for the client.
    const json drone = server.get("slide?catid=44")["data"];
    ASSERT_EQ(drone.size(), 3u);
    EXPECT_EQ(drone[1]["img"], "");
    const auto missing =
        server.client().Get(drone[2]["img"].get<std::string>().substr(server.base().size()));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

TEST(DevServerNews, LotteryAnnouncementFollowsTheControl) {
    const TestServer server;
    const json running = server.get("rock");
    EXPECT_EQ(running["status"], 1);
    EXPECT_EQ(running["zovstatus"], "1");
    EXPECT_EQ(running["data"]["begin"], 1);

    auto client = server.client();
    // Returns only the HTTP status; what the control changed is read back through the public
    // route.
    const auto set = [&](const std::string& body) {
        return client.Post("/dev/rock", body, "application/json")->status;
    };
    ASSERT_EQ(
        set(R"({"status": 1, "zovstatus": "0", "data": {"id": 9, "begin": 0, "start": "1767312000"}})"),
        200);
    const json notStarted = server.get("rock");
    EXPECT_EQ(notStarted["data"]["id"], 9);
    EXPECT_EQ(notStarted["data"]["begin"], 0);
    EXPECT_EQ(notStarted["zovstatus"], "0");

    ASSERT_EQ(set(R"({"status": 0, "zovstatus": "0"})"), 200);
    EXPECT_EQ(server.get("rock")["status"], 0);
    // The control is strict about types: status has to be a number here, although zovstatus is a
    // string, and the lottery's id cannot be text.
    EXPECT_EQ(set(R"({"status": "1"})"), 400);
    EXPECT_EQ(set(R"({"status": 1, "data": {"id": "x"}})"), 400);
}

TEST(DevServerNews, AnimatedAdvertisementPicture) {
    const TestServer server;
    const auto gif = server.client().Get("/img/adbanner.gif");
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->status, 200);
    EXPECT_EQ(gif->get_header_value("Content-Type"), "image/gif");
    // Both GIF versions, GIF87a and GIF89a, begin with these four bytes.
    EXPECT_EQ(gif->body.substr(0, 4), "GIF8");
    // %2F is an encoded slash, so the decoded name would be ../news.gif, one step above the
    // picture folder. It must not be found.
    EXPECT_EQ(server.client().Get("/img/..%2Fnews.gif")->status, 404);
}

}  // namespace
}  // namespace devserver::testing
