#pragma once
// What a build under the sanitizers (`make sanitize`, ZOVELLE_SANITIZE=ON) changes for tests.

namespace testing_support {

/// Whether a process's resident memory tells what the code keeps. The address sanitizer holds
/// freed memory back in its quarantine on purpose, so under it a memory figure means nothing.
#ifdef ZOVELLE_SANITIZE
inline constexpr bool kMemoryFiguresHold = false;
#else
inline constexpr bool kMemoryFiguresHold = true;
#endif

}  // namespace testing_support
