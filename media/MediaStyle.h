#pragma once
// Colours and times of the watch-and-listen tab that the house style does not hold; the house
// colours, fonts and fades come from common/Style.h.

#include "common/Style.h"
#include "platform/ui/Types.h"

#include <QColor>

namespace media {

using common::kAccentOrange;
using common::kDarkText;
using common::kPageBackground;
/// The shaded ring round the radio's turning picture.
inline const QColor kRingShade = QColor(0, 0, 0, 102);
/// Background of the radio station that plays, or played last.
inline const QColor kCurrentStation = ui::rgb(255, 173, 55);
/// Titles of list sections ("栏目推荐").
inline const QColor kSectionTitle = ui::rgb(0, 0, 0);
/// The hairline over a list's section header.
inline const QColor kSectionLine = ui::rgb(160, 160, 164);

/// The play and pause badge's fade-out over the turning picture.
inline constexpr common::Seconds kBadgeFadeOutDuration{1.0};
/// How long the cellular-network notice stays over the screen.
inline constexpr common::Seconds kCellularNoticeDuration{2.5};

}  // namespace media
