#pragma once
// Readies the machine's font configuration ahead of the first text. Reading it (the
// configuration files and the font caches) takes several milliseconds and is shared by every
// thread, so a worker can do it while the main thread makes the application object; the first
// text the main thread lays out then finds it ready. The faces themselves are opened into the
// font caches of the thread that uses them (Qt keeps those per thread), so the faces the first
// screen does not use are opened on the main thread, in a turn of their own after the first frame.

#include <thread>

namespace ui {

/// Starts reading the font configuration on a worker thread and returns at once. The returned
/// thread is joined when it is destroyed; keep it for as long as the program runs (main's scope).
[[nodiscard]] std::jthread prepareFontConfiguration();

/// Opens the system font's bold face, which the first screen does not draw with, in turns of the
/// main run loop of their own a second after the call (made at the first frame), so that the
/// first frame that draws bold text does not open it. Main thread.
void prepareBoldFace();

}  // namespace ui
