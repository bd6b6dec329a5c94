// Tip-offs on the development server: the public list and the public view hold adopted tip-offs
// only while the sender sees every one of theirs; a tip-off sent again under its request id is
// stored once; every text field is UTF-8 and no file part stands in for one; and the sender's
// hourly upload allowance, which the identity applications have too.

#include "TestServer.h"

#include "devserver/Store.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace devserver::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

const std::string kSender = "13800000001";  // user 1
const std::string kJpeg = encodedPicture(8, 8, "JPEG");

httplib::MultipartFormDataItems tipOff(const std::string& body, const std::string& requestId) {
    httplib::MultipartFormDataItems parts = {
        {"nickname", "王先生", "", ""},
        {"location", "济南", "", ""},
        {"body", body, "", ""},
        {"phone", "13800000001", "", ""},
    };
    if (!requestId.empty()) parts.push_back({"requestid", requestId, "", ""});
    return parts;
}

json send(const TestServer& server, const std::string& hash,
          const httplib::MultipartFormDataItems& parts) {
    const auto result = server.client().Post("/v2/clue?hash=" + hash, parts);
    return result ? json::parse(result->body, nullptr, false) : json();
}

std::set<std::string> ids(const json& list) {
    std::set<std::string> found;
    for (const auto& item : list) found.insert(item.value("id", ""));
    return found;
}

std::set<std::string> asSet(const std::vector<std::string>& values) {
    return {values.begin(), values.end()};
}

TEST(DevServerClue, ThePublicSeesAdoptedTipOffsOnlyAndTheSenderAllOfTheirs) {
    const TestServer server;
    const std::set<std::string> adopted =
        asSet(server.query("SELECT id FROM clues WHERE status = 1"));
    ASSERT_GT(adopted.size(), 10u) << "the sample pages its public list";

    std::set<std::string> listed;
    for (int page = 1; page <= 3; ++page) {
        const json answer = server.get("clue/list?page=" + std::to_string(page));
        ASSERT_EQ(answer["status"], 1) << answer.dump();
        EXPECT_LE(answer["data"].size(), 10u);
        for (const auto& id : ids(answer["data"])) EXPECT_TRUE(listed.insert(id).second) << id;
    }
    EXPECT_EQ(listed, adopted);

    // The sender's own list holds theirs in every state; only adopted ones open publicly.
    const std::string hash = server.login(kSender);
    const json own = server.get("clue/my?page=1&hash=" + hash);
    std::set<int> states;
    for (const auto& item : own["data"]) states.insert(item.value("status", -1));
    EXPECT_EQ(states, (std::set<int>{0, 1, 2}));
    const std::pair<int, bool> opening[] = {{0, false}, {1, true}, {2, false}};
    for (const auto& [status, opens] : opening) {
        const std::string id = server.query(
            "SELECT id FROM clues WHERE status = " + std::to_string(status) + " LIMIT 1")[0];
        const json shown = server.get("clue/show?id=" + id);
        EXPECT_EQ(shown["status"], opens ? 1 : 0) << "status " << status << shown.dump();
        if (!opens) {
            EXPECT_EQ(shown["data"], "爆料不存在");
        }
    }

    // A tip-off just sent is the sender's until it is adopted.
    ASSERT_EQ(send(server, server.login(kSender), tipOff("新爆料：路灯不亮", "r-1"))["status"], 1);
    const std::string sent = server.query("SELECT id FROM clues WHERE request_id = 'r-1'")[0];
    EXPECT_FALSE(ids(server.get("clue/list?page=1")["data"]).contains(sent));
    EXPECT_TRUE(
        ids(server.get("clue/my?page=1&hash=" + server.login(kSender))["data"]).contains(sent));
    EXPECT_TRUE(server.query("UPDATE clues SET status = 1 WHERE id = " + sent).empty());
    EXPECT_TRUE(ids(server.get("clue/list?page=1")["data"]).contains(sent));
}

TEST(DevServerClue, ATipOffSentAgainUnderItsRequestIdIsStoredOnce) {
    if (!haveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
    const TestServer server;
    auto parts = tipOff("井盖缺失", "0f6c1a52-9d1e-4b7a-a3c4-2f1d5e6b7c80");
    parts.push_back({"filedata[]", kJpeg, "a.jpg", "image/jpg"});
    const auto count = [&](const std::string& where) {
        return server.query("SELECT COUNT(*) FROM clues WHERE " + where)[0];
    };
    // Sent four times at the same moment (one session, as one client would), then once more as
    // a retry: every answer is the success of the one stored.
    const std::string hash = server.login(kSender);
    std::vector<json> answers(4);
    std::vector<std::thread> threads;
    for (auto& answer : answers) threads.emplace_back([&] { answer = send(server, hash, parts); });
    for (auto& thread : threads) thread.join();
    answers.push_back(send(server, server.login(kSender), parts));
    for (const json& answer : answers) {
        EXPECT_EQ(answer["status"], 1) << answer.dump();
        EXPECT_EQ(answer["data"], "爆料成功，感谢您的参与");
    }
    EXPECT_EQ(count("body = '井盖缺失'"), "1");
    // One photo file for the one tip-off stored.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(server.dataDir() / "clues"),
                            std::filesystem::directory_iterator()),
              1);

    // Another id is another tip-off; so is the same id from another user, and a tip-off sent
    // without an id each time.
    EXPECT_EQ(send(server, server.login(kSender), tipOff("井盖缺失", "other"))["status"], 1);
    EXPECT_EQ(send(server, server.login("13800000002"), parts)["status"], 1);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(send(server, server.login(kSender), tipOff("井盖缺失", ""))["status"], 1);
    EXPECT_EQ(count("body = '井盖缺失'"), "5");

    // An id that is not one is refused.
    for (const std::string& bad : {std::string(65, 'a'), std::string("a b"), std::string("a'--")}) {
        EXPECT_EQ(send(server, server.login(kSender), tipOff("坏的编号", bad))["data"], "参数错误")
            << bad;
    }
    EXPECT_EQ(count("body = '坏的编号'"), "0");
}

// Text fields are the parts without a file name, which are all held to UTF-8: bytes that are not
// are refused, and a file part never stands in for a text field, whatever it holds.
TEST(DevServerClue, EveryTextFieldIsUtf8AndNoFilePartStandsInForOne) {
    const TestServer server;
    const std::string bad("\xFF\xFE\xC3\x28", 4);
    const struct {
        const char* name;
        std::string content;
        const char* filename;
        const char* refusal;
    } cases[] = {
        {"nickname", bad, "", "参数错误"},
        {"body", bad, "", "参数错误"},
        {"requestid", bad, "", "参数错误"},
        {"nickname", bad, "name.txt", "请输入您的真实姓名"},
        {"location", "济南", "city.txt", "请选择地点"},
        {"body", "文件里的字段", "body.txt", "请输入爆料内容"},
    };
    for (const auto& c : cases) {
        auto parts = tipOff("文件里的字段", "");
        std::erase_if(parts, [&](const auto& part) { return part.name == c.name; });
        parts.push_back({c.name, c.content, c.filename, *c.filename ? "text/plain" : ""});
        const json answer = send(server, server.login(kSender), parts);
        EXPECT_EQ(answer["status"], 0) << c.name << " " << c.filename;
        EXPECT_EQ(answer["data"], c.refusal) << c.name << " " << c.filename;
    }
    EXPECT_EQ(server.query("SELECT COUNT(*) FROM clues WHERE user_id = 1 AND created > "
                           "strftime('%s', 'now') - 600")[0],
              "0");
}

// The allowance is counted per user and kind: so many uploads, or so many bytes, an hour; the
// refusal changes nothing, and a retry of a stored tip-off is not counted again.
TEST(DevServerClue, UploadsAreHeldToAnHourlyAllowancePerUser) {
    if (!haveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
    struct Case {
        const char* what;
        const char* setting;
        const char* value;
        std::string path;
        httplib::MultipartFormDataItems parts;
        int allowed;  // uploads taken before the refusal
        std::string stored;
    };
    auto withPhoto = tipOff("带图爆料", "");
    withPhoto.push_back({"filedata[]", kJpeg + std::string(3000, 'x'), "a.jpg", "image/jpg"});
    const httplib::MultipartFormDataItems application = {
        {"name", "李明", "", ""},
        {"idcode", "370102199001011234", "", ""},
        {"filedata", kJpeg, "a.jpg", "image/jpg"},
    };
    const Case cases[] = {
        {"tip-offs", "clueUploadsPerHour", "2", "/v2/clue", tipOff("限额爆料", ""), 2,
         "SELECT COUNT(*) FROM clues WHERE body = '限额爆料'"},
        {"tip-off bytes", "clueUploadBytesPerHour", "9000", "/v2/clue", withPhoto, 2,
         "SELECT COUNT(*) FROM clues WHERE body = '带图爆料'"},
        {"applications", "identityUploadsPerHour", "1", "/v2/identity", application, 1,
         "SELECT COUNT(*) FROM identity_applications"},
    };
    for (const Case& c : cases) {
        const TempDir dir;
        {
            Store store((dir.path() / "devserver.sqlite").string(), ZOVELLE_DEVSERVER_SAMPLE_DIR);
            store.setSetting(c.setting, c.value);
        }
        const TestServer server(dir.path());
        const auto post = [&](const std::string& phone, httplib::MultipartFormDataItems parts) {
            const auto result =
                server.client().Post(c.path + "?hash=" + server.login(phone), parts);
            return result ? json::parse(result->body, nullptr, false) : json();
        };
        for (int i = 0; i < c.allowed; ++i)
            EXPECT_EQ(post(kSender, c.parts)["status"], 1) << c.what;
        const json refused = post(kSender, c.parts);
        EXPECT_EQ(refused["status"], 0) << c.what;
        EXPECT_EQ(refused["data"], "上传过于频繁，请稍后再试") << c.what;
        EXPECT_EQ(server.query(c.stored)[0], std::to_string(c.allowed)) << c.what;
        // Another user has an allowance of their own.
        EXPECT_EQ(post("13800000002", c.parts)["status"], 1) << c.what;
    }

    // A retry of a tip-off already stored is answered without taking any more.
    const TempDir dir;
    {
        Store store((dir.path() / "devserver.sqlite").string(), ZOVELLE_DEVSERVER_SAMPLE_DIR);
        store.setSetting("clueUploadsPerHour", "1");
    }
    const TestServer server(dir.path());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(send(server, server.login(kSender), tipOff("重试", "same"))["status"], 1) << i;
    EXPECT_EQ(send(server, server.login(kSender), tipOff("重试", "next"))["data"],
              "上传过于频繁，请稍后再试");
}

// Tip-off and identity photos are decoded: what does not decode (a header that lies about its
// size, a cut or garbled picture) is refused and nothing is stored; what follows a picture is
// not kept.
TEST(DevServerClue, TipOffAndIdentityPhotosAreKeptOnlyAsTheyDecode) {
    if (!haveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
    const TestServer server;
    const std::string png = encodedPicture(40, 30, "PNG");
    const std::string jpeg = encodedPicture(40, 30, "JPEG");
    const std::string page = "<html><script>alert(1)</script></html>";
    const std::string garbage(2000, 'g');
    struct Case {
        const char* what;
        std::string route;  // "clue" or "identity"
        std::string photo;
        bool kept;
    };
    const Case cases[] = {
        {"1 x 2147483647", "clue", pngHeaderClaiming(1, 2147483647), false},
        {"2147483647 x 1", "clue", pngHeaderClaiming(2147483647, 1), false},
        {"65535 x 65535", "clue", pngHeaderClaiming(65535, 65535), false},
        {"cut PNG", "clue", png.substr(0, png.size() / 2), false},
        {"PNG signature and garbage", "clue", png.substr(0, 8) + garbage, false},
        {"JPEG signature and garbage", "clue", jpeg.substr(0, 3) + garbage, false},
        {"PNG and a page", "clue", png + page, true},
        {"JPEG and a page", "clue", jpeg + page, true},
        {"JPEG signature and garbage", "identity", jpeg.substr(0, 3) + garbage, false},
        {"a PNG", "identity", png, false},
        {"JPEG and a page", "identity", jpeg + page, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.route) + ": " + c.what);
        const std::string folder = c.route == "clue" ? "clues" : "identity";
        const auto before =
            server.query(c.route == "clue" ? "SELECT COUNT(*) FROM clues"
                                           : "SELECT COUNT(*) FROM identity_applications");
        httplib::MultipartFormDataItems parts =
            c.route == "clue"
                ? tipOff("带图爆料", "")
                : httplib::MultipartFormDataItems{{"name", "李明", "", ""},
                                                  {"idcode", "370102199001011234", "", ""}};
        parts.push_back(
            {c.route == "clue" ? "filedata[]" : "filedata", c.photo, "a.jpg", "image/jpg"});
        const auto result =
            server.client().Post("/v2/" + c.route + "?hash=" + server.login(kSender), parts);
        ASSERT_TRUE(result);
        const json answer = json::parse(result->body, nullptr, false);
        EXPECT_EQ(answer["status"], c.kept ? 1 : 0) << answer.dump();
        const auto after =
            server.query(c.route == "clue" ? "SELECT COUNT(*) FROM clues"
                                           : "SELECT COUNT(*) FROM identity_applications");
        EXPECT_EQ(std::stoi(after[0]) - std::stoi(before[0]), c.kept ? 1 : 0);
        if (!c.kept) {
            EXPECT_EQ(answer["data"], c.route == "clue" ? "图片无效" : "照片格式不正确");
            continue;
        }
        // The newest file is the one kept: the picture alone, at its size.
        std::string newest;
        fs::file_time_type newestTime;
        for (const auto& entry : fs::directory_iterator(server.dataDir() / folder)) {
            if (newest.empty() || entry.last_write_time() > newestTime) {
                newest = entry.path().filename().string();
                newestTime = entry.last_write_time();
            }
        }
        std::ifstream in(server.dataDir() / folder / newest, std::ios::binary);
        const std::string stored{std::istreambuf_iterator<char>(in),
                                 std::istreambuf_iterator<char>()};
        EXPECT_EQ(stored.find("<html"), std::string::npos);
        EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(stored)).size(), QSize(40, 30));
        if (c.route == "clue") {
            const auto served = server.client().Get("/clue/img/" + newest);
            ASSERT_TRUE(served);
            EXPECT_EQ(served->body, stored);
        }
    }
    // Nothing refused is left in the folders.
    EXPECT_EQ(
        std::distance(fs::directory_iterator(server.dataDir() / "clues"), fs::directory_iterator()),
        2);
    EXPECT_EQ(std::distance(fs::directory_iterator(server.dataDir() / "identity"),
                            fs::directory_iterator()),
              1);
}

}  // namespace
}  // namespace devserver::testing
