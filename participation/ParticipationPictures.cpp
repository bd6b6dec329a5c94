/*
 * Shows the picture of a URL in an image view, trying the memory cache before starting a load.
 * Loads are tied to the view's address, so a view can be given another URL or cleared while an
 * earlier load is still pending.
 */
#include "participation/ParticipationPictures.h"

#include "common/Style.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/ImageNamed.h"

namespace participation {

void setListPicture(const std::shared_ptr<ui::ImageView>& view, const QString& url,
                    const QString& placeholder) {
    const QImage cached = ui::ImageCache::shared().imageFromMemory(url, ui::pixelsShown(*view));
    if (!cached.isNull()) {
        // Stops a load begun earlier for this view, whose late result would replace the picture
        // set here.
        ui::ImageCache::shared().cancel(view.get());
        view->setImage(cached);
        view->setAlpha(1);
        return;
    }
    // The callbacks hold the view weakly, so a pending load does not keep it alive.
    const std::weak_ptr<ui::ImageView> weak = view;
    ui::loadInto(
        view, url, placeholder.isEmpty() ? QImage() : ui::namedImage(placeholder),
        [weak](const QImage& image) {
            if (const auto strong = weak.lock()) strong->setImage(image);
        },
        [weak](const QImage& image, bool fromCache, const QString&) {
            const auto strong = weak.lock();
            // Only a picture that did not come from the cache fades in; a null image means there
            // is nothing to fade.
            if (!strong || image.isNull() || fromCache) return;
            strong->setAlpha(0);
            ui::Animation::animate(common::kPictureFadeDuration, [strong] { strong->setAlpha(1); });
        });
}

void clearListPicture(const std::shared_ptr<ui::ImageView>& view) {
    ui::ImageCache::shared().cancel(view.get());
    view->setImage(QImage());
    // Undoes a fade that may have left the view partly transparent.
    view->setAlpha(1);
}

}  // namespace participation
