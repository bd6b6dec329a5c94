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
inline const QColor kVideoRowBackground = ui::rgb(242, 242, 242);

/// Seconds a downloaded picture takes to fade in.
inline constexpr double kPictureFade = 0.5;

}  // namespace news
