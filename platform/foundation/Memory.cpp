#include "platform/foundation/Memory.h"

#include "platform/foundation/RunLoop.h"

#include <QThreadPool>

#include <malloc.h>

#include <atomic>

namespace foundation {

namespace {

// Long enough for a closing screen's animation to end and for its controller to go.
constexpr double kReleaseDelaySeconds = 0.25;

// The allocator's heaps besides the main thread's, which the program's threads share. Each heap
// keeps the free memory at its end (up to twice the largest block it has seen given back) for its
// next blocks, and returning free memory (`malloc_trim`) leaves that end alone on all but the main
// heap: with a heap for each of the engine's and the pool's threads, the buffers a closed page's
// threads let go stay with them, a few megabytes a thread.
constexpr int kSharedHeaps = 1;

[[maybe_unused]] const bool kHeapsSetUp = [] {
    mallopt(M_ARENA_MAX, 1 + kSharedHeaps);
    return true;
}();

RunLoop::TaskId pendingRelease = 0;
std::atomic<bool> releasing{false};  // a release runs on the pool

}  // namespace

void releaseFreeMemory() {
    malloc_trim(0);
}

void releaseFreeMemorySoon() {
    RunLoop& loop = RunLoop::main();
    if (pendingRelease != 0 && loop.isScheduled(pendingRelease)) loop.cancel(pendingRelease);
    pendingRelease = loop.schedule(kReleaseDelaySeconds, [] {
        pendingRelease = 0;
        // Walking the heaps takes a long time (100 ms and more after a media pipeline went):
        // never on the main thread.
        if (releasing.exchange(true)) return;
        QThreadPool::globalInstance()->start([] {
            releaseFreeMemory();
            releasing = false;
        });
    });
}

void releaseOffMainThread(QVariant value) {
    if (!value.isValid()) return;
    QThreadPool::globalInstance()->start([value = std::move(value)]() mutable { value = {}; });
}

}  // namespace foundation
