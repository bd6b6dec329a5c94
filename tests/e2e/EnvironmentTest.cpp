// The client's environment under its threads: started with none of the variables it sets itself,
// with a library preloaded that logs every change of the environment and the threads running at
// the time, it adds or removes no name once a second thread runs, up to a web page shown (the web
// engine loaded and started, the OpenGL driver with it). A name added grows the environment's
// array, which may move and free the old one under a thread reading it.

#include "tests/e2e/ClientFixture.h"

#include <gtest/gtest.h>

#include <QFile>

namespace e2e {
namespace {

const QString kFirstHeadline = QStringLiteral("济南今年新增口袋公园三十处");

// The variables the client or its libraries set when they are missing.
const char* const kVariablesItSets[] = {"QT_QPA_PLATFORM",
                                        "QTWEBENGINE_DISABLE_SANDBOX",
                                        "QTWEBENGINE_CHROMIUM_FLAGS",
                                        "XDG_DATA_HOME",
                                        "XDG_CACHE_HOME",
                                        "force_s3tc_enable",
                                        "DISPLAY",
                                        "WAYLAND_DISPLAY"};

struct Launch {
    std::string name;
    // Whether the article waits until the web engine was readied ahead, or opens at once.
    bool afterReadying;
};

class ClientEnvironmentEndToEnd : public ClientEndToEnd,
                                  public ::testing::WithParamInterface<Launch> {
  protected:
    void SetUp() override {
        ClientEndToEnd::SetUp();
        ASSERT_TRUE(showLaunchAdvertisement(false));
    }
    void TearDown() override { (void)showLaunchAdvertisement(true); }

    [[nodiscard]] QString watchLog() const { return dir_.filePath(QStringLiteral("environment")); }

    // The changes the client's process made (not its helper processes'), one a line as
    // "<threads> added|replaced|removed|cleared <name>[=<value>]".
    [[nodiscard]] QStringList changes(qint64 client) const {
        QFile file(watchLog());
        if (!file.open(QIODevice::ReadOnly)) return {};
        const QByteArray pid = QByteArray::number(client) + ' ';
        QStringList lines;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith(pid)) lines << QString::fromUtf8(line.mid(pid.size()));
        }
        return lines;
    }
};

TEST_P(ClientEnvironmentEndToEnd, NoNameIsAddedOrRemovedOnceASecondThreadRuns) {
    ASSERT_NO_FATAL_FAILURE(makeClient());
    for (const char* name : kVariablesItSets) client_->unsetEnvironment(QString::fromLatin1(name));
    client_->setEnvironment(QStringLiteral("LD_PRELOAD"),
                            QStringLiteral(ZOVELLE_ENVIRONMENT_WATCH));
    client_->setEnvironment(QStringLiteral("ZOVELLE_ENVIRONMENT_LOG"), watchLog());
#ifdef ZOVELLE_SANITIZE
    // The watch is loaded ahead of the sanitizers' runtime.
    client_->setEnvironment(
        QStringLiteral("ASAN_OPTIONS"),
        qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0"));
#endif
    const auto problem = client_->start();
    ASSERT_FALSE(problem.has_value()) << problem->toStdString();
    ASSERT_NO_FATAL_FAILURE(waitForTheLaunch());
    if (GetParam().afterReadying) {
        ASSERT_TRUE(waitFor(
            [&] { return client_->log().contains(QStringLiteral("web engine ready ahead")); }, 90))
            << client_->log().toStdString();
    }

    ASSERT_TRUE(waitFor([&](const QJsonObject& tree) { return shows(tree, kFirstHeadline); }));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapText(kFirstHeadline)));
    ASSERT_TRUE(waitFor([&] { return controllers().contains("NewsDetailViewController"); }))
        << controllers().join(' ').toStdString();
    // The article's web page was made on the engine, which has loaded and started by now.
    ASSERT_TRUE(
        waitFor([&] { return client_->log().contains(QStringLiteral("web engine loaded")); }, 60))
        << client_->log().toStdString();
    ASSERT_TRUE(waitFor(
        [&](const QJsonObject& tree) {
            return AutomationClient::findById(tree, QStringLiteral("article.related")).has_value();
        },
        60));
    ASSERT_TRUE(ui().waitIdle(30));
    const qint64 pid = client_->processId();
    client_->stop();

    const QStringList lines = changes(pid);
    // The watch saw the client set what it needs, at least the platform before its threads.
    ASSERT_FALSE(lines.isEmpty()) << "the environment watch logged nothing";
    QStringList added;
    for (const QString& line : lines) {
        const QStringList fields = line.split(u' ');
        if (fields.size() >= 2 && fields[0].toInt() > 1 && fields[1] != QLatin1String("replaced"))
            added << line;
    }
    EXPECT_TRUE(added.isEmpty()) << "changes under more than one thread:\n"
                                 << added.join(u'\n').toStdString() << "\nall changes:\n"
                                 << lines.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Launches, ClientEnvironmentEndToEnd,
                         ::testing::Values(Launch{"ArticleOpenedAtOnce", false},
                                           Launch{"ArticleOpenedOnceTheEngineIsReady", true}),
                         caseName<Launch>);

}  // namespace
}  // namespace e2e
