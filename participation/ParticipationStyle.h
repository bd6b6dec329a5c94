#pragma once
// Colours and fonts of the tip-off pages; the house colours and fonts come from common/Style.h.

#include "common/Style.h"
#include "platform/ui/Font.h"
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

}  // namespace participation
