#pragma once
// Facts about this device: its vendor identifier and the system version it reports.

#include <QString>

namespace device {

class DeviceInfo {
  public:
    /// The vendor identifier: an upper-case UUID text (36 characters) made once per data
    /// folder and kept in it.
    [[nodiscard]] static QString vendorIdentifier();
    /// The system version the client reports, e.g. "10.0".
    [[nodiscard]] static QString systemVersion();
};

}  // namespace device
