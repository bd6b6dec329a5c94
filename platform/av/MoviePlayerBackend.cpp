/*
 * Holds what every movie player shares: the view made at construction, the choice of which player
 * `create` returns, and the reports of changes. A subclass updates its own state first and then
 * calls a report method, as `MoviePlayer::setState` does, so handlers that query the player see
 * the new value. Each report runs the player's callback before it posts the matching notification.
 * An error travels to the callback as a struct and to observers as a map of plain values.
 */
#include "platform/av/MoviePlayerBackend.h"

#include "platform/av/MoviePlayer.h"
#include "platform/foundation/NotificationCenter.h"

namespace av {
namespace {

// A function-local static is built on first use, so a factory can be installed even during static
// initialisation. It starts empty, which `create` takes to mean `MoviePlayer`.
MoviePlayerBackend::Factory& factory() {
    static MoviePlayerBackend::Factory instance;
    return instance;
}

}  // namespace

QString MoviePlayerError::kindName() const {
    switch (kind) {
        case Kind::HostNotFound:
            return QStringLiteral("host-not-found");
        case Kind::ConnectionRefused:
            return QStringLiteral("connection-refused");
        case Kind::NotFound:
            return QStringLiteral("not-found");
        case Kind::HttpStatus:
            return QStringLiteral("http-%1").arg(code);
        case Kind::TimedOut:
            return QStringLiteral("timed-out");
        case Kind::NotConnected:
            return QStringLiteral("not-connected");
        case Kind::Unsupported:
            return QStringLiteral("unsupported");
        case Kind::Other:
            break;
    }
    // Reached by `Other`, whose number is the only clue left: code 0 gives "other(0)".
    return QStringLiteral("other(%1)").arg(code);
}

MoviePlayerBackend::MoviePlayerBackend() : view_(ui::make<MoviePlayerView>()) {}

MoviePlayerBackend::~MoviePlayerBackend() = default;

std::shared_ptr<MoviePlayerBackend> MoviePlayerBackend::create() {
    // The first call fetches the stored factory, the second runs it.
    if (factory()) return factory()();
    return std::make_shared<MoviePlayer>();
}

void MoviePlayerBackend::setFactory(Factory make) {
    factory() = std::move(make);
}

void MoviePlayerBackend::reportPlaybackStateChange() {
    // The local copy keeps the function alive while it runs, even if the handler clears or
    // replaces the member.
    if (const auto callback = onPlaybackStateChange) callback();
    foundation::NotificationCenter::defaultCenter().post(kPlaybackStateDidChangeNotification, {},
                                                         {}, this);
}

void MoviePlayerBackend::reportLoadStateChange() {
    if (const auto callback = onLoadStateChange) callback();
    foundation::NotificationCenter::defaultCenter().post(kLoadStateDidChangeNotification, {}, {},
                                                         this);
}

void MoviePlayerBackend::reportReadyForDisplayChange() {
    if (const auto callback = onReadyForDisplayChange) callback();
    foundation::NotificationCenter::defaultCenter().post(kReadyForDisplayDidChangeNotification, {},
                                                         {}, this);
}

void MoviePlayerBackend::reportDurationAvailable() {
    if (const auto callback = onDurationAvailable) callback();
    foundation::NotificationCenter::defaultCenter().post(kDurationAvailableNotification, {}, {},
                                                         this);
}

void MoviePlayerBackend::reportFinish(FinishReason reason,
                                      const std::optional<MoviePlayerError>& error) {
    foundation::Dict userInfo;
    userInfo.insert(kPlaybackDidFinishReasonKey, static_cast<int>(reason));
    // A normal end leaves the error key out, so observers must check that it is there.
    if (error) {
        userInfo.insert(kPlaybackDidFinishErrorKey,
                        QVariantMap{{QStringLiteral("kind"), error->kindName()},
                                    {QStringLiteral("code"), error->code},
                                    {QStringLiteral("description"), error->description}});
    }
    // A copy: the owner may let the player go from inside its callback.
    const void* sender = this;
    // `userInfo` is complete by now, so the post below reads no member of the player.
    if (const auto callback = onFinish) callback(reason, error);
    foundation::NotificationCenter::defaultCenter().post(kPlaybackDidFinishNotification, {},
                                                         userInfo, sender);
}

}  // namespace av
