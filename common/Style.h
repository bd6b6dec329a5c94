#pragma once
// The house style: the colours and fonts that pages of every subsystem share. A subsystem's own
// colours and measures stay in a header of its folder (components/ComponentStyle.h); a colour
// literal in a page is a colour this palette or its folder's header is missing.

#include "platform/ui/Font.h"
#include "platform/ui/Types.h"

#include <QColor>
#include <QFont>

namespace common {

// Colours ----------------------------------------------------------------------------------------
/// The broadcaster's orange: selected tab titles, active buttons, progress lines, the scan frame.
inline const QColor kAccentOrange = ui::rgb(255, 150, 0);
/// Titles of unselected tabs and inactive items.
inline const QColor kInactiveTitle = ui::rgb(170, 148, 125);
/// Dark text on light backgrounds (the login page, the comment cells, the like score).
inline const QColor kDarkText = ui::rgb(80, 72, 75);
/// Titles of bars and rows, and the placeholder pages' labels.
inline const QColor kTitleText = ui::rgb(51, 51, 51);
/// The title of a pressed button.
inline const QColor kHighlightedTitle = ui::rgb(174, 174, 174);
/// Grey bars and hairlines (the input bar, the in-app browser's bar line, the skip button).
inline const QColor kBarGrey = ui::rgb(128, 128, 128);
/// Background of plain pages.
inline const QColor kPageBackground = ui::rgb(255, 255, 255);
/// Background of list pages.
inline const QColor kListBackground = ui::rgb(248, 248, 248);

// Fonts
// --------------------------------------------------------------------------------------------
/// Bar titles, comment text and the input bar (17 points).
[[nodiscard]] inline QFont titleFont(bool bold = false) {
    return ui::systemFont(17, bold);
}
/// Row titles and buttons of forms (15 points).
[[nodiscard]] inline QFont bodyFont() {
    return ui::systemFont(15);
}
/// Dates and secondary lines (13 points).
[[nodiscard]] inline QFont detailFont() {
    return ui::systemFont(13);
}
/// Counts under buttons and captions of small items (12 points).
[[nodiscard]] inline QFont captionFont() {
    return ui::systemFont(12);
}

}  // namespace common
