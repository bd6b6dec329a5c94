#pragma once
// The HTTP server under the content server: the library's server with the connections read by
// our own loop, so that no peer holds a request thread for ever and no body is read beyond what
// its route takes.
//
// - A request's head (its line and headers) must arrive within kHeadSeconds of its first byte;
//   while other connections wait for a thread, within kHeadSecondsWhenBusy, and an idle
//   keep-alive connection is closed at once.
// - A body must keep coming at kBodyBytesPerSecond after a grace of kBodyGraceSeconds (of
//   kBodyGraceSecondsWhenBusy while other connections wait for a thread), and is read no further
//   than its route's limit (chunked or not): past it the read fails and the answer says the body
//   is too large.
// - A head whose body has no single length (two different Content-Length values, one that is
//   no number, Content-Length beside Transfer-Encoding, a transfer coding other than chunked)
//   gets HTTP 400, and one whose body comes compressed (Content-Encoding) HTTP 415, since the
//   limits hold for the bytes that arrive. A head with neither a length nor chunks has no body.
//   The head check (setHeadCheck()) may answer a request from its head alone.
// - The connection ends after an answer sent before the body was read to its end (a refusal
//   from the head, a body that did not parse, a head that did not parse), and after a chunked
//   body, so that no unread byte is ever taken for a request; the answer says
//   "Connection: close". What the peer still sends is then read and dropped for a moment, so
//   that it sees the answer, never kept.
// - Answers are not compressed by the library; a request that accepts gzip is marked (see
//   acceptsGzip()) and the handler compresses what is worth it with gzipFast().
//
// The server installs the library's pre-routing, "100 Continue" and post-routing handlers
// itself; set none of them on it.

#include <httplib.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace devserver {

class WorkerPool;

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

    // Request threads: `coreWorkers` always, more while every one is busy, up to `maxWorkers`.
    HttpServer(BodyLimit bodyLimit, std::size_t coreWorkers, std::size_t maxWorkers);

    // Runs `check` once on every request whose head is well framed, before its body is read
    // (and before a peer waiting for it is sent "100 Continue"); the connection ends after an
    // answer it gives.
    void setHeadCheck(HeadCheck check) { headCheck_ = std::move(check); }

    // Whether the request's body ran over its limit, or a read of the request ran past its
    // deadline; the handlers of errors answer with these.
    [[nodiscard]] static bool bodyTooLarge();
    [[nodiscard]] static bool timedOut();
    // Whether the peer accepts a gzip answer.
    [[nodiscard]] static bool acceptsGzip(const httplib::Request& req);

  private:
    bool process_and_close_socket(socket_t sock) override;
    // The head's framing and the head check, once per request; true when it answered.
    bool answerFromHead(const httplib::Request& req, httplib::Response& res);

    BodyLimit bodyLimit_;
    HeadCheck headCheck_;
    WorkerPool* pool_ = nullptr;  // the pool of the server's listen, while it runs
};

// `text` compressed as gzip at a level that costs little per answer.
[[nodiscard]] std::string gzipFast(std::string_view text);

}  // namespace devserver
