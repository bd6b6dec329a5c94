/*
 * Filters reads and writes by the URL's extension and passes the rest to the shared image cache,
 * with the whole URL as the key.
 */
#include "user/SPMImageCache.h"

#include "platform/ui/ImageCache.h"

namespace user {

QString SPMImageCache::extensionOf(const QString& url) {
    // "a/b.png" gives "png", but "a/b.png?x=1" gives "png?x=1" and is therefore not kept.
    const qsizetype dot = url.lastIndexOf(u'.');
    return dot < 0 ? url : url.mid(dot + 1);
}

bool SPMImageCache::isKept(const QString& url) {
    const QString extension = extensionOf(url);
    return extension == QStringLiteral("png") || extension == QStringLiteral("jpg") ||
           extension == QStringLiteral("jpeg");
}

void SPMImageCache::setImage(const QImage& image, const QString& url) {
    if (image.isNull() || url.isEmpty() || !isKept(url)) return;
    ui::ImageCache::shared().storeImage(image, url);
}

QImage SPMImageCache::getImageForURL(const QString& url) const {
    if (url.isEmpty() || !isKept(url)) return {};
    return ui::ImageCache::shared().cachedImage(url);
}

}  // namespace user
