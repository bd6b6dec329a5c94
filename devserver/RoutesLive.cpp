// The live-stream and radio-stream hosts and the recommended columns of the watch-TV tab.
//
// Live TV: "/live2/<key>.m3u8" is a live sliding playlist (the last four 2 s segments by the
// wall clock, looping over a short programme with a discontinuity at each wrap) served only for
// a signed query: t = URL-safe Base64 of MD5(salt + "/live2/<key>.m3u8" + e + did), e not yet
// passed; 403 otherwise. Its segments carry the same query and are checked the same way. A
// channel in the "down" list answers 503 after the check. Radio: "/zov_radio/<path>/playlist.m3u8",
// an audio-only live playlist, unsigned. Each channel's and station's programme (test picture
// in its own hue, a tone of its own pitch) is made with the ffmpeg command line on its first
// request, into a cache shared by the servers of this machine.
//
// The heartbeat host listens on a port of its own: GET "/hb?e=&t=&r=" deciphers e (AES-128-CBC
// under the heartbeat key and IV, zero-filled report), checks its five fields
// ("<n>*<token>*<t>*<n>*ios", the token one of a stream the server has served whose address has
// not expired, t equal to the query's t and near the server's clock; each report once) and
// answers "ok" or "error"; a report of a token not seen yet waits a moment for its address, a
// few at a time. A signed address may expire at most a day ahead. Stream requests and
// heartbeats are recorded; tests read them at GET "/dev/live", and change the down list and clear
// the records with POST "/dev/live" {"down": [...], "clear": true} (control routes).

#include "devserver/Crypto.h"
#include "devserver/Ffmpeg.h"
#include "devserver/HttpServer.h"
#include "devserver/RouteModules.h"
#include "devserver/RouteSupport.h"
#include "devserver/Store.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace devserver {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kWindowSegments = 4;
constexpr std::int64_t kHeartbeatClockTolerance = 300;  // seconds between t and the server clock
// The furthest expiry a signed address may name; the client signs for four hours.
constexpr std::int64_t kMaxSignedSeconds = 24 * 60 * 60;
constexpr std::size_t kMaxRecords = 2000;
constexpr std::size_t kMaxHeartbeatBody = 4096;  // heartbeats are GETs; nothing else is read
constexpr std::size_t kHeartbeatWorkers = 2;
constexpr std::size_t kHeartbeatMaxWorkers = 16;
// How long a heartbeat whose token has not been seen yet waits for its signed address: the client
// sends its first beat as it starts the player, before the player asks for the playlist, and its
// next beat one period later, when it also gives up waiting for the answer.
constexpr auto kUnseenTokenWait = std::chrono::seconds(5);
// The most heartbeats that wait for their token at once; any other is judged at once. A waiting
// beat holds a thread of the heartbeat host, and the others keep threads for the beats of tokens
// already seen.
constexpr std::size_t kMaxUnseenTokenWaits = 4;
constexpr char kCacheVersion[] = "live-v1";

// --- URL-safe Base64 (OpenSSL) -------------------------------------------------------------------

std::string base64(const std::string& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string urlSafe(std::string text) {
    for (char& c : text) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    text.erase(std::remove(text.begin(), text.end(), '='), text.end());
    return text;
}

// Undoes urlSafe(): nothing when the text is not Base64 of whole bytes.
std::optional<std::string> fromUrlSafe(std::string text) {
    if (text.empty() || text.size() > 4096) return std::nullopt;
    for (char& c : text) {
        if (c == '-')
            c = '+';
        else if (c == '_')
            c = '/';
        else if (!std::isalnum(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    if (text.size() % 4 == 1) return std::nullopt;
    const std::size_t padding = (4 - text.size() % 4) % 4;
    text.append(padding, '=');
    std::string out(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(n) - padding);
    return out;
}

double unixNowPrecise() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::optional<std::int64_t> integer(const std::string& text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || ptr != end) return std::nullopt;
    return value;
}

bool plainName(const std::string& text) {
    return !text.empty() && text.size() <= 32 &&
           std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::islower(c) || std::isdigit(c); });
}

std::vector<std::string> listSetting(Store& store, const std::string& key) {
    std::vector<std::string> names;
    const json value = json::parse(store.setting(key), nullptr, false);
    if (!value.is_array()) return names;
    for (const auto& item : value) {
        if (item.is_string() && plainName(item.get<std::string>()))
            names.push_back(item.get<std::string>());
    }
    return names;
}

// --- Programme loops made with ffmpeg ---------------------------------------------------------

struct Segment {
    std::string file;
    double duration = 0;
};

// The made programme of one stream: a few segments played in a loop.
struct Loop {
    fs::path dir;
    std::vector<Segment> segments;
    double length = 0;  // seconds of one pass
};

fs::path cacheRoot(const std::string& dataDir) {
    return sharedMediaCache(dataDir, kCacheVersion);
}

// Reads the segments of a VOD playlist ffmpeg wrote; very short tail segments are left out so
// that the loop keeps an even pace.
std::optional<Loop> readLoop(const fs::path& dir) {
    std::ifstream in(dir / "index.m3u8");
    if (!in) return std::nullopt;
    Loop loop;
    loop.dir = dir;
    std::string line;
    double duration = -1;
    while (std::getline(in, line)) {
        if (line.rfind("#EXTINF:", 0) == 0) {
            duration = std::strtod(line.c_str() + 8, nullptr);
        } else if (!line.empty() && line[0] != '#' && duration > 0) {
            if (duration >= 0.5) {
                loop.segments.push_back({line, duration});
                loop.length += duration;
            }
            duration = -1;
        }
    }
    if (loop.segments.size() < 2) return std::nullopt;
    return loop;
}

class LoopMaker {
  public:
    explicit LoopMaker(fs::path root) : root_(std::move(root)) {}

    // The loop of a stream ("tv-<key>" or "radio-<path>"), made on first use; nothing when it
    // cannot be made. Requests for the same stream wait for one making.
    std::optional<Loop> loop(const std::string& name, bool video, unsigned variant) {
        std::shared_ptr<Entry> entry;
        {
            const std::lock_guard lock(mutex_);
            auto& slot = entries_[name];
            if (!slot) slot = std::make_shared<Entry>();
            entry = slot;
        }
        std::call_once(entry->once, [&] { entry->loop = make(name, video, variant); });
        return entry->loop;
    }

  private:
    struct Entry {
        std::once_flag once;
        std::optional<Loop> loop;
    };

    std::optional<Loop> make(const std::string& name, bool video, unsigned variant) {
        const fs::path final = root_ / name;
        if (auto loop = readLoop(final)) return loop;
        std::error_code error;
        fs::create_directories(root_, error);
        const fs::path work = root_ / (name + ".work-" + std::to_string(getpid()));
        fs::remove_all(work, error);
        fs::create_directories(work, error);
        if (error) {
            std::cerr << "zovelle-devserver: cannot create " << work << ": " << error.message()
                      << '\n';
            return std::nullopt;
        }
        const std::string tone =
            "sine=frequency=" + std::to_string(300 + 40 * (variant % 12)) + ":sample_rate=44100";
        std::vector<std::string> arguments;
        if (video) {
            const std::string picture =
                "testsrc2=size=320x180:rate=25,hue=h=" + std::to_string(36 * (variant % 10));
            arguments = {"-f",          "lavfi",     "-i",
                         picture,       "-f",        "lavfi",
                         "-i",          tone,        "-t",
                         "12",          "-c:v",      "libx264",
                         "-preset",     "ultrafast", "-tune",
                         "zerolatency", "-g",        "50",
                         "-keyint_min", "50",        "-sc_threshold",
                         "0",           "-pix_fmt",  "yuv420p"};
        } else {
            arguments = {"-f", "lavfi", "-i", tone, "-t", "12"};
        }
        const std::vector<std::string> tail = {"-c:a",
                                               "aac",
                                               "-b:a",
                                               "48k",
                                               "-ac",
                                               "2",
                                               "-f",
                                               "hls",
                                               "-hls_time",
                                               "2",
                                               "-hls_playlist_type",
                                               "vod",
                                               "-hls_segment_filename",
                                               (work / "%d.ts").string(),
                                               (work / "index.m3u8").string()};
        arguments.insert(arguments.end(), tail.begin(), tail.end());
        if (!ffmpeg_.run(arguments)) {
            fs::remove_all(work, error);
            return std::nullopt;
        }
        // Another server of this machine may have finished the same stream first: keep its.
        fs::rename(work, final, error);
        if (error) fs::remove_all(work, error);
        return readLoop(final);
    }

    fs::path root_;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Entry>> entries_;
    FfmpegRunner ffmpeg_{"live streams", "making a live stream"};
};

// The live window at a time: media sequence numbers of the last kWindowSegments segments that
// have begun, each mapped onto the loop.
std::string livePlaylist(const Loop& loop, double now, const std::string& prefix,
                         const std::string& query) {
    const std::size_t count = loop.segments.size();
    const double pace = loop.length / static_cast<double>(count);
    const auto newest = static_cast<std::int64_t>(std::floor(now / pace));
    const std::int64_t first = newest - kWindowSegments + 1;
    const auto n = static_cast<std::int64_t>(count);
    double target = 0;
    for (const auto& segment : loop.segments) target = std::max(target, segment.duration);
    std::ostringstream out;
    out << "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:"
        << static_cast<int>(std::ceil(target)) << "\n#EXT-X-MEDIA-SEQUENCE:" << first
        << "\n#EXT-X-DISCONTINUITY-SEQUENCE:" << first / n << '\n';
    for (std::int64_t sequence = first; sequence <= newest; ++sequence) {
        const auto& segment = loop.segments[static_cast<std::size_t>(sequence % n)];
        if (sequence != first && sequence % n == 0) out << "#EXT-X-DISCONTINUITY\n";
        out << "#EXTINF:" << segment.duration << ",\n"
            << prefix << sequence << ".ts" << query << '\n';
    }
    return out.str();
}

// --- The service ---------------------------------------------------------------------------

class LiveService : public LiveHosts {
  public:
    LiveService(Store& store, const std::string& dataDir)
        : maker_(cacheRoot(dataDir)),
          salt_(store.setting("tvStreamSalt")),
          key_(store.setting("heartbeatKey")),
          iv_(store.setting("heartbeatIV")) {
        for (const auto& name : listSetting(store, "liveChannels")) channels_.insert(name);
        for (const auto& name : listSetting(store, "radioStations")) stations_.insert(name);
        for (const auto& name : listSetting(store, "liveDownChannels")) down_.insert(name);
    }

    ~LiveService() override { stop(); }

    int startHeartbeat(int port) override {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = false;
        }
        // Heartbeats are small GETs: a few threads, with the content server's deadlines.
        heartbeat_ =
            std::make_unique<HttpServer>([](const httplib::Request&) { return kMaxHeartbeatBody; },
                                         kHeartbeatWorkers, kHeartbeatMaxWorkers);
        heartbeat_->set_socket_options([](socket_t sock) {
            const int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        heartbeat_->set_payload_max_length(kMaxHeartbeatBody);
        heartbeat_->Get("/hb", [this](const httplib::Request& req, httplib::Response& res) {
            res.set_content(heartbeat(req) ? "ok" : "error", "text/plain");
        });
        const int bound = port == 0 ? heartbeat_->bind_to_any_port("127.0.0.1")
                                    : (heartbeat_->bind_to_port("127.0.0.1", port) ? port : -1);
        if (bound <= 0)
            throw std::runtime_error("cannot listen for heartbeats on 127.0.0.1:" +
                                     std::to_string(port));
        thread_ = std::thread([this] { heartbeat_->listen_after_bind(); });
        while (!heartbeat_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return bound;
    }

    void stop() override {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        issuedChanged_.notify_all();
        if (heartbeat_) heartbeat_->stop();
        if (thread_.joinable()) thread_.join();
    }

    void install(RouteContext& context) {
        httplib::Server& http = context.http;
        http.Get(R"(/live2/([a-z0-9]+)\.m3u8)",
                 [this](const httplib::Request& req, httplib::Response& res) {
                     tvPlaylist(req, res, req.matches[1]);
                 });
        http.Get(R"(/live2/([a-z0-9]+)/(\d+)\.ts)",
                 [this](const httplib::Request& req, httplib::Response& res) {
                     tvSegment(req, res, req.matches[1], req.matches[2]);
                 });
        http.Get(R"(/zov_radio/([a-z0-9]+)/playlist\.m3u8)",
                 [this](const httplib::Request& req, httplib::Response& res) {
                     radio(req, res, req.matches[1], std::nullopt);
                 });
        http.Get(R"(/zov_radio/([a-z0-9]+)/(\d+)\.ts)",
                 [this](const httplib::Request& req, httplib::Response& res) {
                     radio(req, res, req.matches[1], std::string(req.matches[2]));
                 });
        context.control(
            "GET", "/dev/live", [this](const httplib::Request&, httplib::Response& res) {
                const std::lock_guard lock(mutex_);
                json down = json::array();
                for (const auto& name : down_) down.push_back(name);
                controlAnswer(res, 200,
                              {{"streams", streams_}, {"heartbeats", heartbeats_}, {"down", down}});
            });
        context.control(
            "POST", "/dev/live", [this](const httplib::Request& req, httplib::Response& res) {
                const json body = json::parse(req.body, nullptr, false);
                const auto texts = [](const json& list) {
                    return list.is_array() &&
                           std::all_of(list.begin(), list.end(),
                                       [](const json& item) { return item.is_string(); });
                };
                if (!body.is_object() || (body.contains("down") && !texts(body["down"])) ||
                    (body.contains("clear") && !body["clear"].is_boolean())) {
                    controlAnswer(
                        res, 400,
                        {{"error", "expected {\"down\": [text], \"clear\": true or false}"}});
                    return;
                }
                const std::lock_guard lock(mutex_);
                if (body.contains("down")) down_ = body["down"].get<std::set<std::string>>();
                if (body.value("clear", false)) {
                    streams_ = json::array();
                    heartbeats_ = json::array();
                }
                controlAnswer(res, 200, {{"ok", true}});
            });
    }

  private:
    // The check of a signed query for channel `key`; empty when it holds, else the reason.
    std::string checkSignature(const httplib::Request& req, const std::string& key) const {
        const std::string token = req.get_param_value("t");
        const std::string did = req.get_param_value("did");
        const std::string expiry = req.get_param_value("e");
        if (token.empty() || did.empty() || expiry.empty()) return "unsigned";
        const auto e = integer(expiry);
        if (!e) return "bad expiry";
        if (*e < nowSeconds()) return "expired";
        if (*e > nowSeconds() + kMaxSignedSeconds) return "bad expiry";
        if (did.size() != 36) return "bad device id";
        if (salt_.empty()) return "no salt set";
        if (urlSafe(base64(md5(salt_ + "/live2/" + key + ".m3u8" + expiry + did))) != token)
            return "bad token";
        return {};
    }

    // Drops the tokens whose addresses have expired and the reports too old to be taken again
    // anyway; under mutex_.
    void forgetExpired() {
        const std::int64_t now = nowSeconds();
        std::erase_if(issued_, [now](const auto& token) { return token.second < now; });
        std::erase_if(seen_, [now](const auto& report) {
            return report.second < now - 2 * kHeartbeatClockTolerance;
        });
    }

    void record(json entry, json& list) {
        if (list.size() >= kMaxRecords) list.erase(list.begin());
        list.push_back(std::move(entry));
    }

    void tvPlaylist(const httplib::Request& req, httplib::Response& res, const std::string& key) {
        const std::string problem =
            channels_.count(key) ? checkSignature(req, key) : "no such channel";
        bool down = false;
        {
            const std::lock_guard lock(mutex_);
            down = down_.count(key) > 0;
            record({{"channel", key},
                    {"token", req.get_param_value("t")},
                    {"did", req.get_param_value("did")},
                    {"e", req.get_param_value("e")},
                    {"r", req.get_param_value("r")},
                    {"status", !problem.empty() ? (problem == "no such channel" ? 404 : 403)
                               : down           ? 503
                                                : 200},
                    {"reason", problem}},
                   streams_);
            if (problem.empty()) {
                forgetExpired();
                // A token is good for heartbeats while its address is.
                auto& expiry = issued_[req.get_param_value("t")];
                expiry = std::max(expiry, *integer(req.get_param_value("e")));
            }
        }
        if (problem.empty()) issuedChanged_.notify_all();
        if (!problem.empty()) {
            res.status = problem == "no such channel" ? 404 : 403;
            res.set_content(problem + "\n", "text/plain");
            return;
        }
        if (down) {
            res.status = 503;
            res.set_content("channel is down\n", "text/plain");
            return;
        }
        const auto loop = maker_.loop("tv-" + key, true, variantOf(key));
        if (!loop) {
            res.status = 503;
            return;
        }
        const std::string query = "?t=" + req.get_param_value("t") +
                                  "&did=" + req.get_param_value("did") +
                                  "&e=" + req.get_param_value("e");
        res.set_header("Cache-Control", "no-cache");
        res.set_content(livePlaylist(*loop, unixNowPrecise(), key + "/", query),
                        "application/vnd.apple.mpegurl");
    }

    void tvSegment(const httplib::Request& req, httplib::Response& res, const std::string& key,
                   const std::string& sequence) {
        if (!channels_.count(key)) {
            res.status = 404;
            return;
        }
        if (!checkSignature(req, key).empty()) {
            res.status = 403;
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            if (down_.count(key)) {
                res.status = 503;
                return;
            }
        }
        serveSegment(req, res, maker_.loop("tv-" + key, true, variantOf(key)), sequence);
    }

    void radio(const httplib::Request& req, httplib::Response& res, const std::string& path,
               const std::optional<std::string>& sequence) {
        if (!stations_.count(path)) {
            res.status = 404;
            return;
        }
        const auto loop = maker_.loop("radio-" + path, false, variantOf(path));
        if (!sequence) {
            if (!loop) {
                res.status = 503;
                return;
            }
            res.set_header("Cache-Control", "no-cache");
            res.set_content(livePlaylist(*loop, unixNowPrecise(), "", ""),
                            "application/vnd.apple.mpegurl");
            return;
        }
        serveSegment(req, res, loop, *sequence);
    }

    static void serveSegment(const httplib::Request& req, httplib::Response& res,
                             const std::optional<Loop>& loop, const std::string& sequence) {
        const auto number = integer(sequence);
        if (!loop || !number || *number < 0) {
            res.status = 404;
            return;
        }
        const auto& segment =
            loop->segments[static_cast<std::size_t>(*number) % loop->segments.size()];
        serveFile(req, loop->dir / segment.file, "video/mp2t", res);
    }

    static unsigned variantOf(const std::string& name) {
        unsigned sum = 0;
        for (const unsigned char c : name) sum = sum * 31 + c;
        return sum;
    }

    // Deciphers, checks and records one heartbeat; whether it holds.
    bool heartbeat(const httplib::Request& req) {
        json entry = {{"e", req.get_param_value("e")},
                      {"t", req.get_param_value("t")},
                      {"r", req.get_param_value("r")},
                      {"received", nowSeconds()}};
        std::string reason;
        std::vector<std::string> fields;
        const auto cipher = fromUrlSafe(req.get_param_value("e"));
        const auto plain =
            cipher ? decipherZeroFilled(*cipher, key_, iv_, /*pkcs7=*/true) : std::nullopt;
        if (!plain) {
            reason = "cannot decipher";
        } else {
            const std::string& report = *plain;
            std::size_t start = 0;
            while (true) {
                const std::size_t star = report.find('*', start);
                fields.push_back(report.substr(start, star - start));
                if (star == std::string::npos) break;
                start = star + 1;
            }
            entry["report"] = report;
            const auto t = integer(req.get_param_value("t"));
            const auto in32 = [](const std::string& text) {
                const auto value = integer(text);
                return value && *value >= INT32_MIN && *value <= INT32_MAX;
            };
            if (fields.size() != 5 || fields[4] != "ios")
                reason = "malformed report";
            else if (!in32(fields[0]) || !in32(fields[3]) || !in32(req.get_param_value("r")))
                reason = "bad number";
            else if (!t || fields[2] != req.get_param_value("t"))
                reason = "time mismatch";
            else if (std::llabs(*t - nowSeconds()) > kHeartbeatClockTolerance)
                reason = "stale";
            if (fields.size() == 5) {
                entry["fields"] = {{"first", fields[0]},
                                   {"token", fields[1]},
                                   {"t", fields[2]},
                                   {"second", fields[3]},
                                   {"platform", fields[4]}};
            }
        }
        std::unique_lock lock(mutex_);
        forgetExpired();
        // A token is judged once its address has been checked, which may come a moment later.
        if (reason.empty() && !issued_.count(fields[1]) &&
            unseenTokenWaits_ < kMaxUnseenTokenWaits) {
            ++unseenTokenWaits_;
            issuedChanged_.wait_for(lock, kUnseenTokenWait,
                                    [&] { return stopping_ || issued_.count(fields[1]) > 0; });
            --unseenTokenWaits_;
        }
        if (reason.empty() && !issued_.count(fields[1])) reason = "unknown token";
        // Each report is taken once: the same enciphered report again is a replay.
        if (reason.empty() && !seen_.emplace(req.get_param_value("e"), nowSeconds()).second)
            reason = "replayed";
        entry["valid"] = reason.empty();
        entry["reason"] = reason;
        record(std::move(entry), heartbeats_);
        return reason.empty();
    }

    LoopMaker maker_;
    std::string salt_;
    std::string key_;
    std::string iv_;
    std::set<std::string> channels_;
    std::set<std::string> stations_;
    std::unique_ptr<HttpServer> heartbeat_;
    std::thread thread_;

    std::mutex mutex_;
    std::condition_variable issuedChanged_;  // a token was issued, or the service stops
    bool stopping_ = false;
    std::size_t unseenTokenWaits_ = 0;  // heartbeats waiting for their token
    std::set<std::string> down_;
    std::map<std::string, std::int64_t> issued_;  // token: the expiry of its address
    std::map<std::string, std::int64_t> seen_;    // heartbeat report taken: when
    json streams_ = json::array();
    json heartbeats_ = json::array();
};

json recommended(const std::string& kind) {
    static const char* const kVideo[][2] = {
        {"101", "新闻联播"}, {"102", "天气早知道"}, {"103", "生活帮"},  {"104", "拉呱"},
        {"105", "齐鲁文化"}, {"106", "体育快报"},   {"107", "乡村季风"}};
    static const char* const kAudio[][2] = {{"201", "早安新闻"},   {"202", "午间快车"},
                                            {"203", "音乐时光"},   {"204", "故事会"},
                                            {"205", "健康加油站"}, {"206", "夜色温柔"}};
    json data = json::array();
    int i = 0;
    const auto add = [&](const char* const(&row)[2]) {
        data.push_back({{"catid", row[0]},
                        {"catname", row[1]},
                        {"img", "{base}/img/thumb" + std::to_string(i % 8 + 1) + ".png"}});
        ++i;
    };
    if (kind == "video") {
        for (const auto& row : kVideo) add(row);
    } else {
        for (const auto& row : kAudio) add(row);
    }
    return data;
}

}  // namespace

std::shared_ptr<LiveHosts> installLiveRoutes(RouteContext& context) {
    auto service = std::make_shared<LiveService>(context.store, context.dataDir);
    service->install(context);
    context.api("GET", "video/recommend",
                [](const httplib::Request&) { return Envelope::success(recommended("video")); });
    context.api("GET", "radio/recommend",
                [](const httplib::Request&) { return Envelope::success(recommended("radio")); });
    return service;
}

}  // namespace devserver
