#pragma once
// Animated GIFs in a row's image view: the advertisement rows of the news lists and the video
// posters of the live-event timeline. (A row's still picture is common/RowPicture.h.)

#include "platform/ui/ImageView.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>
#include <vector>

namespace components {

/// The decoded frames of a GIF (at most 60, none larger than 2000 points a side), with their
/// whole duration in `seconds`; nothing when the bytes are not a GIF or are over 4 MB.
[[nodiscard]] std::vector<QImage> gifFrames(const QByteArray& bytes, double& seconds);

/// Animates the GIF at `url` in `view` once its frames are ready: from the image cache's file
/// when the cache holds the address (no request), else fetched. A GIF of one frame stays still.
/// Frames still on their way when the view is given another GIF, or stopped (a reused row), are
/// dropped.
void playGif(const std::shared_ptr<ui::ImageView>& view, const QString& url);

/// Animates the GIF in the file at `path` in `view`; the file is read and decoded off the main
/// thread. The same rule holds for frames on their way.
void playGifFile(const std::shared_ptr<ui::ImageView>& view, const QString& path);

/// Stops a view's GIF animation, drops its frames and any still on their way.
void stopGif(ui::ImageView& view);

}  // namespace components
