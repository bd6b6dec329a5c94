#pragma once
// What the programme pages (the video page, the column video page and the audio programme page)
// and the live pages share: the network kind a page class keeps, the cellular-network notice,
// the picture rule of posters and tiles, and the time texts of the audio programme.

#include <QString>

#include <memory>

namespace ui {
class ImageView;
}  // namespace ui

namespace media {

/// Reads the network kind now into `kind`: "wifinet", "3gnet" or "nonet"; an unknown status
/// leaves it as it was.
void updateNetworkKind(QString& kind);

/// The notice "您处于移动蜂窝网络" with the tower picture over the key window for 2.5 s.
void showCellularNotice();

/// Shows the picture of `url` in `view`: at once when the image cache holds it, else the
/// placeholder until it arrives, fading in over `fade` seconds when it came from the network. A
/// failed load keeps the placeholder.
void showPicture(const std::shared_ptr<ui::ImageView>& view, const QString& url,
                 const QString& placeholder, double fade);

/// "hh:mm:ss" with every part at least two digits (3725 s read "01:02:05").
[[nodiscard]] QString getTime(int hours, int minutes, int seconds);
/// The time text of whole seconds.
[[nodiscard]] QString timeText(int totalSeconds);

}  // namespace media
