/*
 * Keeps one record permission and one session state for the whole process, in function-local
 * statics that are built on first use. The static methods read and write them directly, with no
 * lock. The simulate methods post to the default notification centre, and only an undecided
 * permission request goes through the main run loop.
 */
#include "platform/av/AudioSession.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace av {

namespace {

AudioSession::Permission& permission() {
    static AudioSession::Permission value = AudioSession::Permission::Granted;
    return value;
}

struct SessionState {
    bool active = false;
    bool activationFails = false;
    bool headset = false;
    QString category = QStringLiteral("soloAmbient");
};

SessionState& session() {
    static SessionState state;
    return state;
}

}  // namespace

bool AudioSession::setActive(bool active, QString* error) {
    // The refusal flag stops activation alone: deactivating succeeds even while it is set, and a
    // refused activation leaves `active` as it was.
    if (active && session().activationFails) {
        if (error)
            *error =
                QStringLiteral("The operation couldn't be completed. (session activation refused)");
        return false;
    }
    session().active = active;
    return true;
}

bool AudioSession::isActive() {
    return session().active;
}
void AudioSession::setCategory(const QString& category) {
    session().category = category;
}
QString AudioSession::category() {
    return session().category;
}
bool AudioSession::isHeadsetPluggedIn() {
    return session().headset;
}
void AudioSession::setActivationFails(bool fails) {
    session().activationFails = fails;
}

void AudioSession::simulateInterruption(unsigned state, unsigned type) {
    foundation::NotificationCenter::defaultCenter().post(
        kAudioSessionInterruptionNotification, {},
        {{QStringLiteral("state"), state}, {QStringLiteral("type"), type}});
}

void AudioSession::simulateRouteChange(unsigned reason, bool headsetPluggedIn) {
    // Stored before the post, so that an observer handling the reason already reads the new
    // headset state.
    session().headset = headsetPluggedIn;
    foundation::NotificationCenter::defaultCenter().post(kAudioSessionRouteChangeNotification, {},
                                                         {{QStringLiteral("reason"), reason}});
}

void AudioSession::requestRecordPermission(const std::function<void(bool granted)>& completion) {
    switch (permission()) {
        case Permission::Granted:
            completion(true);
            return;
        case Permission::Denied:
            completion(false);
            return;
        case Permission::Undetermined:
            // The lambda holds a copy of `completion`, since the caller's reference may be gone by
            // the time the run loop gets here. The permission changes first, so a completion that
            // reads `recordPermission` sees Granted.
            foundation::RunLoop::main().schedule(0.0, [completion] {
                permission() = Permission::Granted;
                completion(true);
            });
            return;
    }
}

void AudioSession::setRecordPermission(Permission value) {
    permission() = value;
}

AudioSession::Permission AudioSession::recordPermission() {
    return permission();
}

}  // namespace av
