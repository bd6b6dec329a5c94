/*
 * Answers from a process-wide override first and otherwise maps the network engine's view to
 * `Status`. Setting or clearing the override tells observers through the default notification
 * centre.
 */
#include "platform/foundation/Reachability.h"

#include "platform/foundation/NetworkEngine.h"
#include "platform/foundation/NetworkTransport.h"
#include "platform/foundation/NotificationCenter.h"

namespace foundation {

namespace {

std::optional<Reachability::Status>& forced() {
    static std::optional<Reachability::Status> status;
    return status;
}

}  // namespace

Reachability::Status Reachability::status() {
    // Comes before `transport()`, so a forced status never opens the network module.
    if (forced()) return *forced();
    net::Engine* engine = net::transport();
    if (engine == nullptr) return Status::Unknown;
    switch (engine->reach()) {
        case net::Reach::NotReachable:
            return Status::NotReachable;
        case net::Reach::WiFi:
            return Status::WiFi;
        case net::Reach::Cellular:
            return Status::Cellular;
        case net::Reach::Unknown:
            break;
    }
    return Status::Unknown;
}

void Reachability::setOverride(std::optional<Status> status) {
    // Stored before the post, because observers run inside it and may ask for `status()` at once.
    forced() = status;
    NotificationCenter::defaultCenter().post(kReachabilityChangedNotification);
}

std::optional<Reachability::Status> Reachability::override() {
    return forced();
}

}  // namespace foundation
