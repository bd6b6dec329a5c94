#pragma once
// Colours and measures of the news tab that recur across its pages, bar and cells.

#include "platform/ui/Types.h"

#include <QColor>

namespace news {

inline const QColor kAccentOrange = ui::rgb(255, 150, 0);
inline const QColor kInactiveTitle = ui::rgb(170, 148, 125);
inline const QColor kLightGrey = ui::rgb(248, 248, 248);
inline const QColor kDarkText = ui::rgb(80, 72, 75);
inline const QColor kTileTitle = ui::rgb(111, 111, 111);
inline const QColor kVideoRowBackground = ui::rgb(242, 242, 242);

/// Seconds a downloaded picture takes to fade in.
inline constexpr double kPictureFade = 0.5;

}  // namespace news
