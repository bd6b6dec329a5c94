#pragma once
// The kind of network a page names when it decides whether to play: "wifinet", "3gnet" or
// "nonet". Pages keep the last kind they read and compare it with these constants.

#include <QString>

namespace common {

inline const QString kWifiNet = QStringLiteral("wifinet");
inline const QString kCellularNet = QStringLiteral("3gnet");
inline const QString kNoNet = QStringLiteral("nonet");

/// Reads the network's status now into `kind`; an unknown status leaves `kind` as it was.
void updateNetworkKind(QString& kind);

}  // namespace common
