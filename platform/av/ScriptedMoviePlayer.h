#pragma once
// A movie player that tests drive: it records what the page asked of it and reports the states,
// durations, positions, pictures and endings that the test scripts, without media or sound. Its
// own operations behave as a player's would: play reports "playing", pause "paused", stop
// "stopped" and rewinds. Owned by the component under test; the test keeps a shared pointer.

#include "platform/av/MoviePlayerBackend.h"

#include <QImage>

namespace av {

class ScriptedMoviePlayer : public MoviePlayerBackend {
  public:
    void setContentURL(const QUrl& url) override;
    [[nodiscard]] QUrl contentURL() const override { return url_; }
    void prepareToPlay() override { ++prepareCount_; }
    void play() override;
    void pause() override;
    void stop() override;

    [[nodiscard]] PlaybackState playbackState() const override { return state_; }
    [[nodiscard]] LoadStates loadState() const override { return loadState_; }
    [[nodiscard]] double duration() const override { return duration_; }
    [[nodiscard]] double currentPlaybackTime() const override { return position_; }
    void setCurrentPlaybackTime(double seconds) override;
    [[nodiscard]] bool isReadyForDisplay() const override { return readyForDisplay_; }
    [[nodiscard]] double playableDuration() const override { return playable_; }

    // Script -----------------------------------------------------------------------------------
    /// Moves to a playback state and reports it (when it changed).
    void setState(PlaybackState state);
    /// Sets the load-state flags and reports them (when they changed).
    void setLoadState(LoadStates state);
    /// Makes the duration known and reports it; 0 is a live stream.
    void setDuration(double seconds);
    /// How many seconds from the start are loaded (reported by nothing: pages ask).
    void setPlayableDuration(double seconds) { playable_ = seconds; }
    /// Moves the position forward while playing, stopping at the duration when one is known.
    void advanceTime(double seconds);
    /// Shows a picture: the view gets the frame, and the player becomes ready for display.
    void showFrame(const QImage& frame);
    /// The movie ends: "stopped", then the finish with the reason.
    void finish(FinishReason reason = FinishReason::PlaybackEnded);
    /// The movie fails: "stopped", then the finish with reason "error" and the error.
    void fail(const MoviePlayerError& error);

    // Record -----------------------------------------------------------------------------------
    [[nodiscard]] int playCount() const { return playCount_; }
    [[nodiscard]] int pauseCount() const { return pauseCount_; }
    [[nodiscard]] int stopCount() const { return stopCount_; }
    [[nodiscard]] int prepareCount() const { return prepareCount_; }

  private:
    QUrl url_;
    PlaybackState state_ = PlaybackState::Stopped;
    LoadStates loadState_ = LoadState::kUnknown;
    double duration_ = 0;
    double position_ = 0;
    double playable_ = 0;
    bool readyForDisplay_ = false;
    int playCount_ = 0;
    int pauseCount_ = 0;
    int stopCount_ = 0;
    int prepareCount_ = 0;
};

}  // namespace av
