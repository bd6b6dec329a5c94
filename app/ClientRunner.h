#pragma once
// Runs the client for a command line: everything main() does after parsing it.

#include "app/CommandLine.h"

namespace app {

/// First of all, before any thread of the process starts: sets every variable of the
/// environment the process needs (the Qt platform, offscreen without a display, and the web
/// engine's, `ui::WebContext::prepareEnvironment`). Adding a name later would move the
/// environment under the threads that read it.
void prepareEnvironment(const CommandLine& line);
/// Before the application object exists: catches SIGTERM and SIGINT (from here on they stop the
/// client cleanly, whenever they come), sets the data folder and starts reading the stored
/// defaults.
void prepareLaunch(const CommandLine& line);
/// Loads the settings, opens the data folder, starts the application and runs its event loop;
/// returns the exit code.
int runClient(const CommandLine& line);

}  // namespace app
