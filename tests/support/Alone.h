#pragma once
// Tests of what happens first in a process (a module mapped on first use, an engine started once)
// hold only in a process that has run nothing else. ctest runs every case alone; a run of the
// whole executable does not, and such a case then runs again in a process of its own.

#include <QString>

#include <utility>
#include <vector>

namespace testing_support {

/// Whether the running test may go on here. True when this process runs this test only, with
/// the environment variables given set to their values (a setting read as the application starts,
/// such as the window system's scale). Else the test runs again in a child process (this
/// executable, this test only, those variables set), whose result becomes this test's, and false
/// comes back: the test then returns at once.
///     if (!testing_support::runAlone()) return;
[[nodiscard]] bool runAlone(const std::vector<std::pair<QString, QString>>& environment = {});

}  // namespace testing_support
