// The HTTP module (libzovelle_http.so): the automation server's HTTP side on cpp-httplib, behind
// platform/automation/HttpService.h. Needs no symbol of the program that opens it.

#include "platform/automation/HttpService.h"

#include <httplib.h>

namespace automation::http {
namespace {

// A parameter given twice keeps its first value, as emplace leaves an existing key alone:
// "timeout=1&timeout=5" yields 1.
Request requestOf(const httplib::Request& req) {
    Request request;
    request.body = req.body;
    for (const auto& [name, value] : req.params) request.params.emplace(name, value);
    return request;
}

void answer(httplib::Response& res, const Response& response) {
    res.status = response.status;
    res.set_content(response.body, response.contentType.c_str());
}

class LibraryServer final : public Server {
  public:
    LibraryServer() {
        server_.set_tcp_nodelay(true);
        // One request per connection, so that stopping never waits for an idle client.
        server_.set_keep_alive_max_count(1);
    }

    void route(const std::string& method, const std::string& path, Handler handler) override {
        // The library calls this from its pool of threads, so one handler may run for several
        // requests at once.
        auto serve = [handler = std::move(handler)](const httplib::Request& req,
                                                    httplib::Response& res) {
            answer(res, handler(requestOf(req)));
        };
        // Any method other than "POST" is registered as GET.
        if (method == "POST") {
            server_.Post(path, std::move(serve));
        } else {
            server_.Get(path, std::move(serve));
        }
    }

    void setErrorHandler(std::function<Response(int status)> handler) override {
        server_.set_error_handler(httplib::Server::HandlerWithResponse(
            [handler = std::move(handler)](const httplib::Request&, httplib::Response& res) {
                // The library also comes here for error statuses a route set itself. A body means
                // the route has already answered, say a 404 with its own JSON, and that answer is
                // kept; only bare errors get the general one.
                if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
                answer(res, handler(res.status));
                return httplib::Server::HandlerResponse::Handled;
            }));
    }

    int bind(const std::string& host, int port) override {
        // The library returns the chosen port or -1 here, but just a bool for a fixed port, hence
        // the two branches.
        if (port == 0) return server_.bind_to_any_port(host);
        return server_.bind_to_port(host, port) ? port : -1;
    }

    // Needs a successful `bind` first, since it serves on the socket opened there.
    void listen() override { server_.listen_after_bind(); }
    [[nodiscard]] bool isRunning() const override { return server_.is_running(); }
    void stop() override { server_.stop(); }

  private:
    httplib::Server server_;
};

class LibraryFactory final : public Factory {
  public:
    std::unique_ptr<Server> createServer() override { return std::make_unique<LibraryServer>(); }
};

}  // namespace
}  // namespace automation::http

extern "C" __attribute__((visibility("default"))) automation::http::Factory* zovelle_http_server(
    int interfaceVersion) {
    // Checked before any shared type is used, because a caller built with another layout would
    // misread them.
    if (interfaceVersion != automation::http::kInterfaceVersion) return nullptr;
    // One factory for the whole module, which keeps ownership; the protected destructor in the
    // interface stops callers from deleting it.
    static automation::http::LibraryFactory factory;
    return &factory;
}
