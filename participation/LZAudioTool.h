#pragma once
// The short sounds of the lottery page and the scan page: one player per sound file for the
// whole process, made on the first play (or `prepareMusic`) and reused by every later one. Class
// operations only; the players live until the process ends.

#include <QString>

#include <map>
#include <memory>

namespace av {
class SoundPlayer;
}

namespace participation {

class LZAudioTool {
  public:
    /// Plays the sound resource of that file name (with its extension): true when it plays or
    /// was already playing; false for no name, no such resource or a sound that cannot play.
    static bool playMusic(const QString& fileName);
    /// Makes and loads the player of the sound ahead of its first play; what `playMusic` would
    /// say of it, without playing.
    static bool prepareMusic(const QString& fileName);
    /// The players by file name.
    [[nodiscard]] static std::map<QString, std::unique_ptr<av::SoundPlayer>>& musicPlayers();

  private:
    static av::SoundPlayer* player(const QString& fileName);
};

}  // namespace participation
