/*
 * Answers location requests from a settings map. `configure` stores the map and derives the
 * authorization and delay from it, `answer` turns that state into a result or an error each time
 * it is asked, and `reset` returns to the unconfigured state. Nothing waits here: the delay is
 * only handed back, for the location manager to schedule.
 */
#include "platform/kits/LocationKit.h"

#include "platform/foundation/Dict.h"
#include "platform/foundation/Log.h"

#include <algorithm>

namespace kits {

namespace {

constexpr double kDefaultDelay = 0.3;

// The match is case-sensitive: "Denied" is logged as unknown and taken as authorized, while an
// empty text gives the same default without a log line.
LocationKit::AuthorizationStatus authorizationFrom(const QString& text) {
    using Status = LocationKit::AuthorizationStatus;
    if (text == QStringLiteral("denied")) return Status::Denied;
    if (text == QStringLiteral("restricted")) return Status::Restricted;
    if (text == QStringLiteral("notDetermined")) return Status::NotDetermined;
    if (!text.isEmpty() && text != QStringLiteral("authorized")) {
        foundation::logLine(
            QStringLiteral("location: unknown authorization \"%1\", taken as authorized")
                .arg(text));
    }
    return Status::Authorized;
}

}  // namespace

LocationKit& LocationKit::shared() {
    static LocationKit instance;
    return instance;
}

// The parameter stays unnamed, so neither the record nor the log can hold the key.
void LocationKit::setApiKey(const QString&) {
    calls_.push_back({QStringLiteral("setApiKey"), {}});
    foundation::logLine(QStringLiteral("location: API key set"));
}

void LocationKit::configure(const QVariantMap& settings) {
    settings_ = settings;
    authorization_ =
        authorizationFrom(foundation::readString(settings, QStringLiteral("authorization")));
    // A negative delay is raised to 0, so -2 answers after 0 seconds; without the key it is 0.3.
    delay_ = settings.contains(QStringLiteral("delay"))
                 ? std::max(0.0, foundation::readDouble(settings, QStringLiteral("delay")))
                 : kDefaultDelay;
    calls_.push_back({QStringLiteral("configure"), settings});
    foundation::logLine(
        QStringLiteral("location: configured %1").arg(foundation::describe(settings)));
}

// The order of the checks decides which answer wins: denied authorization hides a configured
// "error", and NotDetermined is answered as if authorized.
LocationKit::Answer LocationKit::answer() const {
    if (settings_.isEmpty()) {
        return {std::nullopt, LocationError{kErrorNotConfigured, QStringLiteral("未配置定位")},
                kDefaultDelay};
    }
    if (authorization_ == AuthorizationStatus::Denied ||
        authorization_ == AuthorizationStatus::Restricted) {
        return {std::nullopt, LocationError{kErrorDenied, QStringLiteral("denied")}, delay_};
    }
    // The key's presence decides, not its value: {"error": 0} still fails, with code 0.
    if (settings_.contains(QStringLiteral("error"))) {
        return {std::nullopt,
                LocationError{
                    static_cast<int>(foundation::readInteger(settings_, QStringLiteral("error"))),
                    foundation::readString(settings_, QStringLiteral("description"))},
                delay_};
    }
    return {ReGeocode{foundation::readString(settings_, QStringLiteral("city")),
                      foundation::readString(settings_, QStringLiteral("province"))},
            std::nullopt, delay_};
}

void LocationKit::reset() {
    calls_.clear();
    settings_.clear();
    authorization_ = AuthorizationStatus::Authorized;
    delay_ = kDefaultDelay;
    // Counted up, not cleared: a request made at generation 0 then finds 1 and stays silent.
    ++generation_;
}

}  // namespace kits
