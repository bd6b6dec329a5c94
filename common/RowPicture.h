#pragma once
// The picture of a list row, a timeline cell or a poster: loaded into its image view with a
// placeholder; one that came from the network fades in, one from the cache shows at once.

#include "platform/ui/ImageView.h"

#include <QImage>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace common {

/// Loads a row picture into `view` with the named placeholder; a picture that came from the
/// network fades in over 0.5 s, one from the cache shows at once, a failure keeps the placeholder.
void setRowPicture(const std::shared_ptr<ui::ImageView>& view, const QString& url,
                   const QString& placeholder,
                   std::function<void(const QImage&, bool fromCache)> done = {});
/// The same with a fade of its own; with a fade of zero a picture from the network shows at once.
void setRowPicture(const std::shared_ptr<ui::ImageView>& view, const QString& url,
                   const QString& placeholder, std::chrono::duration<double> fade,
                   std::function<void(const QImage&, bool fromCache)> done = {});
/// Cancels the view's load and shows nothing.
void clearRowPicture(const std::shared_ptr<ui::ImageView>& view);

}  // namespace common
