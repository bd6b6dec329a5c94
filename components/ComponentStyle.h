#pragma once
// Colours and recurring measures of the shared content components.

#include "platform/ui/Types.h"

#include <QColor>

namespace components {

inline const QColor kAccentOrange = ui::rgb(255, 150, 0);
inline const QColor kInactiveTitle = ui::rgb(170, 148, 125);
inline const QColor kDarkText = ui::rgb(80, 72, 75);
/// The photo browser's caption text.
inline const QColor kCaptionText = ui::rgb(248, 248, 255);
/// The line above the photo browser's action bar.
inline const QColor kBarSeparator = ui::rgb(31, 31, 31);
/// The line above the share card's cancel button.
inline const QColor kPopupSeparator = ui::rgb(233, 219, 206);

/// The notification that carries a gallery's new comment count (text) after a comment was posted.
inline const char kChangeCommentsPhoto[] = "ChangeComments_photo";
/// The notification ("0" / "1") that switches the swipe-back drag of the navigation stacks.
inline const char kIsGesture[] = "IsGesture";

}  // namespace components
