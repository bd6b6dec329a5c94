#pragma once
// The automation server's HTTP side. The HTTP library (with the TLS and compression libraries it
// brings) lives in a module of its own, libzovelle_http.so, opened when the automation interface
// is started: a client started without it never loads them. The two sides know each other only
// through the abstract class below and one C entry point.

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace automation::http {

/// Bumped whenever a type below changes, so that a stale module is refused instead of misread.
inline constexpr int kInterfaceVersion = 1;

/// The module's entry point: `Factory* zovelle_http_server(int interfaceVersion)`.
inline constexpr char kEntryPoint[] = "zovelle_http_server";

struct Request {
    std::string body;
    /// The query's parameters.
    std::map<std::string, std::string> params;
};

struct Response {
    int status = 200;
    std::string body;
    std::string contentType;
};

/// Answers one request; called on the server's threads.
using Handler = std::function<Response(const Request&)>;

/// A server for one host and port. Requests are served on threads of its own, one request per
/// connection, so that stopping never waits for an idle peer.
class Server {
  public:
    virtual ~Server() = default;

    /// Adds a route; `method` is "GET" or "POST". Call before `listen`.
    virtual void route(const std::string& method, const std::string& path, Handler handler) = 0;
    /// The answer to a request no route takes (404) or that cannot be read (400), given the
    /// status. Call before `listen`.
    virtual void setErrorHandler(std::function<Response(int status)> handler) = 0;
    /// Binds to the host and port (0: any free one); the bound port, or -1.
    [[nodiscard]] virtual int bind(const std::string& host, int port) = 0;
    /// Serves requests until `stop`; blocks (run it on a thread of its own).
    virtual void listen() = 0;
    [[nodiscard]] virtual bool isRunning() const = 0;
    /// Ends `listen`; any thread.
    virtual void stop() = 0;
};

class Factory {
  public:
    [[nodiscard]] virtual std::unique_ptr<Server> createServer() = 0;

  protected:
    ~Factory() = default;
};

/// The HTTP module, loaded on the first call; null when it cannot be loaded (the reason is logged
/// once).
[[nodiscard]] Factory* factory();

}  // namespace automation::http
