#include "platform/av/AudioSession.h"

#include "platform/foundation/RunLoop.h"

namespace av {

namespace {

AudioSession::Permission& permission() {
    static AudioSession::Permission value = AudioSession::Permission::Granted;
    return value;
}

}  // namespace

void AudioSession::requestRecordPermission(const std::function<void(bool granted)>& completion) {
    switch (permission()) {
        case Permission::Granted:
            completion(true);
            return;
        case Permission::Denied:
            completion(false);
            return;
        case Permission::Undetermined:
            foundation::RunLoop::main().schedule(0.0, [completion] {
                permission() = Permission::Granted;
                completion(true);
            });
            return;
    }
}

void AudioSession::setRecordPermission(Permission value) { permission() = value; }

AudioSession::Permission AudioSession::recordPermission() { return permission(); }

}  // namespace av
