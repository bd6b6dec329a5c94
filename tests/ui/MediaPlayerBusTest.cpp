// The desktop's media-player interface on a private session bus: its controls reach the
// remote-control receiver as the platform's events, and the now-playing information and the
// playing state show as the player's properties, with a change signal each time; leaving the
// remote controls gives the name back, and a process without a bus registers nothing.

#include "platform/av/MediaPlayerBus.h"
#include "platform/av/RemoteControl.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <functional>

namespace {

const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

// Keeps the changed properties of each PropertiesChanged signal.
class ChangeRecorder : public QObject {
    Q_OBJECT

  public:
    // One entry per signal, in the order they arrive, so back() is the newest.
    std::vector<QVariantMap> changes;

  public slots:
    // PropertiesChanged carries the interface name, then the changed properties, then the
    // invalidated names, so the map is argument 1. Taking the whole message leaves that map as a
    // QDBusArgument to be unpacked here.
    void changed(const QDBusMessage& message) {
        if (message.arguments().size() < 2) return;
        changes.push_back(
            qdbus_cast<QVariantMap>(message.arguments().at(1).value<QDBusArgument>()));
    }
};

// Runs this thread's event loop until the condition holds or the time is up. The condition is
// tested once more at the end, so one met during the last round still counts.
bool waitFor(const std::function<bool()>& done, int milliseconds = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The daemon is shared by the suite, while each test opens its own two connections to it. Player
// and desktop both live in this one thread, so neither side may block waiting for the other.
class MediaPlayerBusTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        // With no daemon the address stays empty, which is what makes SetUp skip each test.
        if (daemon.isEmpty()) return;
        daemon_ = new QProcess();
        // Staying in the foreground keeps the daemon our direct child, so terminate() reaches it.
        // Its address comes as a line on standard output, read below.
        daemon_->start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                QStringLiteral("--print-address=1")});
        if (!daemon_->waitForStarted() || !daemon_->waitForReadyRead(10000)) return;
        address_ = QString::fromUtf8(daemon_->readLine()).trimmed();
    }

    static void TearDownTestSuite() {
        if (daemon_) {
            daemon_->terminate();
            daemon_->waitForFinished(5000);
        }
        delete daemon_;
        daemon_ = nullptr;
    }

    void SetUp() override {
        if (address_.isEmpty()) GTEST_SKIP() << "no dbus-daemon to run a private bus";
        // connectToBus returns an existing connection when the name is already in use, so TearDown
        // must disconnect both names for the next test to start afresh.
        service_ = QDBusConnection::connectToBus(address_, QStringLiteral("player-side"));
        client_ = QDBusConnection::connectToBus(address_, QStringLiteral("desktop-side"));
        ASSERT_TRUE(service_.isConnected());
        ASSERT_TRUE(client_.isConnected());
        // The remote control is shared by the whole process. Clearing the information and the
        // playing state keeps one test's values out of the next, which expects "Stopped" at its
        // start.
        remote().setNowPlayingInfo({});
        remote().setPlaying(false);
        remote().setReceiver(owner_, [this](int subtype) { events_.push_back(subtype); });
        ASSERT_TRUE(remote().registerOnBus(service_));
        remote().beginReceivingRemoteControlEvents();
    }

    void TearDown() override {
        remote().endReceivingRemoteControlEvents();
        // The receiver captures this fixture, so it has to go before the fixture is destroyed.
        remote().setReceiver({}, nullptr);
        QDBusConnection::disconnectFromBus(QStringLiteral("player-side"));
        QDBusConnection::disconnectFromBus(QStringLiteral("desktop-side"));
    }

    static av::RemoteControl& remote() { return av::RemoteControl::shared(); }

    // The player's name as the desktop finds it on the bus.
    QString playerName() const {
        // This lookup may block, because the daemon that answers it is another process. Only the
        // start of the name is compared, so any suffix is accepted.
        for (const QString& name : client_.interface()->registeredServiceNames().value()) {
            if (name.startsWith(QStringLiteral("org.mpris.MediaPlayer2.zovelle"))) return name;
        }
        return {};
    }

    // A call from the desktop's side, answered while this thread also serves the player.
    QDBusMessage call(const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) const {
        QDBusMessage message =
            QDBusMessage::createMethodCall(playerName(), kPath, interface, method);
        message.setArguments(arguments);
        // The player answers from this same thread, so a blocking call would hold up its own
        // answer until the timeout. Sending asynchronously and running the event loop lets both
        // sides proceed.
        QDBusPendingCall pending = client_.asyncCall(message, 10000);
        QElapsedTimer clock;
        clock.start();
        while (!pending.isFinished() && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // After a timeout this is not a ReplyMessage, which callers check for.
        return pending.reply();
    }

    // Get wraps its value in a D-Bus variant, unwrapped here. A failed call gives an invalid
    // QVariant, so the caller's comparison fails instead of reading a missing argument.
    QVariant property(const QString& name) const {
        const QDBusMessage reply = call(QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("Get"), {kPlayer, name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    // A map nested in a variant arrives still packed as a QDBusArgument, and toMap() alone would
    // give an empty map for it.
    static QVariantMap asMap(const QVariant& value) {
        if (value.canConvert<QDBusArgument>())
            return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
        return value.toMap();
    }

    static inline QProcess* daemon_ = nullptr;
    static inline QString address_;
    QDBusConnection service_{QString()};
    QDBusConnection client_{QString()};
    std::shared_ptr<int> owner_ = std::make_shared<int>(0);
    std::vector<int> events_;
};

TEST_F(MediaPlayerBusTest, TheDesktopsControlsArriveAsRemoteControlEvents) {
    ASSERT_FALSE(playerName().isEmpty());
    const struct {
        const char* method;
        int subtype;
    } cases[] = {
        {"Play", av::kRemoteControlPlay},      {"Pause", av::kRemoteControlPause},
        {"Stop", av::kRemoteControlStop},      {"PlayPause", av::kRemoteControlTogglePlayPause},
        {"Next", av::kRemoteControlNextTrack}, {"Previous", av::kRemoteControlPreviousTrack}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        events_.clear();
        const QDBusMessage reply = call(kPlayer, QString::fromLatin1(c.method));
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // Comparing the whole list also catches a control delivered twice: "Next" must leave
        // exactly one kRemoteControlNextTrack.
        EXPECT_EQ(events_, std::vector<int>{c.subtype});
    }
    // Outside the receiving time the controls reach nobody.
    remote().endReceivingRemoteControlEvents();
    EXPECT_TRUE(playerName().isEmpty());
}

TEST_F(MediaPlayerBusTest, NowPlayingAndThePlayingStateShowAsProperties) {
    EXPECT_EQ(property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
    EXPECT_EQ(asMap(property(QStringLiteral("Metadata")))
                  .value("mpris:trackid")
                  .value<QDBusObjectPath>()
                  .path(),
              QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));

    ChangeRecorder recorder;
    ASSERT_TRUE(client_.connect(
        playerName(), kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"), &recorder, SLOT(changed(QDBusMessage))));
    QImage artwork(40, 40, QImage::Format_ARGB32);
    artwork.fill(Qt::red);
    remote().setNowPlayingInfo({{av::kNowPlayingTitle, QStringLiteral("正在播放：交通广播")},
                                {av::kNowPlayingArtwork, artwork}});
    remote().setPlaying(true);
    // One signal is expected for the information and one for the state. The newest is then checked
    // for both properties, so the signal sent for setPlaying must carry the metadata too.
    ASSERT_TRUE(waitFor([&] { return recorder.changes.size() >= 2; }));
    const QVariantMap last = recorder.changes.back();
    EXPECT_EQ(last.value("PlaybackStatus").toString(), QStringLiteral("Playing"));
    const QVariantMap metadata = asMap(last.value("Metadata"));
    EXPECT_EQ(metadata.value("xesam:title").toString(), QStringLiteral("正在播放：交通广播"));
    const QString artFile = QUrl(metadata.value("mpris:artUrl").toString()).toLocalFile();
    EXPECT_EQ(QImage(artFile).pixelColor(5, 5), QColor(Qt::red));

    // Paused: the information stays, the state follows.
    remote().setPlaying(false);
    // Not playing reads as "Paused" here because there is information; the same state without any
    // read as "Stopped" above.
    EXPECT_EQ(property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Paused"));
    EXPECT_EQ(asMap(property(QStringLiteral("Metadata"))).value("xesam:title").toString(),
              QStringLiteral("正在播放：交通广播"));
    // Information without artwork drops the old picture.
    remote().setNowPlayingInfo({{av::kNowPlayingTitle, QStringLiteral("正在播放：音乐广播")}});
    EXPECT_FALSE(asMap(property(QStringLiteral("Metadata"))).contains("mpris:artUrl"));
    // Dropping the property is not enough: the picture's file must be deleted as well.
    EXPECT_FALSE(QFileInfo::exists(artFile));
}

// Uses no fixture, so it runs even where dbus-daemon is not installed.
TEST(MediaPlayerBusWithoutBus, NothingIsRegisteredWithoutAConnectedBus) {
    // This constructor only looks up a connection by name and opens none, so the result is
    // unconnected.
    EXPECT_EQ(av::MediaPlayerBus::registerOn(QDBusConnection(QStringLiteral("never-connected"))),
              nullptr);
}

}  // namespace

#include "MediaPlayerBusTest.moc"
