// The city the device is in: one lookup per start, the city channel on the first start, an
// offer to switch on later ones.

#include "common/Helper.h"

#include "common/NotificationNames.h"
#include "platform/foundation/Dict.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/LocationKit.h"
#include "platform/kits/LocationManager.h"

namespace common {

using foundation::Dict;
using foundation::UserDefaults;

namespace {

constexpr double kRetrySeconds = 5;
constexpr double kHundredMetres = 100;

}  // namespace

Helper::Helper() = default;
Helper::~Helper() = default;

// Made on first use and never deleted, so the `this` held by location callbacks and scheduled
// retries stays valid until the process ends.
Helper& Helper::sharedHelper() {
    static Helper* helper = new Helper();
    return *helper;
}

QString Helper::cityChannelId(const QString& city) {
    const Dict cities =
        UserDefaults::standard().dictionaryForKey(QStringLiteral("CityList")).value_or(Dict{});
    return foundation::readString(cities, city);
}

void Helper::switchToCity(const QString& city, const QString& changeType) {
    auto& defaults = UserDefaults::standard();
    // The city is stored even when the table has no channel for it; the top list then stays as it
    // is and nothing is posted.
    defaults.setObject(city, QStringLiteral("CurrentCity"));
    const QString id = cityChannelId(city);
    if (id.isEmpty()) return;
    // Stored before the posts below, so that an observer that reads "TopBase" already finds the
    // new city in third place.
    defaults.setObject(QStringList{QStringLiteral("头条"), QStringLiteral("订阅"), city},
                       QStringLiteral("TopBase"));
    auto& center = foundation::NotificationCenter::defaultCenter();
    center.post(notifications::kChangeTopList,
                Dict{{QStringLiteral("cid"), id}, {QStringLiteral("type"), changeType}});
    center.post(notifications::kLocalFresh);
}

void Helper::getCurrentCity(CityLookup lookup) {
    // A retry keeps the count, so one start makes at most four lookups: the first and three
    // retries. Resetting it on a retry too would repeat a failing lookup for ever.
    if (lookup != CityLookup::Retry) retries_ = 0;
    // Assigning the new manager destroys the previous one. A retry gets here through the run loop,
    // and so not from inside the callback of the manager it replaces.
    locationManager_ = std::make_unique<kits::LocationManager>();
    locationManager_->setDesiredAccuracy(kHundredMetres);
    locationManager_->requestLocationWithReGeocode(
        [this, lookup](const std::optional<kits::ReGeocode>& result,
                       const std::optional<kits::LocationError>& error) {
            if (error) {
                foundation::logLine(
                    QStringLiteral("locError:{%1 - %2};").arg(error->code).arg(error->description));
                const auto status = kits::LocationKit::shared().authorizationStatus();
                // When location use is restricted or denied, another attempt would fail in the
                // same way, so no retry is scheduled.
                const bool usable = status != kits::LocationKit::AuthorizationStatus::Restricted &&
                                    status != kits::LocationKit::AuthorizationStatus::Denied;
                // A failing lookup is tried again a few times, not for ever.
                if (usable && retries_ < kMaxLocationRetries) {
                    ++retries_;
                    // The follow-up runs as Retry even after a first start, so a city it finds is
                    // offered through onCityChangeOffer and not switched to directly.
                    foundation::RunLoop::main().schedule(
                        kRetrySeconds, [this] { getCurrentCity(CityLookup::Retry); });
                }
                // Happens at the first failure, while a retry may still be waiting; until a city
                // is chosen, "CurrentCity" is empty.
                if (lookup == CityLookup::FirstStart) {
                    UserDefaults::standard().setObject(QStringLiteral(""),
                                                       QStringLiteral("CurrentCity"));
                }
                return;
            }
            QString city = result ? result->city : QString();
            // Drops the suffix for "city", so "北京市" is looked up and stored as "北京". A missing
            // result gives an empty city, which cityLocated handles.
            city.remove(QStringLiteral("市"));
            cityLocated(lookup, city, result ? result->province : QString());
        });
}

void Helper::cityLocated(CityLookup lookup, const QString& city, const QString& province) {
    auto& defaults = UserDefaults::standard();
    if (city.isEmpty()) {
        // No city found: the first start keeps no city; a later start keeps the one the user has.
        if (lookup == CityLookup::FirstStart)
            defaults.setObject(QStringLiteral(""), QStringLiteral("CurrentCity"));
        return;
    }
    if (lookup == CityLookup::FirstStart) {
        defaults.setObject(province, QStringLiteral("CurrentProvice"));
        switchToCity(city, QStringLiteral("first"));
        return;
    }
    // An offer needs a city other than the stored one, a channel for it in the table, and a
    // handler; calling an empty std::function would throw.
    if (defaults.stringForKey(QStringLiteral("CurrentCity")) != city &&
        !cityChannelId(city).isEmpty() && onCityChangeOffer) {
        onCityChangeOffer(city);
    }
}

}  // namespace common
