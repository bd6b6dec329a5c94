#pragma once
// What every end-to-end suite starts from: one content server for the suite on a temporary
// folder, a folder of its own for each test, the test's client and its automation interface;
// and a bounded poll.

#include "tests/e2e/ClientProcess.h"

#include "devserver/DevServer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>

namespace e2e {

/// Polls `done` every 100 ms until it holds, at most `seconds`; whether it held.
inline bool eventually(const std::function<bool()>& done, double seconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000) {
        if (done()) return true;
        QThread::msleep(100);
    }
    return done();
}

class ServerSuite : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        serverDir_ = new QTemporaryDir();
        server_ = new devserver::DevServer(serverDir_->path().toStdString());
        serverPort_ = server_->start();
    }

    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
        delete serverDir_;
        serverDir_ = nullptr;
    }

    [[nodiscard]] const testing_support::AutomationClient& ui() const {
        return client_->automation();
    }

    static inline QTemporaryDir* serverDir_ = nullptr;
    static inline devserver::DevServer* server_ = nullptr;
    static inline int serverPort_ = 0;

    QTemporaryDir dir_;
    std::unique_ptr<ClientProcess> client_;
};

}  // namespace e2e
