#pragma once
// The lock screen's "now playing" information and the remote-control events (headset buttons,
// the lock screen's and the desktop's media keys). The now-playing information is kept here and
// read by tests and the automation interface; events come from `send` (the automation
// interface, tests). One receiver at a time gets the events, and only between
// `beginReceivingRemoteControlEvents` and `endReceivingRemoteControlEvents`.

#include "platform/foundation/Dict.h"

#include <QImage>

#include <functional>
#include <memory>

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

class RemoteControl {
  public:
    static RemoteControl& shared();

    /// The information shown on the lock screen; empty shows nothing.
    void setNowPlayingInfo(const foundation::Dict& info);
    [[nodiscard]] const foundation::Dict& nowPlayingInfo() const { return info_; }

    void beginReceivingRemoteControlEvents() { receiving_ = true; }
    void endReceivingRemoteControlEvents() { receiving_ = false; }
    [[nodiscard]] bool isReceiving() const { return receiving_; }

    /// The object that gets the events (the first responder that wants them) while it lives.
    void setReceiver(std::weak_ptr<void> owner, std::function<void(int subtype)> handler);
    /// Delivers one event; whether a receiver took it.
    bool send(int subtype);

  private:
    foundation::Dict info_;
    bool receiving_ = false;
    std::weak_ptr<void> owner_;
    std::function<void(int)> handler_;
};

}  // namespace av
