// The media engine's module (libzovelle_av.so): the players on QMediaPlayer, behind the
// abstract classes of platform/av/MediaEngine.h. Needs no symbol of the program that opens it.

#include "platform/av/MediaEngine.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QObject>
#include <QVideoFrame>
#include <QVideoSink>

namespace av::engine {
namespace {

class VideoFrame final : public Frame {
  public:
    explicit VideoFrame(QVideoFrame frame) : frame_(std::move(frame)) {}
    [[nodiscard]] QImage toImage() const override { return frame_.toImage(); }

  private:
    QVideoFrame frame_;
};

MediaStatus statusOf(QMediaPlayer::MediaStatus status) {
    switch (status) {
        case QMediaPlayer::NoMedia:
            return MediaStatus::NoMedia;
        case QMediaPlayer::LoadingMedia:
            return MediaStatus::Loading;
        case QMediaPlayer::LoadedMedia:
            return MediaStatus::Loaded;
        case QMediaPlayer::StalledMedia:
            return MediaStatus::Stalled;
        case QMediaPlayer::BufferingMedia:
            return MediaStatus::Buffering;
        case QMediaPlayer::BufferedMedia:
            return MediaStatus::Buffered;
        case QMediaPlayer::EndOfMedia:
            return MediaStatus::EndOfMedia;
        case QMediaPlayer::InvalidMedia:
            break;
    }
    return MediaStatus::Invalid;
}

class QtPlayer final : public Player {
  public:
    QtPlayer(PlayerEvents events, bool withSound)
        : context_(std::make_unique<QObject>()),
          player_(std::make_unique<QMediaPlayer>()),
          sink_(std::make_unique<QVideoSink>()) {
        if (withSound) {
            audio_ = std::make_unique<QAudioOutput>();
            player_->setAudioOutput(audio_.get());
        }
        player_->setVideoSink(sink_.get());
        QObject* const context = context_.get();
        if (events.mediaStatusChanged) {
            QObject::connect(player_.get(), &QMediaPlayer::mediaStatusChanged, context,
                             [changed = events.mediaStatusChanged] { changed(); });
        }
        if (events.playbackStateChanged) {
            QObject::connect(player_.get(), &QMediaPlayer::playbackStateChanged, context,
                             [changed = events.playbackStateChanged] { changed(); });
        }
        if (events.durationChanged) {
            QObject::connect(player_.get(), &QMediaPlayer::durationChanged, context,
                             [changed = events.durationChanged](qint64 ms) { changed(ms); });
        }
        if (events.failed) {
            QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, context,
                             [failed = events.failed](QMediaPlayer::Error error, const QString&) {
                                 if (error != QMediaPlayer::NoError) {
                                     failed(error == QMediaPlayer::FormatError);
                                 }
                             });
        }
        if (events.frame) {
            // Frames may come from the pipeline's thread: the handler is called there, or on
            // the context's thread (the main one) through its event queue.
            QObject::connect(
                sink_.get(), &QVideoSink::videoFrameChanged, context,
                [handler = events.frame](const QVideoFrame& frame) {
                    if (frame.isValid()) handler(std::make_shared<VideoFrame>(frame));
                },
                events.framesOnMainThread ? Qt::AutoConnection : Qt::DirectConnection);
        }
    }

    ~QtPlayer() override {
        stopEvents();
        player_->stop();
        player_.reset();
    }

    void setSource(const QUrl& url) override { player_->setSource(url); }
    void play() override { player_->play(); }
    void pause() override { player_->pause(); }
    void stop() override { player_->stop(); }
    void loopForever() override { player_->setLoops(QMediaPlayer::Infinite); }
    [[nodiscard]] qint64 position() const override { return player_->position(); }
    void setPosition(qint64 milliseconds) override { player_->setPosition(milliseconds); }
    [[nodiscard]] MediaStatus mediaStatus() const override {
        return statusOf(player_->mediaStatus());
    }
    [[nodiscard]] PlaybackState playbackState() const override {
        switch (player_->playbackState()) {
            case QMediaPlayer::PlayingState:
                return PlaybackState::Playing;
            case QMediaPlayer::PausedState:
                return PlaybackState::Paused;
            case QMediaPlayer::StoppedState:
                break;
        }
        return PlaybackState::Stopped;
    }
    void stopEvents() override {
        if (!context_) return;
        QObject::disconnect(sink_.get(), nullptr, context_.get(), nullptr);
        context_.reset();  // no signal reaches the events from here on
    }

  private:
    std::unique_ptr<QObject> context_;  // receives Qt's signals; gone before the player parts
    std::unique_ptr<QMediaPlayer> player_;
    std::unique_ptr<QAudioOutput> audio_;
    std::unique_ptr<QVideoSink> sink_;
};

class QtEngine final : public Engine {
  public:
    std::unique_ptr<Player> createPlayer(PlayerEvents events, bool withSound) override {
        return std::make_unique<QtPlayer>(std::move(events), withSound);
    }
};

}  // namespace
}  // namespace av::engine

extern "C" __attribute__((visibility("default"))) av::engine::Engine* zovelle_media_engine(
    int interfaceVersion) {
    if (interfaceVersion != av::engine::kInterfaceVersion) return nullptr;
    static av::engine::QtEngine engine;
    return &engine;
}
