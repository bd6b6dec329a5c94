#pragma once
// Short sounds from the application's resources (resources/sounds), played through the media
// engine with a sound output. Where the machine has no sound device the engine's output falls
// back to a silent sink that keeps the sound's time, so a sound still plays and ends. Nothing
// here waits on the main thread: the media engine is loaded ahead on a worker thread
// (`av::engine::loadAhead`), and preparing and playing hand the work to the engine's own thread.
// Owned by whoever plays the sound.

#include <QString>

#include <memory>

namespace av {

namespace engine {
class Player;
}

class SoundPlayer {
  public:
    /// A player for the file; null when the file cannot be read or the media engine is not
    /// loaded (yet: this starts loading it ahead).
    [[nodiscard]] static std::unique_ptr<SoundPlayer> create(const QString& path);
    /// The path of a sound resource by its file name with extension; empty when there is none.
    [[nodiscard]] static QString resourcePath(const QString& fileName);

    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    /// Loads the sound ahead, so that `play` starts at once; false when it cannot be loaded.
    bool prepareToPlay();
    /// Starts the sound from its beginning (or goes on when paused); false when it cannot play.
    bool play();
    [[nodiscard]] bool isPlaying() const { return playing_; }
    /// How often the sound was started, for tests.
    [[nodiscard]] int playCount() const { return plays_; }

  private:
    SoundPlayer(const QString& path, std::unique_ptr<engine::Player> player);

    QString path_;
    std::unique_ptr<engine::Player> player_;
    bool prepared_ = false;
    bool failed_ = false;
    bool playing_ = false;
    int plays_ = 0;
};

/// The system sound that makes the phone vibrate.
inline constexpr unsigned kSystemSoundVibrate = 4095;

/// Plays a system sound by its id; this machine has no vibrator, so the vibration is only
/// counted (and logged).
void playSystemSound(unsigned soundId);
/// How many system sounds of the id were played, for tests.
[[nodiscard]] int systemSoundCount(unsigned soundId);

}  // namespace av
