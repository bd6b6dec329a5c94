#pragma once
// Colours, fonts and screen classes of the tip-off, lottery and verification pages that the house
// palette does not hold; the house colours and fonts come from common/Style.h.

#include "common/Style.h"
#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Types.h"

#include <QColor>
#include <QFont>

namespace participation {

using common::kAccentOrange;
using common::kDarkText;
using common::kFaintText;
using common::kHighlightedTitle;
using common::kLightFill;
using common::kPaperBackground;
using common::kSearchBarBackground;

/// The tip-off form's page background (grey 239) and the detail page's rule.
inline const QColor kFormBackground = ui::rgb(239, 239, 239);
/// The dividers between the halves of the form's rows.
inline const QColor kFormDivider = ui::rgb(248, 248, 248);

/// A size of the system font, as the form chooses them by screen height.
[[nodiscard]] inline QFont formFont(double size) {
    return ui::systemFont(size);
}

// --- The lottery and the verification pages ---------------------------------------------------

/// The amber of the lottery status pages' background and their titles.
inline const QColor kAmber = ui::rgb(255, 173, 55);

/// Each move of the split picture's halves (apart, then together again), and each move of the
/// result panel (in, or away).
inline constexpr common::Seconds kHalvesDuration{0.5};
inline constexpr common::Seconds kPanelDuration{0.5};
/// From a draw's answer to its result on the panel, and from the panel to the prize form.
inline constexpr common::Seconds kResultDelay{1.0};
inline constexpr common::Seconds kPrizeFormDelay{0.5};
/// The draw's time-out in seconds.
inline constexpr double kDrawTimeout = 3.0;

/// The screen classes the lottery pages lay out by: 320 x 480, 320 wide and taller, 375 wide,
/// and every other width.
enum class ScreenClass { Small, Narrow, Medium, Large };

[[nodiscard]] inline ScreenClass screenClass() {
    const double width = ui::Screen::main().width();
    const double height = ui::Screen::main().height();
    if (width == 320) return height == 480 ? ScreenClass::Small : ScreenClass::Narrow;
    return width == 375 ? ScreenClass::Medium : ScreenClass::Large;
}

/// Picks the value for the current screen class.
template <typename T>
[[nodiscard]] T byScreen(const T& small, const T& narrow, const T& medium, const T& large) {
    switch (screenClass()) {
        case ScreenClass::Small:
            return small;
        case ScreenClass::Narrow:
            return narrow;
        case ScreenClass::Medium:
            return medium;
        case ScreenClass::Large:
            break;
    }
    return large;
}

/// The status page's big time of day (50 points) and date (32, or 31 on the smallest screen).
[[nodiscard]] inline QFont clockFont() {
    return ui::systemFont(50);
}
[[nodiscard]] inline QFont dateFont() {
    return ui::systemFont(screenClass() == ScreenClass::Small ? 31 : 32);
}
/// The status pages' "很抱歉" and "非常抱歉，" (25 points).
[[nodiscard]] inline QFont apologyFont() {
    return ui::systemFont(25);
}

}  // namespace participation
