#pragma once
// Colours and fonts of the live-event pages beside the house ones of common/Style.h.

#include "common/Style.h"

#include <QColor>
#include <QFont>

namespace live {

/// An event's title over its cover: "STHeitiSC-Medium", 17 points.
[[nodiscard]] inline QFont eventTitleFont() {
    QFont font(QStringLiteral("STHeitiSC-Medium"));
    font.setPixelSize(17);
    font.setWeight(QFont::Medium);
    return font;
}

/// Texts laid over a cover picture.
inline const QColor kOverCoverText = QColor(255, 255, 255);

/// The background of a pressed event row.
inline const QColor& kPressedRow = common::kLightFill;

}  // namespace live
