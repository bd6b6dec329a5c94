/*
 * Runs the client program as a child process for a test, and prepares the settings and defaults
 * files it reads. A settings file comes first, then a ClientProcess built on it and a data folder;
 * start() gives the child its environment, picks a port and polls it over HTTP until the client
 * serves. The child's standard error is appended to one log in the data folder, which supplies the
 * text of failure messages and, when the object is destroyed, the list of pictures not found.
 */
#include "tests/e2e/ClientProcess.h"

#include "devserver/ClientSettings.h"
#include "platform/ui/ImageNamed.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <QTcpServer>
#include <QThread>

namespace e2e {

namespace {

constexpr int kStopGraceMs = 5000;
constexpr int kPollMs = 50;
constexpr int kPortAttempts = 3;
// The exit code that makes start() try another port; an exit with a different code is reported at
// once.
constexpr int kCannotListenExitCode = 2;
const QString kDefaultsFileName = QStringLiteral("defaults.json");

// Whether GET /idle (or, without `untilIdle`, GET /tree) answers at `port` (any answer: the
// client is serving).
bool answers(int port, bool untilIdle) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(0, 200000);
    // Longer than the 10 asked of /idle, so that the client's own reply arrives before this side
    // gives up reading.
    client.set_read_timeout(15);
    const auto answer = client.Get(untilIdle ? "/idle?timeout=10" : "/tree");
    return answer && answer->status == 200;
}

}  // namespace

// Listening on port 0 lets the system choose. The probe is closed so that the client can bind the
// port, which from then on is not reserved. Gives 0 when listening fails.
int freeLoopbackPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    const int port = probe.serverPort();
    probe.close();
    return port;
}

bool writeSettings(const QString& path, int serverPort, int heartbeatPort,
                   const QJsonObject& overrides) {
    QFile source(QStringLiteral(ZOVELLE_SOURCE_DIR "/config/zovelle.dev.json"));
    if (!source.open(QIODevice::ReadOnly)) return false;
    // With exceptions turned off, malformed JSON gives a discarded value, which the object check
    // below turns away.
    const auto development = nlohmann::json::parse(source.readAll().toStdString(), nullptr, false);
    if (!development.is_object()) return false;
    QJsonObject settings;
    try {
        // The content server's own rule for moving the settings to its ports.
        const std::string moved =
            devserver::clientSettingsFor(development, serverPort, heartbeatPort).dump();
        settings = QJsonDocument::fromJson(QByteArray::fromStdString(moved)).object();
    } catch (const std::exception&) {
        return false;
    }
    if (settings.isEmpty()) return false;
    // Replacement is whole, not merged: an override of "location" drops every key the development
    // settings had inside it.
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        settings.insert(it.key(), it.value());
    // The data goes to a temporary file that commit() renames into place, so a failed write leaves
    // an earlier file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(QJsonDocument(settings).toJson());
    return file.commit();
}

// A missing, unreadable or malformed file gives an empty object, the same as a file holding {}.
QJsonObject readDefaultsFile(const QString& dataDir) {
    QFile file(QDir(dataDir).filePath(kDefaultsFileName));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool writeDefaultsFile(const QString& dataDir, const QJsonObject& values) {
    QSaveFile file(QDir(dataDir).filePath(kDefaultsFileName));
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(values).toJson(QJsonDocument::Compact));
    return file.commit();
}

// The initialisers depend on the order in which the header declares the members: the log path
// needs dataDir_, and the starting size needs the log path. A log that does not exist yet counts
// as size 0.
ClientProcess::ClientProcess(QString settingsFile, QString dataDir)
    : settingsFile_(std::move(settingsFile)),
      dataDir_(std::move(dataDir)),
      logFile_(QDir(dataDir_).filePath(QStringLiteral("client-stderr.log"))),
      logStart_(QFileInfo(logFile_).size()) {}

ClientProcess::~ClientProcess() {
    // The client has to end first, so that the log searched below is complete.
    stop();
    // Every picture a page asks for is in the resources.
    for (const QString& line : missingImages())
        ADD_FAILURE() << "the client asked for a picture the resources lack: "
                      << line.toStdString();
}

void ClientProcess::prepare() {
    // Later steps win: a test's variables can replace the offscreen platform, and the removals
    // come last so that they can take out even that.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(environment_);
    for (const QString& name : unset_) environment.remove(name);
    process_.setProcessEnvironment(environment);
    // Each start appends, so that a test can read the log of every run of the data folder.
    process_.setStandardErrorFile(logFile_, QIODevice::Append);
    process_.setStandardOutputFile(QProcess::nullDevice());
}

// Leaves automation_ untouched, so on an object that was never started with start() there is no
// interface for automation() to return.
bool ClientProcess::launch() {
    prepare();
    QStringList arguments{QStringLiteral("--config"), settingsFile_, QStringLiteral("--data-dir"),
                          dataDir_};
    if (!screen_.isEmpty()) arguments << QStringLiteral("--screen") << screen_;
    process_.start(QStringLiteral(ZOVELLE_CLIENT_BINARY), arguments);
    return process_.waitForStarted();
}

std::optional<QString> ClientProcess::start(double timeout, bool untilIdle) {
    prepare();

    std::optional<QString> problem;
    // The free port may be taken between asking and listening: then the client ends at once,
    // and another port is tried.
    for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
        problem = startOnce(timeout, untilIdle);
        if (!problem || isRunning() || process_.exitCode() != kCannotListenExitCode) return problem;
    }
    return problem;
}

std::optional<QString> ClientProcess::startOnce(double timeout, bool untilIdle) {
    const int port = freeLoopbackPort();
    if (port == 0) return QStringLiteral("no free loopback port");
    automation_ = std::make_unique<testing_support::AutomationClient>(port);
    QStringList arguments{QStringLiteral("--config"),     settingsFile_,
                          QStringLiteral("--data-dir"),   dataDir_,
                          QStringLiteral("--automation"), QString::number(port)};
    if (!screen_.isEmpty()) arguments << QStringLiteral("--screen") << screen_;
    process_.start(QStringLiteral(ZOVELLE_CLIENT_BINARY), arguments);
    if (!process_.waitForStarted())
        return QStringLiteral("the client did not start: ") + process_.errorString();

    QElapsedTimer clock;
    clock.start();
    // The deadline is checked only between requests: one begun at 29.9 s of 30 still runs to its
    // own end.
    while (clock.elapsed() < timeout * 1000) {
        if (answers(port, untilIdle)) return std::nullopt;
        if (!isRunning())
            return QStringLiteral("the client exited (code %1):\n%2")
                .arg(process_.exitCode())
                .arg(log());
        QThread::msleep(kPollMs);
    }
    stop();
    return QStringLiteral("the automation interface did not answer in %1 s:\n%2")
        .arg(timeout)
        .arg(log());
}

void ClientProcess::stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(kStopGraceMs)) {
        process_.kill();
        process_.waitForFinished(kStopGraceMs);
    }
}

bool ClientProcess::waitForExit(double timeout) {
    // waitForFinished() returns false for a process that has already ended, so that case is
    // answered here.
    if (process_.state() == QProcess::NotRunning) return true;
    return process_.waitForFinished(static_cast<int>(timeout * 1000));
}

bool ClientProcess::isRunning() {
    // QProcess learns of the child's end through events; in a polling loop without an event loop,
    // state() would otherwise go on saying Running.
    QCoreApplication::processEvents();
    return process_.state() != QProcess::NotRunning;
}

QStringList ClientProcess::missingImages() const {
    QFile file(logFile_);
    // Skips what earlier objects' clients logged in the same folder, so that their missing
    // pictures are not reported twice.
    if (!file.open(QIODevice::ReadOnly) || !file.seek(logStart_)) return {};
    QStringList missing;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.contains(ui::kImageNotFoundLog)) missing << QString::fromUtf8(line);
    }
    return missing;
}

// Reads from the start of the file, earlier runs included; a caller that wants only new lines
// notes the size beforehand and cuts there, as payFromTheShopPage does.
QString ClientProcess::log() const {
    QFile file(logFile_);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

}  // namespace e2e
