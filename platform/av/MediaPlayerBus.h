#pragma once
// The desktop's media-player interface: the remote-control events and the now-playing
// information on the D-Bus session bus as an MPRIS 2 player (name "org.mpris.MediaPlayer2.
// zovelle.instance<pid>", object /org/mpris/MediaPlayer2). Play, Pause, PlayPause, Stop, Next
// and Previous reach `RemoteControl::send` as the platform's event subtypes; Metadata (title,
// artwork) and PlaybackStatus follow `RemoteControl`'s now-playing information and playing
// state, with a PropertiesChanged signal at each change. Owned by `RemoteControl`.

#include <QDBusConnection>

#include <memory>

class QObject;

namespace av {

class MediaPlayerBus {
  public:
    /// The interface registered on `connection`; null when it is not connected or the name or
    /// the object cannot be had.
    [[nodiscard]] static std::unique_ptr<MediaPlayerBus> registerOn(
        const QDBusConnection& connection);
    /// Whether this process has a session bus (its address is set, or the user's bus socket
    /// exists); nothing starts one.
    [[nodiscard]] static bool sessionBusExists();

    /// Gives the name and the object back.
    ~MediaPlayerBus();
    MediaPlayerBus(const MediaPlayerBus&) = delete;
    MediaPlayerBus& operator=(const MediaPlayerBus&) = delete;

    [[nodiscard]] const QString& serviceName() const { return serviceName_; }
    /// Tells the desktop that the now-playing information or the playing state changed.
    void changed();

  private:
    MediaPlayerBus(QDBusConnection connection, QString serviceName, std::unique_ptr<QObject> host);

    QDBusConnection connection_;
    QString serviceName_;
    std::unique_ptr<QObject> host_;
};

}  // namespace av
