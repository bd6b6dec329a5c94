#pragma once
// A row of the tip-off lists: a band at the top, the title, up to three pictures, the date
// (with the view count in the public list), and in the user's own list the review state's icon
// and a delete button. Laid out once by the screen width.

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>

namespace participation {

class BreakNewsTableViewCell : public ui::TableViewCell {
  public:
    static inline const QString kIdentifier = QStringLiteral("BreakNewsTableViewCell");

    BreakNewsTableViewCell();

    /// Places `detail` and `deleteButton` for a row with or without pictures.
    void placeFor(bool withPictures);

    std::shared_ptr<ui::ImageView> headerImage1;
    std::shared_ptr<ui::ImageView> headerImage2;
    std::shared_ptr<ui::ImageView> headerImage3;
    std::shared_ptr<ui::View> headerView;
    std::shared_ptr<ui::Label> title;
    std::shared_ptr<ui::Label> detail;
    std::shared_ptr<ui::Button> deleteButton;
    std::shared_ptr<ui::ImageView> statusImageView;
    /// Run by the delete button with its tag (the row).
    std::function<void(int row)> onDelete;

    [[nodiscard]] std::array<std::shared_ptr<ui::ImageView>, 3> pictures() const {
        return {headerImage1, headerImage2, headerImage3};
    }

    UI_CLASS_NAME(BreakNewsTableViewCell)

  private:
    void awakeFromNib();
};

}  // namespace participation
