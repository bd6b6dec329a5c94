#pragma once

#include "devserver/Envelope.h"
#include "devserver/Faults.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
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
class LiveHosts;

// The local content server: answers the client's "/v2/" endpoints with envelopes from the
// SQLite state under its data directory, serves the sample pictures and pages, and takes
// fault switches for tests of failure paths. Listens on 127.0.0.1 only, on a thread of its
// own. Owned by main() of zovelle-devserver, or by a test.
class DevServer {
  public:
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

  private:
    using Endpoint = std::function<Envelope(const httplib::Request&)>;

    void installRoutes();

    // Registers an envelope endpoint at "/v2/`path`": applies faults and renders the answer.
    void api(const std::string& method, const std::string& path, Endpoint endpoint);
    void answer(const std::string& path, const Endpoint& endpoint, const httplib::Request& req,
                httplib::Response& res);

    Envelope login(const httplib::Request& req);
    Envelope logout(const httplib::Request& req);
    Envelope checkHash(const httplib::Request& req);
    Envelope hasUnread(const httplib::Request& req);
    Envelope version(const httplib::Request& req);
    Envelope launchAd(const httplib::Request& req);
    Envelope identity(const httplib::Request& req);
    Envelope articleList(const httplib::Request& req);
    Envelope slides(const httplib::Request& req);
    Envelope article(const httplib::Request& req);

    void setFault(const httplib::Request& req, httplib::Response& res);
    void setAds(const httplib::Request& req, httplib::Response& res);
    void setVersion(const httplib::Request& req, httplib::Response& res);

    // Waits for `delay` or until stop(), whichever comes first.
    void pause(std::chrono::milliseconds delay);

    std::string dataDir_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    int port_ = 0;
    int heartbeatPort_ = 0;
    std::shared_ptr<LiveHosts> live_;
    FaultSwitch faults_;

    // The API requests answered, oldest first, as method and endpoint path (nothing of their
    // parameters); tests read them at GET "/dev/requests".
    std::mutex requestsMutex_;
    std::vector<std::pair<std::string, std::string>> requests_;

    std::mutex stopMutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
};

}  // namespace devserver
