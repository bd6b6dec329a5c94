/*
 * Keeps a record of the push calls and plays out a login. `setup` schedules `logIn` on the main
 * run loop, which loads or makes the registration id, marks the client as logged in and then posts
 * the login notification. The id outlives the process in a file of the data folder, while the rest
 * of the state lives in the shared instance until `reset`.
 */
#include "platform/kits/PushClient.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>

namespace kits {

namespace {

constexpr double kLoginDelay = 0.5;
constexpr int kRegistrationIDLength = 19;

QString registrationIDFile() {
    return foundation::Paths::dataDir() + QStringLiteral("/push-registration-id");
}

// Whether a stored registration id is one this client made: lower-case hex digits, of the
// length made. Read by hand: a pattern would be compiled on the main thread just after start.
bool isRegistrationID(const QString& text) {
    // The length is compared first, so an empty or cut-off file is refused before its characters
    // are looked at; upper-case digits are refused too.
    return text.size() == kRegistrationIDLength &&
           std::all_of(text.begin(), text.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
           });
}

/// The registration id kept in the data folder, made and stored on first use.
QString loadOrMakeRegistrationID() {
    QFile existing(registrationIDFile());
    if (existing.open(QIODevice::ReadOnly)) {
        // Trimming lets an id followed by a line break still pass the exact length check.
        const QString text = QString::fromLatin1(existing.readAll()).trimmed();
        // A text that fails the check falls through, and a new id then replaces the file's
        // content.
        if (isRegistrationID(text)) return text;
    }
    static const char kDigits[] = "0123456789abcdef";
    QString made;
    for (int i = 0; i < kRegistrationIDLength; ++i) {
        // `bounded(16)` gives 0 to 15, one index for each digit, so the array's closing null is
        // never picked.
        made += QLatin1Char(kDigits[QRandomGenerator::global()->bounded(16)]);
    }
    // QSaveFile replaces the old file only on `commit`, so an interrupted write leaves no half id
    // behind. When the file cannot be opened, the new id is still returned but serves this login
    // only.
    QSaveFile file(registrationIDFile());
    if (file.open(QIODevice::WriteOnly)) {
        file.write(made.toLatin1());
        file.commit();
    }
    return made;
}

}  // namespace

PushClient& PushClient::shared() {
    static PushClient instance;
    return instance;
}

void PushClient::registerForRemoteNotifications(int types) {
    // The latest call replaces the earlier types rather than adding to them; 7 stands for badge,
    // sound and alert together (1 + 2 + 4).
    registeredTypes_ = types;
    calls_.push_back(
        {QStringLiteral("registerForRemoteNotifications"), {{QStringLiteral("types"), types}}});
    foundation::logLine(
        QStringLiteral("push: register for remote notifications, types %1").arg(types));
}

void PushClient::setup(const QVariantMap& launchOptions, const QString&, const QString& channel,
                       bool production) {
    calls_.push_back({QStringLiteral("setup"),
                      {{QStringLiteral("launchOptions"), launchOptions},
                       {QStringLiteral("channel"), channel},
                       {QStringLiteral("production"), production}}});
    foundation::logLine(
        QStringLiteral("push: setup, channel %1, %2")
            .arg(channel.isEmpty() ? QStringLiteral("(none)") : channel,
                 production ? QStringLiteral("production") : QStringLiteral("development")));
    // The generation is copied now and compared when the task runs, so a `reset` within the half
    // second cancels the login. Capturing `this` is sound because the shared instance is a
    // function-local static.
    foundation::RunLoop::main().schedule(kLoginDelay, [this, generation = generation_] {
        if (generation == generation_) logIn();
    });
}

void PushClient::logIn() {
    // The id and the flag are set before the post, so that an observer that reads them on the
    // notification finds the login complete.
    registrationID_ = loadOrMakeRegistrationID();
    loggedIn_ = true;
    foundation::logLine(QStringLiteral("push: logged in"));
    foundation::NotificationCenter::defaultCenter().post(kLoginNotification);
}

void PushClient::handleRemoteNotification(const QVariantMap& payload) {
    calls_.push_back(
        {QStringLiteral("handleRemoteNotification"), {{QStringLiteral("payload"), payload}}});
    foundation::logLine(QStringLiteral("push: remote notification handed over"));
}

void PushClient::registerDeviceToken(const QByteArray& token) {
    // Only the token's length goes into the record and the log, not its bytes.
    calls_.push_back(
        {QStringLiteral("registerDeviceToken"), {{QStringLiteral("length"), token.size()}}});
    foundation::logLine(
        QStringLiteral("push: device token registered (%1 bytes)").arg(token.size()));
}

void PushClient::setBadge(int badge) {
    calls_.push_back({QStringLiteral("setBadge"), {{QStringLiteral("badge"), badge}}});
    foundation::logLine(QStringLiteral("push: badge %1").arg(badge));
}

void PushClient::reset() {
    calls_.clear();
    registeredTypes_ = 0;
    loggedIn_ = false;
    registrationID_.clear();
    // Must keep growing: setting it back to 0 would let a login scheduled at generation 0 run
    // after the reset.
    ++generation_;
}

}  // namespace kits
