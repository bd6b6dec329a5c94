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

void MoviePlayerView::draw(QPainter& painter, const QRectF&) {
    if (frame_.isNull()) return;
    const QSizeF size = frame_.deviceIndependentSize();
    QRectF target = ui::contentRect(bounds(), size, contentMode());
    // A frame the player made for this view's size covers its place pixel for pixel: drawn at
    // exactly its own size, the painter copies it instead of scaling it.
    // (Smoothing asked for would keep the painter from copying, though it changes nothing then.)
    const bool exact = std::abs(target.width() - size.width()) < 1 &&
                       std::abs(target.height() - size.height()) < 1;
    if (exact)
        target = QRectF(target.center() - QPointF(size.width() / 2, size.height() / 2), size);
    painter.save();
    painter.setClipRect(bounds(), Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !exact);
    painter.drawImage(target, frame_);
    painter.restore();
}

}  // namespace av
