#pragma once
// The local content server in the test's own process: a temporary folder of its own for its
// state, a free loopback port (and free ports for its heartbeat host and the other web site), so
// that tests running side by side never meet. Started when made, stopped when it goes. For the
// executables that link the content server.

#include "devserver/DevServer.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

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

    /// Runs SQL on the server's database beside the server (a failure fails the test).
    void sql(const std::string& statement) const {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(databasePath().toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        EXPECT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    /// The first column of the rows of a query on the server's database, as text.
    [[nodiscard]] QStringList query(const std::string& statement) const {
        QStringList values;
        sqlite3* db = nullptr;
        if (sqlite3_open(databasePath().toUtf8().constData(), &db) != SQLITE_OK) return values;
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* rows = nullptr;
        if (sqlite3_prepare_v2(db, statement.c_str(), -1, &rows, nullptr) == SQLITE_OK) {
            while (sqlite3_step(rows) == SQLITE_ROW) {
                values << QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(rows, 0)));
            }
        }
        sqlite3_finalize(rows);
        sqlite3_close(db);
        return values;
    }

  private:
    QTemporaryDir dir_;
    std::unique_ptr<devserver::DevServer> server_;
    int port_ = 0;
};

}  // namespace testing_support
