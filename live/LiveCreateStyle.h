#pragma once
// The values of the pages that create and edit a live event, choose its cover and record a short
// video; the house colours and fonts come from common/Style.h.

#include "common/Style.h"
#include "platform/ui/Font.h"
#include "platform/ui/Types.h"

#include <QColor>
#include <QFont>

namespace live {

/// The back of a slid-out finger's hint on the recorder ("松手取消录制").
inline const QColor kWarningRed = ui::rgb(216, 0, 40);

/// The create page's submit title (23 points).
[[nodiscard]] inline QFont submitFont() {
    return common::largeTitleFont();
}
/// The recorder's "按住拍" label (18 points).
[[nodiscard]] inline QFont recordLabelFont() {
    return common::headingFont();
}
/// The recorder's hint above the record label (15 points).
[[nodiscard]] inline QFont recordHintFont() {
    return common::bodyFont();
}

/// The recorder's longest clip, in seconds.
inline constexpr double kLongestClipSeconds = 10.0;
/// The part of the bar a kept clip must have used (a fifth: 2 s of 10).
inline constexpr double kShortestClipShare = 0.2;
/// The recorder's opening and closing animations.
inline constexpr common::Seconds kRecordAnimation{0.5};
/// The time of the poster taken from an exported clip.
inline constexpr double kPosterSeconds = 0.1;

}  // namespace live
