#pragma once
// The avatar view's picture store: the pictures of URLs whose extension is "png", "jpg" or "jpeg"
// (the text after the URL's last dot, compared exactly), kept in the application's one image
// cache (ui::ImageCache) so that clearing the cache clears them too. Pictures of other URLs are
// never kept. Entries never expire: a URL stored once is shown from the store until the cache is
// cleared. A plain object; each avatar view owns one, and all of them share what is stored.

#include <QImage>
#include <QString>

namespace user {

class SPMImageCache {
  public:
    SPMImageCache() = default;

    /// Stores the picture under the URL when the URL's extension is one that is kept.
    void setImage(const QImage& image, const QString& url);
    /// The stored picture of the URL, or a null image.
    [[nodiscard]] QImage getImageForURL(const QString& url) const;

    /// The URL's extension: the text after its last "." (the whole URL when it has none).
    [[nodiscard]] static QString extensionOf(const QString& url);
    /// Whether pictures of the URL are kept ("png", "jpg", "jpeg").
    [[nodiscard]] static bool isKept(const QString& url);
};

}  // namespace user
