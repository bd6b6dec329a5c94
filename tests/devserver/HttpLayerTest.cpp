// What the content server decides from a request's head, before its body: uploads of peers
// without a session or of a role that may not post them, bodies past their route's limit however
// they are sent, bodies without one length, heads that never end or are too large, header lines
// the HTTP library would misread, malformed bodies and chunks; that an unread body never runs as
// a request; that an upload's session is judged once; and the compression of answers as the peer
// accepts it.

#include "TestServer.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace devserver::testing {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Reads the answer on `fd` until the server closes the connection or stops sending.
std::string readAnswer(int fd) {
    std::string answer;
    char buffer[4096];
    for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    return answer;
}

// Sends `head` alone and returns what comes back.
std::string headOnly(int port, const std::string& head) {
    const int fd = connectRaw(port, std::chrono::seconds(60));
    if (fd < 0) return {};
    (void)send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    std::string answer = readAnswer(fd);
    close(fd);
    return answer;
}

// What came back on a connection that sent `bytes`, and whether the server then closed it.
struct Exchange {
    std::string answer;
    bool closed = false;
};

Exchange exchange(int port, const std::string& bytes) {
    Exchange result;
    const int fd = connectRaw(port, std::chrono::seconds(30));
    if (fd < 0) return result;
    (void)send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    char buffer[4096];
    ssize_t got = 0;
    while ((got = recv(fd, buffer, sizeof buffer, 0)) > 0) {
        result.answer.append(buffer, static_cast<std::size_t>(got));
    }
    result.closed = got == 0;
    close(fd);
    return result;
}

json envelopeOf(const std::string& answer) {
    const auto body = answer.find("\r\n\r\n");
    return body == std::string::npos ? json()
                                     : json::parse(answer.substr(body + 4), nullptr, false);
}

std::string gunzip(const std::string& bytes) {
    z_stream stream{};
    inflateInit2(&stream, 15 + 16);
    std::string out;
    char buffer[16384];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END ? out : std::string();
}

// An upload announces 1.5 MiB (within every upload route's limit) and sends none of it: without a
// live session it is answered from its head alone (a server that read the body first would wait for
// it), as not logged in, and a peer waiting for "100 Continue" never gets it.
TEST(DevServerHttpLayer, UploadsWithoutASessionAreRefusedBeforeTheirBody) {
    const TestServer server;
    const std::string stale = server.login("13800000002");
    (void)server.login("13800000002");  // the first session ends; its hash is old now
    const std::string head =
        " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=b\r\n"
        "Content-Length: 1572864\r\n";
    for (const char* route :
         {"live/video", "live/image", "live/audio", "user/avatar", "identity", "clue", "live"}) {
        for (const std::string& query :
             {std::string(), std::string("?hash=forged"), "?hash=" + stale}) {
            for (const bool expect : {false, true}) {
                SCOPED_TRACE(std::string(route) + query + (expect ? " expecting 100" : ""));
                const std::string answer = headOnly(
                    server.port(), "POST /v2/" + std::string(route) + query + head +
                                       (expect ? "Expect: 100-continue\r\n" : "") + "\r\n");
                EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
                EXPECT_EQ(envelopeOf(answer).value("data", ""), "用户hash不匹配") << answer;
            }
        }
    }
}

// A reader (role 0) may not post live entries or start events: such an upload is refused from
// its head alone (a server that read the body first would wait for it), and its body is not
// read.
TEST(DevServerHttpLayer, UploadsByAUserOfAnotherRoleAreRefusedBeforeTheirBody) {
    const TestServer server;
    const std::string hash = server.login("13800000001");
    struct Case {
        const char* route;
        const char* refusal;
    };
    for (const Case& c : {Case{"live/video", "无权操作"}, Case{"live/image", "无权操作"},
                          Case{"live/audio", "无权操作"}, Case{"live", "您还不是认证记者"}}) {
        for (const bool expect : {false, true}) {
            SCOPED_TRACE(std::string(c.route) + (expect ? " expecting 100" : ""));
            const std::string answer =
                headOnly(server.port(), "POST /v2/" + std::string(c.route) + "?hash=" + hash +
                                            " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                            "Content-Type: multipart/form-data; boundary=b\r\n"
                                            "Content-Length: 1572864\r\n" +
                                            (expect ? "Expect: 100-continue\r\n" : "") + "\r\n");
            EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
            EXPECT_EQ(envelopeOf(answer).value("data", ""), c.refusal) << answer;
        }
    }
}

// A request carried in the body of another is never run, whatever way the server leaves that
// body unread: a multipart type without a boundary, a GET with a body, two lengths, a length
// beside chunked. The server answers the outer request, says "Connection: close" and closes.
TEST(DevServerHttpLayer, AnUnreadBodyNeverRunsAsARequest) {
    const TestServer server;
    const std::string hash = server.login("13800000001");
    const std::string form = "articleid=1001&catid=0&type=article&comment=carried";
    const std::string carried = "POST /v2/comment?hash=" + hash +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\n"
                                "Content-Length: " +
                                std::to_string(form.size()) + "\r\n\r\n" + form;
    const std::string length = "Content-Length: " + std::to_string(carried.size()) + "\r\n";
    const std::string chunkedEnd = "0\r\n\r\n";
    const std::string chunkedLength =
        "Content-Length: " + std::to_string(chunkedEnd.size() + carried.size()) + "\r\n";
    const std::string comment =
        "POST /v2/comment?hash=" + hash + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    struct Case {
        const char* name;
        std::string request;
        int status;
    };
    const Case cases[] = {
        {"multipart without a boundary",
         comment + "Content-Type: multipart/form-data\r\n" + length + "\r\n" + carried, 400},
        {"a GET with a body",
         "GET /v2/version HTTP/1.1\r\nHost: 127.0.0.1\r\n" + length + "\r\n" + carried, 200},
        {"two lengths",
         comment + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 0\r\n" +
             length + "\r\n" + carried,
         400},
        {"a length beside chunked",
         comment + "Content-Type: application/x-www-form-urlencoded\r\n" + chunkedLength +
             "Transfer-Encoding: chunked\r\n\r\n" + chunkedEnd + carried,
         400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Exchange answer = exchange(server.port(), c.request);
        EXPECT_EQ(answer.answer.rfind("HTTP/1.1 " + std::to_string(c.status), 0), 0u)
            << answer.answer;
        EXPECT_NE(answer.answer.find("Connection: close\r\n"), std::string::npos) << answer.answer;
        EXPECT_TRUE(answer.closed);
        if (c.status != 200) {
            EXPECT_EQ(envelopeOf(answer.answer).value("status", -1), 0);
        }
    }
    EXPECT_EQ(server.query("SELECT COUNT(*) FROM comments WHERE comment = 'carried'"),
              std::vector<std::string>{"0"});
}

// A compressed body is refused from its head, since the limits hold for the bytes that arrive
// and a small body may decode to gigabytes; a POST with neither a length nor chunks has no body,
// and is answered, not read until the connection ends.
TEST(DevServerHttpLayer, BodiesAreTakenOnlyAsTheyArrive) {
    const TestServer server;
    const std::string compressed =
        headOnly(server.port(),
                 "POST /v2/user/login HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                 "Content-Type: application/x-www-form-urlencoded\r\nContent-Encoding: gzip\r\n"
                 "Content-Length: 60000\r\n\r\n");
    EXPECT_EQ(compressed.rfind("HTTP/1.1 415", 0), 0u) << compressed;
    EXPECT_EQ(envelopeOf(compressed).value("data", ""), "参数错误") << compressed;

    const std::string hash = server.login("13800000001");
    const std::string bodyless =
        headOnly(server.port(), "POST /v2/user/logout?hash=" + hash +
                                    " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(bodyless.rfind("HTTP/1.1 200", 0), 0u) << bodyless;
    EXPECT_EQ(envelopeOf(bodyless).value("status", -1), 1) << bodyless;
}

// An address too long for the server gets HTTP 414 with the envelope every refusal has, and the
// connection ends.
TEST(DevServerHttpLayer, AnAddressTooLongGetsTheEnvelope) {
    const TestServer server;
    const Exchange answer = exchange(
        server.port(), "GET /v2/version?x=" + std::string(10000, 'a') +
                           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nhello");
    EXPECT_EQ(answer.answer.rfind("HTTP/1.1 414", 0), 0u) << answer.answer;
    EXPECT_EQ(envelopeOf(answer.answer), json({{"status", 0}, {"data", "参数错误"}}))
        << answer.answer;
    EXPECT_TRUE(answer.closed);
}

// An upload's session is judged once, from its head: a tip-off whose body is still coming while
// the same user's other requests renew the hash twice is stored, and its answer names no hash
// that is no longer taken.
TEST(DevServerHttpLayer, AnUploadOutlivesTheRenewalsOfItsHash) {
    const TestServer server;
    const std::string sent = server.login("13800000001");
    const std::string body = tipOffForm("a long upload");
    const std::size_t half = body.size() / 2;
    const int fd = connectRaw(server.port(), std::chrono::seconds(30));
    ASSERT_GE(fd, 0);
    const std::string head = "POST /v2/clue?hash=" + sent +
                             " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                             "Content-Type: multipart/form-data; boundary=zzbound\r\n"
                             "Content-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, half);
    ASSERT_EQ(send(fd, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
    // Once the head is judged (which may renew the hash), the user's other requests renew it
    // twice more.
    const auto current = [&] {
        return server.get("user/checkhash?hash=" + sent).value("hash", "");
    };
    for (int i = 0; i < 100 && current() == sent; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::string hash = current().empty() ? sent : current();
    for (int i = 0; i < 2; ++i) hash = server.get("msg/hasunread?hash=" + hash).value("hash", "");
    ASSERT_EQ(server.get("user/checkhash?hash=" + sent).value("status", -1), 0)
        << "the hash sent has moved on";
    const std::string rest = body.substr(half);
    ASSERT_EQ(send(fd, rest.data(), rest.size(), MSG_NOSIGNAL), static_cast<ssize_t>(rest.size()));
    const std::string answer = readAnswer(fd);
    close(fd);
    const json envelope = envelopeOf(answer);
    EXPECT_EQ(envelope.value("status", -1), 1) << answer;
    EXPECT_EQ(server.query("SELECT COUNT(*) FROM clues WHERE body = 'a long upload'"),
              std::vector<std::string>{"1"});
    if (envelope.contains("hash")) {
        EXPECT_EQ(
            server.get("user/checkhash?hash=" + envelope.value("hash", "")).value("status", -1), 1)
            << "the hash answered is taken";
    }
}

// A chunked body has no length to refuse it by: it is read up to its route's limit and no
// further, and the answer says it is too large. Within the limit it is read as before.
TEST(DevServerHttpLayer, ChunkedBodiesAreHeldToTheRoutesLimit) {
    const TestServer server;
    const std::string hash = server.login("13800000001");
    const auto sendChunked = [&](std::size_t total) {
        const std::string boundary = "zzbound";
        const std::string start = "--" + boundary +
                                  "\r\nContent-Disposition: form-data; name=\"filedata\"; "
                                  "filename=\"a.jpg\"\r\nContent-Type: image/jpeg\r\n\r\n";
        const std::string end = "\r\n--" + boundary + "--\r\n";
        const std::string chunk(256u << 10, 'x');
        std::size_t sent = 0;
        bool opened = false;
        bool closed = false;
        auto client = server.client();
        return client.Post(("/v2/user/avatar?hash=" + hash).c_str(),
                           [&](std::size_t, httplib::DataSink& sink) {
                               if (!opened) {
                                   opened = true;
                                   return sink.write(start.data(), start.size());
                               }
                               if (sent >= total) {
                                   if (!closed) {
                                       closed = true;
                                       sink.write(end.data(), end.size());
                                   }
                                   sink.done();
                                   return true;
                               }
                               const std::size_t n = std::min(chunk.size(), total - sent);
                               sent += n;
                               return sink.write(chunk.data(), n);
                           },
                           ("multipart/form-data; boundary=" + boundary).c_str());
    };

    // The avatar route takes 2 MiB and the form around it; 24 MiB is refused.
    const auto tooLarge = sendChunked(24u << 20);
    if (tooLarge) {  // the server may also close the connection while the client writes
        EXPECT_EQ(tooLarge->status, 413);
        EXPECT_EQ(json::parse(tooLarge->body, nullptr, false).value("data", ""), "上传的内容过大")
            << tooLarge->body;
    }
    // 1 MiB is read, and is no picture.
    const auto small = sendChunked(1u << 20);
    ASSERT_TRUE(small);
    EXPECT_EQ(json::parse(small->body, nullptr, false).value("data", ""), "头像只能是JPEG或PNG图片")
        << small->body;
}

// A peer that sends a header line every half second and never ends the head does not keep its
// request thread: the server answers 408 with an envelope and closes the connection.
TEST(DevServerHttpLayer, AHeadThatNeverEndsIsCut) {
    const TestServer server;
    const int fd = connectRaw(server.port(), std::chrono::seconds(60));
    ASSERT_GE(fd, 0);
    const std::string line = "GET /v2/version HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    (void)send(fd, line.data(), line.size(), MSG_NOSIGNAL);
    const auto giveUp = Clock::now() + std::chrono::minutes(2);
    bool cut = false;
    for (int i = 0; Clock::now() < giveUp && !cut; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const std::string header = "X-Slow-" + std::to_string(i) + ": 1\r\n";
        cut = send(fd, header.data(), header.size(), MSG_NOSIGNAL) < 0;
        char byte = 0;
        cut = cut || recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) >= 0;
    }
    ASSERT_TRUE(cut) << "the server still waits for the head";
    const std::string answer = readAnswer(fd);
    close(fd);
    if (!answer.empty()) {
        EXPECT_EQ(answer.rfind("HTTP/1.1 408", 0), 0u) << answer;
        EXPECT_EQ(envelopeOf(answer).value("status", -1), 0) << answer;
    }
    EXPECT_EQ(server.get("version")["status"], 1) << "the server answers others";
}

// A head is taken up to a few tens of KiB and a hundred header lines, however it is sent: past
// them the server answers 431 with the envelope and closes, without waiting for the rest; within
// them the request is answered.
TEST(DevServerHttpLayer, HeadsBeyondTheirLimitsAreRefused) {
    const TestServer server;
    const std::string start = "GET /v2/version HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    const auto fields = [](std::size_t count, std::size_t valueBytes) {
        std::string lines;
        for (std::size_t i = 0; i < count; ++i) {
            lines += "X-Field-" + std::to_string(i) + ": " + std::string(valueBytes, 'v') + "\r\n";
        }
        return lines;
    };
    std::string endless;
    while (endless.size() < (256u << 10)) endless += "X: v\r\n";
    struct Case {
        const char* name;
        std::string request;
        int status;
    };
    const Case cases[] = {
        {"a hundred header lines in 30 KiB",
         start + "Connection: close\r\n" + fields(98, 280) + "\r\n", 200},
        {"more header lines than taken", start + fields(101, 1) + "\r\n", 431},
        {"a head longer than taken", start + fields(5, 7000) + "\r\n", 431},
        {"a header line longer than taken", start + fields(1, 9000) + "\r\n", 431},
        {"a head that never ends", start + endless, 431},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Exchange answer = exchange(server.port(), c.request);
        EXPECT_EQ(answer.answer.rfind("HTTP/1.1 " + std::to_string(c.status), 0), 0u)
            << answer.answer.substr(0, 200);
        if (c.status == 200) {
            EXPECT_EQ(envelopeOf(answer.answer).value("status", -1), 1) << answer.answer;
            continue;
        }
        EXPECT_EQ(envelopeOf(answer.answer), json({{"status", 0}, {"data", "参数错误"}}))
            << answer.answer;
        EXPECT_NE(answer.answer.find("Connection: close\r\n"), std::string::npos);
        EXPECT_TRUE(answer.closed);
    }
}

// A header line that the HTTP library would drop or misread is refused on the head's bytes as
// they came, with 400, and the connection ends: whitespace before a colon, a folded line, a line
// not ending in CRLF, a framing value that is not plain digits or "chunked". A request carried
// in the body, which the library would have taken for the next one, never runs.
TEST(DevServerHttpLayer, HeaderLinesTheLibraryWouldMisreadAreRefused) {
    const TestServer server;
    const std::string hash = server.login("13800000001");
    const auto percentEncoded = [](const std::string& text) {
        std::string encoded;
        for (const char c : text) encoded += "%3" + std::string(1, c);
        return encoded;
    };
    struct Case {
        const char* name;
        std::function<std::string(const std::string& length)> fields;
    };
    const Case cases[] = {
        {"a space before the colon", [](auto& n) { return "Content-Length : " + n + "\r\n"; }},
        {"a tab before the colon", [](auto& n) { return "Content-Length\t: " + n + "\r\n"; }},
        {"a line ending in a bare LF", [](auto& n) { return "Content-Length: " + n + "\n"; }},
        {"a bare CR", [](auto& n) { return "X-A: 1\rContent-Length: " + n + "\r\n"; }},
        {"a folded line", [](auto& n) { return "X-A: 1\r\n Content-Length: " + n + "\r\n"; }},
        {"a line folded with a tab",
         [](auto& n) { return "X-A: 1\r\n\tContent-Length: " + n + "\r\n"; }},
        {"a line without a colon", [](auto& n) { return "Content-Length " + n + "\r\n"; }},
        {"chunks with a space before the colon",
         [](auto&) { return std::string("Transfer-Encoding : chunked\r\n"); }},
        {"a percent-encoded length",
         [&](auto& n) { return "Content-Length: " + percentEncoded(n) + "\r\n"; }},
        {"a percent-encoded coding",
         [](auto&) { return std::string("Transfer-Encoding: chunke%64\r\n"); }},
        {"a length with a sign", [](auto& n) { return "Content-Length: +" + n + "\r\n"; }},
        {"a list of lengths", [](auto& n) { return "Content-Length: " + n + ", " + n + "\r\n"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string form =
            std::string("articleid=1001&catid=0&type=article&comment=carried ") + c.name;
        const std::string carried = "POST /v2/comment?hash=" + hash +
                                    " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                    "Content-Type: application/x-www-form-urlencoded\r\n"
                                    "Content-Length: " +
                                    std::to_string(form.size()) + "\r\n\r\n" + form;
        const Exchange answer = exchange(
            server.port(), "GET /v2/version HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                               c.fields(std::to_string(carried.size())) + "\r\n" + carried);
        EXPECT_EQ(answer.answer.rfind("HTTP/1.1 400", 0), 0u) << answer.answer;
        EXPECT_EQ(envelopeOf(answer.answer), json({{"status", 0}, {"data", "参数错误"}}))
            << answer.answer;
        EXPECT_NE(answer.answer.find("Connection: close\r\n"), std::string::npos);
        EXPECT_TRUE(answer.closed);
    }
    EXPECT_EQ(server.query("SELECT COUNT(*) FROM comments WHERE comment LIKE 'carried%'"),
              std::vector<std::string>{"0"});
}

// A chunked body may carry chunk extensions and end with trailer fields, which HTTP/1.1 allows:
// they are read and dropped, and the body is taken. Chunks that break the syntax, and a size line
// of kilobytes, are refused with the envelope, and the connection ends.
TEST(DevServerHttpLayer, ChunkedBodiesMayCarryExtensionsAndTrailerFields) {
    const TestServer server;
    const std::string hash = server.login("13800000001");
    struct Case {
        const char* name;
        std::string extension;  // what follows the first chunk's size on its line
        std::string end;        // what follows the last chunk's data
        bool taken;
    };
    const Case cases[] = {
        {"no trailer", "", "\r\n0\r\n\r\n", true},
        {"a trailer field", "", "\r\n0\r\nX-Checksum: 1234\r\n\r\n", true},
        {"trailer fields after an extension", "", "\r\n0;last\r\nX-A: 1\r\nX-B: 2\r\n\r\n", true},
        {"a trailer field ending in a bare LF", "", "\r\n0\r\nX-A: 1\n\r\n", false},
        {"a size line of a few hundred bytes", ";name=\"" + std::string(400, 'v') + "\"",
         "\r\n0\r\n\r\n", true},
        {"a size line of kilobytes", ";name=\"" + std::string(8000, 'v') + "\"", "\r\n0\r\n\r\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = tipOffForm(std::string("chunks: ") + c.name);
        char size[16];
        std::snprintf(size, sizeof size, "%zx", body.size());
        const Exchange answer = exchange(
            server.port(), "POST /v2/clue?hash=" + hash +
                               " HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n"
                               "Content-Type: multipart/form-data; boundary=zzbound\r\n\r\n" +
                               size + c.extension + "\r\n" + body + c.end);
        EXPECT_EQ(answer.answer.rfind(c.taken ? "HTTP/1.1 200" : "HTTP/1.1 400", 0), 0u)
            << answer.answer.substr(0, 200);
        if (c.taken) {
            EXPECT_EQ(envelopeOf(answer.answer).value("status", -1), 1) << answer.answer;
        } else {
            EXPECT_EQ(envelopeOf(answer.answer), json({{"status", 0}, {"data", "参数错误"}}))
                << answer.answer;
            EXPECT_TRUE(answer.closed);
        }
        EXPECT_EQ(server.query("SELECT COUNT(*) FROM clues WHERE body = 'chunks: " +
                               std::string(c.name) + "'"),
                  std::vector<std::string>{c.taken ? "1" : "0"});
    }
}

// The heartbeat host is read by the same loop with the same deadlines, and answers a head past
// its deadline as the content server does: 408 with the envelope.
TEST(DevServerHttpLayer, TheHeartbeatHostAnswersAHeadPastItsDeadlineWithTheEnvelope) {
    const TestServer server;
    const std::string answer =
        headOnly(server.heartbeatPort(), "GET /hb?e=0&t=0&r=0 HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    EXPECT_EQ(answer.rfind("HTTP/1.1 408", 0), 0u) << answer;
    EXPECT_EQ(envelopeOf(answer), json({{"status", 0}, {"data", "请求超时，请重试"}})) << answer;
}

// A multipart body that is cut off or has no parts is refused with the envelope every other
// refusal has, on a form route and on an upload route.
TEST(DevServerHttpLayer, MalformedMultipartBodiesGetTheEnvelope) {
    const TestServer server;
    const std::string hash = server.login("13800000001");
    for (const std::string& path :
         {std::string("/v2/user/login"), "/v2/user/avatar?hash=" + hash}) {
        for (const std::string& body :
             {std::string("--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\ncut off"),
              std::string("no parts at all")}) {
            SCOPED_TRACE(path + " " + body);
            const auto answer =
                server.client().Post(path.c_str(), body, "multipart/form-data; boundary=b");
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->status, 400);
            EXPECT_EQ(json::parse(answer->body, nullptr, false).value("data", ""), "参数错误")
                << answer->body;
        }
    }
}

// Answers are compressed with gzip where the peer takes it, and only then; what comes out is
// the plain answer.
TEST(DevServerHttpLayer, AnswersAreCompressedAsThePeerAccepts) {
    const TestServer server;
    const std::string path = "/v2/article/list?catid=0&page=1&pagesize=20";
    const auto plain = server.client().Get(path.c_str());
    ASSERT_TRUE(plain);
    ASSERT_GT(plain->body.size(), 1024u);
    ASSERT_FALSE(plain->has_header("Content-Encoding"));
    struct Case {
        const char* accepted;
        bool gzip;
    };
    for (const Case& c : {Case{"zstd, br, gzip, deflate", true}, Case{"gzip;q=0.5", true},
                          Case{"br", false}, Case{"gzip;q=0, br", false}, Case{"*", true}}) {
        SCOPED_TRACE(c.accepted);
        auto client = server.client();
        client.set_decompress(false);
        const auto answer = client.Get(path.c_str(), {{"Accept-Encoding", c.accepted}});
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->get_header_value("Content-Encoding"), c.gzip ? "gzip" : "");
        EXPECT_EQ(c.gzip ? gunzip(answer->body) : answer->body, plain->body);
    }
}

}  // namespace
}  // namespace devserver::testing
