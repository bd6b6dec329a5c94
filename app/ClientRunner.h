#pragma once
// Runs the client for a command line: everything main() does after parsing it.

#include "app/CommandLine.h"

namespace app {

/// Before the application object exists: catches SIGTERM and SIGINT (from here on they stop the
/// client cleanly, whenever they come), chooses the Qt platform (offscreen without a display),
/// sets the data folder and starts reading the stored defaults.
void prepareEnvironment(const CommandLine& line);
/// Loads the settings, opens the data folder, starts the application and runs its event loop;
/// returns the exit code.
int runClient(const CommandLine& line);

}  // namespace app
