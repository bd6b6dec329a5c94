#pragma once
// Runs the client for a command line: everything main() does after parsing it.

#include "app/CommandLine.h"

namespace app {

/// Chooses the Qt platform before the application object exists: offscreen without a display.
void prepareEnvironment(const CommandLine& line);
/// Loads the settings, opens the data folder, starts the application and runs its event loop;
/// returns the exit code.
int runClient(const CommandLine& line);

}  // namespace app
