#pragma once
// The location kit: its API key, the authorization status and the answers its location managers
// give. This machine has no positioning and no reverse-geocoding service: the stand-in answers
// from the "location" section of the client's settings — a city and province, or an error, an
// authorization status and a delay — and records what it is asked. Without that section every
// request fails with "未配置定位". One shared instance lives for the process.

#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace kits {

/// A reverse-geocoded location; the city carries its suffix as the kit gives it ("青岛市").
struct ReGeocode {
    QString city;
    QString province;
};

struct LocationError {
    int code = 0;
    QString description;
};

class LocationKit {
  public:
    enum class AuthorizationStatus {
        NotDetermined = 0,
        Restricted = 1,
        Denied = 2,
        Authorized = 3
    };

    static constexpr int kErrorDenied = 1;
    static constexpr int kErrorNotConfigured = 4;

    /// One call the application made, with its arguments; the API key is never kept.
    struct Call {
        QString name;
        QVariantMap arguments;
    };

    static LocationKit& shared();

    void setApiKey(const QString& apiKey);
    /// Sets what the kit answers: {"city", "province"} or {"error": code, "description"}, with
    /// optional "authorization" ("authorized", the default, "denied", "restricted",
    /// "notDetermined") and "delay" in seconds (0.3 by default). An empty map unconfigures it.
    void configure(const QVariantMap& settings);
    /// The user's authorization of location for this application.
    [[nodiscard]] AuthorizationStatus authorizationStatus() const { return authorization_; }

    [[nodiscard]] const std::vector<Call>& calls() const { return calls_; }
    /// Forgets the record and the configuration, and drops the managers' pending answers.
    void reset();

  private:
    friend class LocationManager;

    LocationKit() = default;

    /// What a location request made now answers, and after how many seconds.
    struct Answer {
        std::optional<ReGeocode> result;
        std::optional<LocationError> error;
        double delay = 0;
    };
    [[nodiscard]] Answer answer() const;

    std::vector<Call> calls_;
    QVariantMap settings_;
    AuthorizationStatus authorization_ = AuthorizationStatus::Authorized;
    double delay_ = 0.3;
    quint64 generation_ = 0;  ///< bumped by `reset`, so that pending answers are dropped
};

}  // namespace kits
