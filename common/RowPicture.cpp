#include "common/RowPicture.h"

#include "common/Style.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/ImageNamed.h"

namespace common {

void setRowPicture(const std::shared_ptr<ui::ImageView>& view, const QString& url,
                   const QString& placeholder, std::function<void(const QImage&, bool)> done) {
    setRowPicture(view, url, placeholder, kPictureFadeDuration, std::move(done));
}

void setRowPicture(const std::shared_ptr<ui::ImageView>& view, const QString& url,
                   const QString& placeholder, std::chrono::duration<double> fade,
                   std::function<void(const QImage&, bool)> done) {
    // A picture already in memory shows at once, without a round through the cache's queue.
    const QImage cached =
        url.isEmpty() ? QImage()
                      : ui::ImageCache::shared().imageFromMemory(url, ui::pixelsShown(*view));
    if (!cached.isNull()) {
        ui::ImageCache::shared().cancel(view.get());
        view->setImage(cached);
        view->setAlpha(1);
        if (done) done(cached, true);
        return;
    }
    const std::weak_ptr<ui::ImageView> weak = view;
    ui::loadInto(
        view, url, ui::namedImage(placeholder),
        [weak](const QImage& image) {
            if (const auto strong = weak.lock()) strong->setImage(image);
        },
        [weak, fade, done](const QImage& image, bool fromCache, const QString&) {
            const auto strong = weak.lock();
            if (!strong || image.isNull()) return;
            if (!fromCache && fade.count() > 0) {
                strong->setAlpha(0);
                ui::Animation::animate(fade, [strong] { strong->setAlpha(1); });
            }
            if (done) done(image, fromCache);
        });
}

void clearRowPicture(const std::shared_ptr<ui::ImageView>& view) {
    ui::ImageCache::shared().cancel(view.get());
    view->setImage(QImage());
    view->setAlpha(1);
}

}  // namespace common
