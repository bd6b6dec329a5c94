/*
 * Puts a host object with two adaptors on the bus, one for the application and one for the player.
 * Calls from the desktop go through the player adaptor to `RemoteControl`, and property reads are
 * answered from its current state. In the other direction, `changed` first lets the host take over
 * the new information and then broadcasts it. The host keeps only what `RemoteControl` does not
 * have: a track number and the artwork's file.
 */
#include "platform/av/MediaPlayerBus.h"

#include "platform/av/RemoteControl.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace av {
namespace {

const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

// The object the two interfaces hang on; it keeps the artwork of the current information in a
// file, since the desktop takes pictures by address.
class BusHost : public QObject {
  public:
    // The last artwork file goes with the host, so an orderly end leaves no picture in the
    // temporary directory.
    ~BusHost() override { removeArtwork(); }

    [[nodiscard]] static QString playbackStatus() {
        const RemoteControl& remote = RemoteControl::shared();
        // Empty information counts as stopped, whatever the playing flag says; the flag only
        // chooses between Playing and Paused.
        if (remote.nowPlayingInfo().isEmpty()) return QStringLiteral("Stopped");
        return remote.isPlaying() ? QStringLiteral("Playing") : QStringLiteral("Paused");
    }

    [[nodiscard]] QVariantMap metadata() const {
        const foundation::Dict& info = RemoteControl::shared().nowPlayingInfo();
        // With nothing to show, the track id is the one MPRIS reserves for "no track", and title
        // and artwork are left out.
        if (info.isEmpty())
            return {
                {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(kNoTrack))}};
        QVariantMap map{{QStringLiteral("mpris:trackid"),
                         QVariant::fromValue(
                             QDBusObjectPath(QStringLiteral("/org/zovelle/track/%1").arg(track_)))},
                        {QStringLiteral("xesam:title"), info.value(kNowPlayingTitle).toString()}};
        if (!artwork_.isEmpty())
            map.insert(QStringLiteral("mpris:artUrl"), QUrl::fromLocalFile(artwork_).toString());
        return map;
    }

    // Takes the current information: new information is a new track, with its artwork in a
    // file of its own.
    void update() {
        const foundation::Dict& info = RemoteControl::shared().nowPlayingInfo();
        // Pausing or resuming with the same information stops here, so the track keeps its id and
        // its artwork file.
        if (info == shown_) return;
        shown_ = info;
        // The number goes into both the track id and the file name: the third track is
        // /org/zovelle/track/3 with a picture ending in -3.png. Each new picture therefore has a
        // new address, and a desktop that caches by address does not show the old one.
        ++track_;
        // Must come before the early return below: information without a picture then leaves
        // `artwork_` empty, and `metadata` gives no address.
        removeArtwork();
        const QImage image = info.value(kNowPlayingArtwork).value<QImage>();
        if (image.isNull()) return;
        const QString path = QDir::temp().filePath(QStringLiteral("zovelle-now-playing-%1-%2.png")
                                                       .arg(QCoreApplication::applicationPid())
                                                       .arg(track_));
        // Set only after a successful save, so the address handed out does not point to a file
        // that could not be written.
        if (image.save(path, "PNG")) artwork_ = path;
    }

  private:
    void removeArtwork() {
        if (!artwork_.isEmpty()) QFile::remove(artwork_);
        artwork_.clear();
    }

    foundation::Dict shown_;
    quint64 track_ = 0;
    QString artwork_;
};

void send(int subtype) {
    (void)RemoteControl::shared().send(subtype);
}

// org.mpris.MediaPlayer2: the application itself, which is neither raised nor quit from outside.
class RootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ no)
    Q_PROPERTY(bool CanRaise READ no)
    Q_PROPERTY(bool HasTrackList READ no)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QStringList SupportedUriSchemes READ none)
    Q_PROPERTY(QStringList SupportedMimeTypes READ none)

  public:
    explicit RootAdaptor(BusHost* host) : QDBusAbstractAdaptor(host) {}
    [[nodiscard]] bool no() const { return false; }
    [[nodiscard]] QString identity() const { return QStringLiteral("Zovelle"); }
    [[nodiscard]] QStringList none() const { return {}; }

  public slots:
    void Raise() {}
    void Quit() {}
};

// org.mpris.MediaPlayer2.Player: the controls, as remote-control events, and what plays. Live
// streams: no seeking, no position, no addresses opened from outside.
class PlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ one)
    Q_PROPERTY(double MinimumRate READ one)
    Q_PROPERTY(double MaximumRate READ one)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ one)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ yes)
    Q_PROPERTY(bool CanGoPrevious READ yes)
    Q_PROPERTY(bool CanPlay READ yes)
    Q_PROPERTY(bool CanPause READ yes)
    Q_PROPERTY(bool CanSeek READ no)
    Q_PROPERTY(bool CanControl READ yes)

  public:
    explicit PlayerAdaptor(BusHost* host) : QDBusAbstractAdaptor(host), host_(host) {}
    [[nodiscard]] QString playbackStatus() const { return BusHost::playbackStatus(); }
    [[nodiscard]] QVariantMap metadata() const { return host_->metadata(); }
    // Serves Rate, its two limits and Volume alike. Equal limits tell the desktop that the speed
    // cannot be changed.
    [[nodiscard]] double one() const { return 1.0; }
    [[nodiscard]] qlonglong position() const { return 0; }
    [[nodiscard]] bool yes() const { return true; }
    [[nodiscard]] bool no() const { return false; }

  public slots:
    void Next() { send(kRemoteControlNextTrack); }
    void Previous() { send(kRemoteControlPreviousTrack); }
    void Pause() { send(kRemoteControlPause); }
    void PlayPause() { send(kRemoteControlTogglePlayPause); }
    void Stop() { send(kRemoteControlStop); }
    void Play() { send(kRemoteControlPlay); }
    // The empty slots still answer: a client that calls them gets a reply and not an
    // unknown-method error.
    void Seek(qlonglong) {}
    void SetPosition(const QDBusObjectPath&, qlonglong) {}
    void OpenUri(const QString&) {}

  signals:
    void Seeked(qlonglong position);

  private:
    BusHost* host_;
};

}  // namespace

std::unique_ptr<MediaPlayerBus> MediaPlayerBus::registerOn(const QDBusConnection& connection) {
    if (!connection.isConnected()) return nullptr;
    const QString name = QStringLiteral("org.mpris.MediaPlayer2.zovelle.instance%1")
                             .arg(QCoreApplication::applicationPid());
    auto host = std::make_unique<BusHost>();
    // The adaptors are children of the host, which deletes them; `ExportAdaptors` finds them
    // through it. So they are made before the object is registered.
    new RootAdaptor(host.get());
    new PlayerAdaptor(host.get());
    QDBusConnection bus = connection;
    // The object is registered before the name, so that a client that sees the name appear can
    // already reach the player.
    if (!bus.registerObject(kObjectPath, host.get(), QDBusConnection::ExportAdaptors))
        return nullptr;
    if (!bus.registerService(name)) {
        // The host is destroyed on return, so its path is taken off the bus first.
        bus.unregisterObject(kObjectPath);
        return nullptr;
    }
    // Takes in information set before the bus was connected.
    static_cast<BusHost*>(host.get())->update();
    // The constructor is private, which rules out `std::make_unique`.
    return std::unique_ptr<MediaPlayerBus>(new MediaPlayerBus(bus, name, std::move(host)));
}

bool MediaPlayerBus::sessionBusExists() {
    // An address in the environment is enough and is not tried out. Otherwise the socket is looked
    // for: a runtime directory of /run/user/1000 gives /run/user/1000/bus.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

MediaPlayerBus::MediaPlayerBus(QDBusConnection connection, QString serviceName,
                               std::unique_ptr<QObject> host)
    : connection_(std::move(connection)),
      serviceName_(std::move(serviceName)),
      host_(std::move(host)) {}

MediaPlayerBus::~MediaPlayerBus() {
    // Undone in the reverse order of registration: the name goes first, then the path. The host is
    // a member and outlives this body, so the path never refers to a dead object.
    connection_.unregisterService(serviceName_);
    connection_.unregisterObject(kObjectPath);
}

void MediaPlayerBus::changed() {
    // `registerOn` is the only caller of the constructor and passes a `BusHost`, which makes this
    // cast valid.
    auto* host = static_cast<BusHost*>(host_.get());
    // Has to precede `metadata` below, or the signal would carry the previous track's number and
    // artwork.
    host->update();
    // Qt's adaptors do not send this standard signal themselves, so it is built by hand. Its
    // arguments are the interface, the changed properties with their values, and the names of
    // properties to be read again; that last list is empty because both values are sent along.
    QDBusMessage signal =
        QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    signal << kPlayerInterface
           << QVariantMap{{QStringLiteral("Metadata"), host->metadata()},
                          {QStringLiteral("PlaybackStatus"), BusHost::playbackStatus()}}
           << QStringList();
    connection_.send(signal);
}

}  // namespace av

#include "MediaPlayerBus.moc"
