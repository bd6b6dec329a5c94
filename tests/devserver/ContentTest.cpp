// Lists, articles, slides, pictures and the small start-up endpoints of the development server.

#include "TestServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace devserver::testing {
namespace {

using nlohmann::json;

// Walks one page beyond the last to pin down how a client learns that the list has ended: a
// successful answer with an empty array, not an error.
TEST(DevServerContent, ArticleListPagesUpToAnEmptyPage) {
    const TestServer server;
    // Ids met so far, across all pages, so that an item served on two pages is noticed.
    std::set<std::string> seen;
    std::vector<std::size_t> sizes;
    for (int page = 1; page <= 4; ++page) {
        const json answer =
            server.get("article/list?page=" + std::to_string(page) + "&catid=0&city=济南");
        ASSERT_EQ(answer["status"], 1) << answer.dump();
        sizes.push_back(answer["data"].size());
        for (const auto& item : answer["data"]) {
            ASSERT_TRUE(item["id"].is_string()) << item.dump();
            // insert() reports false for an id already in the set.
            EXPECT_TRUE(seen.insert(item["id"].get<std::string>()).second) << item["id"];
            EXPECT_EQ(item["catid"], "0");
        }
    }
    // Without a "pagesize" a page holds 10 items, so the 30 records of this channel fill three
    // pages.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{10, 10, 10, 0}));

    // With 8 to a page, the first three pages take 24 of the 30 records and leave 6 for the
    // fourth.
    EXPECT_EQ(server.get("article/list?page=4&catid=0&pagesize=8")["data"].size(), 6u);
    // An unknown channel is an empty list with status 1; it is not treated as a bad parameter.
    const json unknown = server.get("article/list?page=1&catid=999");
    EXPECT_EQ(unknown["status"], 1);
    EXPECT_EQ(unknown["data"], json::array());
}

// Pages count from 1, so page 0 is refused just like a page that is no number or a missing
// channel.
TEST(DevServerContent, ArticleListRefusesBadParameters) {
    const TestServer server;
    for (const char* query : {"article/list?page=1", "article/list?page=0&catid=0",
                              "article/list?page=x&catid=0", "article/list?catid=0&pagesize=0"}) {
        SCOPED_TRACE(query);
        const json answer = server.get(query);
        EXPECT_EQ(answer["status"], 0);
        EXPECT_EQ(answer["data"], "参数错误");
    }
}

TEST(DevServerContent, ListItemsCarryTheFieldsOfTheirType) {
    const TestServer server;
    const json items = server.get("article/list?page=1&catid=0")["data"];
    std::map<std::string, json> byType;
    for (const auto& item : items) {
        // emplace() keeps the first item of a type and ignores later ones, so the checks below
        // look at one sample of each.
        byType.emplace(item["type"], item);
    }
    // Stops here if a type is not on the first page, because the map's [] would quietly add a null
    // entry for it.
    ASSERT_TRUE(byType.count("gallery") && byType.count("ad") && byType.count("video"));
    EXPECT_EQ(byType["gallery"]["gallery"].size(), 3u);
    EXPECT_EQ(byType["ad"]["shareicon"], server.base() + "/img/shareicon.png");
    EXPECT_EQ(byType["video"]["videos"][0].size(), 5u) << "id, catid, thumb, title, duration";
    // rfind() with position 0 tests for a prefix: the picture address must be absolute and start
    // at this server's image path.
    EXPECT_EQ(byType["article"]["thumb"].get<std::string>().rfind(server.base() + "/img/", 0), 0u);
}

// Reads articles with an empty hash, a stale one and a good one. Reading needs no session, so a
// stale hash still gets the article, whereas liking with one is refused.
TEST(DevServerContent, ArticleAnswersTheDetailForAnyReader) {
    const TestServer server;
    const json anonymous = server.get("article?hash=&id=1001&catid=0");
    ASSERT_EQ(anonymous["status"], 1) << anonymous.dump();
    EXPECT_FALSE(anonymous.contains("hash"));
    const json& article = anonymous["data"];
    // Counts and flags such as "likenum" and "liked" are text too; a change to numbers or booleans
    // would fail here.
    for (const char* key :
         {"id", "catid", "type", "title", "copyfrom", "date", "content", "video", "poster", "liked",
          "likenum", "favorited", "commentnum", "description", "shareurl", "thumb", "url"}) {
        EXPECT_TRUE(article.contains(key) && article[key].is_string()) << key;
    }
    // Pictures inside the article's markup must carry the full address of this server as well.
    EXPECT_NE(article["content"].get<std::string>().find("src=\"" + server.base() + "/img/"),
              std::string::npos);

    const json gallery = server.get("article?id=1003&catid=0&hash=stale")["data"];
    ASSERT_EQ(gallery["gallery"].size(), 3u);
    EXPECT_TRUE(gallery["gallery"][0].contains("img") && gallery["gallery"][0].contains("text"));

    const std::string hash = server.login("13800000001");
    const json signedIn = server.get("article?hash=" + hash + "&id=1001&catid=0");
    EXPECT_EQ(signedIn["status"], 1);
    // value() falls back to the old hash when the answer has none, so a missing hash fails this
    // check just as an unchanged one does.
    EXPECT_NE(signedIn.value("hash", hash), hash) << "a reader with a session gets a new hash";

    // An unknown id and a missing id are told apart by their messages.
    EXPECT_EQ(server.get("article?hash=&id=9999&catid=0")["data"], "文章不存在");
    EXPECT_EQ(server.get("article?hash=&catid=0")["data"], "参数错误");
}

// An unknown channel gives an empty list, but leaving out "catid" is a failure with status 0.
TEST(DevServerContent, SlidesOfAChannel) {
    const TestServer server;
    const json slides = server.get("slide?catid=0")["data"];
    ASSERT_EQ(slides.size(), 5u);
    for (const auto& slide : slides) {
        for (const char* key : {"type", "con", "img", "title", "video"}) {
            EXPECT_TRUE(slide[key].is_string()) << key;
        }
    }
    EXPECT_EQ(server.get("slide?catid=999")["data"], json::array());
    EXPECT_EQ(server.get("slide")["status"], 0);
}

// The body is JSON although the header declares HTML, so a client must not choose its parser by
// the content type. The request goes through the raw client because the test needs the header.
TEST(DevServerContent, VersionAnswersAsTextHtml) {
    const TestServer server;
    const auto result = server.client().Get("/v2/version?version=1.0.0&platform=ios");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(json::parse(result->body)["data"]["version"], "1.0.0");
}

// The switch at /dev/ads takes effect on the next request. This checks the answer before, while
// off and after switching on again.
TEST(DevServerContent, LaunchAdServesItsPictureAndCanBeSwitchedOff) {
    const TestServer server;
    const json ad = server.get("ads/launch?platform=ios")["data"];
    ASSERT_EQ(ad["img"], server.base() + "/img/ad.png");
    EXPECT_FALSE(ad["url"].get<std::string>().empty());

    const auto picture = server.client().Get("/img/ad.png");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
    // The PNG signature shows that the body is the picture itself, not merely something labelled
    // as one.
    EXPECT_EQ(picture->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

    ASSERT_EQ(server.client().Post("/dev/ads", R"({"enabled": false})", "application/json")->status,
              200);
    // Switched off, the advertisement still has its "img" field, but empty.
    EXPECT_EQ(server.get("ads/launch?platform=ios")["data"]["img"], "");
    ASSERT_EQ(server.client().Post("/dev/ads", R"({"enabled": true})", "application/json")->status,
              200);
    EXPECT_EQ(server.get("ads/launch?platform=ios")["data"]["img"], server.base() + "/img/ad.png");
}

// Every picture, medium and page the sample records link answers, on this server or the other
// site, and so does every page of this server that the client's settings name (the update
// link): a client showing the sample data meets no broken picture, player or page but the one
// the sample names on purpose to show a picture that does not come.
TEST(DevServerContent, EveryAddressTheSampleDataNamesIsServed) {
    const TestServer server;
    std::set<std::string> addresses;
    // Finds the placeholder of either origin with the path after it. The path ends at the first
    // character outside the set, such as a quote or "?". "{base}/img/thumb1.png" gives the groups
    // "base" and "/img/thumb1.png".
    const std::regex named(R"(\{(base|foreign)\}(/[A-Za-z0-9_./-]+))");
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(ZOVELLE_DEVSERVER_SAMPLE_DIR)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), named);
             it != std::sregex_iterator(); ++it) {
            // Origin and path are joined by a space, and the set makes sure that an address named
            // in several records is requested once.
            addresses.insert((*it)[1].str() + " " + (*it)[2].str());
        }
    }
    std::ifstream settingsFile(std::string(ZOVELLE_DEVSERVER_SAMPLE_DIR) +
                               "/../../config/zovelle.dev.json");
    const json settings = json::parse(settingsFile);
    const std::string serverPage = "http://127.0.0.1:8360/";
    for (const auto& [key, value] : settings.items()) {
        if (!value.is_string()) continue;
        const std::string text = value.get<std::string>();
        // The API's base and the bare origin (a redirect address) are no pages.
        if (text.starts_with(serverPage) && text.size() > serverPage.size() &&
            !text.ends_with("/v2/")) {
            addresses.insert("base " + text.substr(serverPage.size() - 1));
        }
    }
    // These known addresses guard the search itself: if it found nothing, the loop below would
    // pass without having checked anything.
    ASSERT_TRUE(addresses.contains("base /web/download.html"));
    ASSERT_TRUE(addresses.contains("base /media/bridge.mp4"));
    ASSERT_TRUE(addresses.contains("base /img/thumb1.png"));
    const std::string kMissingOnPurpose = "base /img/missing.png";
    ASSERT_TRUE(addresses.contains(kMissingOnPurpose));
    httplib::Client foreign(server.foreignOrigin());
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        const bool other = address.starts_with("foreign ");
        // Undoes the joining: the path is what follows the first space.
        const std::string path = address.substr(address.find(' ') + 1);
        const auto result = other ? foreign.Get(path) : server.client().Get(path);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, address == kMissingOnPurpose ? 404 : 200);
        if (result->status == 200) {
            EXPECT_FALSE(result->body.empty());
        }
        if (path.ends_with(".mp4")) {
            EXPECT_EQ(result->get_header_value("Content-Type"), "video/mp4");
            // An MP4 file begins with a four-byte box length followed by the box type, so "ftyp"
            // stands at offset 4.
            EXPECT_EQ(result->body.substr(4, 4), "ftyp");
        }
    }
}

// A Range header gets the bytes it asks for: one part, or parts that overlap or touch taken
// together, a part past the end ending at the file's end; a header that no byte satisfies gets
// 416 with the file's length. Parts apart, and very many parts, get the whole file once: never a
// copy of the file per part. So do a header that is no set of byte ranges (another unit, a part
// ending before it starts) or that is kilobytes long, whatever it asks, and two Range headers.
TEST(DevServerContent, FilesAnswerTheRangesAskedOfThem) {
    const TestServer server;
    std::ifstream in(std::string(ZOVELLE_DEVSERVER_SAMPLE_DIR) + "/img/ad.png", std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fixed ranges below need a file well beyond their last byte, or their expected answers
    // would no longer hold.
    ASSERT_GT(file.size(), 100u);
    const std::size_t size = file.size();
    const auto number = [](std::size_t n) { return std::to_string(n); };
    const std::string length = "/" + number(size);
    // Builds 2701 parts that each ask for the whole file, about 8 kB of header. Three such parts
    // are merged into a 206, but this many get the plain file.
    std::string many = "bytes=0-";
    for (int i = 0; i < 2700; ++i) many += ",0-";
    const struct {
        std::string range;
        int status;
        std::string contentRange;  // "" for none
        // Where the expected body starts in the file and how long it is; both are unused for a
        // 416, whose body is empty.
        std::size_t first;
        std::size_t bytes;
    } cases[] = {
        {"", 200, "", 0, size},
        {"bytes=0-9", 206, "bytes 0-9" + length, 0, 10},
        {"bytes=10-", 206, "bytes 10-" + number(size - 1) + length, 10, size - 10},
        {"bytes=-5", 206, "bytes " + number(size - 5) + "-" + number(size - 1) + length, size - 5,
         5},
        {"bytes=" + number(size - 1) + "-" + number(size + 1000), 206,
         "bytes " + number(size - 1) + "-" + number(size - 1) + length, size - 1, 1},
        {"bytes=0-4,5-9", 206, "bytes 0-9" + length, 0, 10},
        {"bytes=5-9, 0-6", 206, "bytes 0-9" + length, 0, 10},
        {"bytes=0-,0-,0-", 206, "bytes 0-" + number(size - 1) + length, 0, size},
        {"bytes=0-1,5-6", 200, "", 0, size},
        {many, 200, "", 0, size},
        {"bytes=0-9," + std::string(8000, ' ') + "0-9", 200, "", 0, size},
        {"items=0-5", 200, "", 0, size},
        {"bytes=5-3", 200, "", 0, size},
        {"bytes=", 200, "", 0, size},
        {"BYTES=0-9", 206, "bytes 0-9" + length, 0, 10},
        {"bytes=0-99999999999999999999", 206, "bytes 0-" + number(size - 1) + length, 0, size},
        {"bytes=" + number(size) + "-", 416, "bytes */" + number(size), 0, 0},
        {"bytes=-0", 416, "bytes */" + number(size), 0, 0},
        {"bytes=99999999999999999999-", 416, "bytes */" + number(size), 0, 0},
    };
    for (const auto& c : cases) {
        // Cut short because some of the headers run to thousands of characters.
        SCOPED_TRACE(c.range.substr(0, 40));
        httplib::Headers headers;
        // The empty range stands for a request without the header, not for an empty header.
        if (!c.range.empty()) headers.emplace("Range", c.range);
        const auto answer = server.client().Get("/img/ad.png", headers);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        // A header that is absent reads as "", which matches the rows that expect none.
        EXPECT_EQ(answer->get_header_value("Content-Range"), c.contentRange);
        EXPECT_EQ(answer->body, c.status == 416 ? "" : file.substr(c.first, c.bytes));
    }
    // Headers are a multimap, so both Range lines are sent although they are the same.
    const auto twice = server.client().Get(
        "/img/ad.png", httplib::Headers{{"Range", "bytes=0-9"}, {"Range", "bytes=0-9"}});
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->status, 200);
    // Compared inside EXPECT_TRUE so that a failure prints the length and not the binary contents.
    EXPECT_TRUE(twice->body == file) << "a part of " << twice->body.size() << " bytes";

    // Every route that serves files: the sample pictures and pages, the programme media.
    std::vector<std::string> paths = {"/img/ad.png", "/img/adbanner.gif", "/web/ad.html"};
    // The programme media is asked for only where ffmpeg is present.
    if (haveFfmpeg()) paths.emplace_back("/media/programme.mp4");
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const auto whole = server.client().Get(path);
        ASSERT_TRUE(whole);
        ASSERT_EQ(whole->status, 200);
        // Leaving out just the first byte tells a route that honours ranges from one that ignores
        // them: the body must be one byte shorter.
        const auto tail = server.client().Get(path, {{"Range", "bytes=1-"}});
        ASSERT_TRUE(tail);
        EXPECT_EQ(tail->status, 206);
        EXPECT_EQ(tail->body, whole->body.substr(1));
        const auto repeated = server.client().Get(path, {{"Range", many}});
        ASSERT_TRUE(repeated);
        // The size shows that the file came once and not once per part.
        EXPECT_EQ(repeated->body.size(), whole->body.size());
    }
}

// Names must match exactly, including their case and ending. The paths with encoded slashes lead,
// once decoded, back to files that exist, so their 404 means that the name was refused and not
// that the file is missing.
TEST(DevServerContent, UnknownPathsAndUnsafeFileNamesAreNotFound) {
    const TestServer server;
    for (const char* path : {"/v2/nothing", "/nothing", "/v2/user/login", "/img/nothing.png",
                             "/img/AD.png", "/img/ad.png.bak", "/img/..%2Fimg%2Fad.png",
                             "/img/%2e%2e%2fimg%2fad.png", "/web/..%2Fweb%2Fad.html"}) {
        SCOPED_TRACE(path);
        const auto result = server.client().Get(path);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 404);
    }
}

}  // namespace
}  // namespace devserver::testing
