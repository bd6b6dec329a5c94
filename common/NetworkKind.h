#pragma once
// The kind of network a page names when it decides whether to play: "wifinet", "3gnet" or
// "nonet". Each page class that plays keeps the last kind it read (`classNetworkKind`) and
// compares it with these constants; what a kind makes the page do is the page's own.

#include <QString>

namespace common {

inline const QString kWifiNet = QStringLiteral("wifinet");
inline const QString kCellularNet = QStringLiteral("3gnet");
inline const QString kNoNet = QStringLiteral("nonet");

/// Reads the network's status now into `kind`; an unknown status leaves `kind` as it was.
void updateNetworkKind(QString& kind);

/// The network kind the page class `Page` last read, shared by all its pages and by nothing
/// else; "" until the first read.
template <class Page>
[[nodiscard]] QString& classNetworkKind() {
    static QString kind;
    return kind;
}

}  // namespace common
