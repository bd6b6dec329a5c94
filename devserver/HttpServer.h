#pragma once
// The HTTP server under the content server: the library's server with the connections read by
// our own loop, so that no peer holds a request thread for ever and no body is read beyond what
// its route takes.
//
// - A request's head (its line and headers) must arrive within kHeadSeconds of its first byte;
//   while other connections wait for a thread, within kHeadSecondsWhenBusy, and an idle
//   keep-alive connection is closed at once. It is read whole, at most kMaxHeadBytes and
//   kMaxHeadFields header lines (each at most the library's CPPHTTPLIB_HEADER_MAX_LENGTH), and
//   judged on its bytes before the library parses it: a head over those limits gets HTTP 431,
//   one that breaks HTTP/1.1's message syntax HTTP 400 (a line not ending in CRLF, a bare CR, a
//   folded line, a header name that is not a token or is followed by whitespace).
// - The library never sees a Range header: the head reader keeps it apart and it is handed to
//   the routes once the library has parsed the rest of the head, since the library would parse
//   it with std::regex (whose recursion takes stack in proportion to the header's length, kept
//   by the request thread) and answer one it cannot parse with its own 416. The routes that
//   serve files answer it themselves (serveFile()); one longer than kMaxRangeBytes, or a second
//   Range field, is dropped, and the whole answer goes, as HTTP lets a server ignore Range.
// - A body must keep coming at kBodyBytesPerSecond after a grace of kBodyGraceSeconds (of
//   kBodyGraceSecondsWhenBusy while other connections wait for a thread), and is read no further
//   than its route's limit (chunked or not): past it the read fails and the answer says the body
//   is too large. The trailer fields of a chunked body are read and dropped. A chunk whose size
//   line (its size and extensions) is longer than kMaxChunkLineBytes gets HTTP 400.
// - A body longer than kBodyInMemoryBytes is written to an unnamed file (in the spool folder) as
//   it arrives, and handed to the library once it is whole and its bytes fit beside the other
//   bodies being handled, kBodiesInMemoryBytes in all (a larger one waits until it is alone):
//   however many peers send bodies at once, the memory they take stays bounded.
// - A head whose body has no single length (two different Content-Length values, one that is
//   not plain digits, Content-Length beside Transfer-Encoding, a transfer coding other than
//   chunked) gets HTTP 400, and one whose body comes compressed (Content-Encoding) HTTP 415,
//   since the limits hold for the bytes that arrive. A head with neither a length nor chunks has
//   no body. The head check (setHeadCheck()) may answer a request from its head alone.
// - The connection ends after an answer sent before the body was read to its end (a refusal
//   from the head, a body that did not parse, a head that did not parse), and after a chunked
//   body, so that no unread byte is ever taken for a request; the answer says
//   "Connection: close". What the peer still sends is then read and dropped for a moment, so
//   that it sees the answer, never kept.
// - The refusals of the connection loop and of the library (a head or body past its deadline,
//   408; a body too large, 413; a head too large, 431; a malformed request, 400, 414, 415) are
//   answered with the envelope every refusal has.
// - Answers are not compressed by the library; a request that accepts gzip is marked (see
//   acceptsGzip()) and the handler compresses what is worth it with gzipFast().
//
// The server installs the library's pre-routing, "100 Continue", post-routing and error handlers
// itself; set none of them on it.

#include <httplib.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace devserver {

class WorkerPool;
class BodyBudget;

class HttpServer final : public httplib::Server {
  public:
    // The most body bytes `req` may send, looked up once its head is read.
    using BodyLimit = std::function<std::size_t(const httplib::Request& req)>;
    // Answers `req` from its head alone, before any of its body is read; true when it did.
    using HeadCheck = std::function<bool(const httplib::Request& req, httplib::Response& res)>;

    static constexpr int kHeadSeconds = 10;
    static constexpr int kHeadSecondsWhenBusy = 1;
    static constexpr int kBodyGraceSeconds = 10;
    static constexpr int kBodyGraceSecondsWhenBusy = 1;
    static constexpr std::size_t kBodyBytesPerSecond = 32u << 10;
    static constexpr std::size_t kMaxHeadBytes = 32u << 10;
    static constexpr std::size_t kMaxHeadFields = 100;
    // Longer Range headers are ignored: a player asks for one part, and the most parts a file
    // route answers (16) take under 1 KiB, even with 20-digit numbers and spaces between them.
    static constexpr std::size_t kMaxRangeBytes = 4u << 10;
    // Longer chunk-size lines are refused: the library reads the line a byte at a time (each a
    // read of the spooled body) into a growing string, and a size with the extensions clients
    // send (rarely any) takes a few tens of bytes.
    static constexpr std::size_t kMaxChunkLineBytes = 4u << 10;
    static constexpr std::size_t kBodyInMemoryBytes = 64u << 10;
    static constexpr std::size_t kBodiesInMemoryBytes = 32u << 20;

    // Request threads: `coreWorkers` always, more while every one is busy, up to `maxWorkers`.
    HttpServer(BodyLimit bodyLimit, std::size_t coreWorkers, std::size_t maxWorkers);
    ~HttpServer() override;

    // Runs `check` once on every request whose head is well framed, before its body is read
    // (and before a peer waiting for it is sent "100 Continue"); the connection ends after an
    // answer it gives.
    void setHeadCheck(HeadCheck check) { headCheck_ = std::move(check); }
    // The folder that bodies longer than kBodyInMemoryBytes are written to while they arrive
    // (the system's temporary folder when none is set); set before the server listens.
    void setSpoolFolder(std::string folder) { spoolFolder_ = std::move(folder); }

    // Whether the peer accepts a gzip answer.
    [[nodiscard]] static bool acceptsGzip(const httplib::Request& req);

  private:
    bool process_and_close_socket(socket_t sock) override;
    // The head's framing and the head check, once per request; true when it answered.
    bool answerFromHead(const httplib::Request& req, httplib::Response& res);

    BodyLimit bodyLimit_;
    HeadCheck headCheck_;
    std::string spoolFolder_;
    std::unique_ptr<BodyBudget> bodyBudget_;
    WorkerPool* pool_ = nullptr;  // the pool of the server's listen, while it runs
};

// `text` compressed as gzip at a level that costs little per answer.
[[nodiscard]] std::string gzipFast(std::string_view text);

}  // namespace devserver
