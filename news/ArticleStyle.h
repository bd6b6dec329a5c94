#pragma once
// Colours and measures of the article page, its related list and the search page.

#include "platform/ui/Types.h"

#include <QColor>

namespace news {

inline const QColor kAccentOrange = ui::rgb(255, 150, 0);
/// Count labels and the related list's heading.
inline const QColor kSecondaryText = ui::rgb(80, 72, 75);
/// The header's source line.
inline const QColor kSourceLineText = ui::rgb(170, 148, 125);
/// The action bar and the strip behind the status bar.
inline const QColor kBarBackground = ui::rgb(248, 248, 248);

/// Seconds of the player's and play button's fades.
inline constexpr double kFadeSeconds = 0.3;
/// Seconds of the loading overlay's fade when a load starts.
inline constexpr double kOverlayFadeSeconds = 0.5;
/// Seconds of a downloaded picture's fade-in.
inline constexpr double kImageFadeSeconds = 0.5;

}  // namespace news
