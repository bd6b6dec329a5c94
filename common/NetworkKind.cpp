/*
 * Maps the reachability status at the moment of the call to one of the header's constants; nothing
 * is cached, so a caller must call again to notice a change.
 */
#include "common/NetworkKind.h"

#include "platform/foundation/Reachability.h"

namespace common {

void updateNetworkKind(QString& kind) {
    switch (foundation::Reachability::status()) {
        case foundation::Reachability::Status::WiFi:
            kind = kWifiNet;
            break;
        case foundation::Reachability::Status::Cellular:
            kind = kCellularNet;
            break;
        case foundation::Reachability::Status::NotReachable:
            kind = kNoNet;
            break;
        case foundation::Reachability::Status::Unknown:
            break;
    }
}

}  // namespace common
