#include "devserver/RouteSupport.h"

#include "devserver/Text.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <ctime>
#include <limits>
#include <memory>
#include <vector>

namespace devserver {

std::string dateText(std::int64_t seconds, bool withTime) {
    const std::time_t t = seconds;
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, withTime ? "%Y-%m-%d %H:%M" : "%Y-%m-%d", &local);
    return text;
}

std::string nowText() {
    return dateText(std::time(nullptr));
}

std::optional<std::int64_t> pageOf(const httplib::Request& req) {
    if (!req.has_param("page")) return 1;
    return positiveNumber(req.get_param_value("page"));
}

std::int64_t pageOffset(std::int64_t page, std::int64_t size) {
    if (page - 1 > std::numeric_limits<std::int64_t>::max() / size)
        return std::numeric_limits<std::int64_t>::max();
    return (page - 1) * size;
}

namespace {

// Users' texts in an answer until its placeholders are expanded: JSON binary values of this
// subtype, which answers hold for nothing else.
constexpr std::uint8_t kTypedText = 0x75;

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

void expandPlaceholders(std::string& text, const std::string& base, const std::string& foreign) {
    replaceAll(text, "{base}", base);
    replaceAll(text, "{foreign}", foreign);
}

void expandPlaceholders(nlohmann::json& value, const std::string& base,
                        const std::string& foreign) {
    if (value.is_string()) {
        expandPlaceholders(value.get_ref<std::string&>(), base, foreign);
    } else if (value.is_binary() && value.get_binary().subtype() == kTypedText) {
        const auto& bytes = value.get_binary();
        value = std::string(bytes.begin(), bytes.end());
    } else if (value.is_structured()) {
        for (auto& item : value) expandPlaceholders(item, base, foreign);
    }
}

}  // namespace

nlohmann::json asTyped(std::string_view text) {
    return nlohmann::json::binary(
        nlohmann::json::binary_t::container_type(text.begin(), text.end()), kTypedText);
}

void expandAddresses(Envelope& answer, const std::string& base, const std::string& foreign) {
    expandPlaceholders(answer.data, base, foreign);
    expandPlaceholders(answer.extra, base, foreign);
    // Stored lists hold the server's own texts only.
    if (answer.dataText) expandPlaceholders(*answer.dataText, base, foreign);
}

std::optional<std::string> formField(const httplib::Request& req, const std::string& name) {
    const auto range = req.files.equal_range(name);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.filename.empty()) return it->second.content;
    }
    if (req.has_param(name)) return req.get_param_value(name);
    return std::nullopt;
}

std::string field(const httplib::Request& req, const std::string& name) {
    return formField(req, name).value_or(std::string());
}

std::optional<std::string> requestIdOf(const httplib::Request& req) {
    std::string id = field(req, "requestid");
    const bool wellFormed = id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
                                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                                       (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
                            });
    if (!wellFormed) return std::nullopt;
    return id;
}

std::optional<Session> sessionOf(Store& store, const httplib::Request& req, bool renew) {
    const std::string hash = req.get_param_value("hash");
    if (hash.empty()) return std::nullopt;
    return store.authenticate(hash, renew);
}

Envelope notLoggedIn() {
    return Envelope::failure(failure::kHashMismatch);
}

bool isLoopback(const std::string& address) {
    return address == "127.0.0.1" || address == "::1" || address == "::ffff:127.0.0.1";
}

void controlAnswer(httplib::Response& res, int status, const nlohmann::json& body) {
    res.status = status;
    res.set_content(jsonText(body), "application/json");
}

MediaMaker::MediaMaker(std::string notServed, std::string making,
                       std::function<bool(FfmpegRunner&)> make)
    : ffmpeg_(std::move(notServed), std::move(making)), make_(std::move(make)) {}

MediaMaker::~MediaMaker() {
    ffmpeg_.cancel();
    if (worker_.joinable()) worker_.join();
}

bool MediaMaker::waitUntilReady() {
    constexpr auto kMediaWait = std::chrono::seconds(60);
    std::call_once(started_, [this] { worker_ = std::thread([this] { finish(make_(ffmpeg_)); }); });
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kMediaWait, [this] { return done_; });
    return ready_;
}

void MediaMaker::finish(bool ready) {
    {
        const std::lock_guard lock(mutex_);
        done_ = true;
        ready_ = ready;
    }
    changed_.notify_all();
}

namespace {

// A Range header with more parts than this is ignored: the client's player asks for one.
constexpr std::size_t kMaxRangeParts = 16;
// The bytes of a file read for one write to the peer.
constexpr std::size_t kFileChunk = 64u << 10;

// What a Range header asks of a file.
struct AskedBytes {
    enum class Kind { Whole, Part, Unsatisfiable };
    Kind kind = Kind::Whole;
    std::uint64_t first = 0;
    std::uint64_t last = 0;  // the last byte, not past it
};

// A decimal number of a range, as large as it may be (saturated); nothing when it is not one.
std::optional<std::uint64_t> rangeNumber(std::string_view text) {
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc())
        value = std::numeric_limits<std::uint64_t>::max();
    return value;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The bytes of a file of `size` bytes that a Range header asks for, as HTTP's byte ranges read:
// the parts that the file can satisfy, those that overlap or touch taken together. The whole file
// when the header is missing, malformed, of another unit, asks for more parts than
// kMaxRangeParts or for parts apart (answered whole rather than as a multipart answer), or the
// file is empty.
AskedBytes askedBytes(std::string_view header, std::uint64_t size) {
    constexpr std::string_view kUnit = "bytes=";
    if (size == 0 || header.size() < kUnit.size() ||
        !std::equal(kUnit.begin(), kUnit.end(), header.begin(), [](char a, char b) {
            return a == std::tolower(static_cast<unsigned char>(b));
        })) {
        return {};
    }
    header.remove_prefix(kUnit.size());
    std::vector<std::pair<std::uint64_t, std::uint64_t>> parts;
    std::size_t specs = 0;
    for (std::size_t start = 0; start <= header.size();) {
        const std::size_t comma = std::min(header.find(',', start), header.size());
        const std::string_view spec = trimmed(header.substr(start, comma - start));
        start = comma + 1;
        if (spec.empty()) continue;  // a list may hold empty elements
        if (++specs > kMaxRangeParts) return {};
        const std::size_t dash = spec.find('-');
        if (dash == std::string_view::npos) return {};
        const std::string_view firstText = spec.substr(0, dash);
        const std::string_view lastText = spec.substr(dash + 1);
        if (firstText.empty()) {
            // The last so many bytes.
            const auto suffix = rangeNumber(lastText);
            if (!suffix) return {};
            if (*suffix > 0) parts.emplace_back(size - std::min(*suffix, size), size - 1);
            continue;
        }
        const auto first = rangeNumber(firstText);
        const auto last = lastText.empty()
                              ? std::optional(std::numeric_limits<std::uint64_t>::max())
                              : rangeNumber(lastText);
        if (!first || !last || *last < *first) return {};
        if (*first < size) parts.emplace_back(*first, std::min(*last, size - 1));
    }
    if (specs == 0) return {};
    if (parts.empty()) return {AskedBytes::Kind::Unsatisfiable};
    std::sort(parts.begin(), parts.end());
    std::pair<std::uint64_t, std::uint64_t> joined = parts.front();
    for (const auto& part : parts) {
        if (part.first > joined.second + 1) return {};  // parts apart
        joined.second = std::max(joined.second, part.second);
    }
    return {AskedBytes::Kind::Part, joined.first, joined.second};
}

// A file open for reading, closed when the last answer reading it is done.
struct OpenFile {
    explicit OpenFile(int descriptor) : fd(descriptor) {}
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd;
};

}  // namespace

void serveFile(const httplib::Request& req, const std::filesystem::path& path,
               const char* contentType, httplib::Response& res) {
    auto file = std::make_shared<OpenFile>(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (file->fd < 0 || ::fstat(file->fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        res.status = 404;
        return;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    res.set_header("Accept-Ranges", "bytes");
    const AskedBytes asked = askedBytes(req.get_header_value("Range"), size);
    if (asked.kind == AskedBytes::Kind::Unsatisfiable) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        return;
    }
    std::uint64_t first = 0;
    std::uint64_t length = size;
    res.status = 200;
    if (asked.kind == AskedBytes::Kind::Part) {
        first = asked.first;
        length = asked.last - asked.first + 1;
        res.status = 206;
        res.set_header("Content-Range", "bytes " + std::to_string(asked.first) + "-" +
                                            std::to_string(asked.last) + "/" +
                                            std::to_string(size));
    }
    if (length == 0) {
        res.set_content(std::string(), contentType);
        return;
    }
    // Read as it is sent, a chunk at a time, so that no answer holds a file whole.
    res.set_content_provider(
        length, contentType,
        [file, first](std::size_t offset, std::size_t wanted, httplib::DataSink& sink) {
            thread_local std::array<char, kFileChunk> buffer;
            const ssize_t read = ::pread(file->fd, buffer.data(), std::min(wanted, buffer.size()),
                                         static_cast<off_t>(first + offset));
            return read > 0 && sink.write(buffer.data(), static_cast<std::size_t>(read));
        });
}

}  // namespace devserver
