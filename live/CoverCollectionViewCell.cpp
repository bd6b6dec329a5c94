/*
 * Builds a grid cell whose one picture takes its size from the screen's width, not from the frame
 * passed in.
 */
#include "live/CoverCollectionViewCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"

namespace live {

CoverCollectionViewCell::CoverCollectionViewCell(const QRectF& frame)
    : ui::CollectionViewCell(frame) {
    const QSizeF size = itemSize(ui::Screen::main().width());
    coverImageView_ = ui::make<ui::ImageView>(QRectF(QPointF(0, 0), size));
    coverImageView_->setUserInteractionEnabled(true);
    coverImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    contentView()->addSubview(coverImageView_);
}

// At 375 points: (375 - 45) / 2 = 165 wide and 165 * 9 / 16 = 92.8125 high.
QSizeF CoverCollectionViewCell::itemSize(double W) {
    const double c = (W - 45) / 2;
    return QSizeF(c, c * 9 / 16);
}

}  // namespace live
