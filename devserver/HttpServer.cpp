#include "devserver/HttpServer.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace devserver {

// The request threads. Each connection keeps a thread while it is open, and a delayed answer
// (the "slow" fault) keeps it while it waits; so when every thread is busy another one starts,
// up to the cap, and the control routes and other requests keep answering.
class WorkerPool final : public httplib::TaskQueue {
  public:
    WorkerPool(std::size_t core, std::size_t max) : max_(max) {
        const std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < core; ++i) {
            threads_.emplace_back([this] { run(); });
        }
    }
    ~WorkerPool() override { shutdown(); }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void enqueue(std::function<void()> job) override {
        {
            const std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
            if (jobs_.size() > idle_ && threads_.size() < max_) {
                threads_.emplace_back([this] { run(); });
                return;
            }
            noteWaiting();
        }
        wake_.notify_one();
    }

    void shutdown() override {
        std::vector<std::thread> threads;
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            threads.swap(threads_);
        }
        wake_.notify_all();
        for (auto& thread : threads) {
            thread.join();
        }
    }

    // Whether connections wait for a thread: every thread is taken and no more may start.
    [[nodiscard]] bool busy() const { return waiting_.load(std::memory_order_relaxed) > 0; }

  private:
    // Under mutex_: connections wait when there are more jobs than idle threads and no thread
    // may start.
    void noteWaiting() {
        waiting_ = threads_.size() >= max_ && jobs_.size() > idle_ ? jobs_.size() - idle_ : 0;
    }

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            --idle_;
            if (jobs_.empty()) {
                return;  // stopping, with nothing left to do
            }
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            noteWaiting();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    const std::size_t max_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    std::atomic<std::size_t> waiting_ = 0;
    bool stopping_ = false;
};

namespace {

using Clock = std::chrono::steady_clock;

// The header that marks a request whose peer accepts gzip; one the peer sent is dropped.
constexpr char kGzipMark[] = "X-Zovelle-Gzip";
// How long what a peer still sends after a refusal is read and dropped before the connection
// closes.
constexpr auto kLinger = std::chrono::seconds(1);
// The longest single wait, so that deadlines that move with the load are looked at again.
constexpr auto kPollSlice = std::chrono::milliseconds(100);

// What a request's head says of the length of its body.
struct Framing {
    bool valid = true;  // one length or chunked, as HTTP/1.1 frames a message
    bool chunked = false;
    std::optional<std::size_t> length;  // Content-Length (the largest size for one past it)
    bool coded = false;                 // a content coding (gzip) the library would undo
};

Framing framingOf(const httplib::Request& req) {
    Framing framing;
    for (std::size_t i = 0; i < req.get_header_value_count("Content-Length"); ++i) {
        const std::string value = req.get_header_value("Content-Length", i);
        if (value.empty() || !std::all_of(value.begin(), value.end(),
                                          [](unsigned char c) { return std::isdigit(c); })) {
            framing.valid = false;
            return framing;
        }
        std::size_t length = 0;
        if (std::from_chars(value.data(), value.data() + value.size(), length).ec != std::errc()) {
            length = std::numeric_limits<std::size_t>::max();
        }
        if (framing.length && *framing.length != length) framing.valid = false;
        framing.length = length;
    }
    if (const std::size_t codings = req.get_header_value_count("Transfer-Encoding"); codings > 0) {
        std::string coding = req.get_header_value("Transfer-Encoding");
        std::transform(coding.begin(), coding.end(), coding.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        framing.chunked = true;
        if (codings > 1 || coding != "chunked" || framing.length) framing.valid = false;
    }
    const std::string contentCoding = req.get_header_value("Content-Encoding");
    framing.coded = (framing.chunked || framing.length.value_or(0) > 0) && !contentCoding.empty() &&
                    contentCoding != "identity";
    return framing;
}

// One connection as its thread reads it.
struct Connection {
    enum class Phase { Head, Body };

    socket_t sock = INVALID_SOCKET;
    const WorkerPool* pool = nullptr;
    std::chrono::seconds readTimeout{5};
    std::chrono::seconds writeTimeout{5};

    std::array<char, 16384> buffer{};
    std::size_t begin = 0;
    std::size_t end = 0;

    Phase phase = Phase::Head;
    Clock::time_point phaseStart = Clock::now();
    std::size_t bodyBytes = 0;
    std::size_t bodyLimit = std::numeric_limits<std::size_t>::max();

    // The request under way: whether its head was read and checked, and how its body is framed.
    bool headRead = false;
    bool headChecked = false;
    Framing framing;

    bool closing = false;
    bool tooLarge = false;
    bool timedOut = false;

    [[nodiscard]] bool busy() const { return pool != nullptr && pool->busy(); }

    // Whether the connection must end after the answer under way: the answer came before the
    // whole body was read, so that what follows on the connection is not a request's start.
    [[nodiscard]] bool endsAfterAnswer() const {
        return closing || tooLarge || timedOut || !headRead || !framing.valid || framing.chunked ||
               (framing.length && bodyBytes < *framing.length);
    }

    // When the read under way must have its bytes.
    [[nodiscard]] Clock::time_point deadline() const {
        if (phase == Phase::Head) {
            return phaseStart + std::chrono::seconds(busy() ? HttpServer::kHeadSecondsWhenBusy
                                                            : HttpServer::kHeadSeconds);
        }
        const auto allowance =
            std::chrono::milliseconds(bodyBytes / (HttpServer::kBodyBytesPerSecond / 1000));
        return phaseStart +
               std::chrono::seconds(busy() ? HttpServer::kBodyGraceSecondsWhenBusy
                                           : HttpServer::kBodyGraceSeconds) +
               allowance;
    }

    void startHead() {
        phase = Phase::Head;
        phaseStart = Clock::now();
        bodyBytes = 0;
        bodyLimit = std::numeric_limits<std::size_t>::max();
        headRead = false;
        headChecked = false;
        framing = Framing{};
        tooLarge = false;
        timedOut = false;
    }

    void startBody(const httplib::Request& req, std::size_t limit) {
        headRead = true;
        framing = framingOf(req);
        phase = Phase::Body;
        phaseStart = Clock::now();
        bodyBytes = 0;
        bodyLimit = limit;
    }

    // Waits until the socket has bytes or `until` (looked at again every slice) has passed; 1
    // readable, 0 past the time, -1 failed.
    template <typename Until>
    int waitReadable(Until until) const {
        for (;;) {
            const auto now = Clock::now();
            const Clock::time_point limit = until();
            if (now >= limit) return 0;
            const auto wait = std::min<Clock::duration>(limit - now, kPollSlice);
            pollfd descriptor{sock, POLLIN, 0};
            const int ready = ::poll(
                &descriptor, 1,
                static_cast<int>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(wait).count() + 1));
            if (ready > 0) return 1;
            if (ready < 0 && errno != EINTR) return -1;
        }
    }

    // Fills the buffer; the bytes read, 0 at the end of the stream, -1 on a failure or timeout.
    ssize_t fill() {
        const auto lastData = Clock::now();
        const int ready =
            waitReadable([this, lastData] { return std::min(deadline(), lastData + readTimeout); });
        if (ready == 0) timedOut = true;
        if (ready <= 0) return -1;
        for (;;) {
            const ssize_t n = ::recv(sock, buffer.data(), buffer.size(), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                begin = 0;
                end = static_cast<std::size_t>(n);
            }
            return n;
        }
    }

    ssize_t read(char* ptr, std::size_t size) {
        if (begin == end) {
            const ssize_t n = fill();
            if (n <= 0) return n;
        }
        const std::size_t n = std::min(size, end - begin);
        if (phase == Phase::Body) {
            if (n > bodyLimit - std::min(bodyLimit, bodyBytes)) {
                tooLarge = true;
                return -1;
            }
            bodyBytes += n;
        }
        std::copy_n(buffer.data() + begin, n, ptr);
        begin += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, std::size_t size) const {
        pollfd descriptor{sock, POLLOUT, 0};
        int ready = 0;
        do {
            ready = ::poll(&descriptor, 1,
                           static_cast<int>(std::chrono::milliseconds(writeTimeout).count()));
        } while (ready < 0 && errno == EINTR);
        if (ready <= 0) return -1;
        ssize_t n = 0;
        do {
            n = ::send(sock, ptr, size, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    // Waits for the next request on a kept-alive connection: up to `idle`, not at all while
    // other connections wait for a thread, and never once the server stops.
    bool awaitNext(std::chrono::seconds idle, const std::function<bool()>& stopped) const {
        if (begin != end) return true;
        const auto start = Clock::now();
        return waitReadable([&] { return stopped() || busy() ? start : start + idle; }) == 1;
    }

    // Reads and drops what the peer still sends for a moment, so that it reads the answer
    // before the connection closes, however much it meant to send.
    void linger() const {
        ::shutdown(sock, SHUT_WR);
        const auto until = Clock::now() + kLinger;
        std::array<char, 16384> sink{};
        while (waitReadable([until] { return until; }) == 1) {
            if (::recv(sock, sink.data(), sink.size(), 0) <= 0) break;
        }
    }
};

thread_local Connection* tConnection = nullptr;

class ConnectionStream final : public httplib::Stream {
  public:
    explicit ConnectionStream(Connection& connection) : connection_(connection) {}

    using httplib::Stream::write;

    bool is_readable() const override {
        return connection_.begin != connection_.end ||
               connection_.waitReadable([this] { return connection_.deadline(); }) == 1;
    }
    bool is_writable() const override {
        pollfd descriptor{connection_.sock, POLLOUT, 0};
        return ::poll(&descriptor, 1, 0) > 0;
    }
    ssize_t read(char* ptr, size_t size) override { return connection_.read(ptr, size); }
    ssize_t write(const char* ptr, size_t size) override { return connection_.write(ptr, size); }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        address(::getpeername, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        address(::getsockname, ip, port);
    }
    socket_t socket() const override { return connection_.sock; }

  private:
    template <typename Name>
    void address(Name name, std::string& ip, int& port) const {
        sockaddr_storage storage{};
        socklen_t length = sizeof storage;
        if (name(connection_.sock, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return;
        std::array<char, NI_MAXHOST> host{};
        std::array<char, NI_MAXSERV> service{};
        if (::getnameinfo(reinterpret_cast<sockaddr*>(&storage), length, host.data(), host.size(),
                          service.data(), service.size(), NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
            ip = host.data();
            port = std::atoi(service.data());
        }
    }

    Connection& connection_;
};

// Whether an Accept-Encoding value takes gzip (a q of 0 refuses it).
bool takesGzip(const std::string& accepted) {
    std::size_t start = 0;
    while (start <= accepted.size()) {
        const std::size_t comma = std::min(accepted.find(',', start), accepted.size());
        std::string item = accepted.substr(start, comma - start);
        start = comma + 1;
        std::string coding = item.substr(0, item.find(';'));
        coding.erase(std::remove_if(coding.begin(), coding.end(),
                                    [](unsigned char c) { return std::isspace(c); }),
                     coding.end());
        std::transform(coding.begin(), coding.end(), coding.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (coding != "gzip" && coding != "*") continue;
        const std::size_t q = item.find("q=");
        return q == std::string::npos || std::atof(item.c_str() + q + 2) > 0;
    }
    return false;
}

}  // namespace

HttpServer::HttpServer(BodyLimit bodyLimit, std::size_t coreWorkers, std::size_t maxWorkers)
    : bodyLimit_(std::move(bodyLimit)) {
    new_task_queue = [this, coreWorkers, maxWorkers] {
        auto* pool = new WorkerPool(coreWorkers, maxWorkers);
        pool_ = pool;
        return pool;
    };
    set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        return answerFromHead(req, res) ? HandlerResponse::Handled : HandlerResponse::Unhandled;
    });
    // A peer that waits for "100 Continue" before it sends the body is refused without it.
    set_expect_100_continue_handler([this](const httplib::Request& req, httplib::Response& res) {
        return answerFromHead(req, res) ? res.status : 100;
    });
    set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
        if (tConnection == nullptr || !tConnection->endsAfterAnswer()) return;
        res.headers.erase("Keep-Alive");
        res.headers.erase("Connection");
        res.set_header("Connection", "close");
    });
}

bool HttpServer::answerFromHead(const httplib::Request& req, httplib::Response& res) {
    Connection* connection = tConnection;
    if (connection == nullptr || connection->headChecked) return false;
    connection->headChecked = true;
    if (!connection->framing.valid || connection->framing.coded) {
        res.status = connection->framing.valid ? 415 : 400;
        connection->closing = true;
        return true;
    }
    if (headCheck_ && headCheck_(req, res)) {
        connection->closing = true;
        return true;
    }
    return false;
}

bool HttpServer::bodyTooLarge() {
    return tConnection && tConnection->tooLarge;
}

bool HttpServer::timedOut() {
    return tConnection && tConnection->timedOut;
}

bool HttpServer::acceptsGzip(const httplib::Request& req) {
    return req.has_header(kGzipMark);
}

bool HttpServer::process_and_close_socket(socket_t sock) {
    Connection connection;
    connection.sock = sock;
    connection.pool = pool_;
    connection.readTimeout = std::chrono::seconds(read_timeout_sec_);
    connection.writeTimeout = std::chrono::seconds(std::max<time_t>(write_timeout_sec_, 1));
    ConnectionStream stream(connection);
    tConnection = &connection;
    const auto stopped = [this] { return svr_sock_ == INVALID_SOCKET; };

    bool ok = false;
    bool first = true;
    for (std::size_t left = keep_alive_max_count_; left > 0 && !stopped(); --left) {
        // The first request's head is timed from the connection's start, later ones from their
        // first byte.
        if (!first &&
            !connection.awaitNext(std::chrono::seconds(keep_alive_timeout_sec_), stopped)) {
            break;
        }
        if (!first) connection.startHead();
        first = false;
        bool closed = false;
        ok = process_request(stream, left == 1, closed, [this, &connection](httplib::Request& req) {
            // A request with neither a length nor chunks has no body; the library would read
            // one until the connection ends.
            if (!req.has_header("Content-Length") && !req.has_header("Transfer-Encoding")) {
                req.set_header("Content-Length", "0");
            }
            connection.startBody(
                req, bodyLimit_ ? bodyLimit_(req) : std::numeric_limits<std::size_t>::max());
            // The routes that serve files answer a Range header themselves; the library would
            // cut every range out of a whole answer held in memory.
            req.ranges.clear();
            const bool gzip = takesGzip(req.get_header_value("Accept-Encoding"));
            req.headers.erase("Accept-Encoding");
            req.headers.erase(kGzipMark);
            if (gzip) req.set_header(kGzipMark, "1");
        });
        if (!ok) break;
        // A peer past its deadline has stopped sending: nothing is left to drop.
        const bool ends = connection.endsAfterAnswer();
        if (ends && !connection.timedOut) connection.closing = true;
        if (closed || ends) break;
    }
    tConnection = nullptr;
    if (connection.closing) connection.linger();
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

std::string gzipFast(std::string_view text) {
    // One compressor a thread, reset for each answer: setting one up costs far more than
    // compressing a list (its tables are allocated and cleared).
    struct Compressor {
        z_stream stream{};
        bool ready = false;
        Compressor() {
            // Level 1: most of what gzip saves on JSON, at a fraction of the default's time.
            ready = deflateInit2(&stream, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        }
        ~Compressor() {
            if (ready) deflateEnd(&stream);
        }
        Compressor(const Compressor&) = delete;
        Compressor& operator=(const Compressor&) = delete;
    };
    thread_local Compressor compressor;
    z_stream& stream = compressor.stream;
    if (!compressor.ready || deflateReset(&stream) != Z_OK) {
        throw std::runtime_error("gzip: cannot start");
    }
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    if (result != Z_STREAM_END) throw std::runtime_error("gzip: cannot compress");
    return out;
}

}  // namespace devserver
