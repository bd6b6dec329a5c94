#pragma once
// Animated GIFs in a row's image view: the advertisement rows of the news lists and the video
// posters of the live-event timeline. (A row's still picture is common/RowPicture.h.)

#include "platform/ui/ImageView.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace components {

/// The decoded frames of a GIF (at most 60, none larger than 2000 points a side), with their
/// whole duration in `seconds`; nothing when the bytes are not a GIF or are over 4 MB.
[[nodiscard]] std::vector<QImage> gifFrames(const QByteArray& bytes, double& seconds);

/// Fetches the GIF at `url` and animates its frames in `view`, once `stillShown()` (asked when
/// the bytes arrive) says the view still shows that address. A GIF of one frame stays still.
void playGif(const std::shared_ptr<ui::ImageView>& view, const QString& url,
             std::function<bool()> stillShown);

/// Stops a view's GIF animation and drops its frames.
void stopGif(ui::ImageView& view);

}  // namespace components
