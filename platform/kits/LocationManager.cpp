/*
 * Turns a request into one delayed completion on the main run loop. The shared kit supplies the
 * answer and the delay, and the manager adds its accuracy to the kit's record.
 */
#include "platform/kits/LocationManager.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace kits {

void LocationManager::requestLocationWithReGeocode(Completion completion) {
    LocationKit& kit = LocationKit::shared();
    // Taken at the time of the request, so a `configure` during the delay does not change a
    // pending answer.
    const LocationKit::Answer answer = kit.answer();
    kit.calls_.push_back({QStringLiteral("requestLocationWithReGeocode"),
                          {{QStringLiteral("desiredAccuracy"), desiredAccuracy_}}});
    foundation::logLine(QStringLiteral("location: request, accuracy %1 m").arg(desiredAccuracy_));
    // The task captures a weak guard instead of `this`, so it may outlive the manager.
    foundation::RunLoop::main().schedule(
        answer.delay, [guard = std::weak_ptr<int>(guard_), generation = kit.generation_, answer,
                       completion = std::move(completion)] {
            if (guard.expired() || generation != LocationKit::shared().generation_ || !completion)
                return;
            if (answer.error) {
                foundation::logLine(QStringLiteral("location: error %1").arg(answer.error->code));
            } else {
                // An answer without an error always carries a result, so the dereference holds.
                foundation::logLine(QStringLiteral("location: city %1").arg(answer.result->city));
            }
            completion(answer.result, answer.error);
        });
}

}  // namespace kits
