#pragma once
// The client under test as a child process: written settings that point it at a local content
// server, its own data folder, the automation interface on a free loopback port, and its
// standard error in a file that tests read. Owned by a test; the destructor stops the process.

#include "tests/support/AutomationClient.h"

#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace e2e {

/// A free port on 127.0.0.1 at the time of asking.
[[nodiscard]] int freeLoopbackPort();

/// Writes the development settings to `path`, pointed at the content server on `serverPort` and
/// its heartbeat host on `heartbeatPort`, with the top-level keys of `overrides` replacing theirs;
/// whether the file was written.
[[nodiscard]] bool writeSettings(const QString& path, int serverPort, int heartbeatPort,
                                 const QJsonObject& overrides = {});

/// Reads and writes the client's defaults file (a JSON object) while the client is stopped.
[[nodiscard]] QJsonObject readDefaultsFile(const QString& dataDir);
[[nodiscard]] bool writeDefaultsFile(const QString& dataDir, const QJsonObject& values);

class ClientProcess {
  public:
    ClientProcess(QString settingsFile, QString dataDir);
    /// Stops the client if it still runs, and fails the running test for every picture the
    /// client asked for and did not find in the resources (`missingImages`).
    ~ClientProcess();
    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;

    /// Starts the client and waits until its automation interface answers /idle (or, without
    /// `untilIdle`, answers at all), at most `timeout` seconds; on failure returns a message
    /// with the client's log.
    [[nodiscard]] std::optional<QString> start(double timeout = 30, bool untilIdle = true);
    /// The screen size of the next start ("320x568", "375x667", "414x736"; empty: the default).
    void setScreen(const QString& screen) { screen_ = screen; }
    /// Starts the client without an automation interface and returns at once; whether it started.
    [[nodiscard]] bool launch();
    /// Sends the client SIGTERM, as the system does when it stops a program, and returns.
    void terminate() { process_.terminate(); }
    /// Asks the client to end, and kills it after five seconds.
    void stop();
    [[nodiscard]] bool isRunning();
    /// Waits at most `timeout` seconds for the client to end by itself; whether it has ended.
    [[nodiscard]] bool waitForExit(double timeout);
    /// How the client ended: its exit code, or the signal that ended it (then `crashed`).
    [[nodiscard]] int exitCode() const { return process_.exitCode(); }
    [[nodiscard]] bool crashed() const { return process_.exitStatus() == QProcess::CrashExit; }
    /// An environment variable for the next start.
    void setEnvironment(const QString& name, const QString& value) {
        environment_.insert(name, value);
        unset_.removeAll(name);
    }
    /// A variable the next start goes without (the test's own environment, the offscreen
    /// platform included, is otherwise passed on).
    void unsetEnvironment(const QString& name) {
        environment_.remove(name);
        unset_ << name;
    }

    /// The automation interface of the running client.
    [[nodiscard]] const testing_support::AutomationClient& automation() const {
        return *automation_;
    }
    /// Everything the client has written to standard error so far.
    [[nodiscard]] QString log() const;
    /// The log lines of pictures this object's clients asked for and did not find.
    [[nodiscard]] QStringList missingImages() const;
    [[nodiscard]] const QString& dataDir() const { return dataDir_; }
    /// The process id of the running client (0 when it does not run).
    [[nodiscard]] qint64 processId() const { return process_.processId(); }

  private:
    void prepare();
    std::optional<QString> startOnce(double timeout, bool untilIdle);

    QString settingsFile_;
    QString dataDir_;
    QString logFile_;
    qint64 logStart_ = 0;  // the log's size when this object was made: earlier runs' lines
    QProcessEnvironment environment_;
    QStringList unset_;
    QString screen_;
    QProcess process_;
    std::unique_ptr<testing_support::AutomationClient> automation_;
};

}  // namespace e2e
