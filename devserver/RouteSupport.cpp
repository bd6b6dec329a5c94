#include "devserver/RouteSupport.h"

#include <httplib.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>

namespace devserver {

std::string nowText() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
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
