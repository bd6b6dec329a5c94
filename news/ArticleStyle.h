#pragma once
// Colours, fonts and measures of the article page, its related list and the search page; the house
// colours come from common/Style.h.

#include "common/Style.h"
#include "platform/ui/Font.h"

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
    return common::smallFont();
}

/// The related list starts this far up into the body's bottom margin.
inline constexpr double kRelatedOverlap = 17;

/// The player's and play button's fades.
inline constexpr const common::Seconds& kFadeSeconds = common::kFadeDuration;
/// The loading overlay's fade when a load starts.
inline constexpr common::Seconds kOverlayFadeSeconds{0.5};
/// A downloaded picture's fade-in.
inline constexpr const common::Seconds& kImageFadeSeconds = common::kPictureFadeDuration;

}  // namespace news
