/*
 * Fills an image view by one of two paths: a picture already in memory is set before the call
 * returns, anything else goes through ui::loadInto, whose callbacks set the image and then fade it
 * in. The view's running load and its alpha are state that successive calls share, so both the
 * memory path and clearRowPicture reset them.
 */
#include "common/RowPicture.h"

#include "common/Guard.h"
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
    // An empty url leaves `cached` null and so takes the loading path below.
    if (!cached.isNull()) {
        // An earlier load for this view could otherwise finish later and replace this picture.
        ui::ImageCache::shared().cancel(view.get());
        view->setImage(cached);
        // A fade begun by an earlier call may have left the alpha at 0.
        view->setAlpha(1);
        if (done) done(cached, true);
        return;
    }
    ui::loadInto(view, url, ui::namedImage(placeholder),
                 common::guard(view.get(), [](ui::ImageView& shown,
                                              const QImage& image) { shown.setImage(image); }),
                 common::guard(view.get(), [fade, done](ui::ImageView& shown, const QImage& image,
                                                        bool fromCache, const QString&) {
                     // A null image means no picture arrived, so `done` does not run for it.
                     if (image.isNull()) return;
                     if (!fromCache && fade.count() > 0) {
                         // The fade needs its starting value set outside the animated block.
                         shown.setAlpha(0);
                         ui::Animation::animate(
                             fade, [strong = common::strongOf(&shown)] { strong->setAlpha(1); });
                     }
                     if (done) done(image, fromCache);
                 }));
}

void clearRowPicture(const std::shared_ptr<ui::ImageView>& view) {
    ui::ImageCache::shared().cancel(view.get());
    view->setImage(QImage());
    view->setAlpha(1);
}

}  // namespace common
