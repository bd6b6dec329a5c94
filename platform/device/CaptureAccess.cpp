/*
 * Takes a camera or microphone to be present when its configured file is readable, and gives that
 * same result as the answer to an access request.
 */
#include "platform/device/CaptureAccess.h"

#include "platform/device/CameraSource.h"
#include "platform/device/MicrophoneSource.h"
#include "platform/foundation/RunLoop.h"

#include <QFileInfo>

namespace device {

bool CaptureAccess::hasDevice(MediaType type) {
    const QString file =
        type == MediaType::Video ? CameraSource::source() : MicrophoneSource::source();
    return !file.isEmpty() && QFileInfo(file).isReadable();
}

void CaptureAccess::requestAccess(MediaType type, std::function<void(bool granted)> completion) {
    if (!completion) return;
    // Settled at the call; a source changed before the completion runs does not alter it.
    const bool granted = hasDevice(type);
    foundation::RunLoop::main().schedule(
        0.0, [completion = std::move(completion), granted] { completion(granted); });
}

}  // namespace device
