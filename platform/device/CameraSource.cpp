#include "platform/device/CameraSource.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

#include <QElapsedTimer>
#include <QImageReader>
#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>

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
    std::unique_ptr<QMediaPlayer> media;
    std::unique_ptr<QVideoSink> sink;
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
    player->media = std::make_unique<QMediaPlayer>();
    player->sink = std::make_unique<QVideoSink>();
    player->media->setVideoSink(player->sink.get());
    player->media->setLoops(QMediaPlayer::Infinite);
    player->media->setSource(QUrl::fromLocalFile(path));
    QObject::connect(player->sink.get(), &QVideoSink::videoFrameChanged, player->sink.get(),
                     [this](const QVideoFrame& frame) {
                         if (!player_ || (player_->sinceFrame.isValid() &&
                                          player_->sinceFrame.elapsed() < kFrameInterval * 1000)) {
                             return;
                         }
                         player_->sinceFrame.start();
                         deliver(frame.toImage());
                     });
    handler_ = std::move(handler);
    player_ = std::move(player);
    player_->media->play();
    return true;
}

void CameraSource::stop() {
    if (player_ && player_->media) player_->media->stop();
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
