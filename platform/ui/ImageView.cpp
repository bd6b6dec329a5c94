#include "platform/ui/ImageView.h"

#include "platform/ui/ImageNamed.h"

#include <QPainter>

namespace ui {

ImageView::ImageView() : ImageView(QRectF()) {}

ImageView::ImageView(const QRectF& frame) : View(frame) {
    setUserInteractionEnabled(false);
}

ImageView::ImageView(const QImage& image)
    : ImageView(QRectF(QPointF(0, 0), image.deviceIndependentSize())) {
    image_ = image;
}

void ImageView::setImage(const QImage& image) {
    image_ = image;
    imageName_.clear();
}

void ImageView::setImageNamed(const QString& name) {
    image_ = name.isEmpty() ? QImage() : namedImage(name);
    imageName_ = image_.isNull() ? QString() : name;
}

void ImageView::setAnimationImages(std::vector<QImage> images) {
    animationImages_ = std::move(images);
    if (animationImages_.empty()) stopAnimating();
}

void ImageView::startAnimating() {
    if (animationImages_.empty()) return;
    const double count = static_cast<double>(animationImages_.size());
    const double perFrame = animationDuration_ > 0 ? animationDuration_ / count : 1.0 / 30.0;
    frame_ = 0;
    passes_ = 0;
    timer_.start(perFrame, true, [this] { step(); });
}

void ImageView::stopAnimating() {
    timer_.stop();
}

void ImageView::step() {
    if (++frame_ < static_cast<int>(animationImages_.size())) return;
    frame_ = 0;
    if (animationRepeatCount_ > 0 && ++passes_ >= animationRepeatCount_) stopAnimating();
}

const QImage& ImageView::displayedImage() const {
    if (isAnimating()) return animationImages_[static_cast<std::size_t>(frame_)];
    if (highlighted_ && !highlightedImage_.isNull()) return highlightedImage_;
    return image_;
}

QSizeF ImageView::sizeThatFits(const QSizeF& size) const {
    const QImage& image = displayedImage();
    return image.isNull() ? View::sizeThatFits(size) : image.deviceIndependentSize();
}

void ImageView::draw(QPainter& painter, const QRectF& rect) {
    const QImage& image = displayedImage();
    if (image.isNull()) return;
    const QRectF target = contentRect(rect, image.deviceIndependentSize(), contentMode());
    painter.drawImage(target, image);
}

QString ImageView::displayedImageName() const {
    if (isAnimating() || (highlighted_ && !highlightedImage_.isNull())) return {};
    return imageName_;
}

}  // namespace ui
