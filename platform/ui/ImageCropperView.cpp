/*
 * Shows a picture under a fixed rectangle and cuts out the part beneath it. The placement is held
 * as a quarter-turn count, a turned copy of the picture, a scale and a centre point. Gestures and
 * direct calls change these and then go through `keepCovering`, which forces them back within
 * limits and requests a redraw. Drawing and cropping both derive the picture's position from the
 * same scale and centre, so the cut matches what is shown.
 */
#include "platform/ui/ImageCropperView.h"

#include "platform/ui/GestureRecognizer.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>

namespace ui {

namespace {

constexpr double kMostZoom = 8.0;
constexpr QRgb kShade = 0x99000000;  // the dimmed picture around the rectangle
constexpr QRgb kFrameLine = 0xFFFFFFFF;

}  // namespace

ImageCropperView::ImageCropperView(const QImage& image, const QSizeF& frameSize,
                                   const QSizeF& cropSize)
    : View(QRectF(QPointF(0, 0), frameSize)), image_(image), cropSize_(cropSize) {
    setClipsToBounds(true);
    // The translation counts from the gesture's start, so only the difference from the last value
    // is applied; readings of 10 and then 25 points move the picture by 10 and then 15.
    pan_ = std::make_shared<PanGestureRecognizer>([this](GestureRecognizer& recognizer) {
        auto& pan = static_cast<PanGestureRecognizer&>(recognizer);
        const QPointF now = pan.translationInView(this);
        if (pan.state() == GestureRecognizer::State::Began) lastPan_ = QPointF();
        moveBy(now - lastPan_);
        lastPan_ = now;
    });
    pinch_ = std::make_shared<PinchGestureRecognizer>([this](GestureRecognizer& recognizer) {
        auto& pinch = static_cast<PinchGestureRecognizer&>(recognizer);
        if (pinch.state() == GestureRecognizer::State::Began) lastPinch_ = 1;
        // The pinch scale is cumulative too, hence the division: going from 1.5 to 1.8 zooms by
        // 1.2.
        if (pinch.scale > 0 && lastPinch_ > 0) zoomBy(pinch.scale / lastPinch_);
        lastPinch_ = pinch.scale;
    });
    addGestureRecognizer(pan_);
    addGestureRecognizer(pinch_);
    restore();
}

ImageCropperView::~ImageCropperView() = default;

QRectF ImageCropperView::cropRect() const {
    const QRectF b = bounds();
    return QRectF(b.center().x() - cropSize_.width() / 2, b.center().y() - cropSize_.height() / 2,
                  cropSize_.width(), cropSize_.height());
}

QRectF ImageCropperView::imageRect() const {
    const QSizeF size = QSizeF(turned_.size()) * scale_;
    return QRectF(centre_.x() - size.width() / 2, centre_.y() - size.height() / 2, size.width(),
                  size.height());
}

// Each turn starts from the untouched picture, so repeated turns don't build on earlier copies.
QImage ImageCropperView::turned() const {
    if (turns_ == 0 || image_.isNull()) return image_;
    return image_.transformed(QTransform().rotate(90.0 * turns_));
}

// The larger ratio makes both sides cover: a 400 x 300 picture under a 200 x 200 rectangle gives
// max(0.5, 0.667), shown about 267 x 200. A null picture gives 1, avoiding a division by zero.
double ImageCropperView::fillScale() const {
    if (turned_.isNull()) return 1;
    return std::max(cropSize_.width() / turned_.width(), cropSize_.height() / turned_.height());
}

void ImageCropperView::keepCovering() {
    // The scale is settled first because the centre's limits depend on the scaled size.
    scale_ = std::clamp(scale_, fillScale(), fillScale() * kMostZoom);
    const QRectF crop = cropRect();
    const QSizeF size = QSizeF(turned_.size()) * scale_;
    // The picture's edges may not come inside the rectangle.
    const double minX = crop.right() - size.width() / 2;
    const double maxX = crop.left() + size.width() / 2;
    const double minY = crop.bottom() - size.height() / 2;
    const double maxY = crop.top() + size.height() / 2;
    // `std::clamp` needs ordered limits, and they are reversed when the picture is smaller than
    // the rectangle, as a null one is.
    centre_ = QPointF(std::clamp(centre_.x(), std::min(minX, maxX), std::max(minX, maxX)),
                      std::clamp(centre_.y(), std::min(minY, maxY), std::max(minY, maxY)));
    setNeedsDisplay();
}

void ImageCropperView::rotateQuarter() {
    turns_ = (turns_ + 1) % 4;
    turned_ = turned();
    // An odd turn swaps width and height, so the scale is computed only after `turned_` is
    // replaced.
    scale_ = fillScale();
    centre_ = cropRect().center();
    keepCovering();
}

void ImageCropperView::restore() {
    turns_ = 0;
    turned_ = image_;
    scale_ = fillScale();
    centre_ = cropRect().center();
    keepCovering();
}

void ImageCropperView::moveBy(const QPointF& offset) {
    centre_ += offset;
    keepCovering();
}

void ImageCropperView::zoomBy(double factor) {
    if (factor <= 0) return;
    const QPointF pivot = cropRect().center();
    const double before = scale_;
    scale_ = std::clamp(scale_ * factor, fillScale(), fillScale() * kMostZoom);
    // Uses the ratio really applied after clamping, so at the zoom limit the picture doesn't
    // drift.
    centre_ = pivot + (centre_ - pivot) * (scale_ / before);
    keepCovering();
}

QImage ImageCropperView::croppedImage() const {
    if (turned_.isNull() || scale_ <= 0) return {};
    const QRectF shown = imageRect();
    const QRectF crop = cropRect();
    // The rectangle in the turned picture's pixels.
    const QRectF pixels((crop.left() - shown.left()) / scale_, (crop.top() - shown.top()) / scale_,
                        crop.width() / scale_, crop.height() / scale_);
    // Rounding can reach a pixel past the edge; the intersection keeps the copy inside the
    // picture.
    const QRect whole = QRect(qRound(pixels.x()), qRound(pixels.y()), qRound(pixels.width()),
                              qRound(pixels.height()))
                            .intersected(turned_.rect());
    if (whole.isEmpty()) return {};
    return turned_.copy(whole);
}

void ImageCropperView::draw(QPainter& painter, const QRectF&) {
    if (turned_.isNull()) return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(imageRect(), turned_);
    const QRectF crop = cropRect();
    QPainterPath outside;
    outside.addRect(bounds());
    QPainterPath inside;
    inside.addRect(crop);
    painter.fillPath(outside.subtracted(inside), QColor::fromRgba(kShade));
    painter.setPen(QPen(QColor::fromRgba(kFrameLine), 1));
    painter.drawRect(crop);
    painter.restore();
}

}  // namespace ui
