#pragma once
// The audio session's record permission. This machine has no permission prompt: the answer
// is a setting (granted by default); an undecided permission is answered later from the run
// loop, as a person's choice would be.

#include <functional>

namespace av {

class AudioSession {
public:
    enum class Permission { Undetermined, Granted, Denied };

    /// Asks for record permission; the completion gets whether it is granted. A decided
    /// permission answers before this returns, an undecided one later.
    static void requestRecordPermission(const std::function<void(bool granted)>& completion);
    /// Sets the permission the stand-in answers with; an undecided one is granted when asked.
    static void setRecordPermission(Permission permission);
    [[nodiscard]] static Permission recordPermission();
};

}  // namespace av
