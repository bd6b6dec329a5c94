#include "platform/ui/ImageView.h"

#include "platform/ui/ImageCache.h"
#include "platform/ui/ImageNamed.h"

#include <QCache>
#include <QHash>
#include <QHashFunctions>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace ui {

ImageView::ImageView() : ImageView(QRectF()) {}

ImageView::ImageView(const QRectF& frame) : View(frame) {
    setUserInteractionEnabled(false);
}

ImageView::ImageView(const QImage& image)
    : ImageView(QRectF(QPointF(0, 0), image.deviceIndependentSize())) {
    image_ = image;
    setNeedsDisplay();
}

void ImageView::setImage(const QImage& image) {
    image_ = image;
    imageName_.clear();
    setNeedsDisplay();
}

void ImageView::setImageNamed(const QString& name) {
    image_ = name.isEmpty() ? QImage() : namedImage(name);
    imageName_ = image_.isNull() ? QString() : name;
    setNeedsDisplay();
}

void ImageView::setAnimationImages(std::vector<QImage> images) {
    animationImages_ = std::move(images);
    setNeedsDisplay();
    if (animationImages_.empty()) stopAnimating();
}

void ImageView::startAnimating() {
    if (animationImages_.empty()) return;
    const double count = static_cast<double>(animationImages_.size());
    const double perFrame = animationDuration_ > 0 ? animationDuration_ / count : 1.0 / 30.0;
    frame_ = 0;
    passes_ = 0;
    setNeedsDisplay();
    timer_.start(perFrame, true, [this] { step(); });
}

void ImageView::stopAnimating() {
    if (timer_.isActive()) setNeedsDisplay();
    timer_.stop();
}

void ImageView::step() {
    setNeedsDisplay();
    if (++frame_ < static_cast<int>(animationImages_.size())) return;
    frame_ = 0;
    if (animationRepeatCount_ > 0 && ++passes_ >= animationRepeatCount_) stopAnimating();
}

const QImage& ImageView::displayedImage() const {
    if (isAnimating()) return animationImages_[static_cast<std::size_t>(frame_)];
    if (highlighted_ && !highlightedImage_.isNull()) return highlightedImage_;
    return image_;
}

QRectF ImageView::ownDrawingExtent() const {
    const QImage& image = displayedImage();
    if (image.isNull()) return bounds();
    return bounds() | contentRect(bounds(), image.deviceIndependentSize(), contentMode());
}

QSizeF ImageView::sizeThatFits(const QSizeF& size) const {
    const QImage& image = displayedImage();
    return image.isNull() ? View::sizeThatFits(size) : image.deviceIndependentSize();
}

namespace {

// Pictures scaled to the size they are drawn at, shared by every view that draws the same picture
// at the same size (a placeholder in every row). A copy is made the second time a picture is
// asked for at a size, so that sizes that change every frame (a view under a scaling animation)
// are never copied; it is made on a worker of the image cache, never while drawing, and the views
// that asked for it are drawn again when it is kept. The least recently drawn copies go first.
class SizedCopies {
  public:
    /// The kept copy of `image` at `pixels`, or null (then `view` is drawn again once a copy
    /// made for it is kept).
    const QImage* find(const QImage& image, QSize pixels, const ImageView& view) {
        const Key key{image.cacheKey(), pixels.width(), pixels.height()};
        if (const QImage* copy = copies_.object(key)) return copy;
        if (!keeps(pixels)) return nullptr;
        const std::weak_ptr<const View> asker = view.weak_from_this();
        if (const auto it = making_.find(key); it != making_.end()) {
            it->push_back(asker);
            return nullptr;
        }
        if (!asked_.remove(key)) {
            asked_.insert(key, new bool(true));
            return nullptr;
        }
        making_[key].push_back(asker);
        ImageCache::shared().scaleLater(image, pixels, alive_, [this, key](const QImage& copy) {
            const auto waiting = making_.take(key);
            const qint64 kilobytes = qint64{key.width} * key.height * 4 / 1024 + 1;
            if (!copies_.insert(key, new QImage(copy), kilobytes)) return;
            for (const auto& weak : waiting) {
                if (const auto asker = weak.lock())
                    std::const_pointer_cast<View>(asker)->setNeedsDisplay();
            }
        });
        return nullptr;
    }

    /// Whether a copy of that size may be kept.
    static bool keeps(QSize pixels) {
        return qint64{pixels.width()} * pixels.height() * 4 / 1024 + 1 <= kMaxCopyKilobytes;
    }

  private:
    struct Key {
        qint64 source;
        int width;
        int height;
        bool operator==(const Key& other) const {
            return source == other.source && width == other.width && height == other.height;
        }
    };
    friend size_t qHash(const Key& key, size_t seed) {
        return qHashMulti(seed, key.source, key.width, key.height);
    }

    static constexpr qint64 kMaxCopyKilobytes = 8 * 1024;
    QCache<Key, QImage> copies_{24 * 1024};  // kilobytes
    QCache<Key, bool> asked_{512};
    QHash<Key, std::vector<std::weak_ptr<const View>>> making_;  // the views waiting for each
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

SizedCopies& sizedCopies() {
    static SizedCopies copies;
    return copies;
}

// The pixel size each view was last drawn at. A view whose size changes from one frame to the
// next (a header stretched by the finger, a view under a scaling animation) is drawn filtered:
// a copy per size would cost a scaling and a fresh allocation every frame. Only compared, never
// followed, so an entry of a view that is gone does no harm; the oldest entries go first.
bool drawnAtSteadySize(const ImageView* view, QSize pixels) {
    static QCache<const ImageView*, QSize> lastDrawn(1024);
    const QSize* last = lastDrawn.object(view);
    const bool steady = last != nullptr && *last == pixels;
    if (!steady) lastDrawn.insert(view, new QSize(pixels));
    return steady;
}

bool fits(QSize image, QSize pixels) {
    return std::abs(image.width() - pixels.width()) <= 1 &&
           std::abs(image.height() - pixels.height()) <= 1;
}

}  // namespace

void ImageView::draw(QPainter& painter, const QRectF& rect) {
    const QImage& image = displayedImage();
    if (image.isNull()) return;
    const QRectF target = contentRect(rect, image.deviceIndependentSize(), contentMode());
    const QTransform device = painter.deviceTransform();
    const QRectF onDevice = device.mapRect(target);
    const QSize pixels(qRound(onDevice.width()), qRound(onDevice.height()));
    if (device.type() > QTransform::TxScale || device.m11() <= 0 || device.m22() <= 0 ||
        pixels.isEmpty()) {
        painter.drawImage(target, image);
        return;
    }
    const QImage* shown = &image;
    if (!fits(image.size(), pixels)) {
        shown =
            drawnAtSteadySize(this, pixels) ? sizedCopies().find(image, pixels, *this) : nullptr;
    }
    if (shown == nullptr) {
        painter.drawImage(target, image);  // filtered, until a copy of this size is kept
        // A screen that keeps its pixels draws the view again until the copy is kept: the
        // drawing stays the screen's own whatever else draws the view meanwhile, and the copy's
        // arrival also marks the views that asked for it.
        if (SizedCopies::keeps(pixels)) setNeedsDisplay();
        return;
    }
    // Pixel for pixel on whole device pixels, without filtering: a plain copy.
    const QRectF whole(QPointF(std::round(onDevice.x()), std::round(onDevice.y())),
                       QSizeF(shown->size()));
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(device.inverted().mapRect(whole), *shown);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

QString ImageView::displayedImageName() const {
    if (isAnimating() || (highlighted_ && !highlightedImage_.isNull())) return {};
    return imageName_;
}

}  // namespace ui
