#pragma once
// Colours, fonts and measures of the live-event pages beside the house ones of common/Style.h.

#include "common/Style.h"
#include "platform/ui/Font.h"
#include "platform/ui/Types.h"

#include <QColor>
#include <QFont>

namespace live {

using common::kFaintText;
using common::kListBackground;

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

using common::kAccentOrange;
using common::kInactiveTitle;
using common::kPaperBackground;
/// The timeline's axis line and the short line under the first entry's icon.
inline const QColor kTimelineAxis = ui::rgb(170, 148, 125);
/// The card behind an entry.
inline const QColor kEntryCard = ui::rgb(255, 255, 255);
/// The comment tab's page and table.
inline const QColor kCommentBackground = common::kPaperBackground;
/// The new-message tip: orange at 0.8.
inline const QColor kNewMessageTip = QColor(255, 150, 0, 204);
/// Behind the strip of live streams over the timeline.
inline const QColor kStreamStripBackground = ui::rgb(239, 239, 239);
/// The dimming overlay while the keyboard is up: black at 0.6.
inline const QColor kKeyboardOverlay = QColor(0, 0, 0, 153);
/// The header's shade: black at 0.3 at the bottom.
inline const QColor kHeaderShade = QColor(0, 0, 0, 77);

/// The add menu's sheet over the page, and the glow of its items (each at 0.8).
inline const QColor kPopMenuBackground = QColor(255, 255, 255, 242);
inline const QColor kMenuPhotoGlow = QColor(255, 169, 142, 204);
inline const QColor kMenuAlbumGlow = QColor(255, 204, 105, 204);
inline const QColor kMenuVideoGlow = QColor(134, 213, 244, 204);
inline const QColor kMenuVoiceGlow = QColor(161, 203, 117, 204);
inline const QColor kMenuTextGlow = QColor(80, 188, 172, 204);
/// The comment input bar's background is kListBackground (248, 248, 248).

/// "取消" of the upload page's top bar.
inline const QColor kCancelButton = ui::rgb(170, 148, 125);
/// "发送" of the upload page's top bar.
inline const QColor kSendButton = ui::rgb(250, 130, 41);
/// The filled part of the video preview's buffer bar.
inline const QColor kBufferedBar = QColor::fromRgbF(1.0, 0.599F, 0.345F);
/// The video preview's bottom bar.
inline const QColor kPreviewBar = QColor(0, 0, 0, 128);

/// The recorder's clock on the upload page (70 points).
[[nodiscard]] inline QFont recorderClockFont() {
    return ui::systemFont(70);
}
/// Where the event page's empty-list picture lies in a tab's table of `frame` on a screen `H`
/// high: 140 points square, centred across the table and in the screen's height below the bar.
[[nodiscard]] inline QRectF emptyTipsFrame(const QRectF& frame, double H) {
    const double side = 140;
    return {(frame.width() - side) / 2, (H - side - 64 - frame.top()) / 2, side, side};
}

}  // namespace live
