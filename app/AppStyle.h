#pragma once
// Colours of the application's own screens (the scan pages, the launch advertisement, the
// progress ring) that the house style does not hold; the house colours and fonts come from
// common/Style.h.

#include "common/Style.h"
#include "platform/ui/Types.h"

#include <QColor>

namespace app {

/// The bar of the scan result's web page.
inline const QColor kScanBarBackground = ui::rgb(250, 250, 250);
/// The shade round the scan frame.
inline const QColor kScanSurround = ui::rgb(0, 0, 0, 0.5);
/// The unfilled part of the progress ring.
inline const QColor kProgressTrack = QColor(153, 102, 51);

}  // namespace app
