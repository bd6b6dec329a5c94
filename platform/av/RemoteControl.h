#pragma once
// The lock screen's "now playing" information and the remote-control events (headset buttons,
// the lock screen's and the desktop's media keys). While events are received and the process
// has a D-Bus session bus, the desktop's media-player interface (MediaPlayerBus) shows the
// information and the playing state and sends its controls here; without a bus nothing is
// registered. Events also come from `send` (the automation interface, tests). One receiver at a
// time gets the events, and only between `beginReceivingRemoteControlEvents` and
// `endReceivingRemoteControlEvents`.

#include "platform/foundation/Dict.h"

#include <QImage>

#include <functional>
#include <memory>

class QDBusConnection;

namespace av {

/// Event subtypes, as the platform numbers them.
enum RemoteControlSubtype : int {
    kRemoteControlPlay = 100,
    kRemoteControlPause = 101,
    kRemoteControlStop = 102,
    kRemoteControlTogglePlayPause = 103,
    kRemoteControlNextTrack = 104,
    kRemoteControlPreviousTrack = 105,
};

/// Keys of the now-playing information.
inline const QString kNowPlayingTitle = QStringLiteral("title");
inline const QString kNowPlayingArtwork = QStringLiteral("artwork");  ///< a QImage

class MediaPlayerBus;

class RemoteControl {
  public:
    static RemoteControl& shared();
    ~RemoteControl();

    /// The information shown on the lock screen; empty shows nothing.
    void setNowPlayingInfo(const foundation::Dict& info);
    [[nodiscard]] const foundation::Dict& nowPlayingInfo() const { return info_; }
    /// Whether what the information names plays (the desktop shows a pause or a play control).
    void setPlaying(bool playing);
    [[nodiscard]] bool isPlaying() const { return playing_; }

    /// Starts the events, and offers the desktop's media-player interface on the session bus
    /// where there is one.
    void beginReceivingRemoteControlEvents();
    /// Ends the events and withdraws the media-player interface.
    void endReceivingRemoteControlEvents();
    [[nodiscard]] bool isReceiving() const { return receiving_; }
    /// Offers the media-player interface on that bus from now until the events end (tests use a
    /// private bus); whether it is registered there.
    bool registerOnBus(const QDBusConnection& connection);
    [[nodiscard]] bool isOnBus() const { return bus_ != nullptr; }

    /// The object that gets the events (the first responder that wants them) while it lives.
    void setReceiver(std::weak_ptr<void> owner, std::function<void(int subtype)> handler);
    /// Delivers one event; whether a receiver took it.
    bool send(int subtype);

  private:
    RemoteControl();
    void changed();

    foundation::Dict info_;
    bool playing_ = false;
    bool receiving_ = false;
    std::unique_ptr<MediaPlayerBus> bus_;
    std::weak_ptr<void> owner_;
    std::function<void(int)> handler_;
};

}  // namespace av
