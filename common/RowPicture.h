#pragma once
// The one way rows show a downloaded picture: the named placeholder first, a picture already in
// memory at once, one that came from the network faded in over 0.5 s, a failure keeping the
// placeholder. The callbacks hold the view weakly.

#include "platform/ui/ImageView.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

namespace common {

/// Loads a row picture into `view` with the named placeholder; `done` hears the image and
/// whether it came from the cache.
void setRowPicture(const std::shared_ptr<ui::ImageView>& view, const QString& url,
                   const QString& placeholder,
                   std::function<void(const QImage&, bool fromCache)> done = {});

}  // namespace common
