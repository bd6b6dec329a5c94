#pragma once
// A row of the "me" tab: an icon, a title, the arrow at the right and a separator line at the
// foot. Made by the tab's table, which owns it.

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>

namespace user {

class UserTableViewCell : public ui::TableViewCell {
  public:
    static inline const QString kIdentifier = QStringLiteral("UserTableViewCell");

    UserTableViewCell();

    [[nodiscard]] const std::shared_ptr<ui::ImageView>& headerImage() const { return headerImage_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& title() const { return title_; }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& activeImage() const { return activeImage_; }
    [[nodiscard]] const std::shared_ptr<ui::View>& line() const { return line_; }
    UI_CLASS_NAME(UserTableViewCell)

  private:
    std::shared_ptr<ui::ImageView> headerImage_;
    std::shared_ptr<ui::Label> title_;
    std::shared_ptr<ui::ImageView> activeImage_;
    std::shared_ptr<ui::View> line_;
};

}  // namespace user
