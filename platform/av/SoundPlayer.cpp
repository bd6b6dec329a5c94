/*
 * Plays a local file through a player made by the shared media engine, and separately counts
 * system sounds by id. A sound exists only once the engine is loaded and has made it a player; its
 * source is set on the first prepare or play. Engine callbacks keep the playing and failed flags
 * up to date, and a failure is final for that sound.
 */
#include "platform/av/SoundPlayer.h"

#include "platform/av/MediaEngine.h"
#include "platform/foundation/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <map>

namespace av {

std::unique_ptr<SoundPlayer> SoundPlayer::create(const QString& path) {
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile() || !file.isReadable()) return nullptr;
    // The call that finds the engine not loaded only starts the loading, so the caller has to ask
    // again later.
    if (!engine::isLoaded()) {
        engine::loadAhead();
        return nullptr;
    }
    engine::Engine* const media = engine::shared();
    if (media == nullptr) return nullptr;
    auto sound = std::unique_ptr<SoundPlayer>(new SoundPlayer(path, nullptr));
    engine::PlayerEvents events;
    // The callbacks keep this plain pointer: the object stays at its address when the `unique_ptr`
    // moves, and the destructor stops the events before the object goes.
    SoundPlayer* const self = sound.get();
    events.playbackStateChanged = [self] {
        self->playing_ = self->player_ != nullptr &&
                         self->player_->playbackState() == engine::PlaybackState::Playing;
    };
    events.failed = [self](bool) {
        self->failed_ = true;
        self->playing_ = false;
        foundation::logLine(
            QStringLiteral("sound: %1 cannot play").arg(QFileInfo(self->path_).fileName()));
    };
    // A sound output always: GStreamer fails sound-only media without one.
    sound->player_ = media->createPlayer(std::move(events), true);
    if (!sound->player_) return nullptr;
    return sound;
}

QString SoundPlayer::resourcePath(const QString& fileName) {
    // Takes bare file names only, since a slash could lead out of the sounds folder, as in
    // "../a.wav".
    if (fileName.isEmpty() || fileName.contains(u'/') || fileName.startsWith(u'.')) return {};
    const QString path = QDir(QStringLiteral(ZOVELLE_RESOURCE_DIR "/sounds")).filePath(fileName);
    return QFileInfo(path).isFile() ? path : QString();
}

SoundPlayer::SoundPlayer(const QString& path, std::unique_ptr<engine::Player> player)
    : path_(path), player_(std::move(player)) {}

SoundPlayer::~SoundPlayer() {
    if (player_) player_->stopEvents();
}

bool SoundPlayer::prepareToPlay() {
    if (failed_ || !player_) return false;
    if (!prepared_) {
        player_->setSource(QUrl::fromLocalFile(path_));
        prepared_ = true;
    }
    // True means that the source was handed over; a file that cannot be played shows up later
    // through the `failed` callback.
    return true;
}

bool SoundPlayer::play() {
    if (!prepareToPlay()) return false;
    player_->play();
    playing_ = player_->playbackState() == engine::PlaybackState::Playing;
    ++plays_;
    return playing_;
}

namespace {
std::map<unsigned, int>& systemSounds() {
    static std::map<unsigned, int> counts;
    return counts;
}
}  // namespace

void playSystemSound(unsigned soundId) {
    // A new id starts at 0, so its first play makes the count 1.
    ++systemSounds()[soundId];
    foundation::logLine(QStringLiteral("system sound %1").arg(soundId));
}

int systemSoundCount(unsigned soundId) {
    const auto found = systemSounds().find(soundId);
    return found == systemSounds().end() ? 0 : found->second;
}

}  // namespace av
