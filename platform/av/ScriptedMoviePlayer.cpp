/*
 * Stands in for a movie player without any clock or media: playback calls are counted and change
 * the state, and script calls supply the rest. Changes of playback state, load state and readiness
 * are reported only when the value differs, while a duration or a finish is reported on each call.
 */
#include "platform/av/ScriptedMoviePlayer.h"

#include <algorithm>

namespace av {

void ScriptedMoviePlayer::setContentURL(const QUrl& url) {
    url_ = url;
    duration_ = 0;
    position_ = 0;
    setLoadState(LoadState::kUnknown);
    if (readyForDisplay_) {
        readyForDisplay_ = false;
        reportReadyForDisplayChange();
    }
}

void ScriptedMoviePlayer::play() {
    ++playCount_;
    setState(PlaybackState::Playing);
}

void ScriptedMoviePlayer::pause() {
    ++pauseCount_;
    setState(PlaybackState::Paused);
}

void ScriptedMoviePlayer::stop() {
    ++stopCount_;
    position_ = 0;
    setState(PlaybackState::Stopped);
}

void ScriptedMoviePlayer::setCurrentPlaybackTime(double seconds) {
    // With a duration of 10, 12 becomes 10 and -3 becomes 0; with a duration of 0 only the lower
    // bound holds.
    position_ = duration_ > 0 ? std::clamp(seconds, 0.0, duration_) : std::max(0.0, seconds);
}

void ScriptedMoviePlayer::setState(PlaybackState state) {
    if (state == state_) return;
    // Stored before the report, so that a listener asking back sees the new state.
    state_ = state;
    reportPlaybackStateChange();
}

void ScriptedMoviePlayer::setLoadState(LoadStates state) {
    if (state == loadState_) return;
    loadState_ = state;
    reportLoadStateChange();
}

void ScriptedMoviePlayer::setDuration(double seconds) {
    duration_ = std::max(0.0, seconds);
    reportDurationAvailable();
}

void ScriptedMoviePlayer::advanceTime(double seconds) {
    if (state_ != PlaybackState::Playing) return;
    setCurrentPlaybackTime(position_ + seconds);
}

void ScriptedMoviePlayer::showFrame(const QImage& frame) {
    view()->setFrameImage(frame);
    if (!readyForDisplay_) {
        readyForDisplay_ = true;
        reportReadyForDisplayChange();
    }
}

void ScriptedMoviePlayer::finish(FinishReason reason) {
    // Reports nothing when already stopped, but the finish still follows. Unlike `stop`, this
    // keeps the position and the stop count.
    setState(PlaybackState::Stopped);
    reportFinish(reason);
}

void ScriptedMoviePlayer::fail(const MoviePlayerError& error) {
    setState(PlaybackState::Stopped);
    reportFinish(FinishReason::PlaybackError, error);
}

}  // namespace av
