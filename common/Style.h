#pragma once
// The house style: the colours, fonts and fade times that pages of every subsystem share. A
// subsystem's own colours and measures stay in a header of its folder (components/ComponentStyle.h,
// user/UserStyle.h); a colour literal or a font made by size in a page is one this palette or its
// folder's header is missing.

#include "platform/ui/Font.h"
#include "platform/ui/Types.h"

#include <QColor>
#include <QFont>

#include <chrono>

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
/// Background of list pages, the comment list's bars and the account forms.
inline const QColor kListBackground = ui::rgb(248, 248, 248);
/// The warm paper behind the member pages, the message list, the comment list and the login prompt.
inline const QColor kPaperBackground = ui::rgb(247, 239, 228);
/// A light grey fill: the emoji keyboard and a selected row of the member page.
inline const QColor kLightFill = ui::rgb(240, 240, 240);
/// Dates, counts and detail lines of list rows.
inline const QColor kDetailText = ui::rgb(153, 153, 153);
/// Muted text: read messages, pressed delete buttons, unselected page dots, hit counts.
inline const QColor kMutedText = ui::rgb(170, 170, 170);
/// Faint text on light backgrounds: placeholders, the other-login line, the about page's text.
inline const QColor kFaintText = ui::rgb(202, 202, 202);
/// Behind the search bar once its own background picture is taken away.
inline const QColor kSearchBarBackground = ui::rgb(239, 239, 239);
/// A copyable label while it is pressed.
inline const QColor kCopyHighlight = ui::rgb(204, 210, 223);
/// A light shade over content: the skip button, the member header's page dots.
inline const QColor kLightShade = QColor(0, 0, 0, 51);
/// The dimming layer behind a pretend field or a search bar, and the player's bottom bar.
inline const QColor kDimOverlay = QColor(0, 0, 0, 77);
/// A dark layer: the pull-to-refresh blur and the date picker's tool bar.
inline const QColor kDarkOverlay = QColor(0, 0, 0, 200);

/// The colour with another opacity (0..1).
[[nodiscard]] inline QColor withAlpha(const QColor& colour, double alpha) {
    return ui::rgb(colour.red(), colour.green(), colour.blue(), alpha);
}

// Fonts ------------------------------------------------------------------------------------------
// The house type scale; a folder's header names the sizes only its pages use.
/// Titles of large pages and photos (23 points).
[[nodiscard]] inline QFont largeTitleFont(bool bold = false) {
    return ui::systemFont(23, bold);
}
/// Large buttons of forms and sheets, the input bar's sheet title, video titles (20 points).
[[nodiscard]] inline QFont largeFont(bool bold = false) {
    return ui::systemFont(20, bold);
}
/// Titles in the middle of page bars and of the channel bar (19 points).
[[nodiscard]] inline QFont barTitleFont() {
    return ui::systemFont(19);
}
/// Titles of the favourites rows and the comment list's pretend field (18 points).
[[nodiscard]] inline QFont headingFont(bool bold = false) {
    return ui::systemFont(18, bold);
}
/// Bar titles, comment text and the input bar (17 points).
[[nodiscard]] inline QFont titleFont(bool bold = false) {
    return ui::systemFont(17, bold);
}
/// Row and banner titles, list headings and secondary buttons (16 points).
[[nodiscard]] inline QFont subtitleFont() {
    return ui::systemFont(16);
}
/// Row titles and buttons of forms (15 points).
[[nodiscard]] inline QFont bodyFont() {
    return ui::systemFont(15);
}
/// Delete and sort buttons, short lines under titles (14 points).
[[nodiscard]] inline QFont smallFont() {
    return ui::systemFont(14);
}
/// Dates and secondary lines (13 points).
[[nodiscard]] inline QFont detailFont() {
    return ui::systemFont(13);
}
/// Counts under buttons and captions of small items (12 points).
[[nodiscard]] inline QFont captionFont() {
    return ui::systemFont(12);
}

// Durations --------------------------------------------------------------------------------------
/// A time on the run loop's clock, as the animations take it.
using Seconds = std::chrono::duration<double>;
/// The fade of overlays, empty-list tips, the player's bars and badges.
inline constexpr Seconds kFadeDuration{0.3};
/// The fade-in of a downloaded picture.
inline constexpr Seconds kPictureFadeDuration{0.5};

}  // namespace common
