/*
 * Keeps the content view as large as its cell, resizing it at once when the bounds size changes
 * instead of waiting for the next layout pass.
 */
#include "platform/ui/CollectionViewCell.h"

namespace ui {

CollectionViewCell::CollectionViewCell(const QRectF& frame) : View(frame) {
    contentView_ = make<View>(QRectF(QPointF(0, 0), frame.size()));
    addSubview(contentView_);
}

CollectionViewCell::~CollectionViewCell() = default;

void CollectionViewCell::layoutSubviews() {
    contentView_->setFrame(QRectF(QPointF(0, 0), bounds().size()));
}

void CollectionViewCell::boundsSizeChanged() {
    View::boundsSizeChanged();
    if (contentView_) layoutSubviews();
}

}  // namespace ui
