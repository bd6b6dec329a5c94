#pragma once
// Colours and times of the watch-and-listen tab that the house style does not hold; the house
// colours, fonts and fades come from common/Style.h.

#include "common/Style.h"

#include <QColor>

namespace media {

/// The shaded ring round the radio's turning picture.
inline const QColor kRingShade = QColor(0, 0, 0, 102);
/// The play and pause badge's fade-out over the turning picture.
inline constexpr common::Seconds kBadgeFadeOutDuration{1.0};

}  // namespace media
