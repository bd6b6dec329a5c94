#pragma once
// The movie player on the media engine (GStreamer's playbin, in a module opened by the
// first player): always with a sound output, frames taken from a video sink and drawn into the
// player's view. The engine's media statuses map to load
// states (buffered = playthrough OK), the end of the media to a finish with reason "ended", and
// a playback failure to a finish with reason "error" and an error classified by probing the URL
// with the HTTP client (the pipeline only says that its source failed). Taking another movie or
// stopping never waits for the pipeline of the one before: the engine takes it down elsewhere. Live
// streams report duration 0. Frames are converted to images on a thread of their own (the latest
// frame wins when conversion falls behind), so that the main thread only draws them. Owned by the
// component that embeds it.

#include "platform/av/MediaEngine.h"
#include "platform/av/MoviePlayerBackend.h"

#include <QImage>

#include <memory>

class QObject;
class QThreadPool;

namespace foundation {
class HttpTask;
}

namespace av {

class MoviePlayer : public MoviePlayerBackend {
  public:
    MoviePlayer();
    ~MoviePlayer() override;

    void setContentURL(const QUrl& url) override;
    [[nodiscard]] QUrl contentURL() const override { return url_; }
    void prepareToPlay() override;
    void play() override;
    void pause() override;
    void stop() override;

    [[nodiscard]] PlaybackState playbackState() const override { return state_; }
    [[nodiscard]] LoadStates loadState() const override { return loadState_; }
    [[nodiscard]] double duration() const override { return duration_; }
    [[nodiscard]] double currentPlaybackTime() const override;
    void setCurrentPlaybackTime(double seconds) override;
    [[nodiscard]] bool isReadyForDisplay() const override { return readyForDisplay_; }
    [[nodiscard]] double playableDuration() const override;

  private:
    void mediaStatusChanged();
    void playbackStateChanged();
    void durationChanged(qint64 milliseconds);
    struct FrameQueue;
    /// Any thread: hands a frame to the converter.
    static void frameArrived(const std::shared_ptr<FrameQueue>& queue, QThreadPool& converter,
                             const std::shared_ptr<const engine::Frame>& frame);
    /// Main thread: a converted frame.
    void frameConverted(const QImage& image, quint64 generation);
    void failed(bool formatError);
    void classified(const MoviePlayerError& error, quint64 generation);
    void setState(PlaybackState state);
    void setLoadState(LoadStates state);
    void setReadyForDisplay(bool ready);
    /// Forgets the current movie's progress: load state, picture readiness, a failure.
    void resetMovie();

    QUrl url_;
    std::unique_ptr<QObject> context_;        // receives converted frames; gone before the player
    std::unique_ptr<engine::Player> player_;  // null when the media engine cannot be loaded
    std::shared_ptr<FrameQueue> frames_;
    std::unique_ptr<QThreadPool> converter_;
    std::shared_ptr<foundation::HttpTask> probe_;
    PlaybackState state_ = PlaybackState::Stopped;
    LoadStates loadState_ = LoadState::kUnknown;
    double duration_ = 0;
    bool readyForDisplay_ = false;
    bool failed_ = false;       // a failure was seen; later error signals of it are ignored
    bool needsReload_ = false;  // the pipeline failed: the next play sets the source afresh
    quint64 generation_ = 0;    // bumped with each movie, so a late probe answer is dropped
};

}  // namespace av
