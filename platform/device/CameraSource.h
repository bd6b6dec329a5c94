#pragma once
// The camera as a source of frames. Where the machine has no camera, the stand-in plays a file
// instead: an image (the same picture at about ten frames a second, on the run loop's clock) or a
// movie (its frames as they are decoded, looped). The file comes from `setSource`, which the
// application calls with its settings and tests call directly. Owned by the page that scans.

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

namespace device {

class CameraSource {
  public:
    using FrameHandler = std::function<void(const QImage& frame)>;

    /// Seconds between two frames of an image source.
    static constexpr double kFrameInterval = 0.1;

    CameraSource();
    ~CameraSource();
    CameraSource(const CameraSource&) = delete;
    CameraSource& operator=(const CameraSource&) = delete;

    /// Chooses the file every camera plays from its next start (empty: no camera).
    static void setSource(const QString& path);
    [[nodiscard]] static QString source();

    /// Starts delivering frames to the handler; returns false when there is no camera (no
    /// source, or a file that cannot be read).
    bool start(FrameHandler handler);
    /// Stops the frames; no handler call comes after it returns.
    void stop();
    [[nodiscard]] bool isRunning() const;

  private:
    struct Player;
    void deliver(const QImage& frame);

    FrameHandler handler_;
    std::unique_ptr<Player> player_;
};

}  // namespace device
