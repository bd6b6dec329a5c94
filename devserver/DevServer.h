#pragma once

#include "devserver/Envelope.h"
#include "devserver/Faults.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace devserver {

class Store;
class Limits;
class LiveHosts;
class HttpServer;

// The local content server: answers the client's "/v2/" endpoints with envelopes from the
// SQLite state under its data directory, serves the sample pictures and pages, and takes
// fault switches for tests of failure paths. Listens on 127.0.0.1 only, on a thread of its
// own. Beside it runs another web site on loopback, one that is not the broadcaster's
// (127.0.0.2, a port of its own), so that the client's pages can link to a stranger's page;
// both sites note the page requests they see. Owned by main() of zovelle-devserver, or by a test.
class DevServer {
  public:
    // A request for a web page ("/web/...") as one of the two sites saw it.
    struct PageVisit {
        bool foreign = false;  // on the other site
        std::string path;
        bool hasToken = false;       // the query held "__id" (perhaps empty)
        std::string platform;        // "_platform", "" when absent
        std::int64_t tokenUser = 0;  // the logged-in user the token names, 0 for none
    };

    // The server keeps its state in `dataDir`/devserver.sqlite; nothing happens before start().
    explicit DevServer(std::string dataDir);
    ~DevServer();

    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Opens the state (filling it with the sample data on first use), listens on 127.0.0.1:`port`
    // (0 picks a free port) and returns once requests are served; returns the bound port.
    // Throws std::runtime_error when the state cannot be opened or the port cannot be bound.
    // A server is started once.
    [[nodiscard]] int start(int port = 0);

    // Stops listening and waits for the requests under way; delayed answers end at once.
    void stop();

    // The port of the heartbeat host (0, the default, picks a free port); set before start().
    void setHeartbeatPort(int port) { heartbeatPort_ = port; }
    // The bound heartbeat port once started.
    [[nodiscard]] int heartbeatPort() const { return heartbeatPort_; }

    // Honours the fault header ("X-Dev-Fault") of requests, for tests of failure paths; a
    // server not told so answers such requests as any other. Set before start().
    void setHeaderFaults(bool honoured) { headerFaults_ = honoured; }

    // The other web site's address once started ("http://127.0.0.2:<port>"), "" when it could
    // not listen. It serves the sample pages under "/web/" as the server does; "{foreign}" in the
    // sample data stands for it.
    [[nodiscard]] std::string foreignOrigin() const;
    // The page requests both sites have seen, oldest first (the last few hundred).
    [[nodiscard]] std::vector<PageVisit> pageVisits() const;

  private:
    using Endpoint = std::function<Envelope(const httplib::Request&)>;

    void installRoutes();
    void startForeignSite();
    void noteVisit(const httplib::Request& req, bool foreign);

    // Registers an envelope endpoint at "/v2/`path`": applies faults and renders the answer.
    void api(const std::string& method, const std::string& path, Endpoint endpoint);
    void answer(const std::string& path, const Endpoint& endpoint, const httplib::Request& req,
                httplib::Response& res);

    // The most body bytes the route of `req` takes.
    [[nodiscard]] std::size_t bodyLimit(const httplib::Request& req) const;
    // Judges a request by its head before its body is read: answers one that is refused by it
    // (a body too large; an upload without a session, or by a user of a role that may not
    // post it) and keeps the session an upload's head names for its endpoint, so that a hash
    // renewed meanwhile by the user's other requests does not fail it; true when it answered.
    bool refuseBeforeBody(const httplib::Request& req, httplib::Response& res);
    // Registers a control route for tests, answered to loopback peers only.
    void control(const std::string& method, const std::string& path,
                 std::function<void(const httplib::Request&, httplib::Response&)> handler);

    void setFault(const httplib::Request& req, httplib::Response& res);

    // Waits for `delay` or until stop(), whichever comes first.
    void pause(std::chrono::milliseconds delay);

    std::string dataDir_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<Limits> limits_;
    // The body limits of the routes that take uploads ("POST /v2/user/avatar"); every other
    // route takes small bodies only. Filled while the routes are installed.
    std::map<std::string, std::size_t> uploadLimits_;
    // The routes that need a session ("POST /v2/live/video").
    std::set<std::string> userRoutes_;
    // The upload routes that users of some roles only may post to, with the refusal of others.
    struct Posters {
        std::set<std::string> roles;
        std::string refusal;
    };
    std::map<std::string, Posters> uploadRoles_;
    std::unique_ptr<HttpServer> http_;
    std::thread thread_;
    int port_ = 0;
    int heartbeatPort_ = 0;
    std::shared_ptr<LiveHosts> live_;
    FaultSwitch faults_;
    bool headerFaults_ = false;

    std::unique_ptr<httplib::Server> foreign_;
    std::thread foreignThread_;
    int foreignPort_ = 0;
    mutable std::mutex visitsMutex_;
    std::deque<PageVisit> visits_;

    // The API requests answered, oldest first, as method and endpoint path (nothing of their
    // parameters); tests read them at GET "/dev/requests".
    std::mutex requestsMutex_;
    std::deque<std::pair<std::string, std::string>> requests_;

    std::mutex stopMutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
};

}  // namespace devserver
