// The media engine's HTTP source, in pipelines of its own against a plain media host on loopback,
// and the engine's players seeking a playing programme over it as fast as a finger drags.

#include "tests/support/PlatformTest.h"

#include "platform/av/MediaEngine.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A plain HTTP host, one thread per connection, as small media hosts are: it answers each path
// as its behaviour says, notes the path and Range field of every request and counts the bytes of
// the bodies it sent. Files given to `serve` are answered with ranges, at `setRate` bytes a second
// when one is set.
class MediaHost {
  public:
    enum class Behaviour {
        Ranges,       // answers ranges (206) and says so
        Whole,        // ignores ranges: always the whole body (200)
        Unseekable,   // the whole body (200), saying that it answers no ranges
        CutOnce,      // the first answer stops halfway and the connection closes
        Down,         // as CutOnce, and then closes every connection unanswered for a second
        Stall,        // sends the head and a little of the body, then nothing
        Moved,        // redirects to "/ranged"
        FromStart,    // answers every range with a part from the first byte (206)
        Busy,         // 503 to the first request and every third after it, else as Ranges
        Unavailable,  // 503
        NoContent,    // 204
        Nowhere,      // 302 without a Location
        Missing,      // 404
    };

    explicit MediaHost(std::string body) : body_(std::move(body)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 64);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        accepting_ = std::thread([this] { accept(); });
    }

    ~MediaHost() {
        stopping_ = true;
        accepting_.join();
        std::vector<std::thread> threads;
        {
            const std::lock_guard lock(mutex_);
            for (const int connection : connections_) ::shutdown(connection, SHUT_RDWR);
            threads.swap(threads_);
        }
        // Joined without the lock, which a connection's thread takes as it ends.
        for (std::thread& thread : threads) thread.join();
        ::close(listener_);
    }
    MediaHost(const MediaHost&) = delete;
    MediaHost& operator=(const MediaHost&) = delete;

    [[nodiscard]] std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    /// The Range fields of the requests so far ("" for none), in order.
    [[nodiscard]] std::vector<std::string> ranges() const {
        const std::lock_guard lock(mutex_);
        return ranges_;
    }
    /// The paths of the requests so far, in order.
    [[nodiscard]] std::vector<std::string> paths() const {
        const std::lock_guard lock(mutex_);
        return paths_;
    }
    /// The bytes of bodies sent so far.
    [[nodiscard]] std::size_t sent() const { return sent_; }

    /// Serves `body` at `path`, with ranges.
    void serve(const std::string& path, std::string body) {
        const std::lock_guard lock(mutex_);
        files_[path] = std::move(body);
    }
    /// Sends the files' bodies at `bytesPerSecond` on each connection (0: as fast as it can).
    void setRate(std::size_t bytesPerSecond) { rate_ = bytesPerSecond; }

  private:
    void accept() {
        while (!stopping_) {
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0) continue;
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            const std::lock_guard lock(mutex_);
            connections_.push_back(connection);
            threads_.emplace_back([this, connection] { serve(connection); });
        }
    }

    void serve(int connection) {
        std::string head;
        char chunk[1024];
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = ::recv(connection, chunk, sizeof chunk, 0);
            if (got <= 0) return;
            head.append(chunk, static_cast<std::size_t>(got));
        }
        const std::string path = head.substr(4, head.find(' ', 4) - 4);
        std::string range;
        if (const auto at = head.find("\r\nRange: bytes="); at != std::string::npos) {
            range = head.substr(at + 15, head.find("\r\n", at + 2) - at - 15);
        }
        int answer = 0;
        std::string body = body_;
        bool file = false;
        {
            const std::lock_guard lock(mutex_);
            ranges_.push_back(range);
            paths_.push_back(path);
            answer = ++answers_[path];
            if (const auto found = files_.find(path); found != files_.end()) {
                body = found->second;
                file = true;
            }
        }
        // A head as it is; a body paced at the rate set, counted as it goes.
        const auto send = [this, connection, file](const std::string& head,
                                                   const std::string& bytes = {}) {
            if (::send(connection, head.data(), head.size(), MSG_NOSIGNAL) !=
                static_cast<ssize_t>(head.size())) {
                return false;
            }
            const auto began = std::chrono::steady_clock::now();
            const std::size_t rate = file ? rate_.load() : 0;
            const std::size_t piece = rate > 0 ? 4096 : bytes.size();
            for (std::size_t at = 0; at < bytes.size() && !stopping_; at += piece) {
                const std::size_t size = std::min(piece, bytes.size() - at);
                if (::send(connection, bytes.data() + at, size, MSG_NOSIGNAL) !=
                    static_cast<ssize_t>(size)) {
                    return false;
                }
                sent_ += size;
                if (rate > 0) {
                    std::this_thread::sleep_until(
                        began + std::chrono::microseconds((at + size) * 1000000 / rate));
                }
            }
            return true;
        };
        const Behaviour behaviour = file                     ? Behaviour::Ranges
                                    : path == "/whole"       ? Behaviour::Whole
                                    : path == "/unseekable"  ? Behaviour::Unseekable
                                    : path == "/cut"         ? Behaviour::CutOnce
                                    : path == "/down"        ? Behaviour::Down
                                    : path == "/stall"       ? Behaviour::Stall
                                    : path == "/moved"       ? Behaviour::Moved
                                    : path == "/ranged"      ? Behaviour::Ranges
                                    : path == "/from-start"  ? Behaviour::FromStart
                                    : path == "/busy"        ? Behaviour::Busy
                                    : path == "/unavailable" ? Behaviour::Unavailable
                                    : path == "/empty"       ? Behaviour::NoContent
                                    : path == "/nowhere"     ? Behaviour::Nowhere
                                                             : Behaviour::Missing;
        const bool busy = behaviour == Behaviour::Unavailable ||
                          (behaviour == Behaviour::Busy && answer % 3 == 1);
        // While the network is gone a connection closes with no answer.
        const bool down = behaviour == Behaviour::Down && answer > 1 &&
                          std::chrono::steady_clock::now() < downUntil_.load();
        switch (down ? Behaviour::Down : busy ? Behaviour::Unavailable : behaviour) {
            case Behaviour::Missing:
                send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                break;
            case Behaviour::Unavailable:
                send(
                    "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: "
                    "close\r\n\r\n");
                break;
            case Behaviour::NoContent:
                send("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
                break;
            case Behaviour::Nowhere:
                send("HTTP/1.1 302 Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\n",
                     "Moved on.");
                break;
            case Behaviour::FromStart:
                send("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-" +
                         std::to_string(body.size() - 1) + "/" + std::to_string(body.size()) +
                         "\r\nContent-Length: " + std::to_string(body.size()) +
                         "\r\nConnection: close\r\n\r\n",
                     body);
                break;
            case Behaviour::Moved:
                send("HTTP/1.1 302 Found\r\nLocation: " + url("/ranged") +
                     "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                break;
            case Behaviour::Stall:
                send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                         "\r\nConnection: close\r\n\r\n",
                     body.substr(0, 1000));
                while (!stopping_ && ::recv(connection, chunk, sizeof chunk, 0) > 0) {
                }
                break;
            case Behaviour::Whole:
                send("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                         "\r\n\r\n",
                     body);
                break;
            case Behaviour::Unseekable:
                send("HTTP/1.1 200 OK\r\nAccept-Ranges: none\r\nContent-Length: " +
                         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n",
                     body);
                break;
            case Behaviour::Down:
                if (down) break;
                [[fallthrough]];
            case Behaviour::Ranges:
            case Behaviour::Busy:
            case Behaviour::CutOnce: {
                std::size_t from = 0;
                if (!range.empty()) from = std::min(std::stoul(range), body.size());
                const std::string part = body.substr(from);
                std::string reply = range.empty()
                                        ? "HTTP/1.1 200 OK\r\n"
                                        : "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " +
                                              std::to_string(from) + "-" +
                                              std::to_string(body.size() - 1) + "/" +
                                              std::to_string(body.size()) + "\r\n";
                reply += "Accept-Ranges: bytes\r\nContent-Length: " + std::to_string(part.size()) +
                         "\r\nConnection: close\r\n\r\n";
                const bool cut =
                    (behaviour == Behaviour::CutOnce || behaviour == Behaviour::Down) &&
                    answer == 1;
                if (cut && behaviour == Behaviour::Down) {
                    downUntil_ = std::chrono::steady_clock::now() + std::chrono::seconds(1);
                }
                send(reply, cut ? part.substr(0, part.size() / 2) : part);
                break;
            }
        }
        ::shutdown(connection, SHUT_WR);
        while (::recv(connection, chunk, sizeof chunk, 0) > 0) {
        }
        const std::lock_guard lock(mutex_);
        std::erase(connections_, connection);
        ::close(connection);
    }

    std::string body_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_ = false;
    mutable std::mutex mutex_;
    std::vector<int> connections_;
    std::vector<std::thread> threads_;
    std::vector<std::string> ranges_;
    std::vector<std::string> paths_;
    std::map<std::string, int> answers_;
    std::map<std::string, std::string> files_;
    std::atomic<std::size_t> rate_ = 0;
    std::atomic<std::size_t> sent_ = 0;
    std::atomic<std::chrono::steady_clock::time_point> downUntil_{};
    std::thread accepting_;
};

// Bytes that tell their own position: a misplaced read shows.
std::string countingBody(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return body;
}

// A pipeline of the source made for an address, as playbin makes it, into an application sink.
class SourcePipeline {
  public:
    explicit SourcePipeline(const std::string& url, guint timeout = 15, guint retries = 3) {
        pipeline_ = gst_pipeline_new(nullptr);
        source_ = gst_element_make_from_uri(GST_URI_SRC, url.c_str(), nullptr, nullptr);
        sink_ = gst_element_factory_make("appsink", nullptr);
        if (source_ == nullptr || sink_ == nullptr) return;
        g_object_set(source_, "timeout", timeout, "retries", retries, nullptr);
        g_object_set(sink_, "sync", FALSE, nullptr);
        gst_bin_add_many(GST_BIN(pipeline_), source_, sink_, nullptr);
        gst_element_link(source_, sink_);
    }
    ~SourcePipeline() {
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
    }
    SourcePipeline(const SourcePipeline&) = delete;
    SourcePipeline& operator=(const SourcePipeline&) = delete;

    [[nodiscard]] GstElement* source() const { return source_; }
    [[nodiscard]] std::string factory() const {
        return source_ != nullptr ? gst_plugin_feature_get_name(
                                        GST_PLUGIN_FEATURE(gst_element_get_factory(source_)))
                                  : "";
    }

    void play() { gst_element_set_state(pipeline_, GST_STATE_PLAYING); }
    void stop() { gst_element_set_state(pipeline_, GST_STATE_NULL); }

    /// The bytes until the end of the stream (or an error, or the seconds run out).
    std::string readToEnd(double seconds = 30) {
        std::string bytes;
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        while (std::chrono::steady_clock::now() < until) {
            GstSample* const sample =
                gst_app_sink_try_pull_sample(GST_APP_SINK(sink_), 100 * GST_MSECOND);
            if (sample == nullptr) {
                if (gst_app_sink_is_eos(GST_APP_SINK(sink_)) || error()) break;
                continue;
            }
            GstMapInfo map;
            GstBuffer* const buffer = gst_sample_get_buffer(sample);
            if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                bytes.append(reinterpret_cast<const char*>(map.data), map.size);
                gst_buffer_unmap(buffer, &map);
            }
            gst_sample_unref(sample);
        }
        return bytes;
    }

    /// Seeks to a byte position, flushing, and waits until the pipeline took it.
    bool seekBytes(gint64 offset) {
        gst_element_get_state(pipeline_, nullptr, nullptr, 10 * GST_SECOND);
        return gst_element_seek_simple(pipeline_, GST_FORMAT_BYTES, GST_SEEK_FLAG_FLUSH, offset) !=
               FALSE;
    }

    /// The first error on the bus within the seconds: its domain and code.
    std::optional<std::pair<GQuark, int>> error(double seconds = 0) {
        if (error_) return error_;
        GstBus* const bus = gst_element_get_bus(pipeline_);
        GstMessage* const message = gst_bus_timed_pop_filtered(
            bus, static_cast<GstClockTime>(seconds * GST_SECOND), GST_MESSAGE_ERROR);
        gst_object_unref(bus);
        if (message == nullptr) return std::nullopt;
        GError* failure = nullptr;
        gst_message_parse_error(message, &failure, nullptr);
        error_.emplace(failure->domain, failure->code);
        g_error_free(failure);
        gst_message_unref(message);
        return error_;
    }

    /// Where the source says its address ended up after redirects.
    [[nodiscard]] std::string redirection() const {
        GstQuery* const query = gst_query_new_uri();
        std::string redirected;
        if (gst_element_query(source_, query)) {
            gchar* uri = nullptr;
            gst_query_parse_uri_redirection(query, &uri);
            if (uri != nullptr) redirected = uri;
            g_free(uri);
        }
        gst_query_unref(query);
        return redirected;
    }

  private:
    GstElement* pipeline_ = nullptr;
    GstElement* source_ = nullptr;
    GstElement* sink_ = nullptr;
    std::optional<std::pair<GQuark, int>> error_;
};

class HttpSourceTest : public testing_support::PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        foundation::RunLoop::main().useRealClock();
        // The engine's module starts GStreamer and registers the source.
        ASSERT_NE(av::engine::shared(), nullptr);
    }
};

// Every web address is read by the engine's own source, whole and from any position, from a host
// that answers ranges, one that ignores them (and speaks HTTP/1.0), and behind a redirect, which
// the source names (a live stream's playlists resolve their segments against it).
TEST_F(HttpSourceTest, ReadsWholeAndFromAnyPositionWithOrWithoutRanges) {
    const std::string body = countingBody(300 * 1000 + 17);
    MediaHost host(body);
    for (const char* path : {"/ranged", "/whole", "/moved", "/from-start"}) {
        SCOPED_TRACE(path);
        SourcePipeline whole(host.url(path));
        ASSERT_EQ(whole.factory(), "zovellehttpsrc");
        whole.play();
        EXPECT_EQ(whole.readToEnd(), body);
        EXPECT_FALSE(whole.error());
        EXPECT_EQ(whole.redirection(),
                  std::string(path) == "/moved" ? host.url("/ranged") : std::string());

        for (const gint64 offset : {gint64{123457}, gint64{5}, gint64{299999}}) {
            SourcePipeline part(host.url(path));
            part.play();
            ASSERT_TRUE(part.seekBytes(offset));
            EXPECT_EQ(part.readToEnd(), body.substr(static_cast<std::size_t>(offset)))
                << "from " << offset;
        }
    }
    // A position behind what was read asks from there (one ahead may come from what was read
    // ahead already).
    const auto asked = host.ranges();
    EXPECT_NE(std::find(asked.begin(), asked.end(), "5-"), asked.end());
}

// A host that is busy now and then (503), and a network gone for a second after a connection
// broke, are waited for and tried again: the whole body comes, without an error.
TEST_F(HttpSourceTest, TransientFailuresAreTriedAgainAfterAWait) {
    const std::string body = countingBody(200 * 1000);
    MediaHost host(body);
    for (const char* path : {"/busy", "/down"}) {
        SCOPED_TRACE(path);
        SourcePipeline pipeline(host.url(path));
        pipeline.play();
        EXPECT_EQ(pipeline.readToEnd(), body);
        EXPECT_FALSE(pipeline.error());
    }
    // From a position too, with the busy host's answer to that request a 503.
    SourcePipeline part(host.url("/busy"));
    part.play();
    ASSERT_TRUE(part.seekBytes(4321));
    EXPECT_EQ(part.readToEnd(), body.substr(4321));
    EXPECT_FALSE(part.error());
}

// A connection that closes before the answer's length is read again from where it stopped.
TEST_F(HttpSourceTest, AnAnswerCutShortGoesOnFromWhereItStopped) {
    const std::string body = countingBody(200 * 1000);
    MediaHost host(body);
    SourcePipeline pipeline(host.url("/cut"));
    pipeline.play();
    EXPECT_EQ(pipeline.readToEnd(), body);
    EXPECT_FALSE(pipeline.error());
    const auto asked = host.ranges();
    ASSERT_EQ(asked.size(), 2U);
    EXPECT_EQ(asked[1], std::to_string(body.size() / 2) + "-");
}

// What cannot be read fails with the error that says why, and never waits for ever: a missing
// file, a refused connection, a host that stops sending (tried again, then given up).
TEST_F(HttpSourceTest, FailuresAreReportedWithTheirReason) {
    MediaHost host(countingBody(100 * 1000));
    const struct {
        std::string url;
        int code;
    } cases[] = {
        {host.url("/missing"), GST_RESOURCE_ERROR_NOT_FOUND},
        {"http://127.0.0.1:1/none", GST_RESOURCE_ERROR_OPEN_READ},
        {host.url("/stall"), GST_RESOURCE_ERROR_READ},
        {host.url("/unavailable"), GST_RESOURCE_ERROR_READ},
        // An answer with no stream is no empty stream.
        {host.url("/empty"), GST_RESOURCE_ERROR_OPEN_READ},
        {host.url("/nowhere"), GST_RESOURCE_ERROR_OPEN_READ},
    };
    for (const auto& failing : cases) {
        SCOPED_TRACE(failing.url);
        SourcePipeline pipeline(failing.url, 1, 1);
        pipeline.play();
        // Nothing of an answer without the stream is passed on as if it were the stream.
        const std::string read = pipeline.readToEnd(60);
        if (failing.url != host.url("/stall")) {
            EXPECT_EQ(read, "");
        }
        const auto error = pipeline.error(60);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->first, GST_RESOURCE_ERROR);
        EXPECT_EQ(error->second, failing.code);
    }
    // The stalled host was asked twice: once, and once again from where its data stopped.
    const auto asked = host.ranges();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "1000-"), 1);
}

// Taking a pipeline down while its source waits for data that never comes ends the wait at once,
// and so do flushes one after another: nothing is left reading, nothing freed under a reader.
TEST_F(HttpSourceTest, TakenDownOrFlushedWhileWaitingForData) {
    const std::string body = countingBody(100 * 1000);
    MediaHost host(body);
    for (int round = 0; round < 20; ++round) {
        SourcePipeline pipeline(host.url(round % 2 == 0 ? "/stall" : "/ranged"));
        pipeline.play();
        for (int flush = 0; flush < 5; ++flush) pipeline.seekBytes((flush * 7919) % 500);
        pipeline.stop();
        EXPECT_FALSE(pipeline.error());
    }
}

// An element that pulls may call the source's read function directly, not through its pad, as
// the type finder does: taking the source down then waits neither for the read nor for it to see
// the interruption. The read waiting for data still ends, and the transfer goes only after it.
TEST_F(HttpSourceTest, TakenDownWhileAPullerReadsDirectly) {
    MediaHost host(countingBody(100 * 1000));
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        GstElement* const source =
            gst_element_make_from_uri(GST_URI_SRC, host.url("/stall").c_str(), nullptr, nullptr);
        ASSERT_NE(source, nullptr);
        gst_object_ref_sink(source);
        GstPad* const pad = gst_element_get_static_pad(source, "src");
        ASSERT_TRUE(gst_pad_activate_mode(pad, GST_PAD_MODE_PULL, TRUE));
        const GstPadGetRangeFunction read = GST_PAD_GETRANGEFUNC(pad);
        std::atomic<int> reads = 0;
        GstFlowReturn last = GST_FLOW_OK;
        std::thread puller([&] {
            guint64 offset = 0;
            for (;;) {
                GstBuffer* buffer = nullptr;
                last = read(pad, GST_OBJECT(source), offset, 400, &buffer);
                if (last != GST_FLOW_OK) return;
                offset += gst_buffer_get_size(buffer);
                gst_buffer_unref(buffer);
                ++reads;
            }
        });
        // The host sent 1,000 bytes and then nothing: the third read waits for the network.
        EXPECT_TRUE(waitFor([&] { return reads > 0; }, 30));
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 5 * 10));
        EXPECT_TRUE(gst_pad_activate_mode(pad, GST_PAD_MODE_PULL, FALSE));
        puller.join();
        EXPECT_EQ(last, GST_FLOW_FLUSHING) << gst_flow_get_name(last);
        gst_object_unref(pad);
        gst_object_unref(source);
    }
}

// Taking a source down while the host's name is still being looked up does not wait for the
// lookup: it would hold the pipeline worker, and so every other pipeline's start and seek, behind
// a slow name server. The lookup is made slow by a library preloaded into a test process of its
// own, which runs this test's other half.
TEST_F(HttpSourceTest, TakenDownWithoutWaitingForANameLookup) {
    if (qEnvironmentVariableIsSet("ZOVELLE_SLOW_LOOKUP_RUN")) {
        SourcePipeline pipeline("http://media.slow.test/programme.mp3");
        pipeline.play();
        std::this_thread::sleep_for(300ms);  // the lookup is under way
        QElapsedTimer clock;
        clock.start();
        pipeline.stop();
        EXPECT_LT(clock.elapsed(), 10000) << "the lookup takes 20 s";
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZOVELLE_SLOW_LOOKUP_RUN"), QStringLiteral("1"));
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ZOVELLE_SLOW_LOOKUP));
#ifdef ZOVELLE_SANITIZE
    // The library is loaded ahead of the sanitizers' runtime.
    environment.insert(
        QStringLiteral("ASAN_OPTIONS"),
        qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0"));
#endif
    QProcess half;
    half.setProcessEnvironment(environment);
    half.setProcessChannelMode(QProcess::MergedChannels);
    half.start(
        QStringLiteral("/proc/self/exe"),
        {QStringLiteral("--gtest_filter=HttpSourceTest.TakenDownWithoutWaitingForANameLookup")});
    ASSERT_TRUE(half.waitForFinished(120000));
    const QByteArray output = half.readAll();
    EXPECT_EQ(half.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(half.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// An element that pulls gets the whole length it asks for, however the host's data comes, but at
// the end; the source offers pushing only, as network sources do.
TEST_F(HttpSourceTest, APullGetsTheWholeLengthAsked) {
    const std::string body = countingBody(300 * 1000);
    MediaHost host(body);
    GstElement* const source =
        gst_element_make_from_uri(GST_URI_SRC, host.url("/ranged").c_str(), nullptr, nullptr);
    ASSERT_NE(source, nullptr);
    gst_object_ref_sink(source);
    GstPad* const pad = gst_element_get_static_pad(source, "src");
    GstQuery* const scheduling = gst_query_new_scheduling();
    ASSERT_TRUE(gst_pad_query(pad, scheduling));
    EXPECT_TRUE(gst_query_has_scheduling_mode(scheduling, GST_PAD_MODE_PUSH));
    EXPECT_FALSE(gst_query_has_scheduling_mode(scheduling, GST_PAD_MODE_PULL));
    gst_query_unref(scheduling);

    ASSERT_TRUE(gst_pad_activate_mode(pad, GST_PAD_MODE_PULL, TRUE));
    const auto pull = [&](guint64 offset, guint length) -> std::optional<std::string> {
        GstBuffer* buffer = nullptr;
        if (gst_pad_get_range(pad, offset, length, &buffer) != GST_FLOW_OK) return std::nullopt;
        GstMapInfo map;
        std::string bytes;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            bytes.assign(reinterpret_cast<const char*>(map.data), map.size);
            gst_buffer_unmap(buffer, &map);
        }
        gst_buffer_unref(buffer);
        return bytes;
    };
    EXPECT_EQ(pull(0, 200 * 1000), body.substr(0, 200 * 1000));
    EXPECT_EQ(pull(250 * 1000, 4096), body.substr(250 * 1000, 4096));
    EXPECT_EQ(pull(body.size() - 10, 4096), body.substr(body.size() - 10));
    EXPECT_EQ(pull(body.size(), 4096), std::nullopt);
    EXPECT_TRUE(gst_pad_activate_mode(pad, GST_PAD_MODE_PULL, FALSE));
    gst_object_unref(pad);
    gst_object_unref(source);
}

// --- The engine's players over the source -------------------------------------------------------

// Runs ffmpeg with `arguments` into `file`; false when it could not.
bool makeWithFfmpeg(const QStringList& arguments, const QString& file) {
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) return false;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-loglevel"), QStringLiteral("error")} + arguments +
                     QStringList{file});
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0;
}

std::string contents(const QString& file) {
    QFile made(file);
    return made.open(QIODevice::ReadOnly) ? made.readAll().toStdString() : std::string();
}

// Programmes as the content server keeps them, here 20 s long: an MP3 at 32 kbps (the audio
// page's), and an MP4 with a key frame every 2 s (the video pages').
class SeekingTest : public HttpSourceTest, public testing::WithParamInterface<const char*> {
  protected:
    static void SetUpTestSuite() {
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) return;
        folder_ = new QTemporaryDir;
        const QStringList tone = {QStringLiteral("-f"), QStringLiteral("lavfi"),
                                  QStringLiteral("-i"),
                                  QStringLiteral("sine=frequency=440:duration=20")};
        const QStringList picture = {
            QStringLiteral("-f"),        QStringLiteral("lavfi"),
            QStringLiteral("-i"),        QStringLiteral("testsrc=size=160x120:rate=25:duration=20"),
            QStringLiteral("-c:v"),      QStringLiteral("libx264"),
            QStringLiteral("-g"),        QStringLiteral("50"),
            QStringLiteral("-pix_fmt"),  QStringLiteral("yuv420p"),
            QStringLiteral("-movflags"), QStringLiteral("+faststart")};
        for (const auto& [name, arguments] :
             {std::pair{QStringLiteral("programme.mp3"),
                        tone + QStringList{QStringLiteral("-b:a"), QStringLiteral("32k")}},
              std::pair{QStringLiteral("programme.mp4"), tone + picture}}) {
            const QString file = folder_->filePath(name);
            if (makeWithFfmpeg(arguments, file)) bodies_[name.toStdString()] = contents(file);
        }
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override {
        HttpSourceTest::SetUp();
        if (bodies_.count(GetParam()) == 0) GTEST_SKIP() << "ffmpeg could not make the programme";
    }

    static inline QTemporaryDir* folder_ = nullptr;
    static inline std::map<std::string, std::string> bodies_;
};

// The audio page's slider pauses, seeks and plays at every step of a drag: forty steps within a
// moment, from the end of the programme back to its middle. The programme never ends meanwhile
// (the end of a segment that a later seek replaced does not count), and it plays on from where
// the finger stopped.
TEST_P(SeekingTest, ADragOverAPlayingProgrammePlaysOnFromWhereItStopped) {
    MediaHost host(bodies_[GetParam()]);
    av::engine::MediaStatus status = av::engine::MediaStatus::NoMedia;
    std::vector<av::engine::MediaStatus> seen;
    qint64 duration = 0;
    bool failed = false;
    std::unique_ptr<av::engine::Player> player;
    av::engine::PlayerEvents events;
    events.mediaStatusChanged = [&] {
        status = player->mediaStatus();
        seen.push_back(status);
    };
    events.durationChanged = [&](qint64 milliseconds) { duration = milliseconds; };
    events.failed = [&](bool) { failed = true; };
    player = av::engine::shared()->createPlayer(events, true);
    // Past the target, by no more than it could have played since the finger let go (a reading
    // taken before the seek took still shows where the programme was).
    const auto playsOnFrom = [&](qint64 target, const QElapsedTimer& letGo) {
        const qint64 at = player->position();
        return at >= target && at - target <= letGo.elapsed() + 1000;
    };
    player->setSource(QUrl(QString::fromStdString(host.url("/ranged"))));
    player->play();
    ASSERT_TRUE(waitFor([&] { return player->position() >= 500 || failed; }, 30));
    ASSERT_FALSE(failed);
    ASSERT_TRUE(waitFor([&] { return duration > 0; }, 10));

    for (int round = 0; round < 3; ++round) {
        seen.clear();
        // The finger goes down at the very end, and the programme ends there while the main
        // thread is busy: the end is told after the drag has gone on.
        player->pause();
        player->setPosition(duration - 50);
        player->play();
        std::this_thread::sleep_for(400ms);
        // The drag: back to 9.3 s, between two key frames, a step every few milliseconds.
        const std::size_t requestsBefore = host.ranges().size();
        QElapsedTimer dragging;
        dragging.start();
        for (int step = 0; step <= 40; ++step) {
            const qint64 target = duration - 100 - (duration - 100 - 9300) * step / 40;
            player->pause();
            player->setPosition(target);
            player->play();
            if (step % 4 == 0) waitFor([] { return false; }, 0.015);
        }
        // Let go at 9.3 s: it plays on from there (not from the key frame before), neither ended
        // nor started again, and gets no further than it could have played since.
        QElapsedTimer letGo;
        letGo.start();
        qint64 lowest = std::numeric_limits<qint64>::max();  // of the times read meanwhile
        EXPECT_TRUE(waitFor(
            [&] {
                if (const qint64 at = player->position(); at > 0) lowest = std::min(lowest, at);
                return playsOnFrom(9300, letGo);
            },
            10))
            << "round " << round << ": at " << player->position();
        EXPECT_GE(lowest, 9300 - 300) << "round " << round << ": landed before the position";
        EXPECT_EQ(player->playbackState(), av::engine::PlaybackState::Playing);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), av::engine::MediaStatus::EndOfMedia), 0)
            << "round " << round;
        // The pipeline was sought one seek at a time, a tenth of a second apart at the most: the
        // forty steps cost the host a few requests, not one each.
        const std::size_t requests = host.ranges().size() - requestsBefore;
        EXPECT_LE(requests, static_cast<std::size_t>(dragging.elapsed() / 100 + 3))
            << "round " << round << ": " << requests << " requests in " << dragging.elapsed()
            << " ms";
    }
    EXPECT_FALSE(failed);

    // At the end for real, a seek takes it back, and playing goes on from there.
    player->setPosition(duration - 300);
    ASSERT_TRUE(waitFor([&] { return status == av::engine::MediaStatus::EndOfMedia; }, 10));
    player->pause();
    player->setPosition(4000);
    player->play();
    QElapsedTimer letGo;
    letGo.start();
    EXPECT_TRUE(waitFor([&] { return playsOnFrom(4000, letGo); }, 10)) << player->position();
    EXPECT_NE(status, av::engine::MediaStatus::EndOfMedia);
    player.reset();
}

// A programme whose host answers no ranges cannot be sought: a drag over its end asks seeks that
// the pipeline refuses, and the end that came meanwhile is still its end.
TEST_P(SeekingTest, AnEndIsNotLostToASeekThePipelineRefuses) {
    if (std::string(GetParam()) != "programme.mp3") GTEST_SKIP() << "one programme shows it";
    MediaHost host(bodies_[GetParam()]);
    std::vector<av::engine::MediaStatus> seen;
    bool failed = false;
    std::unique_ptr<av::engine::Player> player;
    av::engine::PlayerEvents events;
    events.mediaStatusChanged = [&] { seen.push_back(player->mediaStatus()); };
    events.failed = [&](bool) { failed = true; };
    player = av::engine::shared()->createPlayer(events, false);
    player->setSource(QUrl(QString::fromStdString(host.url("/unseekable"))));
    player->play();
    ASSERT_TRUE(waitFor([&] { return player->position() >= 17000 || failed; }, 40));
    ASSERT_FALSE(failed);
    // The finger drags on over the end, a seek every few milliseconds.
    QElapsedTimer dragging;
    dragging.start();
    while (dragging.elapsed() < 5000) {
        player->pause();
        player->setPosition(10000);
        player->play();
        waitFor([] { return false; }, 0.02);
    }
    EXPECT_TRUE(waitFor(
        [&] {
            return std::count(seen.begin(), seen.end(), av::engine::MediaStatus::EndOfMedia) > 0;
        },
        10));
    EXPECT_FALSE(failed);
    player.reset();
}

INSTANTIATE_TEST_SUITE_P(Programmes, SeekingTest,
                         testing::Values("programme.mp3", "programme.mp4"));

// A long programme, sought far ahead while it plays from a host at a modest mobile link's rate:
// playing goes on from the position asked for after reading little, not every byte before it.
TEST_F(HttpSourceTest, ASeekFarIntoALongProgrammeReadsLittleBeforeIt) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("long.mp3"));
    // Twenty minutes at 32 kbps: 4.8 MB.
    if (!makeWithFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("sine=frequency=330:duration=1200"), QStringLiteral("-b:a"),
                         QStringLiteral("32k")},
                        file)) {
        GTEST_SKIP() << "ffmpeg could not make the programme";
    }
    MediaHost host("");
    host.serve("/long.mp3", contents(file));
    host.setRate(128 * 1024);
    bool failed = false;
    std::unique_ptr<av::engine::Player> player;
    av::engine::PlayerEvents events;
    events.failed = [&](bool) { failed = true; };
    player = av::engine::shared()->createPlayer(events, false);
    player->setSource(QUrl(QString::fromStdString(host.url("/long.mp3"))));
    player->play();
    ASSERT_TRUE(waitFor([&] { return player->position() >= 500 || failed; }, 30));
    ASSERT_FALSE(failed);

    // To 18:00, 4.3 MB in: read up to there at this rate, that would take half a minute.
    constexpr qint64 kTarget = 18 * 60 * 1000;
    const std::size_t sentBefore = host.sent();
    player->pause();
    player->setPosition(kTarget);
    player->play();
    QElapsedTimer sought;
    sought.start();
    EXPECT_TRUE(waitFor(
        [&] {
            const qint64 at = player->position();
            return at >= kTarget && at - kTarget <= sought.elapsed() + 1000;
        },
        20))
        << "at " << player->position();
    const std::size_t sent = host.sent() - sentBefore;
    EXPECT_LT(sent, 1024U * 1024U) << sent << " bytes sent for the seek";
    EXPECT_FALSE(failed);
    player.reset();
}

// A stream that starts from a live-stream playlist asks the host for the playlist once and then
// for its segments, each once, before its first picture: the playlist is not read again piece by
// piece.
TEST_F(HttpSourceTest, AStreamStartAsksForItsPlaylistOnce) {
    QTemporaryDir folder;
    const QString playlist = folder.filePath(QStringLiteral("stream.m3u8"));
    if (!makeWithFfmpeg({QStringLiteral("-f"),
                         QStringLiteral("lavfi"),
                         QStringLiteral("-i"),
                         QStringLiteral("testsrc=size=160x120:rate=25:duration=8"),
                         QStringLiteral("-f"),
                         QStringLiteral("lavfi"),
                         QStringLiteral("-i"),
                         QStringLiteral("sine=frequency=440:duration=8"),
                         QStringLiteral("-c:v"),
                         QStringLiteral("libx264"),
                         QStringLiteral("-g"),
                         QStringLiteral("50"),
                         QStringLiteral("-pix_fmt"),
                         QStringLiteral("yuv420p"),
                         QStringLiteral("-c:a"),
                         QStringLiteral("aac"),
                         QStringLiteral("-f"),
                         QStringLiteral("hls"),
                         QStringLiteral("-hls_time"),
                         QStringLiteral("2"),
                         QStringLiteral("-hls_list_size"),
                         QStringLiteral("0"),
                         QStringLiteral("-hls_segment_filename"),
                         folder.filePath(QStringLiteral("segment%d.ts"))},
                        playlist)) {
        GTEST_SKIP() << "ffmpeg could not make the stream";
    }
    MediaHost host("");
    const QStringList files = QDir(folder.path()).entryList(QDir::Files);
    for (const QString& name : files) {
        host.serve("/live/" + name.toStdString(), contents(folder.filePath(name)));
    }
    std::atomic<int> frames = 0;
    bool failed = false;
    av::engine::PlayerEvents events;
    events.failed = [&](bool) { failed = true; };
    events.frame = [&](const std::shared_ptr<const av::engine::Frame>&) { ++frames; };
    const auto player = av::engine::shared()->createPlayer(events, false);
    player->setSource(QUrl(QString::fromStdString(host.url("/live/stream.m3u8"))));
    player->play();
    ASSERT_TRUE(waitFor([&] { return frames > 0 || failed; }, 30));
    ASSERT_FALSE(failed);
    const auto paths = host.paths();
    const auto ranges = host.ranges();
    std::string asked;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        asked += " " + paths[i] + (ranges[i].empty() ? "" : " (" + ranges[i] + ")");
    }
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/live/stream.m3u8"), 1) << asked;
    for (const std::string& path : paths) {
        EXPECT_EQ(std::count(paths.begin(), paths.end(), path), 1) << path << ":" << asked;
    }
    EXPECT_EQ(std::count(ranges.begin(), ranges.end(), ""), static_cast<long>(ranges.size()))
        << asked;
}

}  // namespace
