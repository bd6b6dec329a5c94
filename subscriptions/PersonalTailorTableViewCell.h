#pragma once
// The row of the subscriptions page for one subscribed column: a title bar (an orange marker, the
// column's name, "更多" with an arrow, the whole bar one transparent button whose action the page
// sets) over a grid of four tiles in two rows of two, each a picture with a type badge, a title
// of up to two lines and a date. A tap on a filled tile goes to the delegate. Every fill places
// the tiles for the screen width and the column's item count; the table's reuse pool owns it.

#include "platform/foundation/Dict.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <QRectF>
#include <QString>

#include <array>
#include <functional>
#include <memory>

namespace subscriptions {

/// Hears the taps on a column cell's filled tiles. Held weakly.
class PersonalTailorTableViewCellDelegate {
  public:
    virtual ~PersonalTailorTableViewCellDelegate() = default;
    /// Tile `index` (0 to 3) showing `item` was tapped.
    virtual void showMaterial(int index, const foundation::Dict& item) = 0;
};

class PersonalTailorTableViewCell : public ui::TableViewCell {
  public:
    static inline const QString kIdentifier = QStringLiteral("PersonalTailorTableViewCell");
    static constexpr int kTiles = 4;

    /// Where one tile's parts go, in the cell's coordinates.
    struct TileFrames {
        QRectF picture;
        QRectF badge;  ///< in the picture's coordinates
        QRectF button;
        QRectF title;
        QRectF date;
    };
    /// The frames of tile `k` (0 to 3) on a screen `width` points wide, for a column whose
    /// tiles show `shown` items (0 to 4).
    [[nodiscard]] static TileFrames tileFrames(double width, int shown, int k);
    /// The height of a column's row: 210 for at most two items, 370 for more.
    [[nodiscard]] static double heightFor(const foundation::Array& items);

    /// A cell showing `items`.
    explicit PersonalTailorTableViewCell(const foundation::Array& items = {});

    /// Shows another column's items: the first four fill the tiles, the others stay empty.
    void updateData(const foundation::Array& items);
    /// A tap on tile `tag`: the delegate hears it when the tile shows an item.
    void buttonDidClick(int tag);

    [[nodiscard]] const foundation::Array& dataArray() const { return dataArray_; }
    std::weak_ptr<PersonalTailorTableViewCellDelegate> delegate;
    /// What a tap on the title bar does, given `moreButton`'s tag; the page sets it.
    std::function<void(int tag)> moreAction;

    const std::shared_ptr<ui::Label> SortTitle;
    const std::shared_ptr<ui::Button> moreButton;
    const std::shared_ptr<ui::ImageView> moreImage;
    const std::shared_ptr<ui::Label> moreLab;
    std::array<std::shared_ptr<ui::ImageView>, kTiles> imageViews;
    std::array<std::shared_ptr<ui::ImageView>, kTiles> tipsImageViews;
    std::array<std::shared_ptr<ui::Label>, kTiles> titles;
    std::array<std::shared_ptr<ui::Label>, kTiles> dates;
    std::array<std::shared_ptr<ui::Button>, kTiles> buttons;

    UI_CLASS_NAME(PersonalTailorTableViewCell)

  private:
    void fill();

    foundation::Array dataArray_;
};

}  // namespace subscriptions
