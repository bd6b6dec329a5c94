#pragma once
// The recommended-columns grid: one table row of six tiles in two rows of three, each the
// column's picture with its name under it, and a transparent button over the picture that tells
// the delegate which tile was tapped and which column it stands for. Positions past the end of
// the list show the placeholder and no name, and their buttons do nothing. Reused by its table.

#include "platform/foundation/Dict.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <array>
#include <memory>

namespace media {

class RecommendTableViewCellDelegate {
  public:
    virtual ~RecommendTableViewCellDelegate() = default;
    virtual void showMaterial(int position, const foundation::Dict& column) = 0;
};

class RecommendTableViewCell : public ui::TableViewCell {
  public:
    static constexpr int kTiles = 6;
    static constexpr double kHeight = 230;

    static inline const QString kIdentifier = QStringLiteral("RecommendTableViewCell");

    explicit RecommendTableViewCell(const foundation::Array& data,
                                    const QString& reuseIdentifier = kIdentifier);

    /// Takes a new list: every tile shows the placeholder, then the new picture, and the new name.
    void updateData(const foundation::Array& data);
    [[nodiscard]] const foundation::Array& dataArray() const { return dataArray_; }

    /// Held strongly, as the grid's owner expects.
    std::shared_ptr<RecommendTableViewCellDelegate> delegate;

    [[nodiscard]] const std::shared_ptr<ui::ImageView>& imageViewAt(int p) const {
        return images_[p];
    }
    [[nodiscard]] const std::shared_ptr<ui::Label>& titleAt(int p) const { return titles_[p]; }
    [[nodiscard]] const std::shared_ptr<ui::Button>& buttonAt(int p) const { return buttons_[p]; }
    void buttonDidClick(const ui::Button& button);

    /// Tile width for a screen width: (W − 80) / 3, truncated.
    [[nodiscard]] static int tileWidth(double screenWidth);
    UI_CLASS_NAME(RecommendTableViewCell)

  private:
    void fill(int position);

    foundation::Array dataArray_;
    std::array<std::shared_ptr<ui::ImageView>, kTiles> images_;
    std::array<std::shared_ptr<ui::Label>, kTiles> titles_;
    std::array<std::shared_ptr<ui::Button>, kTiles> buttons_;
};

}  // namespace media
