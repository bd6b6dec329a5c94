// Live events on the development server: the lists over pages, an event's detail and timeline
// with every kind of entry (older entries paged), that only the event's owner or a role-2 user
// changes anything, that an event edit takes whole ids and this server's own covers only, and
// that a deleted event takes its media, comments and favourites with it.

#include "TestServer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <set>
#include <string>

namespace devserver::testing {
namespace {

using nlohmann::json;

// Phones of the sample users: an ordinary reader, the reporter who owns most events (role 1), a
// role-2 user, another ordinary reader.
const std::string kReader = "13800000001";
// Entries this user posts carry uid "2", and the tests below create, edit and delete events
// through this session as the owner.
const std::string kReporter = "13800000002";
// The server knows this user as uid "3", which the check of "live/my" relies on.
const std::string kEditor = "13800000003";

// A logged-in user of the test server. The login happens once, in the constructor, and the session
// hash goes with each later call. The object keeps a reference to the server, so it must not
// outlive it.
class LiveUser {
  public:
    LiveUser(const TestServer& server, const std::string& phone)
        : server_(server), hash_(server.login(phone)) {}

    // Sends one request under "/v2/" and returns the answer as JSON. The query is appended as it
    // stands, so a caller must pass it already encoded. The form is sent with a POST alone; for
    // GET and DELETE it is ignored.
    json call(const std::string& method, const std::string& path, const std::string& query = {},
              const httplib::Params& form = {}) {
        auto client = server_.client();
        // The hash comes first, so further parameters follow with "&": path "live/my" with query
        // "page=1" becomes "/v2/live/my?hash=<hash>&page=1", and an empty query leaves no trailing
        // "&".
        const std::string target =
            "/v2/" + path + "?hash=" + hash_ + (query.empty() ? "" : "&" + query);
        // Anything that is neither "GET" nor "DELETE" is sent as a POST, a misspelt method
        // included.
        const auto result = method == "GET"      ? client.Get(target)
                            : method == "DELETE" ? client.Delete(target)
                                                 : client.Post(target, form);
        return keepingHash(result, hash_);
    }

  private:
    const TestServer& server_;
    std::string hash_;
};

// Fetches an event without a session and returns just its "data". The status is dropped here, so
// tests that expect a refusal call server.get themselves.
json detail(const TestServer& server, const std::string& id) {
    return server.get("live/detail?multiimg=1&id=" + id)["data"];
}

TEST(DevServerLiveEvents, EventsComeInPagesOfTenWithoutRepeats) {
    const TestServer server;
    const json first = server.get("live?page=1")["data"];
    const json second = server.get("live?page=2")["data"];
    ASSERT_EQ(first.size(), 10u);
    ASSERT_GE(second.size(), 1u);
    // One set is shared by both pages, so an event that ends page 1 and comes again at the start
    // of page 2 makes insert() report false.
    std::set<std::string> ids;
    for (const json* page : {&first, &second}) {
        for (const auto& row : *page) {
            EXPECT_TRUE(ids.insert(row["id"].get<std::string>()).second) << row.dump();
            for (const char* key : {"title", "litpic", "nickname", "liverolename", "date"})
                EXPECT_TRUE(row.contains(key)) << key;
        }
    }
    // A page past the end is a good answer with an empty list, while page 0 is refused with status
    // 0.
    EXPECT_TRUE(server.get("live?page=9")["data"].empty());
    EXPECT_EQ(server.get("live?page=0")["status"], 0);
    // The user's own list needs a session and holds only the user's events.
    EXPECT_EQ(server.get("live/my?page=1")["status"], 0);
    LiveUser editor(server, kEditor);
    const json mine = editor.call("GET", "live/my", "page=1")["data"];
    // Without this check an empty list would let the loop below pass without comparing a single
    // owner.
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
    // Accepts exactly ten characters, digits except for dashes at positions 4 and 7. "2026-06-20"
    // passes, "2026-06-20 10:00" fails by its length of 16, and a date that is no string is read
    // as "" and fails too. Whether the month and day exist is not checked.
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
    // Both lists put the newest event first, so the one just created leads them, and the loop
    // below covers it together with the sample events.
    EXPECT_EQ(all[0]["id"], id);
    EXPECT_EQ(mine[0]["id"], id);
    for (const json* list : {&all, &mine}) {
        for (const auto& row : *list) EXPECT_TRUE(isDay(row["date"])) << row.dump();
    }
    EXPECT_TRUE(isDay(detail(server, id)["date"]));
}

TEST(DevServerLiveEvents, TheNewestEventHoldsEveryKindOfEntryAndLongerTimelines) {
    const TestServer server;
    // The first row of page 1 is the newest event, here a sample event with 40 entries, since
    // nothing has been created on this fresh server.
    const std::string id = server.get("live?page=1")["data"][0]["id"];
    const json event = detail(server, id);
    EXPECT_EQ(event["refreshtime"], "10");
    EXPECT_FALSE(event["videos"].empty());
    // The detail carries just the start of longer lists: 15 of the event's 40 entries, and 10
    // comments although at least 21 exist.
    EXPECT_EQ(event["details"].size(), 15u);
    EXPECT_EQ(event["comments"].size(), 10u);
    std::set<std::string> kinds;
    std::set<std::size_t> pictureCounts;
    // Asking for 100 entries, more than the 40 there are, brings the whole timeline in one page,
    // so the sets below see all kinds.
    const json all =
        server.get("live/detailList?multiimg=1&page=1&perpage=100&id=" + id)["data"]["details"];
    EXPECT_EQ(all.size(), 40u);
    for (const auto& entry : all) {
        kinds.insert(entry["type"].get<std::string>());
        // The body of a type "2" entry is an array with one element for each picture. Text bodies
        // must stay out of this count, because size() of a JSON string is 1 and would pass for a
        // single picture.
        if (entry["type"] == "2") pictureCounts.insert(entry["body"].size());
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(pictureCounts, (std::set<std::size_t>{1, 2, 3, 5}));
    // 16 is one more than the detail carries, so this shows that "perpage" sets the length and not
    // the detail's own limit of 15.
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
    // The newest entry serves as a marker: entries come newest first, so it leaves the front when
    // something is posted and returns there when that is deleted.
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
    // The same entry is still in front, so the refused post added nothing before it and the
    // refused deletions left both the entry and the event.
    EXPECT_EQ(detail(server, id)["details"][0]["id"], entryId);

    // The owner posts, edits and deletes.
    EXPECT_EQ(reporter.call("POST", "live/word", "", {{"liveid", id}, {"body", "a%2Bb"}})["status"],
              1);
    // The entry just posted has taken the front place.
    const json newest = detail(server, id)["details"][0];
    // The client encodes form values itself, so the server receives the literal text "a%2Bb" after
    // one decoding. A second decoding would turn it into "a+b".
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
    // Deleting an event that is already gone is refused, even for its former owner.
    EXPECT_EQ(reporter.call("DELETE", "live", "id=" + id)["status"], 0);
}

TEST(DevServerLiveEvents, EntriesBeyondAThousandArePaged) {
    const TestServer server;
    const std::string id = server.get("live?page=1")["data"][0]["id"];
    {
        // The rows are written straight into the server's database file while it runs, which
        // spares a thousand requests. The block closes this connection before any page is read.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((server.dataDir() / "devserver.sqlite").c_str(), &db), SQLITE_OK);
        // Waits up to five seconds for a lock the server may hold, where the insert would
        // otherwise fail at once with SQLITE_BUSY.
        sqlite3_busy_timeout(db, 5000);
        // The recursive query counts i from 1 to 1000 and inserts the bodies "more1" to
        // "more1000". They all share one date, so that date cannot tell them apart, and the order
        // expected below follows their ids. With the samples the event then has 1040 entries.
        const std::string sql =
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)"
            " INSERT INTO live_entries (liveid, uid, type, body, date) SELECT " +
            id + ", 2, '1', 'more' || i, '2026-06-20 10:00' FROM n";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    const auto page = [&](const std::string& query) {
        return server.get("live/detailList?multiimg=1&id=" + id + "&" + query)["data"]["details"];
    };
    // As the client asks: page 1, as long as asked, at most a thousand.
    const json newest = page("page=1&perpage=1015");
    ASSERT_EQ(newest.size(), 1000u);
    EXPECT_EQ(newest[0]["body"], "more1000");
    // The 40 sample entries beyond them, on the next page of a thousand.
    const json older = page("page=2&perpage=1000");
    ASSERT_EQ(older.size(), 40u);
    // newest[999] is "more1", the first row inserted. The newest sample entry has the id just
    // before it, so no entry is lost or repeated between the two pages. This holds while no other
    // entry is written after that sample.
    EXPECT_EQ(older[0]["id"].get<std::string>(),
              std::to_string(std::stoll(newest[999]["id"].get<std::string>()) - 1));
    // Page 3 of 20 skips 40 entries, "more1000" down to "more961", and so starts with "more960".
    EXPECT_EQ(page("page=3&perpage=20")[0]["body"], "more960");
    // A page far beyond the end gives an empty list, unlike the malformed numbers below, which are
    // refused.
    EXPECT_TRUE(page("page=99999&perpage=1000").empty());
    for (const char* query : {"page=0&perpage=10", "page=x&perpage=10", "page=1&perpage=0"})
        EXPECT_EQ(server.get("live/detailList?id=" + id + "&" + query)["status"], 0) << query;
}

TEST(DevServerLiveEvents, AnEditTakesWholeIdsAndThisServersOwnCovers) {
    const TestServer server;
    const json row = server.get("live?page=1")["data"][0];
    const std::string id = row["id"];
    const std::string cover = row["litpic"];  // a sample cover, under this server's address
    LiveUser reporter(server, kReporter);
    // One edit and its expected outcome. A string in answer means a refusal with that message as
    // the data; a number means the edit is accepted.
    struct Case {
        std::string id;
        std::string image;
        json answer;  // the status, or the refusal
    };
    // The right port on another host, so an address that differs from this server's own in the
    // host alone is tried too.
    const std::string other = "http://127.0.0.2:" + std::to_string(server.port());
    // The three bad ids all contain the real one and would reach the event if they were read
    // leniently as numbers. The accepted edit stands last because it changes the title, which the
    // refused cases compare with the one read at the start.
    const std::vector<Case> cases = {
        {id + " OR 1=1", cover, "参数错误"},
        {" " + id + "abc", cover, "参数错误"},
        {"0" + id, cover, "参数错误"},
        {id, other + "/liveevents/cover1.jpg", "封面地址无效"},
        {id, "http://example.com/livecovers/default1.jpg", "封面地址无效"},
        {id, server.base() + "/livecovers/0123456789abcdef0123456789abcdef.jpg", "封面地址无效"},
        {id, server.base() + "/liveevents/nothing.jpg", "封面地址无效"},
        {id, cover, 1},
    };
    for (const Case& c : cases) {
        const json answer = reporter.call("POST", "live/edit", "",
                                          {{"id", c.id}, {"title", "改名"}, {"image", c.image}});
        if (c.answer.is_string()) {
            EXPECT_EQ(answer["status"], 0) << c.id << " " << c.image;
            EXPECT_EQ(answer["data"], c.answer) << c.id << " " << c.image;
            EXPECT_EQ(detail(server, id)["title"], row["title"]);
        } else {
            EXPECT_EQ(answer["status"], 1) << answer.dump();
            EXPECT_EQ(answer["data"]["litpic"], cover);
        }
    }
}

TEST(DevServerLiveEvents, ADeletedEventTakesItsMediaCommentsAndFavourites) {
    if (!haveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
    const TestServer server;
    const std::string hash = server.login(kReporter);
    auto client = server.client();
    const auto created =
        client.Post("/v2/live?hash=" + hash,
                    httplib::MultipartFormDataItems{
                        {"title", "临时直播", "", ""},
                        {"image", "", "", ""},
                        {"filedata", encodedPicture(64, 36, "PNG"), "c.jpg", "image/jpg"}});
    ASSERT_TRUE(created);
    const json event = json::parse(created->body)["data"];
    const std::string id = event["id"];
    const auto picture =
        client.Post("/v2/live/image?hash=" + hash,
                    httplib::MultipartFormDataItems{
                        {"liveid", id, "", ""},
                        {"filedata[]", encodedPicture(8, 8, "PNG"), "p.jpg", "image/jpg"}});
    ASSERT_TRUE(picture);
    const std::string url = json::parse(picture->body)["data"]["body"][0]["url"];
    LiveUser reader(server, kReader);
    EXPECT_EQ(
        reader.call(
            "POST", "comment", "",
            {{"articleid", id}, {"catid", "0"}, {"type", "live"}, {"comment", "好"}})["status"],
        1);
    EXPECT_EQ(reader.call("POST", "favorite", "",
                          {{"articleid", id},
                           {"title", "临时直播"},
                           {"catid", "0"},
                           {"type", "live"},
                           {"url", ""},
                           {"thumb", ""}})["status"],
              1);
    const auto pathOf = [](const std::string& address) {
        return address.substr(address.find('/', address.find("://") + 3));
    };
    // A lambda, like the next one, so that the same question can be asked before and after the
    // deletion.
    const auto comments = [&] {
        return server.get("comment?articleid=" + id + "&catid=0&type=live&page=1")["data"];
    };
    const auto favourite = [&] {
        const json list = reader.call("GET", "favorite", "page=1")["data"];
        return std::any_of(list.begin(), list.end(),
                           [&](const json& item) { return item["articleid"] == id; });
    };
    // These checks prove that the comment, the favourite and both files exist first; otherwise
    // their absence after the deletion would show nothing.
    EXPECT_EQ(comments().size(), 1u);
    EXPECT_TRUE(favourite());
    for (const std::string& address : {event["litpic"].get<std::string>(), url})
        EXPECT_EQ(client.Get(pathOf(address))->status, 200) << address;

    LiveUser reporter(server, kReporter);
    ASSERT_EQ(reporter.call("DELETE", "live", "id=" + id)["status"], 1);
    // The same two addresses that answered 200 must now answer 404: the uploaded cover and the
    // picture of the timeline entry.
    for (const std::string& address : {event["litpic"].get<std::string>(), url})
        EXPECT_EQ(client.Get(pathOf(address))->status, 404) << address;
    EXPECT_TRUE(comments().empty());
    EXPECT_FALSE(favourite());
    // A sample cover that other events show stays.
    EXPECT_EQ(client.Get("/liveevents/cover1.jpg")->status, 200);
}

TEST(DevServerLiveEvents, ServesItsMediaMadeWithFfmpeg) {
    if (!haveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
    const TestServer server;
    auto client = server.client();
    // Pairs each file name with the Content-Type it must be served with.
    for (const auto& [name, type] :
         {std::pair{"poster.gif", "image/gif"}, std::pair{"pic1.jpg", "image/jpeg"},
          std::pair{"voice.mp3", "audio/mpeg"}}) {
        const auto result = client.Get(std::string("/liveevents/") + name);
        ASSERT_TRUE(result) << name;
        EXPECT_EQ(result->status, 200) << name;
        EXPECT_EQ(result->get_header_value("Content-Type"), type);
        // More than 100 bytes rules out an empty or barely started file behind a good status.
        EXPECT_GT(result->body.size(), 100u) << name;
    }
    // A name outside the sample media is answered with 404, even in the same folder and with a
    // known extension.
    EXPECT_EQ(client.Get("/liveevents/other.jpg")->status, 404);
}

}  // namespace
}  // namespace devserver::testing
