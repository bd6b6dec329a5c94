#pragma once
// A row of the account page: the title at the left, the value (or the avatar) at the right and
// the arrow. Made by the page's table, which owns it.

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>

namespace user {

class UserCenterTableViewCell : public ui::TableViewCell {
  public:
    static inline const QString kIdentifier = QStringLiteral("UserCenterTableViewCell");

    UserCenterTableViewCell();

    [[nodiscard]] const std::shared_ptr<ui::Label>& title() const { return title_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& detail() const { return detail_; }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& arrowImageView() const {
        return arrowImageView_;
    }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& headerImageView() const {
        return headerImageView_;
    }
    UI_CLASS_NAME(UserCenterTableViewCell)

  private:
    std::shared_ptr<ui::Label> title_;
    std::shared_ptr<ui::Label> detail_;
    std::shared_ptr<ui::ImageView> arrowImageView_;
    std::shared_ptr<ui::ImageView> headerImageView_;
};

}  // namespace user
