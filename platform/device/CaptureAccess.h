#pragma once
// Access to the capture devices, the camera and the microphone. This machine has neither and
// shows no prompt: a device is there, and access to it granted, when its stand-in has a readable
// file (the camera's image or movie, the microphone's WAV; see CameraSource and
// MicrophoneSource). The answer comes later from the run loop, as a person's choice would.

#include <functional>

namespace device {

class CaptureAccess {
  public:
    enum class MediaType { Video, Audio };

    /// Whether the device of that kind is there: its stand-in names a readable file.
    [[nodiscard]] static bool hasDevice(MediaType type);
    /// Asks for access to the camera (Video) or the microphone (Audio); the completion runs on
    /// the main thread with whether access is granted.
    static void requestAccess(MediaType type, std::function<void(bool granted)> completion);
};

}  // namespace device
