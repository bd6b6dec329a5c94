// The client stopped by SIGTERM at every stage of its start (before the application object, while
// the first screen is made, before the event loop, with the HTTP transport and the web engine
// opening on their workers, once idle), in a first start and a later one: each time it ends by
// itself with exit code 0 and leaves sound data (the defaults store, when written, a whole JSON
// object that is the user's alone), and the next start runs.
//
// A stage is either a line of the client's log to wait for or a moment after the launch.

#include "tests/e2e/ClientFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonParseError>

#include <csignal>

namespace e2e {
namespace {

constexpr double kExitTimeout = 20;
constexpr double kStageTimeout = 40;

struct Stage {
    const char* name;
    const char* logLine;  // stop once the client logged this (null: at the moment below)
    int milliseconds;     // after the launch, or after the log line
};

constexpr Stage kStages[] = {
    {"at once", nullptr, 0},
    {"while the program loads", nullptr, 40},
    {"while the application object is made", nullptr, 150},
    {"as the first frame is drawn", "first frame of the root screen", 0},
    {"before the event loop runs", "zovelle: content server", 0},
    {"in the first answers", "zovelle: content server", 150},
    {"while the launch advertisement shows", nullptr, 1500},
    {"as the web engine's module has opened", "web engine module opened ahead", 0},
    {"as the web engine's object is made", "web engine loaded ahead", 0},
    {"as the web engine has started", "web engine ready ahead", 0},
    {"at three seconds", nullptr, 3000},
};

// Whether the process catches SIGTERM yet: the client sets its handler first thing in main();
// before that the system is still loading the program, which takes seconds in a slow build.
bool catchesStopSignal(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("SigCgt:")) continue;
        const quint64 caught = line.mid(7).trimmed().toULongLong(nullptr, 16);
        return (caught & (quint64{1} << (SIGTERM - 1))) != 0;
    }
    return false;
}

class StopEndToEnd : public ClientEndToEnd {
  protected:
    // Launches the client, waits for the stage, sends SIGTERM and checks how it ended.
    void stopAt(const Stage& stage) {
        ASSERT_NO_FATAL_FAILURE(makeClient());
        const qsizetype mark = client_->log().size();
        ASSERT_TRUE(client_->launch());
        QElapsedTimer clock;
        clock.start();
        if (stage.logLine != nullptr) {
            const QString line = QString::fromLatin1(stage.logLine);
            // Polled closely, for the moment; bounded: a stage that never comes fails below.
            while (!client_->log().mid(mark).contains(line) && client_->isRunning() &&
                   clock.elapsed() < kStageTimeout * 1000) {
                QThread::usleep(2000);
            }
            ASSERT_TRUE(client_->log().mid(mark).contains(line))
                << "no \"" << stage.logLine << "\"\n"
                << client_->log().mid(mark).toStdString();
            clock.restart();
        }
        while (clock.elapsed() < stage.milliseconds && client_->isRunning()) QThread::usleep(500);
        ASSERT_TRUE(client_->isRunning()) << "the client ended before the stage\n"
                                          << client_->log().mid(mark).toStdString();
        const bool caught = catchesStopSignal(client_->processId());
        client_->terminate();
        ASSERT_TRUE(client_->waitForExit(kExitTimeout)) << "the client did not end\n"
                                                        << client_->log().mid(mark).toStdString();
        // A signal that comes while the system still loads the program, before any of its code
        // runs (no handler set yet), ends it as the system ends any program (nothing of it has
        // run to leave undone).
        const bool beforeItsCode = stage.logLine == nullptr && !caught && client_->crashed() &&
                                   client_->exitCode() == SIGTERM;
        if (!beforeItsCode) {
            EXPECT_FALSE(client_->crashed()) << "signal " << client_->exitCode() << "\n"
                                             << client_->log().mid(mark).toStdString();
            EXPECT_EQ(client_->exitCode(), 0) << client_->log().mid(mark).toStdString();
        }
        expectSoundData();
    }

    void expectSoundData() const {
        constexpr auto kOwnerFolder =
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        const auto others = [](QFileDevice::Permissions permissions) {
            return permissions &
                   (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                    QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
        };
        QFile defaults(QDir(dataDir()).filePath("defaults.json"));
        if (!defaults.exists()) return;  // stopped before anything was stored
        EXPECT_EQ(others(QFile::permissions(dataDir())), QFileDevice::Permissions());
        EXPECT_EQ(QFile::permissions(dataDir()) & kOwnerFolder, kOwnerFolder);
        EXPECT_EQ(others(defaults.permissions()), QFileDevice::Permissions());
        ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(defaults.readAll(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        EXPECT_TRUE(document.isObject());
        const QJsonObject values = document.object();
        // A store that says the first start is done holds what that start writes.
        if (values.value("firstStart").toBool()) {
            EXPECT_EQ(values.value("ColumnList").toObject().size(), 8);
            EXPECT_TRUE(values.value("UserInfo").isObject());
        }
    }
};

TEST_F(StopEndToEnd, SIGTERMAtEveryStageOfTheStartEndsCleanlyWithSoundData) {
    for (const bool later : {false, true}) {
        for (const Stage& stage : kStages) {
            SCOPED_TRACE(std::string(later ? "later start, " : "first start, ") + stage.name);
            if (!later) {
                QDir(dataDir()).removeRecursively();
                ASSERT_TRUE(QDir().mkpath(dataDir()));
            }
            ASSERT_NO_FATAL_FAILURE(stopAt(stage));
        }
        if (!later) {
            // A whole start, so that the later starts begin from a store that has been filled.
            ASSERT_NO_FATAL_FAILURE(startClient());
            stopClient();
            EXPECT_FALSE(client_->crashed());
            EXPECT_EQ(client_->exitCode(), 0);
        }
    }
    // What the stops left, the next start takes.
    ASSERT_NO_FATAL_FAILURE(startClient());
    stopClient();
    EXPECT_FALSE(client_->crashed());
    EXPECT_EQ(client_->exitCode(), 0);
    expectSoundData();
}

}  // namespace
}  // namespace e2e
