#pragma once
// Colours and fonts of the member pages that the house palette does not hold; the house colours
// and fonts come from common/Style.h.

#include "common/Style.h"
#include "platform/ui/Font.h"
#include "platform/ui/Types.h"

#include <QColor>
#include <QFont>

namespace user {

/// A deeper orange: the message rows' delete button and the favourites rows' column.
inline const QColor kDeepOrange = ui::rgb(250, 120, 41);
/// The dates of the message rows.
inline const QColor kMessageDate = ui::rgb(160, 160, 160);
/// The placeholders of the login fields, on the dark background picture.
inline const QColor kLoginPlaceholder = ui::rgb(168, 85, 79);
/// The hairlines under the fields of the account forms.
inline const QColor kFormLine = ui::rgb(213, 213, 213);
/// The placeholders of the account forms' fields.
inline const QColor kFormPlaceholder = ui::rgb(199, 199, 205);
/// The favourites rows' remove button.
inline const QColor kRemoveButton = QColor::fromRgbF(0.78F, 0.78F, 0.8F, 1.0F);
/// The hairline under the member page's rows.
inline const QColor kRowSeparator = ui::rgb(236, 228, 218);
/// The avatar's download ring while it loads, and once the picture has come.
inline const QColor kAvatarRing = ui::rgb(240, 85, 97);
inline const QColor kAvatarRingDone = QColor(255, 255, 255, 204);
/// The member header's badge of a verified user: its background and its text.
inline const QColor kVerifiedBadge = ui::rgb(250, 120, 40);
inline const QColor kVerifiedText = ui::rgb(255, 242, 102);
/// The text of the member header's badge of an ordinary user.
inline const QColor kOrdinaryText = ui::rgb(229, 229, 229);

/// The login page's title (21 points, bold).
[[nodiscard]] inline QFont loginTitleFont() {
    return ui::systemFont(21, true);
}

}  // namespace user
