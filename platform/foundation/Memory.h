#pragma once
// Giving memory back to the system. The allocator keeps what is freed for the blocks asked for
// next, so that a buffer made for every frame (a screenful of pixels) reuses the pages of the last
// one instead of faulting in fresh ones; what a closed screen leaves behind, large blocks and
// small, is returned shortly after the screen closes, once nothing holds it any more. The
// program's threads share two heaps, set up when the program starts, so that returning it reaches
// nearly all of it.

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
