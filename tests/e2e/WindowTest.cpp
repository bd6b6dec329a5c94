// The client in a real window on a virtual X display (Xvfb; the test is skipped without it): the
// launch's frame is shown in the launching turn, before the event loop runs; the main thread
// never waits for the session bus that accessibility is reached over (no turn the stall watch
// samples stands in its connection); what waits for the first frame shown (the web engine
// readied once the client is quiet) still follows; and a stop then ends the client cleanly. An
// article opened in the window is what the display shows (nothing of the web engine covers it).

#include "tests/e2e/ClientFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

namespace e2e {
namespace {

constexpr double kLogTimeout = 60;

// A virtual X display of the test's own, on the first free display number (Xvfb picks it and
// writes it to the descriptor it is given). Ends with the test.
class VirtualDisplay {
  public:
    VirtualDisplay() {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) return;
        // The screen's pixels are kept in a file there (an X window dump), for `screen`.
        xvfb_.start(
            QStringLiteral("Xvfb"),
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
             QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
             QStringLiteral("tcp"), QStringLiteral("-fbdir"), pixels_.path()});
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

    /// What the display shows now (a null image when it cannot be read).
    [[nodiscard]] QImage screen() const {
        QFile file(pixels_.filePath(QStringLiteral("Xvfb_screen0")));
        if (!file.open(QIODevice::ReadOnly)) return {};
        const QByteArray dump = file.readAll();
        // The dump's header: 25 big-endian words, of which the header's size (0), the width
        // (4), the height (5), the bits a pixel (11), the bytes a line (12) and the number of
        // colour map entries (19) of 12 bytes each, which come before the pixels.
        const auto word = [&](int index) {
            return qFromBigEndian<quint32>(dump.constData() + index * 4);
        };
        if (dump.size() < 100 || word(11) != 32) return {};
        const int width = static_cast<int>(word(4));
        const int height = static_cast<int>(word(5));
        const qsizetype line = word(12);
        const qsizetype start = word(0) + word(19) * 12;
        if (dump.size() < start + line * height) return {};
        // Pixels of 32 bits, least significant byte first: blue, green, red, unused.
        QImage image(reinterpret_cast<const uchar*>(dump.constData() + start), width, height, line,
                     QImage::Format_RGB32);
        return image.copy();
    }

  private:
    QTemporaryDir pixels_;
    QProcess xvfb_;
    QString name_;
};

// The share of the points of a window's picture (its top left at the display's) that differ
// plainly from the client's own picture of its screen, scaled to the window's size.
double differingShare(const QImage& display, const QImage& client, const QSize& window) {
    const QImage own = client.convertToFormat(QImage::Format_RGB32)
                           .scaled(window, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int differing = 0;
    for (int y = 0; y < window.height(); ++y) {
        for (int x = 0; x < window.width(); ++x) {
            const QRgb a = display.pixel(x, y);
            const QRgb b = own.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > 48 || std::abs(qGreen(a) - qGreen(b)) > 48 ||
                std::abs(qBlue(a) - qBlue(b)) > 48) {
                ++differing;
            }
        }
    }
    return static_cast<double>(differing) / (window.width() * window.height());
}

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

// The web engine draws the article in a view that is never shown on the display: the window the
// display shows over the list is the client's own, with the article in it.
TEST_F(WindowEndToEnd, AnArticleOpenedInTheWindowIsWhatTheDisplayShows) {
    const VirtualDisplay display;
    if (display.name().isEmpty()) GTEST_SKIP() << "no Xvfb to show a window on";
    ASSERT_TRUE(showLaunchAdvertisement(false));
    ASSERT_NO_FATAL_FAILURE(makeClient());
    client_->setEnvironment(QStringLiteral("DISPLAY"), display.name());
    client_->setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    client_->setScreen(QStringLiteral("375x667"));
    const auto problem = client_->start();
    ASSERT_FALSE(problem.has_value()) << problem->toStdString();
    ASSERT_NO_FATAL_FAILURE(waitForTheLaunch());

    const QString headline = QStringLiteral("济南今年新增口袋公园三十处");
    ASSERT_TRUE(waitFor([&](const QJsonObject& tree) { return shows(tree, headline); }));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapText(headline)));
    ASSERT_TRUE(waitFor(
        [](const QJsonObject& tree) {
            return AutomationClient::findById(tree, QStringLiteral("article.related")).has_value();
        },
        60))
        << client_->log().toStdString();
    // The display shows what the client draws (both may still change for a moment).
    double share = 1;
    const bool same = waitFor(
        [&] {
            static_cast<void>(ui().waitIdle());
            const QImage client = QImage::fromData(ui().screenshot());
            const QImage shown = display.screen();
            if (client.isNull() || shown.isNull()) return false;
            share = differingShare(shown, client, QSize(375, 667));
            return share < 0.05;
        },
        30);
    EXPECT_TRUE(same) << share * 100 << "% of the window differs from the client's picture";

    client_->terminate();
    ASSERT_TRUE(client_->waitForExit(20)) << client_->log().toStdString();
    (void)showLaunchAdvertisement(true);
}

}  // namespace
}  // namespace e2e
