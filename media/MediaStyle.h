#pragma once
// Colours, fonts and recurring measures of the TV, radio, video and audio pages; the house colours
// and fonts come from common/Style.h.

#include "common/Style.h"
#include "platform/ui/Font.h"
#include "platform/ui/Types.h"

#include <QColor>
#include <QFont>

namespace media {

using common::kAccentOrange;
using common::kDarkText;
using common::kPageBackground;
/// Background of the radio station that plays, or played last.
inline const QColor kCurrentStation = ui::rgb(255, 173, 55);
/// Titles of list sections ("栏目推荐").
inline const QColor kSectionTitle = ui::rgb(0, 0, 0);
/// The hairline over a list's section header.
inline const QColor kSectionLine = ui::rgb(160, 160, 164);

/// The names of the radio stations in their list (16 points).
[[nodiscard]] inline QFont stationNameFont() {
    return ui::systemFont(16);
}

/// Seconds an embedded player takes to fade in.
inline constexpr double kPlayerFade = 0.3;
/// Seconds the cellular-network notice stays over the screen.
inline constexpr double kCellularNoticeSeconds = 2.5;

}  // namespace media
