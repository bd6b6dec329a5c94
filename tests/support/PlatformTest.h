#pragma once
// Fixture base for tests: a virtual clock, a fresh data folder with its own defaults store, the
// system's reachability, and the log captured for assertions.

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

namespace testing_support {

class PlatformTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dataDir_.isValid());
        foundation::Paths::setDataDir(dataDir_.path());
        foundation::UserDefaults::openStandard(foundation::Paths::defaultsFile());
        foundation::RunLoop::main().useVirtualClock();
        foundation::Reachability::setOverride(std::nullopt);
        foundation::setLogSink([this](const QString& line) { logLines_.append(line); });
    }

    void TearDown() override {
        // An answer guarded in a constructor would silently never run.
        EXPECT_FALSE(logged(QStringLiteral("is not owned by a shared pointer yet")))
            << logLines_.join(QLatin1Char('\n')).toStdString();
        // The store's writer thread is done with the data folder before the folder goes.
        (void)foundation::UserDefaults::standard().synchronize();
        foundation::setLogSink(nullptr);
        foundation::Reachability::setOverride(std::nullopt);
        foundation::RunLoop::main().useRealClock();
    }

    /// Advances the virtual clock by the given seconds, running every timer due on the way.
    void advance(double seconds) { foundation::RunLoop::main().advance(seconds); }

    /// Processes real events (network answers) until `done` holds, for at most 10 s.
    bool waitFor(const std::function<bool()>& done, double seconds = 10.0) {
        return foundation::RunLoop::main().runUntil(done, seconds);
    }

    /// Whether any captured log line contains the text.
    bool logged(const QString& text) const {
        for (const QString& line : logLines_) {
            if (line.contains(text)) return true;
        }
        return false;
    }

    QTemporaryDir dataDir_;
    QStringList logLines_;
};

}  // namespace testing_support
