#include "devserver/HttpServer.h"

#include "devserver/Envelope.h"

#include <fcntl.h>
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
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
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

// The bytes of spooled bodies that the library holds in memory at once, across a server's
// connections; owned by the HttpServer.
class BodyBudget {
  public:
    explicit BodyBudget(std::size_t bytes) : total_(bytes) {}

    // Takes `bytes`, waiting while they do not fit beside what other bodies hold (a body larger
    // than the whole budget waits until it is alone); false, taking nothing, once `stopped`.
    template <typename Stopped>
    bool take(std::size_t bytes, Stopped stopped) {
        std::unique_lock lock(mutex_);
        while (held_ > 0 && bytes > total_ - std::min(total_, held_)) {
            if (stopped()) return false;
            freed_.wait_for(lock, std::chrono::milliseconds(100));
        }
        held_ += bytes;
        return true;
    }

    void give(std::size_t bytes) {
        {
            const std::lock_guard lock(mutex_);
            held_ -= bytes;
        }
        freed_.notify_all();
    }

  private:
    const std::size_t total_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::size_t held_ = 0;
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
// What the library is given in place of a refused head: a request line that does not parse, so
// that it answers with its error handler.
constexpr std::string_view kRefusedHead = "\r\n";

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool isDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// A character of an HTTP token (a header name).
bool isTokenChar(unsigned char c) {
    return std::isalnum(c) ||
           std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// What a request's head says of the length of its body.
struct Framing {
    bool chunked = false;
    std::optional<std::size_t> length;  // Content-Length (the largest size for one past it)
    bool coded = false;                 // a content coding (gzip) the library would undo
};

// A request's head as its bytes arrive: kept up to its blank line and judged line by line, on
// the bytes as they came, before the library parses them (it would drop or misread a line it
// half understands, and decodes percent signs in values). A Range field is kept apart from the
// text handed to the library.
class HeadReader {
  public:
    enum class Verdict { Reading, Whole, Malformed, TooLarge };

    // Takes what belongs to the head from `size` bytes at `data`, up to its end or its refusal;
    // how many bytes it took.
    std::size_t take(const char* data, std::size_t size) {
        std::size_t taken = 0;
        while (taken < size && verdict_ == Verdict::Reading) {
            const char* from = data + taken;
            const auto* newline = static_cast<const char*>(std::memchr(from, '\n', size - taken));
            const std::size_t part =
                newline != nullptr ? static_cast<std::size_t>(newline - from) + 1 : size - taken;
            const std::size_t line = text_.size() - lineStart_ + part;
            if (bytes_ + part > HttpServer::kMaxHeadBytes ||
                (lineStart_ > 0 && line > CPPHTTPLIB_HEADER_MAX_LENGTH)) {
                verdict_ = Verdict::TooLarge;
                break;
            }
            text_.append(from, part);
            bytes_ += part;
            taken += part;
            if (newline == nullptr) break;
            judgeLine(std::string_view(text_).substr(lineStart_));
            lineStart_ = text_.size();
        }
        return taken;
    }

    [[nodiscard]] Verdict verdict() const { return verdict_; }
    // The head as the library is to parse it: as it came, without its Range field.
    [[nodiscard]] const std::string& text() const { return text_; }
    [[nodiscard]] const Framing& framing() const { return framing_; }
    // The value of the head's one Range field, unless it is longer than kMaxRangeBytes.
    [[nodiscard]] const std::optional<std::string>& range() const { return range_; }

  private:
    // Judges one line of the head, with its line end.
    void judgeLine(std::string_view line) {
        if (line.size() < 2 || line[line.size() - 2] != '\r') {
            verdict_ = Verdict::Malformed;  // a bare LF
            return;
        }
        line.remove_suffix(2);
        if (line.find('\r') != std::string_view::npos) {
            verdict_ = Verdict::Malformed;
            return;
        }
        if (line.empty()) {
            verdict_ = Verdict::Whole;
            return;
        }
        if (lineStart_ == 0) return;  // the request line, which the library judges
        if (++fields_ > HttpServer::kMaxHeadFields) {
            verdict_ = Verdict::TooLarge;
            return;
        }
        // A field line is a token, a colon and a value: no whitespace before the colon, and no
        // line folded onto the one before.
        const std::size_t colon = line.find(':');
        const std::string_view name = line.substr(0, colon);
        if (colon == std::string_view::npos || name.empty() ||
            !std::all_of(name.begin(), name.end(),
                         [](unsigned char c) { return isTokenChar(c); })) {
            verdict_ = Verdict::Malformed;
            return;
        }
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.remove_suffix(1);
        if (!judgeFraming(name, value)) {
            verdict_ = Verdict::Malformed;
            return;
        }
        if (sameName(name, "Range")) {
            // Two Range fields make no one range set, so neither is kept.
            range_ = !rangeSeen_ && value.size() <= HttpServer::kMaxRangeBytes
                         ? std::optional<std::string>(value)
                         : std::nullopt;
            rangeSeen_ = true;
            text_.resize(lineStart_);
        }
    }

    // Notes what a field says of the body's length; false when the body has no single length.
    bool judgeFraming(std::string_view name, std::string_view value) {
        if (sameName(name, "Content-Length")) {
            if (!isDigits(value) || framing_.chunked) return false;
            std::size_t length = 0;
            if (std::from_chars(value.data(), value.data() + value.size(), length).ec !=
                std::errc()) {
                length = std::numeric_limits<std::size_t>::max();
            }
            if (framing_.length && *framing_.length != length) return false;
            framing_.length = length;
        } else if (sameName(name, "Transfer-Encoding")) {
            if (!sameName(value, "chunked") || framing_.chunked || framing_.length) return false;
            framing_.chunked = true;
        } else if (sameName(name, "Content-Encoding")) {
            contentCoding_ = contentCoding_ || !(value.empty() || sameName(value, "identity"));
        }
        framing_.coded = contentCoding_ && (framing_.chunked || framing_.length.value_or(0) > 0);
        return true;
    }

    std::string text_;
    std::size_t bytes_ = 0;  // of the head as it came, its Range field too
    std::size_t lineStart_ = 0;
    std::size_t fields_ = 0;
    Verdict verdict_ = Verdict::Reading;
    Framing framing_;
    bool contentCoding_ = false;
    std::optional<std::string> range_;
    bool rangeSeen_ = false;
};

// The chunks of a chunked body as its bytes arrive: where the body ends, which bytes are its
// trailer fields (dropped, as the library takes none), and whether the chunks are well formed
// (a size line longer than kMaxChunkLineBytes is not).
class ChunkReader {
  public:
    // Leading bytes that share one fate: handed on, or dropped.
    struct Run {
        std::size_t bytes = 0;
        bool kept = true;
    };

    // The run at the start of `size` bytes at `data`; it ends early at the body's end.
    Run next(const char* data, std::size_t size) {
        Run run;
        while (run.bytes < size && state_ != State::End && state_ != State::Malformed) {
            const bool kept = state_ != State::Trailer && state_ != State::TrailerLf &&
                              !(state_ == State::TrailerStart && data[run.bytes] != '\r');
            if (run.bytes > 0 && kept != run.kept) break;
            run.kept = kept;
            if (state_ == State::Data) {
                const std::size_t n =
                    static_cast<std::size_t>(std::min<std::uint64_t>(left_, size - run.bytes));
                left_ -= n;
                run.bytes += n;
                if (left_ == 0) state_ = State::DataCr;
                continue;
            }
            step(data[run.bytes]);
            ++run.bytes;
        }
        return run;
    }

    [[nodiscard]] bool ended() const { return state_ == State::End; }
    [[nodiscard]] bool malformed() const { return state_ == State::Malformed; }

  private:
    // The states of a chunk's size line come first, up to SizeLf.
    enum class State {
        Size,          // the first hex digit of a chunk's size
        SizeDigits,    // further hex digits
        SizeSpace,     // whitespace after the size
        Extension,     // a chunk extension, up to its CR
        SizeLf,        // the LF of the size line
        Data,          // the chunk's bytes
        DataCr,        // the CR after them
        DataLf,        // and its LF
        TrailerStart,  // the start of a trailer field, or the body's last CR
        Trailer,       // a trailer field, up to its CR
        TrailerLf,     // the LF of a trailer field
        EndLf,         // the body's last LF
        End,           // the body has ended
        Malformed,     // the chunks break the syntax
    };

    static int hexValue(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    void step(char c) {
        const auto expect = [this, c](char wanted, State next) {
            state_ = c == wanted ? next : State::Malformed;
        };
        if (state_ <= State::SizeLf && ++lineBytes_ > HttpServer::kMaxChunkLineBytes) {
            state_ = State::Malformed;
            return;
        }
        switch (state_) {
            case State::Size:
            case State::SizeDigits:
                if (const int digit = hexValue(c); digit >= 0) {
                    // A size beyond any body's limit is no size.
                    state_ =
                        left_ >= (std::uint64_t{1} << 56) ? State::Malformed : State::SizeDigits;
                    left_ = left_ * 16 + static_cast<std::uint64_t>(digit);
                } else if (state_ == State::Size) {
                    state_ = State::Malformed;
                } else {
                    state_ = c == ';'                ? State::Extension
                             : c == ' ' || c == '\t' ? State::SizeSpace
                             : c == '\r'             ? State::SizeLf
                                                     : State::Malformed;
                }
                break;
            case State::SizeSpace:
                state_ = c == ' ' || c == '\t' ? State::SizeSpace
                         : c == ';'            ? State::Extension
                         : c == '\r'           ? State::SizeLf
                                               : State::Malformed;
                break;
            case State::Extension:
                state_ = c == '\r' ? State::SizeLf : c == '\n' ? State::Malformed : state_;
                break;
            case State::SizeLf:
                expect('\n', left_ == 0 ? State::TrailerStart : State::Data);
                lineBytes_ = 0;
                break;
            case State::DataCr:
                expect('\r', State::DataLf);
                break;
            case State::DataLf:
                expect('\n', State::Size);
                break;
            case State::TrailerStart:
            case State::Trailer:
                if (c == '\r') {
                    state_ = state_ == State::TrailerStart ? State::EndLf : State::TrailerLf;
                } else {
                    state_ = c == '\n' ? State::Malformed : State::Trailer;
                }
                break;
            case State::TrailerLf:
                expect('\n', State::TrailerStart);
                break;
            case State::EndLf:
                expect('\n', State::End);
                break;
            case State::Data:
            case State::End:
            case State::Malformed:
                break;
        }
    }

    State state_ = State::Size;
    std::uint64_t left_ = 0;     // the size being read, then the chunk's bytes still to come
    std::size_t lineBytes_ = 0;  // of the size line being read
};

// An unnamed file in `folder` for a body being spooled, or -1.
int openSpoolFile(const std::string& folder) {
    const std::string where =
        folder.empty() ? std::filesystem::temp_directory_path().string() : folder;
    int fd = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    // A file system without unnamed files: a named one, unlinked at once.
    std::string pattern = where + "/.body-XXXXXX";
    fd = ::mkstemp(pattern.data());
    if (fd >= 0) ::unlink(pattern.c_str());
    return fd;
}

// One connection as its thread reads it.
struct Connection {
    enum class Phase { Head, Body };

    socket_t sock = INVALID_SOCKET;
    const WorkerPool* pool = nullptr;
    BodyBudget* budget = nullptr;
    const std::string* spoolFolder = nullptr;
    std::function<bool()> stopped;
    std::chrono::seconds readTimeout{5};
    std::chrono::seconds writeTimeout{5};

    std::array<char, 16384> buffer{};
    std::size_t begin = 0;
    std::size_t end = 0;

    Phase phase = Phase::Head;
    Clock::time_point phaseStart = Clock::now();
    std::size_t bodyBytes = 0;
    std::size_t bodyLimit = std::numeric_limits<std::size_t>::max();

    // The request under way: its head as it came and how much of it the library has read,
    // whether the library has parsed it and it was checked, and how its body is framed.
    HeadReader head;
    bool headOver = false;    // read to its end, its refusal or the end of what came
    ssize_t headFailure = 0;  // what the last read of it gave when that ended it
    std::size_t headGiven = 0;
    bool headRead = false;
    bool headChecked = false;
    Framing framing;
    ChunkReader chunks;

    // A body written to a file as it came: the file, its size, how much of it the library has
    // read, what a read gives once the body did not come whole, and its share of the budget.
    bool spoolTried = false;
    int spool = -1;
    std::size_t spooled = 0;
    std::size_t spoolGiven = 0;
    ssize_t spoolFailure = 0;
    std::size_t budgetHeld = 0;

    bool closing = false;
    bool tooLarge = false;
    bool headTooLarge = false;
    bool timedOut = false;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { endBody(); }

    [[nodiscard]] bool busy() const { return pool != nullptr && pool->busy(); }

    // Whether the connection must end after the answer under way: the answer came before the
    // whole body was read, so that what follows on the connection is not a request's start.
    [[nodiscard]] bool endsAfterAnswer() const {
        return closing || tooLarge || timedOut || !headRead || framing.chunked ||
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
        head = HeadReader{};
        headOver = false;
        headFailure = 0;
        headGiven = 0;
        headRead = false;
        headChecked = false;
        framing = Framing{};
        chunks = ChunkReader{};
        tooLarge = false;
        headTooLarge = false;
        timedOut = false;
    }

    void startBody(std::size_t limit) {
        headRead = true;
        phase = Phase::Body;
        phaseStart = Clock::now();
        bodyBytes = 0;
        bodyLimit = limit;
    }

    // Lets go of the body of the request just answered: its file and its share of the budget.
    void endBody() {
        if (spool >= 0) ::close(spool);
        spool = -1;
        spoolTried = false;
        spooled = 0;
        spoolGiven = 0;
        spoolFailure = 0;
        if (budgetHeld > 0) budget->give(budgetHeld);
        budgetHeld = 0;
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

    // Whether a read would find bytes without waiting for the peer.
    [[nodiscard]] bool hasBytes() const {
        return begin != end || (phase == Phase::Head && headOver) || (spoolTried && spool >= 0);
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
        if (phase == Phase::Head) return readHead(ptr, size);
        if (!spoolTried && wantsSpool()) spoolBody();
        if (spoolTried && spool >= 0) return readSpool(ptr, size);
        return readBody(ptr, size);
    }

    // Gives the library the head, read whole and judged first; a refused head as a line that
    // does not parse, so that it answers the refusal. Nothing when no byte came at all.
    ssize_t readHead(char* ptr, std::size_t size) {
        if (!headOver) {
            headOver = true;
            while (head.verdict() == HeadReader::Verdict::Reading) {
                if (begin == end && (headFailure = fill()) <= 0) break;
                begin += head.take(buffer.data() + begin, end - begin);
            }
            headTooLarge = head.verdict() == HeadReader::Verdict::TooLarge;
            framing = head.framing();
        }
        if (head.text().empty()) return headFailure;
        const std::string_view bytes = head.verdict() == HeadReader::Verdict::Whole
                                           ? std::string_view(head.text())
                                           : kRefusedHead;
        const std::size_t n = std::min(size, bytes.size() - std::min(bytes.size(), headGiven));
        std::copy_n(bytes.data() + headGiven, n, ptr);
        headGiven += n;
        return static_cast<ssize_t>(n);
    }

    // Whether the body may be longer than is read into memory as it comes.
    [[nodiscard]] bool wantsSpool() const {
        return bodyLimit > HttpServer::kBodyInMemoryBytes &&
               (framing.chunked || framing.length.value_or(0) > HttpServer::kBodyInMemoryBytes);
    }

    [[nodiscard]] bool bodyEnded() const {
        return framing.chunked ? chunks.ended() : bodyBytes >= framing.length.value_or(0);
    }

    // Reads the whole body into a file as it comes, then waits until its bytes fit in the
    // budget. A body that did not come whole is not kept: reads give its failure.
    void spoolBody() {
        spoolTried = true;
        spool = openSpoolFile(*spoolFolder);
        if (spool < 0) return;  // read as it comes
        std::array<char, 16384> part{};
        while (!bodyEnded()) {
            const ssize_t n = readBody(part.data(), part.size());
            if (n <= 0) {
                spoolFailure = n;
                return;
            }
            for (std::size_t written = 0; written < static_cast<std::size_t>(n);) {
                const ssize_t w =
                    ::write(spool, part.data() + written, static_cast<std::size_t>(n) - written);
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) {
                    spoolFailure = -1;
                    return;
                }
                written += static_cast<std::size_t>(w);
            }
            spooled += static_cast<std::size_t>(n);
        }
        if (!budget->take(spooled, stopped)) {
            spoolFailure = -1;
            return;
        }
        budgetHeld = spooled;
    }

    ssize_t readSpool(char* ptr, std::size_t size) {
        if (spoolFailure != 0) return spoolFailure;
        for (;;) {
            const ssize_t n = ::pread(spool, ptr, std::min(size, spooled - spoolGiven),
                                      static_cast<off_t>(spoolGiven));
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) spoolGiven += static_cast<std::size_t>(n);
            return n;
        }
    }

    // Reads the body from the socket, up to its limit and no further than its end; drops the
    // trailer fields of chunks.
    ssize_t readBody(char* ptr, std::size_t size) {
        for (;;) {
            if (bodyEnded()) return 0;
            if (begin == end) {
                const ssize_t n = fill();
                if (n <= 0) return n;
            }
            std::size_t n = std::min(size, end - begin);
            if (!framing.chunked) n = std::min(n, *framing.length - bodyBytes);
            bool kept = true;
            if (framing.chunked) {
                const ChunkReader::Run run = chunks.next(buffer.data() + begin, n);
                if (chunks.malformed()) return -1;
                n = run.bytes;
                kept = run.kept;
            }
            if (n > bodyLimit - std::min(bodyLimit, bodyBytes)) {
                tooLarge = true;
                return -1;
            }
            bodyBytes += n;
            if (kept) std::copy_n(buffer.data() + begin, n, ptr);
            begin += n;
            if (kept) return static_cast<ssize_t>(n);
        }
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
    bool awaitNext(std::chrono::seconds idle) const {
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
        return connection_.hasBytes() ||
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
    : bodyLimit_(std::move(bodyLimit)),
      bodyBudget_(std::make_unique<BodyBudget>(kBodiesInMemoryBytes)) {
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
    // The refusals of the loop and of the library (a malformed head or body, an address too
    // long, a compressed body, a body over its limit or one that stopped coming) get an envelope
    // as every other refusal does.
    set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        const Connection* connection = tConnection;
        std::string_view message;
        if (res.status == 413 || (connection != nullptr && connection->tooLarge)) {
            res.status = 413;
            message = failure::kBodyTooLarge;
        } else if (connection != nullptr && connection->timedOut) {
            res.status = 408;
            message = failure::kTimedOut;
        } else if (connection != nullptr && connection->headTooLarge) {
            res.status = 431;
            message = failure::kBadParameters;
        } else if (res.status == 400 || res.status == 414 || res.status == 415) {
            message = failure::kBadParameters;
        } else {
            return;
        }
        res.set_content(Envelope::failure(std::string(message)).render(), kEnvelopeContentType);
    });
}

HttpServer::~HttpServer() = default;

bool HttpServer::answerFromHead(const httplib::Request& req, httplib::Response& res) {
    Connection* connection = tConnection;
    if (connection == nullptr || connection->headChecked) return false;
    connection->headChecked = true;
    if (connection->framing.coded) {
        res.status = 415;
        connection->closing = true;
        return true;
    }
    if (headCheck_ && headCheck_(req, res)) {
        connection->closing = true;
        return true;
    }
    return false;
}

bool HttpServer::acceptsGzip(const httplib::Request& req) {
    return req.has_header(kGzipMark);
}

bool HttpServer::process_and_close_socket(socket_t sock) {
    Connection connection;
    connection.sock = sock;
    connection.pool = pool_;
    connection.budget = bodyBudget_.get();
    connection.spoolFolder = &spoolFolder_;
    connection.stopped = [this] { return svr_sock_ == INVALID_SOCKET; };
    connection.readTimeout = std::chrono::seconds(read_timeout_sec_);
    connection.writeTimeout = std::chrono::seconds(std::max<time_t>(write_timeout_sec_, 1));
    ConnectionStream stream(connection);
    tConnection = &connection;

    bool ok = false;
    bool first = true;
    for (std::size_t left = keep_alive_max_count_; left > 0 && !connection.stopped(); --left) {
        // The first request's head is timed from the connection's start, later ones from their
        // first byte.
        if (!first && !connection.awaitNext(std::chrono::seconds(keep_alive_timeout_sec_))) {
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
            connection.startBody(bodyLimit_ ? bodyLimit_(req)
                                            : std::numeric_limits<std::size_t>::max());
            // The library has not seen the Range header, kept apart by the head reader (see
            // kMaxRangeBytes): the routes that serve files answer it themselves.
            if (const auto& range = connection.head.range()) req.set_header("Range", *range);
            const bool gzip = takesGzip(req.get_header_value("Accept-Encoding"));
            req.headers.erase("Accept-Encoding");
            req.headers.erase(kGzipMark);
            if (gzip) req.set_header(kGzipMark, "1");
        });
        connection.endBody();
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
