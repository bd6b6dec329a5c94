#include "devserver/DevServer.h"

#include "devserver/RouteModules.h"
#include "devserver/RouteSupport.h"

#include "devserver/Crypto.h"
#include "devserver/HttpServer.h"
#include "devserver/Limits.h"
#include "devserver/Store.h"
#include "devserver/Text.h"
#include "devserver/WebIdentity.h"

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <deque>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <vector>

namespace devserver {
namespace {

using httplib::Request;
using httplib::Response;
using nlohmann::json;

constexpr char kHost[] = "127.0.0.1";
// The other web site: on loopback, but not the address the client counts as the broadcaster's.
constexpr char kForeignHost[] = "127.0.0.2";
constexpr std::size_t kMaxVisits = 500;
constexpr char kHtmlType[] = "text/html; charset=utf-8";
constexpr char kSampleDir[] = ZOVELLE_DEVSERVER_SAMPLE_DIR;
constexpr char kFaultHeader[] = "X-Dev-Fault";
constexpr int kDefaultPageSize = 10;
constexpr int kMaxPageSize = 100;
// The largest body of a route that takes no upload: forms and the control routes' JSON.
constexpr std::size_t kMaxFormBytes = 64u << 10;
// Answers shorter than this go as they are: compressing them saves less than it costs.
constexpr std::size_t kCompressFrom = 1024;
// Connections waiting to be accepted; the library's own 5 drops connections under load.
constexpr int kListenBacklog = 1024;
// Request threads: this many always, more while every one is busy, up to the cap.
constexpr std::size_t kCoreWorkers = 8;
constexpr std::size_t kMaxWorkers = 128;
// The request threads of the other web site.
constexpr std::size_t kSmallSiteWorkers = 2;
constexpr std::size_t kSmallSiteMaxWorkers = 16;

// The address the client reached us by, so that the URLs we hand out work for it.
std::string baseUrl(const Request& req, int port) {
    const std::string host = req.get_header_value("Host");
    const bool safe =
        !host.empty() && host.size() <= 255 &&
        std::all_of(host.begin(), host.end(), [](unsigned char c) {
            return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
        });
    return "http://" + (safe ? host : std::string(kHost) + ":" + std::to_string(port));
}

// A file name made only of [a-z0-9_-] and the given extension; nothing else reaches the disk.
std::optional<std::string> safeFileName(const std::string& name, std::string_view extension) {
    if (name.size() <= extension.size() || name.size() > 64 + extension.size() ||
        !name.ends_with(extension)) {
        return std::nullopt;
    }
    const auto stemEnd = name.end() - static_cast<std::ptrdiff_t>(extension.size());
    const bool safe = std::all_of(name.begin(), stemEnd, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
    return safe ? std::optional(name) : std::nullopt;
}

// Answers with the file of the sample directory's `folder` that the path names, or 404.
void serveSampleFile(const std::string& folder, const Request& req, std::string_view extension,
                     const char* contentType, Response& res) {
    const auto fileName = safeFileName(req.matches[1], extension);
    if (!fileName) {
        res.status = 404;
        return;
    }
    serveFile(req, std::string(kSampleDir) + "/" + folder + "/" + *fileName, contentType, res);
}

// Whether the names and values of the query, the form and the multipart fields (the files'
// names, not their bytes) are all UTF-8.
bool textsAreUtf8(const Request& req) {
    for (const auto& [name, value] : req.params) {
        if (!isUtf8(name) || !isUtf8(value)) return false;
    }
    for (const auto& [name, item] : req.files) {
        if (!isUtf8(name) || !isUtf8(item.filename)) return false;
        if (item.filename.empty() && !isUtf8(item.content)) return false;
    }
    return true;
}

// Shuts down this process's connected TCP sockets whose local port is `localPort` and, when
// given, whose peer port is `peerPort`; returns how many. The HTTP library does not hand its
// connection sockets to us, so they are found among the process's descriptors by their ports.
// The library then sees the connection end and drops it.
int shutDownConnections(int localPort, std::optional<int> peerPort) {
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        int fd = -1;
        const std::string name = entry.path().filename().string();
        if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc()) {
            continue;
        }
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t localSize = sizeof local;
        socklen_t peerSize = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
            local.sin_family != AF_INET || ntohs(local.sin_port) != localPort ||
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) {
            continue;
        }
        if ((!peerPort || ntohs(peer.sin_port) == *peerPort) && shutdown(fd, SHUT_RDWR) == 0) {
            ++count;
        }
    }
    return count;
}

// The session that the head of the request under way on this thread named, judged once before
// its body is read (for the upload routes that need one); refuseBeforeBody() sets it for every
// request.
struct HeadVerdict {
    bool judged = false;
    std::optional<Session> session;
};
thread_local HeadVerdict tHeadVerdict;

}  // namespace

DevServer::DevServer(std::string dataDir) : dataDir_(std::move(dataDir)) {}

DevServer::~DevServer() {
    stop();
}

int DevServer::start(int port) {
    if (http_) {
        throw std::logic_error("DevServer started twice");
    }
    // The data folder holds session and password hashes: its owner's only.
    std::filesystem::create_directories(dataDir_);
    std::filesystem::permissions(dataDir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    store_ = std::make_unique<Store>(dataDir_ + "/devserver.sqlite", kSampleDir);
    limits_ = std::make_unique<Limits>(*store_);

    http_ = std::make_unique<HttpServer>([this](const Request& req) { return bodyLimit(req); },
                                         kCoreWorkers, kMaxWorkers);
    http_->set_tcp_nodelay(true);
    // The library's default also sets SO_REUSEPORT, which would let a second server share a
    // busy port; reusing the address of a recently closed socket is all we want.
    int listening = -1;
    http_->set_socket_options([&listening](socket_t sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listening = sock;
    });
    // Long bodies are written beside the state while they arrive.
    http_->setSpoolFolder(dataDir_);
    installRoutes();

    port_ =
        port == 0 ? http_->bind_to_any_port(kHost) : (http_->bind_to_port(kHost, port) ? port : -1);
    if (port_ <= 0) {
        throw std::runtime_error("cannot listen on " + std::string(kHost) + ":" +
                                 std::to_string(port));
    }
    // The library listens with a backlog of 5; listening again only changes the backlog.
    if (listening >= 0) {
        ::listen(listening, kListenBacklog);
    }
    http_->set_socket_options([](socket_t) {});
    heartbeatPort_ = live_->startHeartbeat(heartbeatPort_);
    startForeignSite();
    thread_ = std::thread([this] { http_->listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!http_->is_running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            stop();
            throw std::runtime_error("the HTTP server did not start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return port_;
}

void DevServer::stop() {
    {
        const std::lock_guard lock(stopMutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    if (http_) {
        http_->stop();
        // Idle keep-alive connections would otherwise hold stop() until they time out.
        shutDownConnections(port_, std::nullopt);
    }
    if (live_) live_->stop();
    if (thread_.joinable()) {
        thread_.join();
    }
    if (foreign_) {
        foreign_->stop();
        shutDownConnections(foreignPort_, std::nullopt);
    }
    if (foreignThread_.joinable()) {
        foreignThread_.join();
    }
}

void DevServer::startForeignSite() {
    // It serves pages and pictures only, on a few threads, with the same deadlines.
    foreign_ = std::make_unique<HttpServer>([](const Request&) { return kMaxFormBytes; },
                                            kSmallSiteWorkers, kSmallSiteMaxWorkers);
    foreign_->set_payload_max_length(kMaxFormBytes);
    foreign_->Get(R"(/web/(.+))", [](const Request& req, Response& res) {
        serveSampleFile("web", req, ".html", kHtmlType, res);
    });
    foreign_->Get(R"(/img/(.+))", [](const Request& req, Response& res) {
        serveSampleFile("img", req, ".png", "image/png", res);
    });
    foreign_->set_logger([this](const Request& req, const Response&) { noteVisit(req, true); });
    foreignPort_ = foreign_->bind_to_any_port(kForeignHost);
    if (foreignPort_ <= 0) {
        // Only the sample links to the other site are lost; the content server runs on.
        std::cerr << "zovelle-devserver: the other web site cannot listen on " << kForeignHost
                  << "; links to it will not load\n";
        foreign_.reset();
        foreignPort_ = 0;
        return;
    }
    foreignThread_ = std::thread([this] { foreign_->listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!foreign_->is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string DevServer::foreignOrigin() const {
    return foreignPort_ > 0
               ? "http://" + std::string(kForeignHost) + ":" + std::to_string(foreignPort_)
               : std::string();
}

void DevServer::noteVisit(const Request& req, bool foreign) {
    if (!req.path.starts_with("/web/")) return;
    PageVisit visit;
    visit.foreign = foreign;
    visit.path = req.path;
    visit.hasToken = req.has_param("__id");
    visit.platform = req.get_param_value("_platform");
    if (const std::string token = req.get_param_value("__id"); !token.empty() && store_) {
        const WebIdentity identity = identifyWebToken(*store_, token);
        if (identity.user) visit.tokenUser = identity.user->id;
    }
    const std::lock_guard lock(visitsMutex_);
    visits_.push_back(std::move(visit));
    if (visits_.size() > kMaxVisits) visits_.pop_front();
}

std::vector<DevServer::PageVisit> DevServer::pageVisits() const {
    const std::lock_guard lock(visitsMutex_);
    return {visits_.begin(), visits_.end()};
}

void DevServer::pause(std::chrono::milliseconds delay) {
    std::unique_lock lock(stopMutex_);
    stopped_.wait_for(lock, delay, [this] { return stopping_; });
}

void DevServer::installRoutes() {
    http_->set_exception_handler([](const Request&, Response& res, std::exception_ptr thrown) {
        try {
            std::rethrow_exception(thrown);
        } catch (const std::exception& e) {
            std::cerr << "zovelle-devserver: " << e.what() << '\n';
        } catch (...) {
            std::cerr << "zovelle-devserver: unknown exception\n";
        }
        res.status = 500;
        res.set_content("Internal Server Error\n", "text/plain");
    });
    // What a request's head tells is checked before its body is read; a body over the route's
    // limit is refused by its length, or while it is read (chunked).
    http_->setHeadCheck(
        [this](const Request& req, Response& res) { return refuseBeforeBody(req, res); });
    RouteContext modules{
        [this](const std::string& method, const std::string& path,
               RouteContext::Endpoint endpoint) { api(method, path, std::move(endpoint)); },
        [this](const std::string& method, const std::string& path,
               RouteContext::UserEndpoint endpoint) {
            userRoutes_.insert(method + " /v2/" + path);
            api(method, path, [this, endpoint = std::move(endpoint)](const Request& req) {
                // An upload's session was judged from its head; that verdict stands, however
                // long the body took.
                const auto session =
                    tHeadVerdict.judged ? tHeadVerdict.session : sessionOf(*store_, req);
                if (!session) return notLoggedIn();
                Envelope answer = endpoint(req, *session);
                if (tHeadVerdict.judged && answer.hash) {
                    // The user's other requests may have renewed the hash meanwhile: the answer
                    // names the one that holds now, or none when the session has moved on.
                    const auto now = store_->authenticate(*answer.hash, /*renew=*/false);
                    answer.hash = now && now->userId == session->userId ? std::optional(now->hash)
                                                                        : std::nullopt;
                }
                return answer;
            });
        },
        [this](const std::string& method, const std::string& path, RouteContext::Control handler) {
            control(method, path, std::move(handler));
        },
        [this](const std::string& path, std::size_t maxBytes) {
            uploadLimits_["POST /v2/" + path] = maxBytes;
        },
        [this](const std::string& path, std::set<std::string> roles, std::string refusal) {
            uploadRoles_["POST /v2/" + path] = Posters{std::move(roles), std::move(refusal)};
        },
        *http_,
        *store_,
        dataDir_,
        *limits_};
    installAppRoutes(modules);
    installComponentRoutes(modules);
    installCommentRoutes(modules);
    installMediaRoutes(modules);
    installWebRoutes(modules);
    installAuthRoutes(modules);
    installArticleRoutes(modules);
    installNewsRoutes(modules);
    installLotteryRoutes(modules);
    installUserRoutes(modules);
    installPersonalRoutes(modules);
    installSubscribeRoutes(modules);
    installLiveCreateRoutes(modules);
    installProgrammeRoutes(modules);
    installClueRoutes(modules);
    live_ = installLiveRoutes(modules);
    installLiveEventRoutes(modules);
    installLiveUploadRoutes(modules);

    for (const auto& step : modules.finishing) {
        step();
    }
    // A chunked body is read up to the largest upload; each route's own limit applies to
    // announced lengths before any of the body is read.
    std::size_t largest = kMaxFormBytes;
    for (const auto& [route, maxBytes] : uploadLimits_) largest = std::max(largest, maxBytes);
    http_->set_payload_max_length(largest);

    // Items that modules added to the lists get their stored list entries.
    store_->completeListings();

    http_->Get(R"(/img/(.+))", [](const Request& req, Response& res) {
        serveSampleFile("img", req, ".png", "image/png", res);
    });
    http_->Get(R"(/web/(.+))", [](const Request& req, Response& res) {
        serveSampleFile("web", req, ".html", kHtmlType, res);
    });
    http_->set_logger([this](const Request& req, const Response&) { noteVisit(req, false); });

    control("POST", "/dev/fault",
            [this](const Request& req, Response& res) { setFault(req, res); });
    control("DELETE", "/dev/fault", [this](const Request&, Response& res) {
        faults_.clear();
        controlAnswer(res, 200, {{"ok", true}});
    });
    control("GET", "/dev/requests", [this](const Request&, Response& res) {
        json list = json::array();
        std::lock_guard lock(requestsMutex_);
        for (const auto& [method, path] : requests_)
            list.push_back({{"method", method}, {"path", path}});
        controlAnswer(res, 200, {{"requests", list}});
    });
}

std::size_t DevServer::bodyLimit(const Request& req) const {
    const auto upload = uploadLimits_.find(req.method + " " + req.path);
    return upload != uploadLimits_.end() ? upload->second : kMaxFormBytes;
}

bool DevServer::refuseBeforeBody(const Request& req, Response& res) {
    tHeadVerdict = HeadVerdict{};
    const std::string route = req.method + " " + req.path;
    const bool upload = uploadLimits_.contains(route);
    const std::string length = req.get_header_value("Content-Length");
    std::size_t bytes = 0;
    const auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), bytes);
    const auto refuse = [&res](int status, const std::string& message) {
        res.status = status;
        res.set_content(Envelope::failure(message).render(), kEnvelopeContentType);
        return true;
    };
    if (!length.empty() &&
        (error != std::errc() || end != length.data() + length.size() || bytes > bodyLimit(req))) {
        return refuse(413, failure::kBodyTooLarge);
    }
    if (length.empty() && req.has_header("Transfer-Encoding") && !upload) {
        return refuse(411, failure::kBadParameters);
    }
    if (!upload || !userRoutes_.contains(route)) return false;
    // An upload is read only for a logged-in user of a role that may post it. Its session is
    // judged here, once (renewing the hash), and its endpoint is handed this verdict.
    tHeadVerdict.judged = true;
    tHeadVerdict.session = sessionOf(*store_, req);
    if (!tHeadVerdict.session) return refuse(200, failure::kHashMismatch);
    if (const auto posters = uploadRoles_.find(route); posters != uploadRoles_.end()) {
        const auto user = store_->userById(tHeadVerdict.session->userId);
        if (!user || !posters->second.roles.contains(user->role)) {
            return refuse(200, posters->second.refusal);
        }
    }
    return false;
}

void DevServer::control(const std::string& method, const std::string& path,
                        std::function<void(const Request&, Response&)> handler) {
    const auto guarded = [handler = std::move(handler)](const Request& req, Response& res) {
        if (!isLoopback(req.remote_addr)) {
            controlAnswer(res, 403, {{"error", "loopback only"}});
            return;
        }
        handler(req, res);
    };
    if (method == "GET") {
        http_->Get(path, guarded);
    } else if (method == "POST") {
        http_->Post(path, guarded);
    } else if (method == "DELETE") {
        http_->Delete(path, guarded);
    } else {
        throw std::logic_error("unsupported method " + method);
    }
}

void DevServer::api(const std::string& method, const std::string& path, Endpoint endpoint) {
    const auto handler = [this, path, endpoint = std::move(endpoint)](const Request& req,
                                                                      Response& res) {
        answer(path, endpoint, req, res);
    };
    const std::string pattern = "/v2/" + path;
    if (method == "GET") {
        http_->Get(pattern, handler);
    } else if (method == "POST") {
        http_->Post(pattern, handler);
    } else if (method == "PUT") {
        http_->Put(pattern, handler);
    } else if (method == "DELETE") {
        http_->Delete(pattern, handler);
    } else {
        throw std::logic_error("unsupported method " + method);
    }
}

void DevServer::answer(const std::string& path, const Endpoint& endpoint, const Request& req,
                       Response& res) {
    {
        constexpr std::size_t kKeptRequests = 10000;
        std::lock_guard lock(requestsMutex_);
        if (requests_.size() >= kKeptRequests) requests_.pop_front();
        requests_.emplace_back(req.method, path);
    }
    std::optional<Fault> fault;
    if (headerFaults_ && req.has_header(kFaultHeader)) {
        fault = Fault::parse(req.get_header_value(kFaultHeader));
        if (!fault) {
            res.status = 400;
            res.set_content("unknown fault\n", "text/plain");
            return;
        }
    } else {
        fault = faults_.take(path);
    }

    bool statusAsText = false;
    if (fault) {
        switch (fault->kind) {
            case Fault::Kind::HangUp:
                if (shutDownConnections(req.local_port, req.remote_port) == 0) {
                    res.status = 500;
                    res.set_content("could not hang up\n", "text/plain");
                }
                return;
            case Fault::Kind::ServerError:
                res.status = 500;
                res.set_content("Internal Server Error\n", "text/plain");
                return;
            case Fault::Kind::NotJson:
                res.set_content("<html><body><h1>服务暂时不可用</h1></body></html>",
                                kEnvelopeContentType);
                return;
            case Fault::Kind::Slow:
                pause(fault->delay);
                break;
            case Fault::Kind::TextStatus:
                statusAsText = true;
                break;
        }
    }

    // Every text the endpoints take is UTF-8: anything else would be stored and then break
    // the answers that hold it.
    if (!textsAreUtf8(req)) {
        res.status = 400;
        res.set_content(Envelope::failure(failure::kBadParameters).render(statusAsText),
                        kEnvelopeContentType);
        return;
    }
    Envelope envelope = endpoint(req);
    expandAddresses(envelope, baseUrl(req, port_), foreignOrigin());
    std::string body = envelope.render(statusAsText);
    if (body.size() >= kCompressFrom && HttpServer::acceptsGzip(req)) {
        body = gzipFast(body);
        res.set_header("Content-Encoding", "gzip");
    }
    res.set_content(std::move(body), kEnvelopeContentType);
}

void DevServer::setFault(const Request& req, Response& res) {
    const json body = json::parse(req.body, nullptr, /*allow_exceptions=*/false);
    if (!body.is_object() || !body.contains("path") || !body["path"].is_string() ||
        body["path"].get<std::string>().empty() || !body.contains("fault") ||
        !body["fault"].is_string()) {
        controlAnswer(res, 400, {{"error", "expected {\"path\": text, \"fault\": text}"}});
        return;
    }
    const auto fault = Fault::parse(body["fault"].get<std::string>());
    if (!fault) {
        controlAnswer(res, 400, {{"error", "unknown fault"}});
        return;
    }
    std::optional<int> count;
    if (body.contains("count")) {
        if (!body["count"].is_number_integer() || body["count"].get<long long>() < 1 ||
            body["count"].get<long long>() > 1000000) {
            controlAnswer(res, 400, {{"error", "count must be a positive integer"}});
            return;
        }
        count = body["count"].get<int>();
    }
    faults_.set(body["path"].get<std::string>(), *fault, count);
    controlAnswer(res, 200, {{"ok", true}});
}

}  // namespace devserver
