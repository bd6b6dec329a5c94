#pragma once
// Giving memory back to the system. Large blocks (the pixels of a picture, a screenful) live in
// mappings of their own, so that freeing one returns it at once; the small blocks a closed screen
// leaves behind are returned shortly after the screen closes, once nothing holds it any more.
// The allocator is set up this way when the program starts.

#include <QVariant>

namespace foundation {

/// Returns the free memory the allocator keeps, now.
void releaseFreeMemory();
/// Returns the free memory the allocator keeps a moment from now, on a worker thread (calls
/// close together give back once). For after a screen closed: its views and pictures are
/// released by then.
void releaseFreeMemorySoon();
/// Lets go of `value` on a worker thread: freeing a long list of nested values (a whole timeline
/// replaced by its next answer) takes milliseconds. The value holds plain data only (text,
/// numbers, and lists and maps of them); what the main thread still holds of it stays.
void releaseOffMainThread(QVariant value);

}  // namespace foundation
