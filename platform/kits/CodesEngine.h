#pragma once
// The line between the program and its codes module (libzovelle_codes.so, built from
// platform/kits/engine/ on zxing-cpp and libqrencode). The module is opened when the first code is
// read or drawn, so that a start that does neither never maps those libraries.

#include "platform/kits/QRScanner.h"

#include <vector>

namespace kits::codes {

/// Bumped whenever the table below changes, so that a stale module is refused.
inline constexpr int kInterfaceVersion = 1;
/// The module's one exported entry point: `const Engine* zovelle_codes_engine(int version)`,
/// null when the module was built for another version.
inline constexpr const char* kEntryPoint = "zovelle_codes_engine";

struct Engine {
    std::vector<ScanResult> (*decode)(const QImage& picture);
    QImage (*qrImage)(const QString& text, int size);
};

}  // namespace kits::codes
