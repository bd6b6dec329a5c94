#pragma once
// Pictures of the tip-off pages loaded from their URLs: a picture already in memory shows at
// once; one that comes over the network fades in; a failed one leaves the placeholder.

#include "platform/ui/ImageView.h"

#include <QString>

#include <memory>

namespace participation {

/// Loads the URL into the view over the named placeholder (none when empty).
void setListPicture(const std::shared_ptr<ui::ImageView>& view, const QString& url,
                    const QString& placeholder);
/// Cancels the view's load and shows nothing.
void clearListPicture(const std::shared_ptr<ui::ImageView>& view);

}  // namespace participation
