// The media entry uploads of live events on the development server: what is stored is what
// decodes (pictures at their decoded size, videos and voice recordings read by their format's
// demuxer), captions and durations are bounded, an upload sent again with its request id is
// stored once, and the files of a deleted entry are gone with it.

#include "TestServer.h"

#include "devserver/Store.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace devserver::testing {
namespace {

using nlohmann::json;

// Reporter logs in with this number and posts to the first event of the live list, so the sample
// data must keep the two together.
const std::string kReporter = "13800000002";  // owns the newest sample event

// A short medium made with ffmpeg from a test source; "" when it cannot be made.
std::string made(const std::filesystem::path& dir, const std::string& name,
                 const std::string& arguments) {
    // The extension matters: no output format is passed to ffmpeg, which picks the container from
    // the file name, so clip.mp4 becomes an MP4 and voice.mp3 an MP3.
    const auto file = dir / name;
    // -nostdin keeps ffmpeg from reading the test's input, and -y replaces a file of the same
    // name, where ffmpeg would otherwise stop because it could not ask. The quotes keep a path
    // with spaces in one piece.
    const std::string command =
        "ffmpeg -v error -nostdin -y " + arguments + " '" + file.string() + "' > /dev/null 2>&1";
    // Any nonzero exit gives "", and a file that cannot be opened reads as "" too, so callers
    // assert that the result is not empty before they upload it.
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

httplib::MultipartFormData file(const std::string& name, const std::string& content,
                                const std::string& fileName, const std::string& type) {
    // The aggregate is filled by position: field name, content, file name, content type. Swapping
    // the last two would still compile, since all four are strings.
    return {name, content, fileName, type};
}

httplib::MultipartFormData text(const std::string& name, const std::string& value) {
    // With no file name and no type the part is sent as an ordinary form field, not as a file.
    return {name, value, "", ""};
}

// The reporter posting to the newest sample event, following the renewed session token.
class Reporter {
  public:
    // The server is kept by reference, so it must be declared before the Reporter in each test and
    // outlive it.
    explicit Reporter(const TestServer& server) : server_(server), hash_(server.login(kReporter)) {
        event_ = server.get("live?page=1")["data"][0]["id"].get<std::string>();
    }

    [[nodiscard]] const std::string& event() const { return event_; }

    // The items are taken by value because the event's liveid is appended to them; the caller's
    // list stays as it was and can be used again. Pass withEvent as false for a route that names
    // an entry by its own id.
    json upload(const std::string& route, httplib::MultipartFormDataItems items,
                bool withEvent = true) {
        if (withEvent) items.push_back(text("liveid", event_));
        const auto result = server_.client().Post("/v2/" + route + "?hash=" + hash_, items);
        return keep(result);
    }

    json call(const std::string& method, const std::string& path, const std::string& query) {
        auto client = server_.client();
        // The query is joined with "&" after the hash, so it is given without a leading "?" or
        // "&". A method other than "DELETE" is sent as a GET.
        const std::string target = "/v2/" + path + "?hash=" + hash_ + "&" + query;
        return keep(method == "DELETE" ? client.Delete(target) : client.Get(target));
    }

    // The newest entries of the event.
    json timeline(int count = 5) const {
        // No session is sent here, so reading the timeline leaves hash_ alone. Index 0 is the
        // newest entry, which is why the tests look for an upload just made at timeline(1)[0].
        return server_.get("live/detailList?multiimg=1&page=1&perpage=" + std::to_string(count) +
                           "&id=" + event_)["data"]["details"];
    }

  private:
    // Both upload and call end here, so that the hash for the next request follows from the latest
    // answer. A request sent around these two would leave hash_ behind.
    json keep(const httplib::Result& result) { return keepingHash(result, hash_); }

    const TestServer& server_;
    std::string hash_;
    std::string event_;
};

// The files the uploads left in the server's folder of entry media.
std::vector<std::string> storedFiles(const TestServer& server) {
    std::vector<std::string> names;
    // With the error code a missing folder yields an empty list instead of an exception, so this
    // can be called before the first upload.
    std::error_code ignored;
    for (const auto& entry :
         std::filesystem::directory_iterator(server.dataDir() / "live", ignored))
        names.push_back(entry.path().filename().string());
    return names;
}

std::string pathOf(const std::string& url) {
    // Drops scheme and host, since the client wants only a path. A URL without "/live-media/"
    // makes find return npos and substr throw, which fails the test.
    return url.substr(url.find("/live-media/"));
}

TEST(DevServerLiveUploads, PicturesAreStoredAsTheyDecodeAtTheirDecodedSize) {
    if (!haveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
    const TestServer server;
    Reporter reporter(server);
    // A picture followed by a page: the picture is kept, encoded again, and nothing else.
    const std::string page = "<html><script>alert(1)</script></html>";
    // The first file is a PNG sent with a .jpg name and an image/jpg type. It is accepted all the
    // same, so the declared name and type do not have to match the content.
    const json stored = reporter.upload(
        "live/image",
        {text("description", "a"),
         file("filedata[]", encodedPicture(40, 30, "PNG") + page, "1.jpg", "image/jpg"),
         file("filedata[]", encodedPicture(64, 48, "JPEG"), "2.jpg", "image/jpg")});
    ASSERT_EQ(stored["status"], 1) << stored.dump();
    // The body of a picture entry is an array with one element per file, in the order of the
    // upload.
    const json pictures = reporter.timeline(1)[0]["body"];
    ASSERT_EQ(pictures.size(), 2u);
    // Sizes in a picture entry are strings, while the width of a video entry is a number;
    // comparing with the wrong kind fails in JSON even when the digits agree.
    EXPECT_EQ(pictures[0]["width"], "40");
    EXPECT_EQ(pictures[0]["height"], "30");
    EXPECT_EQ(pictures[1]["width"], "64");
    const auto served = server.client().Get(pathOf(pictures[0]["url"]));
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
    // The served bytes are checked, not only the reported size: the appended page must be gone,
    // and what remains must still decode to 40 by 30.
    EXPECT_EQ(served->body.find("<html>"), std::string::npos);
    EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(served->body)).size(), QSize(40, 30));

    // What only begins like a picture is refused, as a picture entry or as a video's poster, and
    // leaves nothing behind.
    const auto before = storedFiles(server);
    // The clip itself is valid, so when it is sent with a fake poster the refusal comes from the
    // poster. It is written to the data folder and not to its "live" subfolder, so storedFiles
    // does not count it.
    const std::string video =
        made(server.dataDir(), "clip.mp4",
             "-f lavfi -i testsrc=size=160x120:rate=10 -t 1 -pix_fmt yuv420p");
    ASSERT_FALSE(video.empty());
    // Three fakes: a PNG header claiming a side of 2147483647 pixels, the largest signed 32-bit
    // number, then the opening bytes of a JPEG and the PNG signature, each followed by a page.
    for (const std::string& fake :
         {pngHeaderClaiming(1, 2147483647), std::string("\xff\xd8\xff<html>hi</html>"),
          std::string("\x89PNG\r\n\x1a\n<html>hi</html>")}) {
        EXPECT_EQ(reporter.upload("live/image", {file("filedata[]", fake, "1.jpg", "image/jpg")}),
                  (json{{"status", 0}, {"data", "图片格式不正确"}}));
        EXPECT_EQ(reporter.upload("live/video",
                                  {file("filedata[]", fake, "1.jpg", "image/jpg"),
                                   file("filedata[]", video, "1.mp4", "video/mp4")})["status"],
                  0);
    }
    // The poster is refused together with its valid clip, so neither file of the pair may stay.
    // The next line checks that no entry was added on top of the two pictures either.
    EXPECT_EQ(storedFiles(server), before);
    EXPECT_EQ(reporter.timeline(1)[0]["body"], pictures);
}

TEST(DevServerLiveUploads, VideosAndVoiceRecordingsAreReadByTheirFormat) {
    if (!haveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
    const TestServer server;
    Reporter reporter(server);
    const std::string video =
        made(server.dataDir(), "clip.mp4",
             "-f lavfi -i testsrc=size=160x120:rate=10 -t 1 -pix_fmt yuv420p");
    const std::string voice =
        made(server.dataDir(), "voice.mp3",
             "-f lavfi -i sine=frequency=440:sample_rate=8000 -t 1 -ac 1 -c:a libmp3lame");
    ASSERT_FALSE(video.empty());
    ASSERT_FALSE(voice.empty());
    const std::string poster = encodedPicture(160, 120, "JPEG");
    ASSERT_EQ(
        reporter.upload("live/video", {file("filedata[]", poster, "1.jpg", "image/jpg"),
                                       file("filedata[]", video, "1.mp4", "video/mp4")})["status"],
        1);
    const json entry = reporter.timeline(1)[0];
    EXPECT_EQ(entry["type"], "3");
    EXPECT_EQ(entry["width"], 160);
    // Unlike a picture, which is encoded again, a video is served byte for byte as it was
    // uploaded.
    EXPECT_EQ(server.client().Get(pathOf(entry["body"]))->body, video);
    // Read from the file as it is sent: a part of it, and no copy of it per part asked.
    EXPECT_EQ(server.client().Get(pathOf(entry["body"]), {{"Range", "bytes=-100"}})->body,
              video.substr(video.size() - 100));
    // Builds 1001 ranges that each ask for the whole file. Answering them one by one would send
    // 1001 copies; the expected body is the video once.
    std::string ranges = "bytes=0-";
    for (int i = 0; i < 1000; ++i) ranges += ",0-";
    EXPECT_EQ(server.client().Get(pathOf(entry["body"]), {{"Range", ranges}})->body, video);
    // The recording goes in the field "filedata", without the brackets that pictures and videos
    // use. The duration is sent as text and comes back in the entry as a string.
    ASSERT_EQ(reporter.upload("live/audio", {text("duration", "1"), file("filedata", voice, "1.mp3",
                                                                         "audio/mpeg")})["status"],
              1);
    EXPECT_EQ(reporter.timeline(1)[0]["duration"], "1");

    // Their signatures followed by a page are refused.
    const auto before = storedFiles(server);
    // The length is given because the literal starts with zero bytes, at which a plain C string
    // would end: 4 size bytes, 8 of "ftypmp42" and 15 of the page make 27. The literal is split
    // after \x18 because the "f" of "ftyp" is a hex digit and would be read as part of the escape.
    const json videoRefused =
        reporter.upload("live/video", {file("filedata[]",
                                            std::string("\0\0\0\x18"
                                                        "ftypmp42<html>hi</html>",
                                                        27),
                                            "1.mp4", "video/mp4")});
    EXPECT_EQ(videoRefused, (json{{"status", 0}, {"data", "视频格式不正确"}}));
    // "ID3" is the mark of a tag that often opens an MP3 file; with no audio behind it the upload
    // has to fail.
    const json voiceRefused = reporter.upload(
        "live/audio",
        {text("duration", "1"), file("filedata", "ID3<html>hi</html>", "1.mp3", "audio/mpeg")});
    EXPECT_EQ(voiceRefused, (json{{"status", 0}, {"data", "音频格式不正确"}}));
    EXPECT_EQ(storedFiles(server), before);
}

TEST(DevServerLiveUploads, CaptionsAndDurationsAreBounded) {
    if (!haveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
    const TestServer server;
    Reporter reporter(server);
    const std::string voice =
        made(server.dataDir(), "voice.mp3",
             "-f lavfi -i sine=frequency=440:sample_rate=8000 -t 1 -ac 1 -c:a libmp3lame");
    ASSERT_FALSE(voice.empty());
    // The two captions sit on either side of the limit: 20000 passes and 20001 does not. Each "a"
    // is one byte, so the test does not tell whether bytes or characters are counted.
    const std::string longest(20000, 'a');
    const std::string tooLong(20001, 'a');
    const auto picture = [] {
        return file("filedata[]", encodedPicture(8, 8, "PNG"), "1.jpg", "image/jpg");
    };
    // The voice is captured by reference and copied into a new item at each call, so several cases
    // can use the same recording.
    const auto recording = [&voice] { return file("filedata", voice, "1.mp3", "audio/mpeg"); };
    struct Case {
        const char* route;
        httplib::MultipartFormDataItems items;
        // The status expected in the answer: 1 for stored, 0 for refused.
        int status;
    };
    // Each refused case breaks one bound and is otherwise valid. For durations, 86400 seconds (24
    // hours) is the last accepted value and 86401 the first refused. 9223372036854775807 still
    // fits a signed 64-bit integer, so it must fail on the range and not on overflow, and "3s"
    // must not be read as 3.
    const std::vector<Case> cases = {
        {"live/image", {text("description", longest), picture()}, 1},
        {"live/image", {text("description", tooLong), picture()}, 0},
        {"live/audio", {text("duration", "3"), text("description", tooLong), recording()}, 0},
        {"live/word", {text("body", tooLong)}, 0},
        {"live/audio", {text("duration", "86400"), recording()}, 1},
        {"live/audio", {text("duration", "9223372036854775807"), recording()}, 0},
        {"live/audio", {text("duration", "86401"), recording()}, 0},
        {"live/audio", {text("duration", "-1"), recording()}, 0},
        {"live/audio", {text("duration", "3s"), recording()}, 0},
    };
    for (const Case& c : cases) {
        // Counted anew for each case, because the accepted ones add entries. The event must have
        // fewer than 100 entries, or one more would not show in the count.
        const std::string count = std::to_string(reporter.timeline(100).size());
        const json answer = reporter.upload(c.route, c.items);
        // The answer is cut to 200 characters to keep a failure message readable.
        EXPECT_EQ(answer["status"], c.status) << c.route << " " << answer.dump().substr(0, 200);
        if (c.status == 0) {
            EXPECT_EQ(std::to_string(reporter.timeline(100).size()), count);
        }
    }
    // The caption of an entry already there too.
    const std::string entryId = reporter.timeline(1)[0]["id"];
    // An edit names its entry by id and sends no liveid. The caption limit has to hold here as
    // well, or a short entry could be stored first and lengthened afterwards.
    EXPECT_EQ(reporter.upload("live/editdetail", {text("id", entryId), text("body", tooLong)},
                              /*withEvent=*/false)["status"],
              0);
}

TEST(DevServerLiveUploads, AnUploadSentAgainWithItsRequestIdIsStoredOnce) {
    if (!haveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
    const TestServer server;
    Reporter reporter(server);
    const auto picture = file("filedata[]", encodedPicture(20, 10, "PNG"), "1.jpg", "image/jpg");
    const json first = reporter.upload("live/image", {text("requestid", "6d1f0c8e-a"), picture});
    ASSERT_EQ(first["status"], 1) << first.dump();
    const std::size_t files = storedFiles(server).size();
    // The same id with the same picture, as a client would send it after losing the first answer.
    const json again = reporter.upload("live/image", {text("requestid", "6d1f0c8e-a"), picture});
    // The whole data is compared, the entry's id included, so the client cannot tell the repeat
    // from the first answer.
    EXPECT_EQ(again["data"], first["data"]);
    EXPECT_EQ(storedFiles(server).size(), files);
    EXPECT_EQ(reporter.timeline(1)[0]["id"], first["data"]["id"]);
    // Text entries too; another id is another entry, and an id that is no id is refused.
    const json word = reporter.upload("live/word", {text("requestid", "b-1"), text("body", "x")});
    ASSERT_EQ(word["status"], 1);
    EXPECT_EQ(reporter.upload("live/word", {text("requestid", "b-1"), text("body", "x")})["data"],
              word["data"]);
    EXPECT_EQ(reporter.upload("live/word", {text("requestid", "b-2"), text("body", "x")})["status"],
              1);
    // The id contains a space; the accepted ones in this test are made of letters, digits and
    // hyphens.
    EXPECT_EQ(reporter.upload("live/word", {text("requestid", "a b"), text("body", "x")})["status"],
              0);
    // The positions prove the count: b-2 is at 0, b-1 at 1 and the picture at 2. Had the repeat of
    // b-1 or the refused "a b" stored an entry, the picture would have moved to index 3 or beyond.
    const json newest = reporter.timeline(4);
    EXPECT_EQ(newest[0]["body"], "x");
    EXPECT_EQ(newest[1]["body"], "x");
    EXPECT_EQ(newest[2]["id"], first["data"]["id"]);
}

TEST(DevServerLiveUploads, UploadsAreHeldToTheHourlyAllowanceOfLiveEntries) {
    if (!haveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
    // Declared before the server, so that it is destroyed after it and the folder lasts as long as
    // the server uses it.
    const TempDir dir;
    {
        // The allowance is written into the database before the server starts on the same folder.
        // The inner block closes this Store first, so the two do not hold the file at once.
        Store store((dir.path() / "devserver.sqlite").string(), ZOVELLE_DEVSERVER_SAMPLE_DIR);
        store.setSetting("liveUploadsPerHour", "2");
    }
    const TestServer server(dir.path());
    Reporter reporter(server);
    // Only the request id differs between calls; the picture is the same, so the third refusal
    // cannot come from its content.
    const auto picture = [](const char* id) {
        return httplib::MultipartFormDataItems{
            text("requestid", id),
            file("filedata[]", encodedPicture(8, 8, "PNG"), "1.jpg", "image/jpg")};
    };
    const json first = reporter.upload("live/image", picture("one"));
    ASSERT_EQ(first["status"], 1);
    ASSERT_EQ(reporter.upload("live/image", picture("two"))["status"], 1);
    const std::size_t files = storedFiles(server).size();
    // Uploads "one" and "two" use up the allowance of 2, so "three" is the first over it. Its
    // picture is valid, yet no file of it may stay.
    EXPECT_EQ(reporter.upload("live/image", picture("three")),
              (json{{"status", 0}, {"data", "上传过于频繁，请稍后再试"}}));
    EXPECT_EQ(storedFiles(server).size(), files);
    // A repeat of a stored upload is answered as before, taking nothing.
    EXPECT_EQ(reporter.upload("live/image", picture("one"))["data"], first["data"]);
}

TEST(DevServerLiveUploads, ADeletedEntryTakesItsFilesWithIt) {
    if (!haveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
    const TestServer server;
    Reporter reporter(server);
    const std::string video =
        made(server.dataDir(), "clip.mp4",
             "-f lavfi -i testsrc=size=160x120:rate=10 -t 1 -pix_fmt yuv420p");
    ASSERT_FALSE(video.empty());
    ASSERT_EQ(
        reporter.upload("live/video",
                        {file("filedata[]", encodedPicture(16, 12, "JPEG"), "1.jpg", "image/jpg"),
                         file("filedata[]", video, "1.mp4", "video/mp4")})["status"],
        1);
    // Taken before the deletion, because the entry's URLs are needed afterwards to ask for files
    // that the timeline no longer names.
    const json entry = reporter.timeline(1)[0];
    auto client = server.client();
    // Both files must be served first; otherwise the 404s after the deletion would prove nothing.
    for (const char* key : {"body", "poster"})
        EXPECT_EQ(client.Get(pathOf(entry[key]))->status, 200) << key;
    ASSERT_EQ(
        reporter.call("DELETE", "live/detail", "id=" + entry["id"].get<std::string>())["status"],
        1);
    for (const char* key : {"body", "poster"})
        EXPECT_EQ(client.Get(pathOf(entry[key]))->status, 404) << key;
    // The folder can be compared with empty because this server is new and received a single
    // upload. The source clip lies outside it.
    EXPECT_TRUE(storedFiles(server).empty());
}

}  // namespace
}  // namespace devserver::testing
