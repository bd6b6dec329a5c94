#pragma once
// The local content server in the test's own process: a temporary folder of its own for its
// state, a free loopback port (and free ports for its heartbeat host and the other web site), so
// that tests running side by side never meet. Started when made, stopped when it goes. For the
// executables that link the content server.

#include "devserver/DevServer.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace testing_support {

class ContentServer {
  public:
    /// Starts the server; throws std::runtime_error when it cannot (the test then fails).
    ContentServer() {
        if (!dir_.isValid()) throw std::runtime_error("no temporary folder for the content server");
        server_ = std::make_unique<devserver::DevServer>(dir_.path().toStdString());
        port_ = server_->start();
    }

    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    /// The running server, for its fault switches, page visits and stop().
    devserver::DevServer* operator->() const { return server_.get(); }
    devserver::DevServer& operator*() const { return *server_; }

    [[nodiscard]] int port() const { return port_; }
    /// "127.0.0.1:PORT".
    [[nodiscard]] QString host() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    /// "http://127.0.0.1:PORT/v2/", the client's base URL for it.
    [[nodiscard]] QString apiBaseURL() const { return QStringLiteral("http://%1/v2/").arg(host()); }
    /// The server's SQLite state, for tests that look at or change it directly.
    [[nodiscard]] QString databasePath() const {
        return dir_.filePath(QStringLiteral("devserver.sqlite"));
    }

  private:
    QTemporaryDir dir_;
    std::unique_ptr<devserver::DevServer> server_;
    int port_ = 0;
};

}  // namespace testing_support
