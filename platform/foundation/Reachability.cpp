#include "platform/foundation/Reachability.h"

#include "platform/foundation/NotificationCenter.h"

#include <QNetworkInformation>

namespace foundation {

namespace {

std::optional<Reachability::Status>& forced() {
    static std::optional<Reachability::Status> status;
    return status;
}

QNetworkInformation* information() {
    static bool tried = false;
    if (!tried) {
        tried = true;
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    }
    return QNetworkInformation::instance();
}

}  // namespace

Reachability::Status Reachability::status() {
    if (forced()) return *forced();
    QNetworkInformation* info = information();
    if (info == nullptr) return Status::Unknown;
    switch (info->reachability()) {
        case QNetworkInformation::Reachability::Disconnected:
            return Status::NotReachable;
        case QNetworkInformation::Reachability::Unknown:
            return Status::Unknown;
        default:
            break;
    }
    return info->transportMedium() == QNetworkInformation::TransportMedium::Cellular
               ? Status::Cellular
               : Status::WiFi;
}

void Reachability::setOverride(std::optional<Status> status) {
    forced() = status;
    NotificationCenter::defaultCenter().post(kReachabilityChangedNotification);
}

std::optional<Reachability::Status> Reachability::override() {
    return forced();
}

}  // namespace foundation
