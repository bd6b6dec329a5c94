#include "platform/av/MoviePlayerView.h"

#include <QPainter>

#include <cmath>

namespace av {

MoviePlayerView::MoviePlayerView() {
    setContentMode(ui::ContentMode::ScaleAspectFit);
}

void MoviePlayerView::setFrameImage(const QImage& image) {
    frame_ = image;
    if (!image.isNull()) ++framesShown_;
    setNeedsDisplay();
}

QRectF MoviePlayerView::frameRect(bool* exact) const {
    const QSizeF size = frame_.deviceIndependentSize();
    QRectF target = ui::contentRect(bounds(), size, contentMode());
    // A frame the player made for this view's size covers its place pixel for pixel: drawn at
    // exactly its own size, the painter copies it instead of scaling it.
    const bool same = std::abs(target.width() - size.width()) < 1 &&
                      std::abs(target.height() - size.height()) < 1;
    if (same) target = QRectF(target.center() - QPointF(size.width() / 2, size.height() / 2), size);
    if (exact != nullptr) *exact = same;
    return target;
}

QRectF MoviePlayerView::ownDrawingExtent() const {
    if (frame_.isNull()) return {};
    return frameRect() & bounds();
}

QRectF MoviePlayerView::opaqueDrawingRect() const {
    if (frame_.isNull() || frame_.hasAlphaChannel()) return {};
    return frameRect() & bounds();
}

void MoviePlayerView::draw(QPainter& painter, const QRectF&) {
    if (frame_.isNull()) return;
    bool exact = false;
    const QRectF target = frameRect(&exact);
    // (Smoothing asked for would keep the painter from copying, though it changes nothing then.)
    painter.save();
    painter.setClipRect(bounds(), Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !exact);
    painter.drawImage(target, frame_);
    painter.restore();
}

}  // namespace av
