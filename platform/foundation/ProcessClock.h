#pragma once
// Times measured from the start of the process, as the kernel recorded it (to a clock tick), so
// that loading the program counts too. Start-up and stall lines of the log use it, so that a
// benchmark can set them side by side.

#include <ctime>
#include <optional>

namespace foundation {

/// Milliseconds since the process started, or nothing when the kernel's record cannot be read.
[[nodiscard]] std::optional<double> millisecondsSinceProcessStart();

/// The same, falling back to -1 when it cannot be read.
[[nodiscard]] double processMilliseconds();

/// The processor time of a clock in milliseconds: CLOCK_PROCESS_CPUTIME_ID for every thread of
/// the process, CLOCK_THREAD_CPUTIME_ID for the calling thread.
[[nodiscard]] double processorMilliseconds(clockid_t clock);

}  // namespace foundation
