#pragma once
// Pictures of list rows: a picture loaded into a row's image view with a placeholder and the
// fade-in of pictures that came from the network, and animated GIFs played in a row's view.
// Used by the news lists and the live-event timeline.

#include "platform/ui/ImageView.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace components {

/// Loads a row picture into `view` with the named placeholder; a picture that came from the
/// network fades in over 0.5 s, one from the cache shows at once, a failure keeps the placeholder.
void setRowPicture(const std::shared_ptr<ui::ImageView>& view, const QString& url,
                   const QString& placeholder,
                   std::function<void(const QImage&, bool fromCache)> done = {});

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
