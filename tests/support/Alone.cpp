/*
 * Decides whether the running test may go on in this process and, if not, runs it in a child
 * process and turns the child's outcome into this test's result. The child is started with a
 * filter for this one test, a repeat count of one and the wanted variables, so its own call
 * returns true and the test body runs there. In the parent, each path after the child's start
 * returns false.
 */
#include "tests/support/Alone.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include <algorithm>

namespace testing_support {

namespace {

constexpr int kChildLimitMs = 180 * 1000;

}  // namespace

bool runAlone(const std::vector<std::pair<QString, QString>>& environment) {
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    const bool set = std::all_of(environment.begin(), environment.end(), [](const auto& variable) {
        return qEnvironmentVariable(variable.first.toLocal8Bit().constData()) == variable.second;
    });
    // Repeats count too: from the second round on, the process is no longer fresh.
    if (set && unit.test_to_run_count() == 1 && GTEST_FLAG_GET(repeat) == 1) return true;

    // Set only while a test is running, so runAlone must be called from within one.
    const ::testing::TestInfo& test = *unit.current_test_info();
    const QString name = QString::fromUtf8(test.test_suite_name()) + QLatin1Char('.') +
                         QString::fromUtf8(test.name());
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : environment) variables.insert(name, value);
    child.setProcessEnvironment(variables);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + name, QStringLiteral("--gtest_repeat=1")});
    if (!child.waitForFinished(kChildLimitMs)) {
        // The second wait collects the killed process, so that its remaining output can be read.
        child.kill();
        child.waitForFinished();
        ADD_FAILURE() << "the run of " << name.toStdString() << " alone did not end:\n"
                      << child.readAll().toStdString();
        return false;
    }
    const QString output = QString::fromUtf8(child.readAll());
    const bool skipped = output.contains(QStringLiteral("[  SKIPPED ] ") + name);
    const bool passed = output.contains(QStringLiteral("[       OK ] ") + name);
    // Exit code 0 alone is not enough: the output must also name this test as passed or skipped.
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 ||
        (!passed && !skipped)) {
        ADD_FAILURE() << "run alone, " << name.toStdString() << " failed:\n"
                      << output.toStdString();
        return false;
    }
    // GTEST_SKIP returns from the function it stands in, which must return void, hence the lambda.
    if (skipped) [&] { GTEST_SKIP() << "skipped when run alone:\n" << output.toStdString(); }();
    return false;
}

}  // namespace testing_support
