#pragma once
// Colours and recurring measures of the shared content components; the house colours come
// from common/Style.h.

#include "common/Style.h"
#include "platform/ui/Types.h"

#include <QColor>

namespace components {

using common::kAccentOrange;
using common::kDarkText;
using common::kInactiveTitle;
/// The photo browser's caption text.
inline const QColor kCaptionText = ui::rgb(248, 248, 255);
/// Text over the photo browser's dark panel: the counter and the counts of its action bar.
inline const QColor kOverlayText = ui::rgb(255, 255, 255);
/// The line above the photo browser's action bar.
inline const QColor kBarSeparator = ui::rgb(31, 31, 31);
/// The line above the share card's cancel button.
inline const QColor kPopupSeparator = ui::rgb(233, 219, 206);

}  // namespace components
