/*
 * Plays sounds through a process-wide map of loaded players keyed by file name. Both public calls
 * go through `player`, which returns the kept entry or, on a miss, resolves the resource path,
 * then creates, prepares and stores a player. A null result at any step becomes false for the
 * caller.
 */
#include "participation/LZAudioTool.h"

#include "platform/av/SoundPlayer.h"

namespace participation {

std::map<QString, std::unique_ptr<av::SoundPlayer>>& LZAudioTool::musicPlayers() {
    // Allocated once and not deleted, so no player is destroyed during static destruction at exit.
    static auto* const players = new std::map<QString, std::unique_ptr<av::SoundPlayer>>();
    return *players;
}

av::SoundPlayer* LZAudioTool::player(const QString& fileName) {
    if (fileName.isEmpty()) return nullptr;
    auto& players = musicPlayers();
    if (const auto found = players.find(fileName); found != players.end()) {
        return found->second.get();
    }
    const QString path = av::SoundPlayer::resourcePath(fileName);
    if (path.isEmpty()) return nullptr;
    auto made = av::SoundPlayer::create(path);
    // A sound that cannot be loaded is not kept: the next play tries again.
    if (!made || !made->prepareToPlay()) return nullptr;
    // Taken before the move empties `made`; the pointer stays good while the map holds the entry.
    av::SoundPlayer* const kept = made.get();
    players.emplace(fileName, std::move(made));
    return kept;
}

bool LZAudioTool::prepareMusic(const QString& fileName) {
    return player(fileName) != nullptr;
}

bool LZAudioTool::playMusic(const QString& fileName) {
    av::SoundPlayer* const sound = player(fileName);
    if (sound == nullptr) return false;
    // A sound still running is left to finish, not restarted.
    if (sound->isPlaying()) return true;
    return sound->play();
}

}  // namespace participation
