#pragma once
// What every end-to-end test starts from: a content server of its own (its own folder and free
// ports, so that tests run side by side), a folder of its own for the client, the client and its
// automation interface; and a bounded poll.

#include "tests/e2e/ClientProcess.h"
#include "tests/support/ContentServer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>

namespace e2e {

/// The machine's load averages over 1, 5 and 15 minutes, for the figures a benchmark prints.
inline QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(' ', 0, 2);
}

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

/// Whether the launch has ended in the tree: neither the white cover that holds the root screen
/// until the launch advertisement is decided nor the advertisement is there. Until then a tap or
/// a swipe meant for the root screen is taken by them (the advertisement's opens its page), and
/// an idle client is no sign of the end: the advertisement's picture is decoded off the main
/// thread.
inline bool launchEnded(const QJsonObject& tree) {
    using testing_support::AutomationClient;
    return !tree.isEmpty() &&
           !AutomationClient::findById(tree, QStringLiteral("launchad.cover")).has_value() &&
           !AutomationClient::findById(tree, QStringLiteral("launchad.picture")).has_value();
}

class ServerSuite : public ::testing::Test {
  protected:
    [[nodiscard]] const testing_support::AutomationClient& ui() const {
        return client_->automation();
    }

    /// Writes the client's settings file `path` for this test's server, with `overrides`.
    [[nodiscard]] bool writeSettingsFile(const QString& path, const QJsonObject& overrides) const {
        return writeSettings(path, serverPort_, server_->heartbeatPort(), overrides);
    }

    testing_support::ContentServer server_;
    const int serverPort_ = server_.port();

    QTemporaryDir dir_;
    std::unique_ptr<ClientProcess> client_;
};

}  // namespace e2e
