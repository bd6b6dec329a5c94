/*
 * Turns one file path, shared by all cameras in the process, into a stream of pictures for a
 * handler. `start` first asks the image reader whether it knows the file; a picture is then
 * repeated by a timer, and anything else goes to a looping media player whose frames are thinned
 * out. Both routes end in `deliver`. The handler and player are stored only once the source is
 * open, so a failed `start` leaves the camera stopped.
 */
#include "platform/device/CameraSource.h"

#include "platform/av/MediaEngine.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

#include <QElapsedTimer>
#include <QImageReader>

namespace device {

namespace {

QString& sourcePath() {
    static QString path;
    return path;
}

}  // namespace

// What plays the source: a timer over one picture, or a media player into a video sink.
struct CameraSource::Player {
    QImage picture;
    foundation::Timer timer;
    std::unique_ptr<av::engine::Player> media;
    // Invalid until the first movie frame, which therefore passes without waiting.
    QElapsedTimer sinceFrame;
};

CameraSource::CameraSource() = default;

CameraSource::~CameraSource() {
    stop();
}

void CameraSource::setSource(const QString& path) {
    sourcePath() = path;
}

QString CameraSource::source() {
    return sourcePath();
}

bool CameraSource::start(FrameHandler handler) {
    // A failed start also ends the run before it.
    stop();
    const QString path = sourcePath();
    if (path.isEmpty()) return false;
    auto player = std::make_unique<Player>();
    QImageReader reader(path);
    if (reader.canRead()) {
        player->picture = reader.read();
        if (player->picture.isNull()) {
            foundation::logLine(QStringLiteral("camera: cannot read %1").arg(path));
            return false;
        }
        handler_ = std::move(handler);
        player_ = std::move(player);
        player_->timer.start(kFrameInterval, true,
                             [this, picture = player_->picture] { deliver(picture); });
        return true;
    }
    // Anything else is taken for a movie; frames come as the player decodes them, at most
    // about ten a second.
    av::engine::Engine* const media = av::engine::shared();
    if (media == nullptr) {
        foundation::logLine(
            QStringLiteral("camera: cannot play %1 without the media engine").arg(path));
        return false;
    }
    av::engine::PlayerEvents events;
    events.framesOnMainThread = true;
    events.frame = [this](const std::shared_ptr<const av::engine::Frame>& frame) {
        // Frames that come before `player_` is set are dropped. The gap must reach 0.1 * 1000 =
        // 100 ms: with a movie frame every 40 ms, those at 40 and 80 are skipped and the one at
        // 120 passes.
        if (!player_ || (player_->sinceFrame.isValid() &&
                         player_->sinceFrame.elapsed() < kFrameInterval * 1000)) {
            return;
        }
        player_->sinceFrame.start();
        deliver(frame->toImage());
    };
    player->media = media->createPlayer(std::move(events), false);
    player->media->loopForever();
    player->media->setSource(QUrl::fromLocalFile(path));
    handler_ = std::move(handler);
    player_ = std::move(player);
    player_->media->play();
    return true;
}

void CameraSource::stop() {
    if (player_ && player_->media) {
        // The frame callback holds a bare `this`, so events end before the player is stopped and
        // destroyed.
        player_->media->stopEvents();
        player_->media->stop();
    }
    player_.reset();
    handler_ = nullptr;
}

bool CameraSource::isRunning() const {
    return player_ != nullptr;
}

void CameraSource::deliver(const QImage& frame) {
    if (!handler_ || frame.isNull()) return;
    // The handler may stop this source; keep it alive for the call.
    const FrameHandler handler = handler_;
    handler(frame);
}

}  // namespace device
