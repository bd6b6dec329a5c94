#pragma once
// The program's side of the network module (see NetworkEngine.h): opening it and taking its
// engine.

namespace foundation::net {

class Engine;

/// Starts opening the module on a worker thread, so that the first request finds it open.
void openTransportAhead();
/// The module's engine, opened on first use (waiting for an opening under way); null when the
/// module cannot be opened, which is logged once. Main thread.
[[nodiscard]] Engine* transport();

}  // namespace foundation::net
