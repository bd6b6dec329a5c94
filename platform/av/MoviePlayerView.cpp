#include "platform/av/MoviePlayerView.h"

#include <QPainter>

namespace av {

MoviePlayerView::MoviePlayerView() {
    setContentMode(ui::ContentMode::ScaleAspectFit);
}

void MoviePlayerView::setFrameImage(const QImage& image) {
    frame_ = image;
    if (!image.isNull()) ++framesShown_;
}

void MoviePlayerView::draw(QPainter& painter, const QRectF&) {
    if (frame_.isNull()) return;
    const QRectF target = ui::contentRect(bounds(), frame_.size(), contentMode());
    painter.save();
    painter.setClipRect(bounds(), Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, frame_);
    painter.restore();
}

}  // namespace av
