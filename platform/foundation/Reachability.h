#pragma once
// Whether the device can reach the network, and over what. Reads the system's network
// information; an override stands in for a device switched offline (tests, or a person trying
// the offline paths).

#include <QString>

#include <optional>

namespace foundation {

/// Posted on the default centre (no object) when the status may have changed: for now when the
/// override is set.
inline const QString kReachabilityChangedNotification =
    QStringLiteral("kNetworkReachabilityChangedNotification");

class Reachability {
  public:
    enum class Status { Unknown, NotReachable, WiFi, Cellular };

    /// The current status: the override when one is set, else the system's view.
    [[nodiscard]] static Status status();
    /// Forces a status (NotReachable makes every request fail as not connected); nothing
    /// returns to the system's view. Posts the change notification.
    static void setOverride(std::optional<Status> status);
    [[nodiscard]] static std::optional<Status> override();
};

}  // namespace foundation
