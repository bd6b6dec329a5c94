#include "platform/foundation/Memory.h"

#include "platform/foundation/RunLoop.h"

#include <QThreadPool>

#include <malloc.h>

#include <atomic>

namespace foundation {

namespace {

// Blocks from this size up get mappings of their own. The allocator would otherwise raise the
// threshold each time such a block is freed, until pictures came from the heap, which keeps what
// they leave behind.
constexpr int kOwnMappingBytes = 128 * 1024;
// What the heap keeps free at its top before it shrinks.
constexpr int kTrimBytes = 1024 * 1024;
// Long enough for a closing screen's animation to end and for its controller to go.
constexpr double kReleaseDelaySeconds = 0.25;

[[maybe_unused]] const bool kAllocatorSetUp = [] {
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
    mallopt(M_TRIM_THRESHOLD, kTrimBytes);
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
