#pragma once
// Readies the machine's font configuration ahead of the first text. Reading it (the
// configuration files and the font caches) takes several milliseconds and is shared by every
// thread, so a worker can do it while the main thread makes the application object; the first
// text the main thread lays out then finds it ready.

#include <thread>

namespace ui {

/// Starts reading the font configuration on a worker thread and returns at once. The returned
/// thread is joined when it is destroyed; keep it for as long as the program runs (main's scope).
[[nodiscard]] std::jthread prepareFontConfiguration();

}  // namespace ui
