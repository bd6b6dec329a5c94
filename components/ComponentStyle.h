#pragma once
// Colours, fonts and recurring measures of the shared content components; the house colours and
// fonts come from common/Style.h.

#include "common/Style.h"
#include "platform/ui/Font.h"
#include "platform/ui/Types.h"

#include <QColor>
#include <QFont>

namespace components {

using common::captionFont;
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
/// The photo browser's bottom panel over the picture.
inline const QColor kPhotoPanel = ui::rgb(0, 0, 0, 0.6);

/// The media source panel's background (0.94 grey).
inline const QColor kPanelBackground = ui::rgb(240, 240, 240);

/// The photo browser's page number (22 points, bold).
[[nodiscard]] inline QFont photoPageFont() {
    return ui::systemFont(22, true);
}
/// The video player's time label (10 points).
[[nodiscard]] inline QFont playerTimeFont() {
    return ui::systemFont(10);
}

}  // namespace components
