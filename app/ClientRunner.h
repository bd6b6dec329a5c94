#pragma once
// Runs the client for a command line: everything main() does after parsing it.

#include "app/CommandLine.h"

namespace app {

/// Before the application object exists: chooses the Qt platform (offscreen without a display),
/// sets the data folder and starts reading the stored defaults.
void prepareEnvironment(const CommandLine& line);
/// Loads the settings, opens the data folder, starts the application and runs its event loop;
/// returns the exit code.
int runClient(const CommandLine& line);
/// Whether the client is idle: nothing loading, moving, touched or due within a tenth of a
/// second. The web engine is readied ahead only then.
[[nodiscard]] bool clientIsIdle();

}  // namespace app
