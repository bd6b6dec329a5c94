#pragma once
// The subscriptions pages' own colours and measures; the house's come from common/Style.h.

#include "common/Style.h"
#include "platform/ui/Types.h"

#include <QColor>

namespace subscriptions {

/// Behind the empty-state picture of the subscriptions page.
inline const QColor kEmptyBackground = ui::rgb(255, 252, 247);
/// The subscriptions page's section header (at 0.8 opacity) and the category list's background.
inline const QColor kHeaderGrey = common::kSearchBarBackground;
/// The separators of the category list.
inline const QColor kCategorySeparator = ui::rgb(229, 229, 229);
/// Grey small texts of the column cell: "更多" and the tiles' dates.
inline const QColor kColumnGrey = common::kFaintText;

/// Row heights of the subscriptions page: a column of one or two items, and of more.
inline constexpr double kShortColumnHeight = 210;
inline constexpr double kTallColumnHeight = 370;
/// The subscriptions page's section header.
inline constexpr double kSectionHeaderHeight = 35;
/// Rows of the add and remove screen: categories on the left, columns on the right.
inline constexpr double kCategoryRowHeight = 50;
inline constexpr double kColumnRowHeight = 60;
/// The share of the screen's width that the category list takes.
inline constexpr double kCategoryShare = 0.37;

}  // namespace subscriptions
