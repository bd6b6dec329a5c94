#pragma once
// The picture of a list row or a timeline cell: loaded into its image view with a placeholder;
// one that came from the network fades in, one from the cache shows at once.

#include "platform/ui/ImageView.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

namespace common {

/// Loads a row picture into `view` with the named placeholder; a picture that came from the
/// network fades in over 0.5 s, one from the cache shows at once, a failure keeps the placeholder.
void setRowPicture(const std::shared_ptr<ui::ImageView>& view, const QString& url,
                   const QString& placeholder,
                   std::function<void(const QImage&, bool fromCache)> done = {});

}  // namespace common
