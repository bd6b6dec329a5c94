#pragma once
// What a movie player offers the pages: a content URL, play, pause and stop, the playback and
// load states, duration and position, a view that shows the picture, and the reports of state
// changes and of the end of a movie. Each report goes to the player's callback and is posted on
// the default notification centre with the player as sender. The Qt player (`MoviePlayer`) and
// the scripted player of tests (`ScriptedMoviePlayer`) implement it; pages see only this
// interface. Owned by the component that embeds it.

#include "platform/av/MoviePlayerView.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace av {

enum class PlaybackState {
    Stopped = 0,
    Playing = 1,
    Paused = 2,
    Interrupted = 3,
    SeekingForward = 4,
    SeekingBackward = 5,
};

/// Load-state flags; combine with `|`.
namespace LoadState {
constexpr unsigned kUnknown = 0;
constexpr unsigned kPlayable = 1;
constexpr unsigned kPlaythroughOK = 2;
constexpr unsigned kStalled = 4;
}  // namespace LoadState
using LoadStates = unsigned;

enum class FinishReason {
    PlaybackEnded = 0,
    PlaybackError = 1,
    /// The player's own controls closed the movie; with the controls off only a scripted player
    /// reports it.
    UserExited = 2,
};

/// Why a movie could not play, classified by what happened to its URL.
struct MoviePlayerError {
    enum class Kind {
        HostNotFound,       ///< the host name does not resolve (code -1003)
        ConnectionRefused,  ///< nothing listens there (code -1004)
        NotFound,           ///< HTTP 404, or a missing local file
        HttpStatus,         ///< another HTTP failure status (code = the status)
        TimedOut,           ///< no answer in time (code -1001)
        NotConnected,       ///< no network (code -1009)
        Unsupported,        ///< the resource is there but is no stream the player can play
        Other,              ///< anything else (code = the network error code)
    };
    Kind kind = Kind::Other;
    int code = 0;
    QString description;  ///< for the log

    /// True when trying again cannot help: the content itself cannot be played.
    [[nodiscard]] bool isPermanent() const { return kind == Kind::Unsupported; }
    /// The kind as a short word ("host-not-found", "http-404"...), for logs and tests.
    [[nodiscard]] QString kindName() const;
};

/// Notification names and user-info keys of the reports, posted with the player as sender.
inline const QString kPlaybackStateDidChangeNotification =
    QStringLiteral("MPMoviePlayerPlaybackStateDidChangeNotification");
inline const QString kLoadStateDidChangeNotification =
    QStringLiteral("MPMoviePlayerLoadStateDidChangeNotification");
inline const QString kReadyForDisplayDidChangeNotification =
    QStringLiteral("MPMoviePlayerReadyForDisplayDidChangeNotification");
inline const QString kDurationAvailableNotification =
    QStringLiteral("MPMovieDurationAvailableNotification");
inline const QString kPlaybackDidFinishNotification =
    QStringLiteral("MPMoviePlayerPlaybackDidFinishNotification");
/// The finish reason (int) in the finish notification's user info.
inline const QString kPlaybackDidFinishReasonKey =
    QStringLiteral("MPMoviePlayerPlaybackDidFinishReasonUserInfoKey");
/// The error in the finish notification's user info: {"kind", "code", "description"}.
inline const QString kPlaybackDidFinishErrorKey = QStringLiteral("error");

class MoviePlayerBackend {
  public:
    using Factory = std::function<std::shared_ptr<MoviePlayerBackend>()>;

    MoviePlayerBackend();
    virtual ~MoviePlayerBackend();
    MoviePlayerBackend(const MoviePlayerBackend&) = delete;
    MoviePlayerBackend& operator=(const MoviePlayerBackend&) = delete;

    /// A new player: the Qt player unless a factory is installed.
    [[nodiscard]] static std::shared_ptr<MoviePlayerBackend> create();
    /// Installs the factory `create` uses (tests install scripted players); empty restores Qt.
    static void setFactory(Factory factory);

    // Playback ---------------------------------------------------------------------------------
    /// Takes a new movie; it does not start playing.
    virtual void setContentURL(const QUrl& url) = 0;
    [[nodiscard]] virtual QUrl contentURL() const = 0;
    /// Starts loading the movie so that play starts sooner.
    virtual void prepareToPlay() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    /// Stops playback; the position goes back to the start.
    virtual void stop() = 0;

    [[nodiscard]] virtual PlaybackState playbackState() const = 0;
    [[nodiscard]] virtual LoadStates loadState() const = 0;
    /// Seconds; 0 until known, and for live streams.
    [[nodiscard]] virtual double duration() const = 0;
    /// Seconds from the start, never past the duration when one is known.
    [[nodiscard]] virtual double currentPlaybackTime() const = 0;
    virtual void setCurrentPlaybackTime(double seconds) = 0;
    /// Whether a picture of the movie has been shown.
    [[nodiscard]] virtual bool isReadyForDisplay() const = 0;
    /// Seconds of the movie loaded from its start, as far as the media engine reports them; 0
    /// before the duration is known. A source that reports no range counts as loaded once the
    /// movie will play through.
    [[nodiscard]] virtual double playableDuration() const = 0;

    /// The view that shows the picture; the page places it.
    [[nodiscard]] const std::shared_ptr<MoviePlayerView>& view() const { return view_; }

    // Reports ----------------------------------------------------------------------------------
    std::function<void()> onPlaybackStateChange;
    std::function<void()> onLoadStateChange;
    std::function<void()> onReadyForDisplayChange;
    std::function<void()> onDurationAvailable;
    /// The movie ended, failed (with the error) or was closed.
    std::function<void(FinishReason, const std::optional<MoviePlayerError>&)> onFinish;

  protected:
    /// Each calls the callback, then posts the notification.
    void reportPlaybackStateChange();
    void reportLoadStateChange();
    void reportReadyForDisplayChange();
    void reportDurationAvailable();
    void reportFinish(FinishReason reason, const std::optional<MoviePlayerError>& error = {});

  private:
    std::shared_ptr<MoviePlayerView> view_;
};

}  // namespace av
