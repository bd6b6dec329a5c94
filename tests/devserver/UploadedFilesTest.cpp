// The files users upload to the development server, against a caller that is not the client: an
// entry or an event takes only the files it was given at upload, whatever its text names, also
// in a database of an earlier run; a replaced cover goes once nothing names it; covers and
// avatars count against the hourly upload allowance; and the server clears what uploads cut
// short left behind when it starts, keeping every file a stored row names.

#include "TestServer.h"

#include "devserver/Store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>

namespace devserver::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

const std::string kReporter = "13800000002";  // role 1, owns the newest sample event
const std::string kEditor = "13800000003";    // role 2, may post to any event

// A logged-in user calling the server, following the renewed session token.
class Caller {
  public:
    Caller(const TestServer& server, const std::string& phone)
        : server_(server), hash_(server.login(phone)) {}

    json post(const std::string& path, const httplib::MultipartFormDataItems& items) {
        return keep(server_.client().Post("/v2/" + path + "?hash=" + hash_, items));
    }
    json post(const std::string& path, const httplib::Params& form) {
        return keep(server_.client().Post("/v2/" + path + "?hash=" + hash_, form));
    }
    json remove(const std::string& path, const std::string& id) {
        return keep(server_.client().Delete("/v2/" + path + "?hash=" + hash_ + "&id=" + id));
    }

    // A new event of the caller with an uploaded cover: its id and cover address.
    std::pair<std::string, std::string> createEvent(const std::string& title) {
        const json answer =
            post("live", httplib::MultipartFormDataItems{
                             {"title", title, "", ""},
                             {"image", "", "", ""},
                             {"filedata", encodedPicture(32, 18, "JPEG"), "c.jpg", "image/jpg"}});
        EXPECT_EQ(answer["status"], 1) << answer.dump();
        return {answer["data"].value("id", ""), answer["data"].value("litpic", "")};
    }
    // A picture entry on the event `liveId`: its id and the picture's address.
    std::pair<std::string, std::string> postPicture(const std::string& liveId) {
        const json answer = post(
            "live/image", httplib::MultipartFormDataItems{
                              {"liveid", liveId, "", ""},
                              {"filedata[]", encodedPicture(8, 8, "PNG"), "p.jpg", "image/jpg"}});
        EXPECT_EQ(answer["status"], 1) << answer.dump();
        return {answer["data"].value("id", ""), answer["data"]["body"][0].value("url", "")};
    }

  private:
    json keep(const httplib::Result& result) { return keepingHash(result, hash_); }

    const TestServer& server_;
    std::string hash_;
};

std::string pathOf(const std::string& address) {
    return address.substr(address.find('/', address.find("://") + 3));
}

// The status a GET of the address's path answers.
int statusOf(const TestServer& server, const std::string& address) {
    const auto result = server.client().Get(pathOf(address));
    return result ? result->status : 0;
}

std::set<std::string> filesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(DevServerUploadedFiles, AnEntryOrEventTakesOnlyTheFilesItWasGiven) {
    if (!haveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
    const TestServer server;
    Caller reporter(server, kReporter);
    Caller editor(server, kEditor);
    // Another user's picture entry and another event with its own cover.
    const auto [otherEvent, otherCover] = editor.createEvent("别人的直播");
    const auto [otherEntry, otherPicture] = editor.postPicture(otherEvent);

    // The reporter's own event names them in a text entry and in a caption, then deletes both.
    const auto [event, cover] = reporter.createEvent("我的直播");
    const auto [ownEntry, ownPicture] = reporter.postPicture(event);
    const std::string naming = "see " + pathOf(otherPicture) + " and " + pathOf(otherCover);
    ASSERT_EQ(
        reporter.post("live/word", httplib::Params{{"liveid", event}, {"body", naming}})["status"],
        1);
    const std::string text = server.query("SELECT MAX(id) FROM live_entries")[0];
    ASSERT_EQ(reporter.post("live/editdetail",
                            httplib::Params{{"id", ownEntry}, {"body", naming}})["status"],
              1);
    ASSERT_EQ(reporter.remove("live/detail", text)["status"], 1);
    EXPECT_EQ(statusOf(server, otherPicture), 200);
    EXPECT_EQ(statusOf(server, otherCover), 200);
    EXPECT_EQ(statusOf(server, ownPicture), 200);

    // The event goes with its own picture and cover; the other user's files stay.
    ASSERT_EQ(
        reporter.post("live/word", httplib::Params{{"liveid", event}, {"body", naming}})["status"],
        1);
    ASSERT_EQ(reporter.remove("live", event)["status"], 1);
    EXPECT_EQ(statusOf(server, ownPicture), 404);
    EXPECT_EQ(statusOf(server, cover), 404);
    EXPECT_EQ(statusOf(server, otherPicture), 200);
    EXPECT_EQ(statusOf(server, otherCover), 200);
    EXPECT_EQ(
        server.get("live/detailList?id=" + otherEvent)["data"]["details"][0]["body"][0]["url"],
        otherPicture);

    // And the other entry takes its own picture.
    ASSERT_EQ(editor.remove("live/detail", otherEntry)["status"], 1);
    EXPECT_EQ(statusOf(server, otherPicture), 404);
}

TEST(DevServerUploadedFiles, FilesStoredInAnEarlierRunAreTheirEntrysOnly) {
    if (!haveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
    const TempDir dir;
    std::string picture;
    std::string pictureEntry;
    std::string text;
    {
        const TestServer server(dir.path());
        Caller reporter(server, kReporter);
        const std::string event = server.get("live?page=1")["data"][0]["id"];
        std::tie(pictureEntry, picture) = reporter.postPicture(event);
        ASSERT_EQ(reporter.post("live/word",
                                httplib::Params{{"liveid", event},
                                                {"body", "看 " + pathOf(picture)}})["status"],
                  1);
        text = server.query("SELECT MAX(id) FROM live_entries")[0];
        // As a database of a run before the files of entries were recorded.
        EXPECT_TRUE(server.query("DROP TABLE live_entry_files").empty());
    }
    const TestServer server(dir.path());
    Caller reporter(server, kReporter);
    ASSERT_EQ(reporter.remove("live/detail", text)["status"], 1);
    EXPECT_EQ(statusOf(server, picture), 200);
    ASSERT_EQ(reporter.remove("live/detail", pictureEntry)["status"], 1);
    EXPECT_EQ(statusOf(server, picture), 404);
}

TEST(DevServerUploadedFiles, AReplacedCoverGoesOnceNothingNamesIt) {
    if (!haveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
    const TestServer server;
    Caller reporter(server, kReporter);
    const auto [event, first] = reporter.createEvent("封面会换");
    const auto [other, otherCover] = reporter.createEvent("另一场");
    const auto edit = [&](const std::string& id, const std::string& image, bool upload) {
        httplib::MultipartFormDataItems items = {{"id", id, "", ""},
                                                 {"title", "封面会换", "", ""},
                                                 {"image", upload ? "" : image, "", ""}};
        if (upload)
            items.push_back({"filedata", encodedPicture(32, 18, "PNG"), "c.jpg", "image/jpg"});
        const json answer = reporter.post("live/edit", items);
        EXPECT_EQ(answer["status"], 1) << answer.dump();
        return answer["data"].value("litpic", "");
    };
    std::string cover = first;
    for (int i = 0; i < 20; ++i) cover = edit(event, "", /*upload=*/true);
    EXPECT_EQ(statusOf(server, first), 404);
    // The covers shown are all that is left: the edited event's last one and the other's.
    EXPECT_EQ(filesIn(server.dataDir() / "livecovers"),
              (std::set<std::string>{cover.substr(cover.rfind('/') + 1),
                                     otherCover.substr(otherCover.rfind('/') + 1)}));

    // A cover another event shows too stays when one of them lets go of it.
    ASSERT_EQ(edit(other, cover, /*upload=*/false), cover);
    edit(event, "", /*upload=*/true);
    EXPECT_EQ(statusOf(server, cover), 200);
    EXPECT_EQ(statusOf(server, otherCover), 404);
}

TEST(DevServerUploadedFiles, CoversAndAvatarsCountAgainstTheHourlyAllowance) {
    if (!haveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
    const TempDir dir;
    {
        Store store((dir.path() / "devserver.sqlite").string(), ZOVELLE_DEVSERVER_SAMPLE_DIR);
        store.setSetting("liveUploadsPerHour", "1");
        store.setSetting("avatarUploadsPerHour", "1");
    }
    const TestServer server(dir.path());
    Caller reporter(server, kReporter);
    const auto [event, cover] = reporter.createEvent("限额");
    const httplib::MultipartFormDataItems another = {
        {"title", "再来一场", "", ""},
        {"image", "", "", ""},
        {"filedata", encodedPicture(32, 18, "JPEG"), "c.jpg", "image/jpg"}};
    EXPECT_EQ(reporter.post("live", another)["data"], "上传过于频繁，请稍后再试");
    EXPECT_EQ(
        reporter.post("live/edit",
                      httplib::MultipartFormDataItems{{"id", event, "", ""},
                                                      {"title", "限额", "", ""},
                                                      {"image", "", "", ""},
                                                      {"filedata", encodedPicture(32, 18, "JPEG"),
                                                       "c.jpg", "image/jpg"}})["data"],
        "上传过于频繁，请稍后再试");
    EXPECT_EQ(server.query("SELECT COUNT(*) FROM live_events WHERE title = '再来一场'")[0], "0");
    // A cover chosen by its address uploads nothing.
    EXPECT_EQ(reporter.post("live/edit",
                            httplib::MultipartFormDataItems{{"id", event, "", ""},
                                                            {"title", "限额", "", ""},
                                                            {"image", cover, "", ""}})["status"],
              1);

    const httplib::MultipartFormDataItems avatar = {
        {"filedata", encodedPicture(16, 16, "PNG"), "a.jpg", "image/jpg"}};
    EXPECT_EQ(reporter.post("user/avatar", avatar)["status"], 1);
    EXPECT_EQ(reporter.post("user/avatar", avatar)["data"], "上传过于频繁，请稍后再试");
    EXPECT_EQ(filesIn(server.dataDir() / "avatars").size(), 1u);
}

TEST(DevServerUploadedFiles, StartingClearsWhatCutUploadsLeftAndKeepsWhatRowsName) {
    if (!haveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
    const TempDir dir;
    std::map<std::string, std::set<std::string>> kept;  // folder: the files rows name
    {
        const TestServer server(dir.path());
        Caller reporter(server, kReporter);
        const auto [event, cover] = reporter.createEvent("留下");
        const auto [entry, picture] = reporter.postPicture(event);
        ASSERT_EQ(reporter.post(
                      "user/avatar",
                      httplib::MultipartFormDataItems{{"filedata", encodedPicture(16, 16, "PNG"),
                                                       "a.jpg", "image/jpg"}})["status"],
                  1);
        httplib::MultipartFormDataItems tipOff = {
            {"nickname", "王先生", "", ""},
            {"location", "济南", "", ""},
            {"body", "有图", "", ""},
            {"phone", "13800000002", "", ""},
            {"filedata[]", encodedPicture(8, 8, "JPEG"), "a.jpg", "image/jpg"}};
        ASSERT_EQ(reporter.post("clue", tipOff)["status"], 1);
        ASSERT_EQ(
            reporter.post("identity",
                          httplib::MultipartFormDataItems{{"name", "王敏", "", ""},
                                                          {"idcode", "370102199001011234", "", ""},
                                                          {"filedata", encodedPicture(8, 8, "JPEG"),
                                                           "a.jpg", "image/jpg"}})["status"],
            1);
        for (const char* folder : {"live", "livecovers", "avatars", "clues", "identity"})
            kept[folder] = filesIn(server.dataDir() / folder);
    }
    // What uploads cut short by a kill leave: parts, inputs and pictures no row names; and a
    // file of another name that is none of the server's.
    const std::string orphan = "0123456789abcdef0123456789abcdef";
    for (const char* folder : {"live", "livecovers", "avatars", "clues", "identity"}) {
        ASSERT_EQ(kept[folder].size(), 1u) << folder;
        for (const std::string& name : {orphan + ".jpg", orphan + ".png.part",
                                        orphan + ".jpg.upload", std::string("notes.txt")})
            std::ofstream(dir.path() / folder / name) << "x";
    }
    const TestServer server(dir.path());
    for (const char* folder : {"live", "livecovers", "avatars", "clues", "identity"}) {
        auto expected = kept[folder];
        expected.insert("notes.txt");
        if (std::string(folder) == "livecovers") {
            // The default covers are none of the uploads.
            for (const auto& name : filesIn(dir.path() / folder))
                if (name.starts_with("default")) expected.insert(name);
        }
        EXPECT_EQ(filesIn(dir.path() / folder), expected) << folder;
    }
}

}  // namespace
}  // namespace devserver::testing
