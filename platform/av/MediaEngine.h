#pragma once
// The line between the players and the media framework. GStreamer, with the sound libraries it
// brings, lives in a module of its own, libzovelle_av.so, opened when the
// first movie player or camera is made: a start that plays nothing never loads it. The two sides
// know each other only through the abstract classes below and one C entry point.

#include <QImage>
#include <QUrl>

#include <functional>
#include <memory>

namespace av::engine {

/// Bumped whenever a class below changes, so that a stale module is refused instead of misread.
inline constexpr int kInterfaceVersion = 3;

/// The module's entry point: `Engine* zovelle_media_engine(int interfaceVersion)`.
inline constexpr char kEntryPoint[] = "zovelle_media_engine";

/// Where the media is, as the framework reports it.
enum class MediaStatus {
    NoMedia,
    Loading,
    Loaded,
    Stalled,
    Buffering,
    Buffered,
    EndOfMedia,
    Invalid
};

enum class PlaybackState { Stopped, Playing, Paused };

/// One decoded video frame, converted to a picture on whatever thread asks.
class Frame {
  public:
    virtual ~Frame() = default;
    [[nodiscard]] virtual QImage toImage() const = 0;
};

/// What a player tells its owner, on the main thread (frames: see `framesOnMainThread`).
struct PlayerEvents {
    std::function<void()> mediaStatusChanged;
    std::function<void()> playbackStateChanged;
    std::function<void(qint64 milliseconds)> durationChanged;
    /// A playback failure; `formatError` when the resource is no stream the framework can play.
    std::function<void(bool formatError)> failed;
    /// A new video frame.
    std::function<void(const std::shared_ptr<const Frame>& frame)> frame;
    /// Frames come on the main thread (queued, dropped once the events end) instead of at once
    /// on the pipeline's thread.
    bool framesOnMainThread = false;
};

/// One media player with a video output (and a sound output where asked for). Destroying it
/// stops it; no event comes after `stopEvents` returns or the player is gone. Taking another
/// source, stopping and destroying never wait for the pipeline to stop.
class Player {
  public:
    virtual ~Player() = default;

    virtual void setSource(const QUrl& url) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    /// Plays the media again and again.
    virtual void loopForever() = 0;
    [[nodiscard]] virtual qint64 position() const = 0;
    virtual void setPosition(qint64 milliseconds) = 0;
    [[nodiscard]] virtual MediaStatus mediaStatus() const = 0;
    [[nodiscard]] virtual PlaybackState playbackState() const = 0;
    /// How much of the media is loaded, as the pipeline answers a buffering query: the end of
    /// the first loaded range as a fraction of the whole (0 to 1); negative when it cannot say.
    /// A local file, or a source read at random, is loaded as a whole.
    [[nodiscard]] virtual double bufferedFraction() const = 0;
    /// Ends the events: none is called from here on.
    virtual void stopEvents() = 0;
};

class Engine {
  public:
    /// A new player; `withSound` adds a sound output (GStreamer fails sound-only media without).
    [[nodiscard]] virtual std::unique_ptr<Player> createPlayer(PlayerEvents events,
                                                               bool withSound) = 0;
    /// Ends every player's events and takes its pipeline down, and waits until every pipeline
    /// is down: called once as the program ends, while the application object exists. Players
    /// may still be destroyed afterwards; none plays again.
    virtual void shutdown() = 0;

  protected:
    ~Engine() = default;
};

/// The media engine, loading its module on the first call; null when the module cannot be
/// loaded (the reason is logged once).
[[nodiscard]] Engine* shared();
/// Whether this process has loaded the media engine.
[[nodiscard]] bool isLoaded();
/// Loads the media engine on a worker thread, so that the main thread finds it loaded, then runs
/// `loaded` on the main thread (at once when it is loaded already). `loaded` runs also when the
/// engine cannot be loaded.
void loadAhead(std::function<void()> loaded = {});
/// Shuts the media engine down when it was loaded (see `Engine::shutdown`). Main thread.
void endEngine();

}  // namespace av::engine
