#pragma once
// A default cover in the cover picker's grid: one picture, filled at 16:9, sized from the
// screen's width (two columns with 15-point margins and gap). The grid fills it and reuses it.

#include "platform/ui/CollectionViewCell.h"

#include <memory>

namespace ui {
class ImageView;
}

namespace live {

class CoverCollectionViewCell : public ui::CollectionViewCell {
  public:
    static inline const QString kIdentifier = QStringLiteral("CoverCollectionViewCell");

    explicit CoverCollectionViewCell(const QRectF& frame = {});

    /// A grid item's size on a screen of width W: ((W - 45) / 2) by 9/16 of that.
    [[nodiscard]] static QSizeF itemSize(double W);

    [[nodiscard]] const std::shared_ptr<ui::ImageView>& coverImageView() const {
        return coverImageView_;
    }
    UI_CLASS_NAME(CoverCollectionViewCell)

  private:
    std::shared_ptr<ui::ImageView> coverImageView_;
};

}  // namespace live
