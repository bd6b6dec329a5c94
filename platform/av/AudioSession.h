#pragma once
// The audio session: its record permission, activation and category, and its notifications of
// interruptions and route changes. This machine has no permission prompt: the answer is a
// setting (granted by default); an undecided permission is answered later from the run loop, as
// a person's choice would be. Interruptions (a call) and route changes (headphones pulled out)
// come from `simulateInterruption` and `simulateRouteChange`, which the automation interface and
// tests call; the desktop gives no such events. The notifications are posted on the default
// centre on the main thread.

#include <QString>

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

    /// Activates the session; false (with a message) when the session cannot be activated.
    static bool setActive(bool active, QString* error = nullptr);
    [[nodiscard]] static bool isActive();
    /// "playback", "record", "ambient"...; the radio and the audio page use "playback".
    static void setCategory(const QString& category);
    [[nodiscard]] static QString category();
    /// Whether headphones are plugged in (the stand-in's setting; false at start).
    [[nodiscard]] static bool isHeadsetPluggedIn();
    /// Makes the next activations fail (tests of the logged failure).
    static void setActivationFails(bool fails);

    /// Posts an interruption: state 1 began, 0 ended; `type` may be kInterruptionShouldResume.
    static void simulateInterruption(unsigned state, unsigned type);
    /// Posts a route change with its reason; `headsetPluggedIn` is the state after it.
    static void simulateRouteChange(unsigned reason, bool headsetPluggedIn);
};

/// The interruption notification; user info "state" (1 began, 0 ended) and "type".
inline const QString kAudioSessionInterruptionNotification =
    QStringLiteral("AudioSessionInterruption");
/// The route-change notification; user info "reason".
inline const QString kAudioSessionRouteChangeNotification =
    QStringLiteral("AudioSessionRouteChange");
/// The interruption type that says playback may resume: the four-character code 'irsm'.
inline constexpr unsigned kInterruptionShouldResume = 0x6972736D;
/// The route-change reason "the old output device became unavailable".
inline constexpr unsigned kRouteChangeOldDeviceUnavailable = 2;
/// The route-change reason "a new output device became available".
inline constexpr unsigned kRouteChangeNewDeviceAvailable = 1;

}  // namespace av
