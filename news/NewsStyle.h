#pragma once
// Colours and measures of the news tab that recur across its pages, bar and cells; the house
// colours come from common/Style.h.

#include "common/Style.h"
#include "platform/ui/Types.h"

#include <QColor>

namespace news {

using common::kAccentOrange;
using common::kDarkText;
using common::kInactiveTitle;
using common::kListBackground;
/// Titles of the channel editor's items.
inline const QColor kTileTitle = ui::rgb(111, 111, 111);
/// The border of the channel editor's items.
inline const QColor kTileBorder = ui::rgb(200, 200, 200);
inline const QColor kVideoRowBackground = ui::rgb(242, 242, 242);
/// Titles of the news list's rows.
inline const QColor kRowTitle = ui::rgb(34, 34, 34);
/// The line under a news row's picture strip, and the hairline between rows.
inline const QColor kRowLine = ui::rgb(210, 210, 210);
inline const QColor kRowSeparator = ui::rgb(229, 229, 229);
/// The banner's page dots other than the current one.
inline const QColor kBannerDot = ui::rgb(255, 173, 55);

}  // namespace news
