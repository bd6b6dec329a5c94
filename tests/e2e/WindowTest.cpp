// The client in a real window on a virtual X display (Xvfb; the test is skipped without it): the
// launch's frame is shown in the launching turn, before the event loop runs; the main thread
// never waits for the session bus that accessibility is reached over (no turn the stall watch
// samples stands in its connection); what waits for the first frame shown (the web engine
// readied once the client is quiet) still follows; and a stop then ends the client cleanly.

#include "tests/e2e/ClientFixture.h"

#include <QElapsedTimer>
#include <QStandardPaths>

namespace e2e {
namespace {

constexpr double kLogTimeout = 60;

// A virtual X display of the test's own, on the first free display number (Xvfb picks it and
// writes it to the descriptor it is given). Ends with the test.
class VirtualDisplay {
  public:
    VirtualDisplay() {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) return;
        xvfb_.start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                     QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                     QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!xvfb_.waitForStarted(10000)) return;
        QByteArray said;
        QElapsedTimer clock;
        clock.start();
        while (!said.contains('\n') && clock.elapsed() < 20000 && xvfb_.waitForReadyRead(1000)) {
            said += xvfb_.readAllStandardOutput();
        }
        bool valid = false;
        const int number = said.trimmed().toInt(&valid);
        if (valid) name_ = QStringLiteral(":%1").arg(number);
    }
    ~VirtualDisplay() {
        xvfb_.terminate();
        if (!xvfb_.waitForFinished(5000)) xvfb_.kill();
        xvfb_.waitForFinished(5000);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    /// The display's name (":N"), empty when none could be started.
    [[nodiscard]] const QString& name() const { return name_; }

  private:
    QProcess xvfb_;
    QString name_;
};

class WindowEndToEnd : public ClientEndToEnd {
  protected:
    // Waits until the client's log holds `line`; the log from its start otherwise.
    ::testing::AssertionResult logged(const QString& line) const {
        if (waitFor([&] { return client_->log().contains(line); }, kLogTimeout))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no \"" << line.toStdString() << "\"\n"
                                             << client_->log().toStdString();
    }
};

TEST_F(WindowEndToEnd, TheFirstFrameIsShownBeforeTheLoopRunsWithoutWaitingForTheBus) {
    const VirtualDisplay display;
    if (display.name().isEmpty()) GTEST_SKIP() << "no Xvfb to show a window on";
    ASSERT_NO_FATAL_FAILURE(makeClient());
    client_->setEnvironment(QStringLiteral("DISPLAY"), display.name());
    client_->setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    client_->setEnvironment(QStringLiteral("ZOVELLE_STALL_LOG"), QStringLiteral("5"));
    const auto problem = client_->start();
    ASSERT_FALSE(problem.has_value()) << problem->toStdString();

    const QString shown = QStringLiteral("first frame shown in the window after");
    const QString loop = QStringLiteral("zovelle: content server");
    ASSERT_TRUE(logged(shown));
    ASSERT_TRUE(logged(loop));
    const QString log = client_->log();
    EXPECT_LT(log.indexOf(QStringLiteral("first frame of the root screen")), log.indexOf(shown));
    EXPECT_LT(log.indexOf(shown), log.indexOf(loop)) << log.toStdString();
    // The window is the client's: what it shows is the root screen, and it answers.
    const auto tabs = AutomationClient::findById(ui().tree(), QStringLiteral("tabbar.0"));
    EXPECT_TRUE(tabs.has_value());

    ASSERT_TRUE(logged(QStringLiteral("web engine ready ahead")));
    EXPECT_FALSE(client_->log().contains(QStringLiteral("QDBusConnection::sessionBus")))
        << client_->log().toStdString();
    client_->terminate();
    ASSERT_TRUE(client_->waitForExit(20)) << client_->log().toStdString();
    EXPECT_FALSE(client_->crashed()) << client_->log().toStdString();
    EXPECT_EQ(client_->exitCode(), 0) << client_->log().toStdString();
}

}  // namespace
}  // namespace e2e
