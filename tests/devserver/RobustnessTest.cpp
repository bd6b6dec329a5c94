// The development server under load and bad input: delayed answers that leave the rest
// answering, bodies over the limit, values of the wrong kind, many requests at once, the
// permissions of its files and a database of the earlier schema.

#include "TestServer.h"

#include "devserver/Store.h"
#include "tests/support/Sanitizers.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace devserver::testing {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Sends `head` on a new connection and reads what comes back until the server closes it or
// `wait` passes.
std::string rawExchange(int port, const std::string& head, std::chrono::seconds wait) {
    const int fd = connectRaw(port, wait);
    if (fd < 0) return {};
    (void)send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
        answer.append(buffer, static_cast<std::size_t>(got));
        if (answer.find("\r\n\r\n") != std::string::npos && answer.find("}") != std::string::npos)
            break;
    }
    close(fd);
    return answer;
}

// Delayed answers each keep a request thread; more threads start, so that the fault switch
// itself, the pictures and the paths without the fault keep answering at once.
TEST(DevServerRobustness, SlowAnswersLeaveControlRoutesAndOtherPathsAnswering) {
    TestServer server;
    auto control = server.client();
    ASSERT_EQ(
        control
            .Post("/dev/fault", R"({"path": "version", "fault": "slow:60000"})", "application/json")
            ->status,
        200);
    std::vector<std::future<httplib::Result>> parked;
    for (int i = 0; i < 24; ++i) {  // more than the threads the server starts with
        parked.push_back(std::async(std::launch::async,
                                    [&server] { return server.client().Get("/v2/version"); }));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    const auto started = Clock::now();
    EXPECT_EQ(server.get("slide?catid=0")["status"], 1);
    EXPECT_EQ(server.client().Get("/img/ad.png")->status, 200);
    EXPECT_EQ(server.client().Delete("/dev/fault")->status, 200);
    EXPECT_EQ(server.get("version")["status"], 1) << "the fault is gone for new requests";
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(20));  // the delays are 60 s

    server.stop();  // ends the delays
    for (auto& answer : parked) answer.wait();
}

TEST(DevServerRobustness, BodiesOverTheLimitAreRefusedWithAnEnvelope) {
    const TestServer server;
    const std::string hash = server.login("13800000001");
    const std::string path = "/v2/comment?hash=" + hash;

    // Announced by its length: refused before a byte of it is read.
    const auto started = Clock::now();
    const std::string announced = rawExchange(
        server.port(),
        "POST " + path +
            " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
            "Content-Length: 314572800\r\n\r\narticleid=1001",
        std::chrono::seconds(10));
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(5));
    ASSERT_NE(announced.find("413"), std::string::npos) << announced;
    const json envelope =
        json::parse(announced.substr(announced.find("\r\n\r\n") + 4), nullptr, false);
    ASSERT_TRUE(envelope.is_object()) << announced;
    EXPECT_EQ(envelope["status"], 0);
    EXPECT_EQ(envelope["data"], "上传的内容过大");

    // A form route takes small bodies only: a body of 100 KiB is refused before it is read (the
    // head alone is sent, and the answer comes at once).
    const std::string form = rawExchange(
        server.port(),
        "POST " + path +
            " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
            "Content-Length: 102400\r\n\r\narticleid=1001",
        std::chrono::seconds(5));
    EXPECT_NE(form.find(" 413 "), std::string::npos) << form;
    // The avatar upload takes its picture's size: 1.5 MiB is read (and is no picture).
    const json upload = [&] {
        httplib::MultipartFormDataItems items{
            {"filedata", std::string(3u << 19, 'x'), "a.jpg", "image/jpeg"}};
        const auto answer = server.client().Post(("/v2/user/avatar?hash=" + hash).c_str(), items);
        return answer ? json::parse(answer->body, nullptr, false) : json();
    }();
    EXPECT_EQ(upload["data"], "头像只能是JPEG或PNG图片");

    // Sent in chunks without a length: a form route takes none.
    const std::string chunk(1 << 20, 'a');
    std::size_t sent = 0;
    auto client = server.client();
    const auto chunked = client.Post(
        path,
        [&](std::size_t, httplib::DataSink& sink) {
            if (sent >= (40u << 20)) {
                sink.done();
                return true;
            }
            sent += chunk.size();
            return sink.write(chunk.data(), chunk.size());
        },
        "application/x-www-form-urlencoded");
    if (chunked) {  // the server may also just close the connection while the client writes
        EXPECT_EQ(chunked->status, 411);
        EXPECT_EQ(json::parse(chunked->body, nullptr, false).value("data", ""), "参数错误")
            << chunked->body;
    }

    // A body within the limits is still read (the library takes form bodies up to 8 KiB).
    const json small = server.post(
        "comment?hash=" + hash,
        {{"articleid", "1001"}, {"type", "article"}, {"comment", std::string(6000, 'b')}});
    EXPECT_EQ(small["status"], 1) << small.dump().substr(0, 200);
}

// The peak resident memory of this process, in KiB.
long peakMemoryKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

// Starts the peak resident memory of this process again from what it holds now.
void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Sixteen tip-offs of 24 MiB each, sent at once by one logged-in reader, are each kept in a file
// while they arrive and handled a few at a time: the memory they take stays far below what they
// add up to.
TEST(DevServerRobustness, LargeBodiesSentAtOnceTakeBoundedMemory) {
    if (!testing_support::kMemoryFiguresHold) {
        GTEST_SKIP() << "the sanitizers hold freed memory back";
    }
    const TestServer server;
    const std::string hash = server.login("13800000001");
    // Three photos of 8 MiB less a little: a JPEG mark and zeros.
    std::string photo = "\xff\xd8\xff";
    photo.resize((8u << 20) - 4096);
    std::string body = tipOffForm("a large tip-off", {photo, photo, photo});
    photo = std::string();
    const std::string request = "POST /v2/clue?hash=" + hash +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                "Content-Type: multipart/form-data; boundary=zzbound\r\n"
                                "Content-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    body = std::string();
    constexpr int kSenders = 16;
    resetPeakMemory();
    const long before = peakMemoryKiB();
    std::vector<std::string> answers(kSenders);
    std::vector<std::thread> senders;
    for (int i = 0; i < kSenders; ++i) {
        senders.emplace_back([&, i] {
            const int fd = connectRaw(server.port(), std::chrono::seconds(120));
            if (fd < 0) return;
            for (std::size_t sent = 0; sent < request.size();) {
                const ssize_t n =
                    send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
            char buffer[4096];
            for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
                answers[i].append(buffer, static_cast<std::size_t>(got));
            }
            close(fd);
        });
    }
    for (auto& sender : senders) sender.join();
    const long raisedMiB = (peakMemoryKiB() - before) / 1024;
    for (const std::string& answer : answers) {
        EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    }
    // The bodies add up to 384 MiB.
    EXPECT_LT(raisedMiB, 100);
}

// Texts that are not UTF-8 are refused (400, with the envelope) wherever they come in; a stored
// one (kept before they were refused) still leaves every answer that holds it whole.
TEST(DevServerRobustness, TextThatIsNotUtf8IsRefusedAndStoredOnesDoNotBreakAnswers) {
    const TestServer server;
    const std::string hash = server.login("13800000001");
    auto client = server.client();
    const struct {
        const char* name;
        const char* method;
        std::string target;
        std::string form;
    } cases[] = {
        {"comment", "POST", "/v2/comment?hash=" + hash,
         "articleid=1001&catid=0&type=article&comment=%FF"},
        {"nickname, overlong", "PUT", "/v2/user?hash=" + hash, "nickname=%C0%AF&sex=1&birthday="},
        {"nickname at registration", "POST", "/v2/user",
         "phone=13900000088&password=secret6&code=123456&nickname=%FF"},
        {"login", "POST", "/v2/user/login", "phone=%FF13800000001&password=zovelle123"},
        {"search word in the query", "GET", "/v2/article/search?keyword=%ED%A0%80", ""},
        {"name of a parameter", "GET", "/v2/article/list?catid=0&%FF=1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string type = "application/x-www-form-urlencoded";
        const auto answer = std::string(c.method) == "GET"   ? client.Get(c.target)
                            : std::string(c.method) == "PUT" ? client.Put(c.target, c.form, type)
                                                             : client.Post(c.target, c.form, type);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 400);
        EXPECT_EQ(answer->get_header_value("Content-Type"), "text/html; charset=utf-8");
        const json envelope = json::parse(answer->body, nullptr, false);
        EXPECT_EQ(envelope["status"], 0) << answer->body;
        EXPECT_EQ(envelope["data"], "参数错误");
    }
    EXPECT_EQ(server.get("comment?articleid=1001&type=article&page=1")["status"], 1);
    EXPECT_EQ(server.get("user/checkhash?hash=" + hash)["data"]["nickname"], "泉城小李");

    // Values stored before: a comment and a nickname that are not UTF-8.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((server.dataDir() / "devserver.sqlite").c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        ASSERT_EQ(sqlite3_exec(db,
                               "UPDATE users SET nickname = CAST(X'C0AF' AS TEXT) WHERE id = 1;"
                               "INSERT INTO comments (articleid, catid, type, userid, comment, "
                               "date) VALUES ('1001', '0', 'article', 1, CAST(X'FF' AS TEXT), "
                               "'2026-06-01 08:00')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const json comments = server.get("comment?articleid=1001&type=article&page=1");
    ASSERT_EQ(comments["status"], 1) << comments.dump();
    EXPECT_EQ(comments["data"][0]["comment"], "\uFFFD");
    EXPECT_NE(comments["data"][0]["nickname"].get<std::string>().find("\uFFFD"), std::string::npos);
    EXPECT_EQ(server.get("user/checkhash?hash=" + hash)["status"], 1);
    EXPECT_EQ(
        server.post("user/login", {{"phone", "13800000001"}, {"password", "zovelle123"}})["status"],
        1);
}

// Development routes take JSON; a value of the wrong kind is a bad request (400) with the
// route's error answer, never a server error.
TEST(DevServerRobustness, DevelopmentRoutesRefuseValuesOfTheWrongKind) {
    const TestServer server;
    auto client = server.client();
    const struct {
        const char* path;
        const char* body;
    } cases[] = {
        {"/dev/order-paid", R"({"order": 1001})"},
        {"/dev/order-paid", R"({"order": ["ZV1001"]})"},
        {"/dev/order-paid", R"(["ZV1001"])"},
        {"/dev/order-paid", R"("ZV1001")"},
        {"/dev/fault", R"({"path": 5, "fault": "500"})"},
        {"/dev/fault", R"({"path": "version", "fault": 500})"},
        {"/dev/fault", R"({"path": "version", "fault": "500", "count": "2"})"},
        {"/dev/ads", R"({"enabled": "true"})"},
        {"/dev/version", R"({"version": 2})"},
        {"/dev/version", R"({"version": ""})"},
        {"/dev/version", R"({"version": "1.0\"<"})"},
        {"/dev/version", R"([])"},
        {"/dev/live", R"({"clear": "yes"})"},
        {"/dev/live", R"({"down": "tiyu"})"},
        {"/dev/live", R"({"down": ["tiyu", 1]})"},
        {"/dev/live", R"(["tiyu"])"},
        {"/dev/live", "down"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.body);
        const auto answer = client.Post(c.path, c.body, "application/json");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 400);
        EXPECT_TRUE(json::parse(answer->body, nullptr, false).contains("error")) << answer->body;
    }
    EXPECT_EQ(client.Post("/dev/order-paid", R"({"order": "ZV1001"})", "application/json")->status,
              200);
    EXPECT_EQ(
        client.Post("/dev/live", R"({"down": [], "clear": true})", "application/json")->status,
        200);
}

// The update alert of the client shows when the server names another version than its own.
TEST(DevServerRobustness, TheVersionSwitchChangesTheAnsweredVersionForGood) {
    const TempDir dir;
    {
        const TestServer server(dir.path());
        EXPECT_EQ(server.get("version")["data"]["version"], "1.0.0");
        ASSERT_EQ(server.client()
                      .Post("/dev/version", R"({"version": "9.9.9"})", "application/json")
                      ->status,
                  200);
        EXPECT_EQ(server.get("version")["data"]["version"], "9.9.9");
    }
    const TestServer again(dir.path());
    EXPECT_EQ(again.get("version")["data"]["version"], "9.9.9");
}

// Session and password hashes: the database and the data folder are the owner's only, also
// when they were made readable by everyone before.
TEST(DevServerRobustness, TheDataIsReadableByItsOwnerOnly) {
    const TempDir dir;
    const auto mode = [](const std::filesystem::path& path) {
        struct stat status {};
        return stat(path.c_str(), &status) == 0 ? (status.st_mode & 0777) : 0u;
    };
    { const TestServer first(dir.path()); }
    EXPECT_EQ(mode(dir.path()), 0700u);
    EXPECT_EQ(mode(dir.path() / "devserver.sqlite"), 0600u);

    chmod(dir.path().c_str(), 0755);
    chmod((dir.path() / "devserver.sqlite").c_str(), 0644);
    const TestServer again(dir.path());
    EXPECT_EQ(mode(dir.path()), 0700u);
    for (const char* file : {"devserver.sqlite", "devserver.sqlite-wal", "devserver.sqlite-shm"}) {
        EXPECT_EQ(mode(dir.path() / file), 0600u) << file;
    }
}

// Readers and writers side by side: lists, likes and logins from many connections at once, with
// no error and no lost update.
TEST(DevServerRobustness, ManyRequestsAtOnceLoseNothing) {
    const TestServer server;
    const std::vector<std::string> phones = {"13800000001", "13800000002", "13800000003",
                                             "13800000004"};
    const int likesBefore =
        std::stoi(server.get("article?id=1002")["data"]["likenum"].get<std::string>());
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (const std::string& phone : phones) {
        threads.emplace_back([&, phone] {
            std::string hash = server.login(phone);
            auto client = server.client();
            for (int i = 0; i < 40; ++i) {
                const json list = json::parse(client.Get("/v2/article/list?catid=0&page=1")->body,
                                              nullptr, false);
                if (!list.is_object() || list["data"].size() != 10) ++failures;
                const char* method = i % 2 == 0 ? "PUT" : "DELETE";
                const auto like = method[0] == 'P'
                                      ? client.Put("/v2/article/like?id=1002&hash=" + hash)
                                      : client.Delete("/v2/article/like?id=1002&hash=" + hash);
                const json answer = like ? json::parse(like->body, nullptr, false) : json();
                if (!answer.is_object() || answer["status"] != 1) {
                    ++failures;
                } else {
                    hash = answer["hash"];
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
    // Every user liked and unliked as often: the count is where it was.
    EXPECT_EQ(server.get("article?id=1002")["data"]["likenum"], std::to_string(likesBefore));
}

// A database of the first schema (no stored list items, no session times) is brought up to date
// at the next start; its lists and sessions keep working.
TEST(DevServerRobustness, ADatabaseOfTheEarlierSchemaIsUpgraded) {
    const TempDir dir;
    std::string list;
    std::string hash;
    std::string base;
    {
        const TestServer first(dir.path());
        list = first.client().Get("/v2/article/list?catid=0&page=1")->body;
        hash = first.login("13800000001");
        base = first.base();
    }
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir.path() / "devserver.sqlite").c_str(), &db), SQLITE_OK);
        executeSql(db, "ALTER TABLE articles DROP COLUMN listing");
        executeSql(db, "ALTER TABLE sessions DROP COLUMN last_used");
        executeSql(db, "PRAGMA user_version = 1");
        sqlite3_close(db);
    }
    const TestServer later(dir.path());
    for (auto at = list.find(base); at != std::string::npos; at = list.find(base, at)) {
        list.replace(at, base.size(), later.base());
    }
    EXPECT_EQ(json::parse(later.client().Get("/v2/article/list?catid=0&page=1")->body),
              json::parse(list));
    EXPECT_EQ(later.get("user/checkhash?hash=" + hash)["status"], 1);

    // A row written without its stored item is listed all the same.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir.path() / "devserver.sqlite").c_str(), &db), SQLITE_OK);
        executeSql(db, "UPDATE articles SET listing = '' WHERE id = 1001");
        sqlite3_close(db);
    }
    EXPECT_EQ(json::parse(later.client().Get("/v2/article/list?catid=0&page=1")->body),
              json::parse(list));
}

}  // namespace
}  // namespace devserver::testing
