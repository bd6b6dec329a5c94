#pragma once
// Colours and measures of the article page, its related list and the search page; the house
// colours come from common/Style.h.

#include "common/Style.h"

#include <QColor>
#include <QFont>

namespace news {

using common::kAccentOrange;
/// Count labels and the related list's heading.
inline const QColor& kSecondaryText = common::kDarkText;
/// The header's source line.
inline const QColor& kSourceLineText = common::kInactiveTitle;
/// The action bar and the strip behind the status bar.
inline const QColor& kBarBackground = common::kListBackground;

/// The article header's title (any number of lines).
[[nodiscard]] inline QFont articleTitleFont() {
    return ui::systemFont(25, true);
}
/// The article header's source line.
[[nodiscard]] inline QFont sourceLineFont() {
    return ui::systemFont(14);
}

/// The related list starts this far up into the body's bottom margin.
inline constexpr double kRelatedOverlap = 17;

/// Seconds of the player's and play button's fades.
inline constexpr double kFadeSeconds = 0.3;
/// Seconds of the loading overlay's fade when a load starts.
inline constexpr double kOverlayFadeSeconds = 0.5;
/// Seconds of a downloaded picture's fade-in.
inline constexpr double kImageFadeSeconds = 0.5;

}  // namespace news
