#pragma once
// A location manager of the location kit: one-shot requests for the location with its city.
// Made and kept by the caller; a request's completion never runs once its manager is gone.

#include "platform/kits/LocationKit.h"

#include <functional>
#include <memory>
#include <optional>

namespace kits {

class LocationManager {
  public:
    using Completion = std::function<void(const std::optional<ReGeocode>& result,
                                          const std::optional<LocationError>& error)>;

    LocationManager() = default;
    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;

    void setDesiredAccuracy(double metres) { desiredAccuracy_ = metres; }
    [[nodiscard]] double desiredAccuracy() const { return desiredAccuracy_; }

    /// Asks once for the location and its city. `completion` runs on the run loop after the
    /// kit's delay with either a result or an error, unless this manager was destroyed first.
    void requestLocationWithReGeocode(Completion completion);

  private:
    double desiredAccuracy_ = 0;
    std::shared_ptr<int> guard_ = std::make_shared<int>(0);  ///< dies with the manager
};

}  // namespace kits
