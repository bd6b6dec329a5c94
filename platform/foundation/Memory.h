#pragma once
// Giving memory back to the system. Large blocks (the pixels of a picture, a screenful) live in
// mappings of their own, so that freeing one returns it at once; the small blocks a closed screen
// leaves behind are returned shortly after the screen closes, once nothing holds it any more.
// The allocator is set up this way when the program starts.

namespace foundation {

/// Returns the free memory the allocator keeps, now.
void releaseFreeMemory();
/// Returns the free memory the allocator keeps a moment from now, on a worker thread (calls
/// close together give back once). For after a screen closed: its views and pictures are
/// released by then.
void releaseFreeMemorySoon();

}  // namespace foundation
