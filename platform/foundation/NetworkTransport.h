#pragma once
// The program's side of the network module (see NetworkEngine.h): opening it and taking its
// engine.

#include <functional>

namespace foundation::net {

class Engine;

/// Starts opening the module on a worker thread, so that the first request finds it open, and
/// ends a hold (`holdUntilOpenedAhead`): the requests that waited then go out once it is open.
/// Any time, also before the application object exists.
void openTransportAhead();
/// Until `openTransportAhead`, requests wait without opening the module: the launch's first
/// frame needs no answer, and mapping the module's libraries meanwhile competes with the main
/// thread that draws it.
void holdUntilOpenedAhead();
/// Runs `step` once the module is open (or has failed to open): at once when it is, otherwise
/// on the main thread when a worker has opened it, so that the main thread never waits for the
/// opening. Needs the application object.
void whenTransportReady(std::function<void()> step);
/// The module's engine, opened on first use (waiting for an opening under way); null when the
/// module cannot be opened, which is logged once. Main thread.
[[nodiscard]] Engine* transport();
/// Ends the transport as the program ends (while the application object exists): exchanges
/// under way are dropped, its threads end, and `transport` answers null from here on. Does
/// nothing when the module was never opened. Main thread.
void endTransport();

}  // namespace foundation::net
