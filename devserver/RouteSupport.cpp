#include "devserver/RouteSupport.h"

#include "devserver/Text.h"

#include <httplib.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <limits>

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

// Stands for "{" in a user's text within an answer until the placeholders are expanded: U+FDD0,
// a noncharacter, which Unicode keeps for such internal use.
constexpr std::string_view kTypedBrace = "\xEF\xB7\x90";

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

std::string asTyped(std::string_view text) {
    std::string out(text);
    replaceAll(out, "{", kTypedBrace);
    return out;
}

void expandAddresses(std::string& answer, const std::string& base, const std::string& foreign) {
    replaceAll(answer, "{base}", base);
    replaceAll(answer, "{foreign}", foreign);
    replaceAll(answer, kTypedBrace, "{");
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

void serveFile(const std::filesystem::path& path, const char* contentType, httplib::Response& res) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        res.status = 404;
        return;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    res.set_content(std::move(bytes), contentType);
}

}  // namespace devserver
