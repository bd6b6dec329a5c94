#pragma once
// A round avatar: the picture of a URL in a circle, with the download's progress drawn as a ring
// around it, a short zoom when a downloaded picture comes in, and the pictures it loaded kept in
// an SPMImageCache so that a later call for the same URL shows it at once, without a request.
// An empty URL shows the guest picture. A download that ends after another URL was set (or an
// empty one) is stored but not shown. Owned by its superview.

#include "platform/foundation/HttpClient.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "user/SPMImageCache.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <memory>

namespace user {

class PAImageView : public ui::View {
  public:
    /// The picture shown for an empty URL.
    static inline const QString kPlaceholderImage = QStringLiteral("zov_bt_notlogin_a");

    /// A view whose ring is `backgroundProgressColor` where nothing has loaded yet and
    /// `progressColor` up to the progress.
    PAImageView(const QRectF& frame, const QColor& backgroundProgressColor,
                const QColor& progressColor);
    /// White and RGB(240, 85, 97).
    explicit PAImageView(const QRectF& frame);

    /// Shows the picture of the URL: the guest picture when it is empty, the stored picture when
    /// there is one, else the downloaded one (the ring follows the download).
    void setImageURL(const QString& url);
    /// Shows a picture, with the reveal (the ring swells and fades, the picture grows in) when
    /// `animated`.
    void updateWithImage(const QImage& image, bool animated);

    [[nodiscard]] bool isCacheEnabled() const { return cacheEnabled_; }
    void setCacheEnabled(bool enabled) { cacheEnabled_ = enabled; }

    /// How much of the ring shows the progress colour (0..1), and where the background colour
    /// starts.
    [[nodiscard]] double progress() const;
    [[nodiscard]] double backgroundStart() const;
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& containerImageView() const {
        return containerImageView_;
    }
    [[nodiscard]] const std::shared_ptr<ui::View>& progressContainer() const {
        return progressContainer_;
    }
    /// The URL whose picture is shown, or the guest picture's name; empty before the first.
    [[nodiscard]] const QString& shownSource() const { return shown_; }

    UI_CLASS_NAME(PAImageView)
    [[nodiscard]] QString displayedImageName() const override { return shown_; }

  private:
    class Ring;

    void downloaded(const QString& url, const QByteArray& body);

    std::shared_ptr<ui::ImageView> containerImageView_;
    std::shared_ptr<ui::View> progressContainer_;
    Ring* ring_ = nullptr;  ///< progressContainer_, as what it is
    SPMImageCache cache_;
    bool cacheEnabled_ = true;
    QString lastURL_;  ///< the URL set last: only its download is shown
    QString shown_;
};

}  // namespace user
