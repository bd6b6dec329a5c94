#pragma once
// The HTTP server under the content server: the library's server with the connections read by
// our own loop, so that no peer holds a request thread for ever and no body is read beyond what
// its route takes.
//
// - A request's head (its line and headers) must arrive within kHeadSeconds of its first byte;
//   while other connections wait for a thread, within kHeadSecondsWhenBusy, and an idle
//   keep-alive connection is closed at once.
// - A body must keep coming at kBodyBytesPerSecond after a grace of kBodyGraceSeconds, and is
//   read no further than its route's limit (chunked or not): past it the read fails and the
//   answer says the body is too large.
// - A handler that answers without reading the body closes the connection after its answer
//   (closeAfterAnswer()); what the peer still sends is then read and dropped for a moment, so that
//   it sees the answer, never kept.
// - Answers are not compressed by the library; a request that accepts gzip is marked (see
//   acceptsGzip()) and the handler compresses what is worth it with gzipFast().

#include <httplib.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace devserver {

class WorkerPool;

class HttpServer final : public httplib::Server {
  public:
    // The most body bytes `req` may send, looked up once its head is read.
    using BodyLimit = std::function<std::size_t(const httplib::Request& req)>;

    static constexpr int kHeadSeconds = 10;
    static constexpr int kHeadSecondsWhenBusy = 1;
    static constexpr int kBodyGraceSeconds = 10;
    static constexpr std::size_t kBodyBytesPerSecond = 32u << 10;

    // Request threads: `coreWorkers` always, more while every one is busy, up to `maxWorkers`.
    HttpServer(BodyLimit bodyLimit, std::size_t coreWorkers, std::size_t maxWorkers);

    // For the handlers of the request under way on the calling thread: the connection ends
    // after this answer.
    static void closeAfterAnswer();
    // Whether the request's body ran over its limit, or a read of the request ran past its
    // deadline; the handlers of errors answer with these.
    [[nodiscard]] static bool bodyTooLarge();
    [[nodiscard]] static bool timedOut();
    // Whether the peer accepts a gzip answer.
    [[nodiscard]] static bool acceptsGzip(const httplib::Request& req);

  private:
    bool process_and_close_socket(socket_t sock) override;

    BodyLimit bodyLimit_;
    WorkerPool* pool_ = nullptr;  // the pool of the server's listen, while it runs
};

// `text` compressed as gzip at a level that costs little per answer.
[[nodiscard]] std::string gzipFast(std::string_view text);

}  // namespace devserver
