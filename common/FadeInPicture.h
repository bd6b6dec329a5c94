#pragma once
// Pictures of rows, grids and previews loaded from their URL with a named placeholder: a picture
// that came from the network fades in over 0.5 s, one from the cache shows at once, a failure
// keeps the placeholder.

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

namespace ui {
class ImageView;
}

namespace common {

/// Loads the picture of `url` into `view` (placeholder: a named image, or none when empty);
/// `done` runs with a picture that arrived and whether it came from the cache.
void setFadeInPicture(const std::shared_ptr<ui::ImageView>& view, const QString& url,
                      const QString& placeholder,
                      std::function<void(const QImage&, bool fromCache)> done = {});

}  // namespace common
