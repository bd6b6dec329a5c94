#include "platform/av/engine/HttpSource.h"

#include <curl/curl.h>
#include <gst/base/gstbasesrc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace av::engine {
namespace {

using Clock = std::chrono::steady_clock;

GST_DEBUG_CATEGORY_STATIC(gCategory);
#define GST_CAT_DEFAULT gCategory

constexpr guint kDefaultTimeoutSeconds = 15;
constexpr guint kDefaultRetries = 3;
constexpr guint kMostRetries = 10;
// The wait before the first try again; it doubles with each try in a row, up to the longest.
constexpr auto kFirstRetryDelay = std::chrono::milliseconds(500);
constexpr auto kLongestRetryDelay = std::chrono::seconds(8);
// Bytes read ahead of the pipeline at most; past them the transfer pauses until they are taken.
constexpr std::size_t kMostHeld = 256 * 1024;
// What one buffer holds at most.
constexpr guint kBlockSize = 32 * 1024;
constexpr long kMostRedirects = 10;
// The longest single wait for the network: a wait ends early on data and on a wake.
constexpr int kLongestWaitMs = 1000;
constexpr char kUserAgent[] = "Zovelle";

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return g_ascii_tolower(x) == g_ascii_tolower(y);
           });
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && g_ascii_isspace(text.front())) text.remove_prefix(1);
    while (!text.empty() && g_ascii_isspace(text.back())) text.remove_suffix(1);
    return text;
}

// What a "Content-Range: bytes 100-199/1000" field gives: where the part begins and the whole
// length, each -1 when unknown.
struct ContentRange {
    gint64 first = -1;
    gint64 total = -1;
};

gint64 number(std::string_view text) {
    const std::string digits(trimmed(text));
    if (digits.empty() || !g_ascii_isdigit(digits.front())) return -1;
    gchar* end = nullptr;
    const guint64 parsed = g_ascii_strtoull(digits.c_str(), &end, 10);
    return end != nullptr && *end == '\0' ? static_cast<gint64>(parsed) : -1;
}

ContentRange contentRange(std::string_view value) {
    ContentRange range;
    value = trimmed(value);
    if (value.size() > 6 && sameName(value.substr(0, 6), "bytes ")) value.remove_prefix(6);
    const auto slash = value.rfind('/');
    if (slash == std::string_view::npos) return range;
    range.total = number(value.substr(slash + 1));
    const auto dash = value.find('-');
    if (dash != std::string_view::npos && dash < slash) range.first = number(value.substr(0, dash));
    return range;
}

// Answers worth asking again: the host or a proxy before it is busy or timed out.
bool isTransient(long status) {
    return status == 408 || status == 429 || (status >= 500 && status < 600);
}

bool isWebAddress(const char* uri) {
    if (uri == nullptr) return false;
    gchar* const scheme = g_uri_parse_scheme(uri);
    const bool web = scheme != nullptr && (g_ascii_strcasecmp(scheme, "http") == 0 ||
                                           g_ascii_strcasecmp(scheme, "https") == 0);
    g_free(scheme);
    return web;
}

/// One element's reading. The transfer and what it read belong to whoever holds the transfer
/// lock: a read, `start` or `stop`; the rest is shared as marked.
///
/// A read and `stop` can come at once from two threads: an element pulling from the source may
/// call its read function directly, not through the pad, so taking the source down does not wait
/// for that read, and `unlock_stop` follows `unlock` at once, before the read has seen it. `stop`
/// therefore ends a wait of its own accord and takes the lock, so that nothing is freed under a
/// reader, and a read after it finds nothing to read.
class Reader {
  public:
    Reader() = default;
    ~Reader() {
        stop();
        const std::lock_guard lock(wakeLock_);
        if (multi_ != nullptr) curl_multi_cleanup(multi_);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // --- Settings: any thread, under the settings lock ---
    std::mutex settingsLock;
    std::string location;
    guint timeoutSeconds = kDefaultTimeoutSeconds;
    guint retries = kDefaultRetries;

    // --- Any thread ---

    /// Ends a wait for the network (a flush or a state change): reading gives up until `resume`.
    void interrupt() {
        flushing_ = true;
        wake();
    }
    void resume() { flushing_ = false; }

    [[nodiscard]] gint64 size() const { return size_; }
    [[nodiscard]] bool seekable() const { return seekable_; }
    /// Where the last request ended up after redirects; empty when it was not redirected.
    [[nodiscard]] std::string redirectedTo() const {
        const std::lock_guard lock(infoLock_);
        return redirectedTo_;
    }

    // --- The state-change thread ---

    void start() {
        const std::lock_guard transfer(transferLock_);
        {
            const std::lock_guard lock(settingsLock);
            url_ = location;
            timeout_ = std::chrono::seconds(timeoutSeconds);
            retries_ = retries;
        }
        size_ = -1;
        seekable_ = true;
        {
            const std::lock_guard lock(infoLock_);
            redirectedTo_.clear();
        }
        failures_ = 0;
        answered_ = false;
        started_ = true;
        const std::lock_guard lock(wakeLock_);
        if (multi_ == nullptr) multi_ = curl_multi_init();
    }

    /// Never waits for the network: a lookup of the host's name under way is left to end by
    /// itself (`CURLOPT_QUICK_EXIT`). The connections of finished requests stay open with the
    /// element, for its next start: a live stream's demuxer starts one element again for each
    /// segment, and a host far away costs a round trip or more for each new connection.
    void stop() {
        stopping_ = true;
        wake();
        const std::lock_guard transfer(transferLock_);  // a read under way has ended
        close();
        started_ = false;
        stopping_ = false;
    }

    // --- The streaming thread, or an element pulling ---

    GstFlowReturn read(GstBaseSrc* source, guint64 offset, guint length, GstBuffer** out) {
        const std::lock_guard transfer(transferLock_);
        if (interrupted() || !started_) return GST_FLOW_FLUSHING;  // stopped meanwhile
        if (url_.empty()) {
            GST_ELEMENT_ERROR(source, RESOURCE, OPEN_READ, ("No address to read."), (nullptr));
            return GST_FLOW_ERROR;
        }
        // A position within what was read ahead is taken from there; any other opens a request.
        if (easy_ == nullptr || offset < next_ || offset > next_ + held()) {
            if (!open(source, offset)) return GST_FLOW_ERROR;
        } else if (offset > next_) {
            drop(offset - next_);
        }
        // Pushing, a buffer carries what came so far; an element pulling is owed the whole
        // length it asked for, but at the end of the stream.
        const bool whole = GST_PAD_MODE(GST_BASE_SRC_PAD(source)) == GST_PAD_MODE_PULL;
        wanted_ = whole ? std::max<std::size_t>(length, 1) : 1;
        const Clock::time_point asked = Clock::now();
        for (;;) {
            if (held() >= wanted_ || (held() > 0 && done_ && completed())) {
                *out = take(length);
                return GST_FLOW_OK;
            }
            if (interrupted()) return GST_FLOW_FLUSHING;
            if (done_) {
                const auto outcome = finished(source);
                if (outcome) return *outcome;
                continue;
            }
            const Clock::time_point since = std::max(asked, lastData_);
            const auto waited = Clock::now() - since;
            if (waited >= timeout_) {
                const auto outcome = failedToRead(
                    source,
                    g_strdup_printf("No data for %u s", static_cast<guint>(timeout_.count())));
                if (outcome) return *outcome;
                continue;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(timeout_ - waited).count();
            pump(static_cast<int>(std::clamp<long long>(left, 1, kLongestWaitMs)));
        }
    }

  private:
    [[nodiscard]] bool interrupted() const { return flushing_ || stopping_; }

    // Any thread: ends the reader's wait for the network.
    void wake() {
        const std::lock_guard lock(wakeLock_);
        if (multi_ != nullptr) curl_multi_wakeup(multi_);
    }

    [[nodiscard]] std::size_t held() const { return held_.size() - heldFrom_; }

    // The request from `offset` on, to the end of the segment when it has one. What was read
    // ahead is dropped, unless `keepHeld`: then `offset` is where it ends.
    bool open(GstBaseSrc* source, guint64 offset, bool keepHeld = false) {
        if (keepHeld) {
            closeTransfer();
        } else {
            close();
            next_ = offset;
        }
        easy_ = curl_easy_init();
        if (easy_ == nullptr) {
            GST_ELEMENT_ERROR(source, RESOURCE, OPEN_READ, ("Could not open a transfer."),
                              (nullptr));
            return false;
        }
        curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
        curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, kMostRedirects);
        curl_easy_setopt(easy_, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        // Closing a transfer never waits for a lookup of the host's name to end.
        curl_easy_setopt(easy_, CURLOPT_QUICK_EXIT, 1L);
        curl_easy_setopt(easy_, CURLOPT_TCP_KEEPALIVE, 1L);
        curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeout_.count()));
        curl_easy_setopt(easy_, CURLOPT_USERAGENT, kUserAgent);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Reader::received);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Reader::headerLine);
        curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
        gint64 stop = -1;
        GST_OBJECT_LOCK(source);
        stop = source->segment.stop;
        GST_OBJECT_UNLOCK(source);
        if (offset > 0 || stop > 0) {
            const std::string range =
                std::to_string(offset) + "-" +
                (stop > static_cast<gint64>(offset) ? std::to_string(stop - 1) : std::string());
            curl_easy_setopt(easy_, CURLOPT_RANGE, range.c_str());  // copied by libcurl
        }
        GST_DEBUG_OBJECT(source, "reading %s from %" G_GUINT64_FORMAT, url_.c_str(), offset);
        requested_ = offset;
        end_ = stop > static_cast<gint64>(offset) ? stop : -1;
        skip_ = 0;
        paused_ = false;
        done_ = false;
        result_ = CURLE_OK;
        headersTaken_ = false;
        misplaced_ = false;
        streamAnswer_ = true;
        range_ = {};
        acceptRanges_.clear();
        lastData_ = Clock::now();  // a new request waits its own time
        if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) {
            curl_easy_cleanup(std::exchange(easy_, nullptr));
            GST_ELEMENT_ERROR(source, RESOURCE, OPEN_READ, ("Could not start a transfer."),
                              (nullptr));
            return false;
        }
        return true;
    }

    // Ends the request; what it read ahead stays.
    void closeTransfer() {
        if (easy_ == nullptr) return;
        if (multi_ != nullptr) curl_multi_remove_handle(multi_, easy_);
        curl_easy_cleanup(std::exchange(easy_, nullptr));
        done_ = false;
    }

    void close() {
        closeTransfer();
        held_.clear();
        heldFrom_ = 0;
    }

    // Moves the transfer on, waiting up to `waitMs` for the network when it brought nothing.
    void pump(int waitMs) {
        if (paused_) {
            paused_ = false;
            curl_easy_pause(easy_, CURLPAUSE_CONT);  // may hand over what it kept at once
        }
        int running = 0;
        curl_multi_perform(multi_, &running);
        int left = 0;
        while (CURLMsg* const message = curl_multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE || message->easy_handle != easy_) continue;
            done_ = true;
            result_ = message->data.result;
            if (!headersTaken_) takeHeaders();
        }
        if (held() >= wanted_ || done_ || interrupted()) return;
        curl_multi_poll(multi_, nullptr, 0, waitMs, nullptr);
    }

    [[nodiscard]] long status() const {
        long code = 0;
        if (easy_ != nullptr) curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
        return code;
    }

    // Whether the finished request stopped short of the length its answer gave.
    [[nodiscard]] bool cutShort() const {
        const gint64 size = size_;
        const gint64 end = end_ >= 0 && size >= 0 ? std::min(end_, size) : size;
        return end >= 0 && next_ + held() < static_cast<guint64>(end);
    }

    // Whether the finished request brought all it was to bring.
    [[nodiscard]] bool completed() const {
        return result_ == CURLE_OK && streamAnswer_ && !misplaced_ && !cutShort();
    }

    // What a finished transfer means: nothing when it was opened again and reading goes on.
    std::optional<GstFlowReturn> finished(GstBaseSrc* source) {
        const long code = status();
        const gchar* const url = url_.c_str();
        if (misplaced_) {
            GST_ELEMENT_ERROR(source, RESOURCE, READ, ("Could not read: %s", url),
                              ("HTTP 206 from past the position asked for, URL: %s", url));
            return GST_FLOW_ERROR;
        }
        if (result_ == CURLE_OK) {
            // No content, or a redirect that names no place: no stream at all, not its end.
            if (!streamAnswer_) {
                GST_ELEMENT_ERROR(source, RESOURCE, OPEN_READ, ("Could not read: %s", url),
                                  ("HTTP %ld without a stream, URL: %s", code, url));
                return GST_FLOW_ERROR;
            }
            // Shorter than its length said: the connection closed early.
            if (cutShort()) {
                return failedToRead(source, g_strdup("The answer ended before its length"));
            }
            return GST_FLOW_EOS;
        }
        if (result_ == CURLE_HTTP_RETURNED_ERROR) {
            if (code == 416) return GST_FLOW_EOS;  // asked from past the end
            if (isTransient(code)) return failedToRead(source, g_strdup_printf("HTTP %ld", code));
            if (code == 404 || code == 410) {
                GST_ELEMENT_ERROR(source, RESOURCE, NOT_FOUND, ("Not found: %s", url),
                                  ("HTTP %ld, URL: %s", code, url));
            } else if (code == 401 || code == 403) {
                GST_ELEMENT_ERROR(source, RESOURCE, NOT_AUTHORIZED, ("Not allowed: %s", url),
                                  ("HTTP %ld, URL: %s", code, url));
            } else {
                GST_ELEMENT_ERROR(source, RESOURCE, OPEN_READ, ("Could not read: %s", url),
                                  ("HTTP %ld, URL: %s", code, url));
            }
            return GST_FLOW_ERROR;
        }
        // No connection at all is no stall: the server or its name is not there.
        if (!answered_ &&
            (result_ == CURLE_COULDNT_RESOLVE_HOST || result_ == CURLE_COULDNT_RESOLVE_PROXY ||
             result_ == CURLE_COULDNT_CONNECT || result_ == CURLE_SSL_CONNECT_ERROR ||
             result_ == CURLE_PEER_FAILED_VERIFICATION || result_ == CURLE_UNSUPPORTED_PROTOCOL ||
             result_ == CURLE_URL_MALFORMAT || result_ == CURLE_TOO_MANY_REDIRECTS)) {
            GST_ELEMENT_ERROR(source, RESOURCE, OPEN_READ, ("Could not connect: %s", url),
                              ("%s", curl_easy_strerror(result_)));
            return GST_FLOW_ERROR;
        }
        return failedToRead(source, g_strdup(curl_easy_strerror(result_)));
    }

    // A stall, a broken transfer or a busy host: tried again from where its data stopped, after
    // a wait that doubles with each try in a row (a network gone for a moment is waited for), or
    // the element fails. Takes `reason`.
    std::optional<GstFlowReturn> failedToRead(GstBaseSrc* source, gchar* reason) {
        if (++failures_ > retries_) {
            GST_ELEMENT_ERROR(source, RESOURCE, READ, ("Could not read: %s", url_.c_str()),
                              ("%s, after %u tries", reason, failures_));
            g_free(reason);
            return GST_FLOW_ERROR;
        }
        const guint64 from = next_ + held();
        const auto delay = std::min<std::chrono::milliseconds>(
            kFirstRetryDelay * (1U << std::min(failures_ - 1, 8U)), kLongestRetryDelay);
        GST_INFO_OBJECT(source, "%s: trying again from %" G_GUINT64_FORMAT " in %lld ms", reason,
                        from, static_cast<long long>(delay.count()));
        g_free(reason);
        closeTransfer();
        if (!backOff(delay)) return GST_FLOW_FLUSHING;
        if (!open(source, from, true)) return GST_FLOW_ERROR;
        return std::nullopt;
    }

    // Waits for `delay` unless reading is interrupted first; false when it was.
    bool backOff(std::chrono::milliseconds delay) {
        const Clock::time_point until = Clock::now() + delay;
        while (!interrupted()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0) return true;
            curl_multi_poll(multi_, nullptr, 0,
                            static_cast<int>(std::min<long long>(left, kLongestWaitMs)), nullptr);
        }
        return false;
    }

    GstBuffer* take(guint length) {
        const std::size_t bytes = std::min<std::size_t>(std::max(length, 1U), held());
        GstBuffer* const buffer = gst_buffer_new_allocate(nullptr, bytes, nullptr);
        gst_buffer_fill(buffer, 0, held_.data() + heldFrom_, bytes);
        GST_BUFFER_OFFSET(buffer) = next_;
        GST_BUFFER_OFFSET_END(buffer) = next_ + bytes;
        drop(bytes);
        return buffer;
    }

    void drop(std::size_t bytes) {
        heldFrom_ += bytes;
        next_ += bytes;
        if (heldFrom_ >= held_.size()) {
            held_.clear();
            heldFrom_ = 0;
        }
    }

    // Once the answer's head is in: its length, where its bytes begin, whether it honoured the
    // range, where it is.
    void takeHeaders() {
        headersTaken_ = true;
        const long code = status();
        // The body of any other answer (a redirect that names no place) is not the stream.
        streamAnswer_ = code >= 200 && code < 300 && code != 204;
        if (!streamAnswer_) return;
        answered_ = true;
        curl_off_t length = -1;
        curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        gint64 total = -1;
        if (code == 206) {
            total = range_.total;
            // A part that begins before the position asked for is read on up to it; one that
            // begins after it lacks bytes the pipeline needs.
            const gint64 first = range_.first >= 0 ? range_.first : static_cast<gint64>(requested_);
            if (first > static_cast<gint64>(requested_)) {
                misplaced_ = true;
            } else {
                skip_ = requested_ - static_cast<guint64>(first);
            }
        } else {
            // The whole resource: read on up to the position asked for.
            skip_ = requested_;
            total = length;
        }
        if (sameName(acceptRanges_, "none")) seekable_ = false;
        if (total >= 0 && total != size_) {
            size_ = total;
            GST_OBJECT_LOCK(source_);
            source_->segment.duration = total;
            GST_OBJECT_UNLOCK(source_);
            gst_element_post_message(GST_ELEMENT(source_),
                                     gst_message_new_duration_changed(GST_OBJECT(source_)));
        }
        long redirects = 0;
        curl_easy_getinfo(easy_, CURLINFO_REDIRECT_COUNT, &redirects);
        const char* effective = nullptr;
        curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &effective);
        const std::lock_guard lock(infoLock_);
        redirectedTo_ = redirects > 0 && effective != nullptr ? effective : "";
    }

    static size_t received(char* data, size_t size, size_t count, void* user) {
        auto& self = *static_cast<Reader*>(user);
        const std::size_t bytes = size * count;
        if (!self.headersTaken_) self.takeHeaders();
        if (self.misplaced_) return 0;  // ends the transfer: nothing of it is of use
        if (!self.streamAnswer_) return bytes;
        if (self.held() >= std::max(kMostHeld, self.wanted_)) {
            self.paused_ = true;
            return CURL_WRITEFUNC_PAUSE;  // kept by libcurl, handed over again on resuming
        }
        const std::size_t skipped = static_cast<std::size_t>(std::min<guint64>(self.skip_, bytes));
        self.skip_ -= skipped;
        if (self.heldFrom_ > 0 && self.heldFrom_ >= self.held_.size() / 2) {
            self.held_.erase(self.held_.begin(),
                             self.held_.begin() + static_cast<std::ptrdiff_t>(self.heldFrom_));
            self.heldFrom_ = 0;
        }
        self.held_.insert(self.held_.end(), data + skipped, data + bytes);
        self.lastData_ = Clock::now();
        if (bytes > skipped) self.failures_ = 0;
        return bytes;
    }

    static size_t headerLine(char* data, size_t size, size_t count, void* user) {
        auto& self = *static_cast<Reader*>(user);
        const std::size_t bytes = size * count;
        const std::string_view line(data, bytes);
        if (line.starts_with("HTTP/")) {  // each answer of a redirect has a head of its own
            self.range_ = {};
            self.acceptRanges_.clear();
            return bytes;
        }
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) return bytes;
        const std::string_view name = trimmed(line.substr(0, colon));
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (sameName(name, "Content-Range")) {
            self.range_ = contentRange(value);
        } else if (sameName(name, "Accept-Ranges")) {
            self.acceptRanges_ = std::string(value);
        }
        self.lastData_ = Clock::now();
        return bytes;
    }

  public:
    GstBaseSrc* source_ = nullptr;  // the element, set as it is made

  private:
    // Shared with any thread.
    std::atomic<bool> flushing_ = false;
    std::atomic<bool> stopping_ = false;
    std::mutex transferLock_;
    std::atomic<gint64> size_ = -1;
    std::atomic<bool> seekable_ = true;
    mutable std::mutex infoLock_;
    std::string redirectedTo_;
    std::mutex wakeLock_;  // the multi handle against a wake from another thread
    CURLM* multi_ = nullptr;

    // The transfer lock's.
    std::string url_;
    std::chrono::seconds timeout_{kDefaultTimeoutSeconds};
    guint retries_ = kDefaultRetries;
    bool started_ = false;
    CURL* easy_ = nullptr;
    bool done_ = false;
    CURLcode result_ = CURLE_OK;
    bool paused_ = false;
    bool headersTaken_ = false;
    bool misplaced_ = false;    // the answer's part begins past the position asked for
    bool streamAnswer_ = true;  // the answer carries the stream (2xx with content)
    bool answered_ = false;     // a request of this run got an answer
    guint failures_ = 0;        // tries in a row that brought no data
    guint64 requested_ = 0;     // where the request began
    gint64 end_ = -1;           // where it ends, when it asked for a part
    guint64 next_ = 0;          // the position of the first byte held
    guint64 skip_ = 0;          // bytes still to pass over before the position asked for
    std::size_t wanted_ = 1;    // the bytes the read under way waits for
    std::vector<char> held_;
    std::size_t heldFrom_ = 0;
    ContentRange range_;
    std::string acceptRanges_;
    Clock::time_point lastData_{};
};

// --- The element -------------------------------------------------------------------------------

struct ZovelleHttpSrc {
    GstBaseSrc parent;
    Reader* reader;
};

struct ZovelleHttpSrcClass {
    GstBaseSrcClass parentClass;
};

enum Property { kPropertyNone, kPropertyLocation, kPropertyTimeout, kPropertyRetries };

Reader& readerOf(gpointer element) {
    return *reinterpret_cast<ZovelleHttpSrc*>(element)->reader;
}

void uriHandlerInit(gpointer iface, gpointer);

G_DEFINE_TYPE_WITH_CODE(ZovelleHttpSrc, zovelle_http_src, GST_TYPE_BASE_SRC,
                        G_IMPLEMENT_INTERFACE(GST_TYPE_URI_HANDLER, uriHandlerInit))

GstStaticPadTemplate gSourceTemplate =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

bool setLocation(ZovelleHttpSrc* self, const gchar* uri, GError** error) {
    if (GST_STATE(self) >= GST_STATE_PAUSED) {
        g_set_error(error, GST_URI_ERROR, GST_URI_ERROR_BAD_STATE,
                    "The address cannot change while reading");
        return false;
    }
    if (!isWebAddress(uri)) {
        g_set_error(error, GST_URI_ERROR, GST_URI_ERROR_BAD_URI, "Not an http or https address");
        return false;
    }
    Reader& reader = *self->reader;
    const std::lock_guard lock(reader.settingsLock);
    reader.location = uri;
    return true;
}

void setProperty(GObject* object, guint id, const GValue* value, GParamSpec* spec) {
    auto* const self = reinterpret_cast<ZovelleHttpSrc*>(object);
    Reader& reader = *self->reader;
    switch (id) {
        case kPropertyLocation: {
            GError* error = nullptr;
            if (!setLocation(self, g_value_get_string(value), &error)) {
                GST_WARNING_OBJECT(self, "%s", error->message);
                g_error_free(error);
            }
            break;
        }
        case kPropertyTimeout: {
            const std::lock_guard lock(reader.settingsLock);
            reader.timeoutSeconds = g_value_get_uint(value);
            break;
        }
        case kPropertyRetries: {
            const std::lock_guard lock(reader.settingsLock);
            reader.retries = g_value_get_uint(value);
            break;
        }
        default:
            G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
    }
}

void getProperty(GObject* object, guint id, GValue* value, GParamSpec* spec) {
    Reader& reader = readerOf(object);
    const std::lock_guard lock(reader.settingsLock);
    switch (id) {
        case kPropertyLocation:
            g_value_set_string(value, reader.location.empty() ? nullptr : reader.location.c_str());
            break;
        case kPropertyTimeout:
            g_value_set_uint(value, reader.timeoutSeconds);
            break;
        case kPropertyRetries:
            g_value_set_uint(value, reader.retries);
            break;
        default:
            G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
    }
}

void finalize(GObject* object) {
    auto* const self = reinterpret_cast<ZovelleHttpSrc*>(object);
    delete std::exchange(self->reader, nullptr);
    G_OBJECT_CLASS(zovelle_http_src_parent_class)->finalize(object);
}

// A step of the base source that is the reader's alone: starting, stopping, interrupting a
// wait and letting reading go on.
template <void (Reader::*step)()>
gboolean readerStep(GstBaseSrc* source) {
    (readerOf(source).*step)();
    return TRUE;
}

gboolean isSeekable(GstBaseSrc* source) {
    return readerOf(source).seekable() ? TRUE : FALSE;
}

gboolean getSize(GstBaseSrc* source, guint64* size) {
    const gint64 known = readerOf(source).size();
    if (known < 0) return FALSE;
    *size = static_cast<guint64>(known);
    return TRUE;
}

// The position itself is the one the next read is asked for; a seek only has to be possible.
gboolean doSeek(GstBaseSrc* source, GstSegment* segment) {
    return readerOf(source).seekable() || segment->start == 0 ? TRUE : FALSE;
}

GstFlowReturn create(GstBaseSrc* source, guint64 offset, guint length, GstBuffer** buffer) {
    return readerOf(source).read(source, offset, length, buffer);
}

gboolean query(GstBaseSrc* source, GstQuery* query) {
    if (GST_QUERY_TYPE(query) == GST_QUERY_SCHEDULING) {
        // Pushed from the start, as every network source is: an element that may pull reads
        // small pieces at positions of its own (the type finder peeks again and again), each
        // of which would cost a request to the host.
        gst_query_set_scheduling(query, GST_SCHEDULING_FLAG_SEQUENTIAL, 1, -1, 0);
        gst_query_add_scheduling_mode(query, GST_PAD_MODE_PUSH);
        return TRUE;
    }
    if (GST_QUERY_TYPE(query) == GST_QUERY_URI) {
        Reader& reader = readerOf(source);
        {
            const std::lock_guard lock(reader.settingsLock);
            gst_query_set_uri(query, reader.location.c_str());
        }
        const std::string redirected = reader.redirectedTo();
        if (!redirected.empty()) gst_query_set_uri_redirection(query, redirected.c_str());
        return TRUE;
    }
    return GST_BASE_SRC_CLASS(zovelle_http_src_parent_class)->query(source, query);
}

GstURIType uriType(GType) {
    return GST_URI_SRC;
}

const gchar* const* uriProtocols(GType) {
    static const gchar* const protocols[] = {"http", "https", nullptr};
    return protocols;
}

gchar* uriOf(GstURIHandler* handler) {
    Reader& reader = readerOf(handler);
    const std::lock_guard lock(reader.settingsLock);
    return reader.location.empty() ? nullptr : g_strdup(reader.location.c_str());
}

gboolean setUri(GstURIHandler* handler, const gchar* uri, GError** error) {
    return setLocation(reinterpret_cast<ZovelleHttpSrc*>(handler), uri, error) ? TRUE : FALSE;
}

void uriHandlerInit(gpointer iface, gpointer) {
    auto* const handler = static_cast<GstURIHandlerInterface*>(iface);
    handler->get_type = uriType;
    handler->get_protocols = uriProtocols;
    handler->get_uri = uriOf;
    handler->set_uri = setUri;
}

void zovelle_http_src_class_init(ZovelleHttpSrcClass* klass) {
    GObjectClass* const object = G_OBJECT_CLASS(klass);
    object->set_property = setProperty;
    object->get_property = getProperty;
    object->finalize = finalize;
    const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS |
                                                GST_PARAM_MUTABLE_READY);
    g_object_class_install_property(
        object, kPropertyLocation,
        g_param_spec_string("location", "Location", "The http or https address to read", nullptr,
                            flags));
    g_object_class_install_property(
        object, kPropertyTimeout,
        g_param_spec_uint("timeout", "Timeout",
                          "Seconds without data after which a request is tried again", 1, 3600,
                          kDefaultTimeoutSeconds, flags));
    g_object_class_install_property(
        object, kPropertyRetries,
        g_param_spec_uint("retries", "Retries", "Tries again in a row before failing", 0,
                          kMostRetries, kDefaultRetries, flags));

    GstElementClass* const element = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element, &gSourceTemplate);
    gst_element_class_set_static_metadata(element, "HTTP source", "Source/Network",
                                          "Reads http and https addresses", "Zovelle");

    GstBaseSrcClass* const base = GST_BASE_SRC_CLASS(klass);
    base->start = readerStep<&Reader::start>;
    base->stop = readerStep<&Reader::stop>;
    base->unlock = readerStep<&Reader::interrupt>;
    base->unlock_stop = readerStep<&Reader::resume>;
    base->is_seekable = isSeekable;
    base->get_size = getSize;
    base->do_seek = doSeek;
    base->create = create;
    base->query = query;
}

void zovelle_http_src_init(ZovelleHttpSrc* self) {
    self->reader = new Reader();
    self->reader->source_ = GST_BASE_SRC(self);
    gst_base_src_set_format(GST_BASE_SRC(self), GST_FORMAT_BYTES);
    gst_base_src_set_blocksize(GST_BASE_SRC(self), kBlockSize);
}

}  // namespace

void registerHttpSource() {
    static const bool registered = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        GST_DEBUG_CATEGORY_INIT(gCategory, kHttpSourceName, 0, "HTTP source");
        return gst_element_register(nullptr, kHttpSourceName, GST_RANK_PRIMARY + 100,
                                    zovelle_http_src_get_type()) != FALSE;
    }();
    (void)registered;
}

}  // namespace av::engine
