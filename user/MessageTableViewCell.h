#pragma once
// A row of the message list: a strip at the top, the message in up to two lines, its date, and a
// delete button at the right. The page fills it and gives the button its action.

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <functional>
#include <memory>

namespace user {

class MessageTableViewCell : public ui::TableViewCell {
  public:
    static inline const QString kIdentifier = QStringLiteral("MessageTableViewCell");

    MessageTableViewCell();

    [[nodiscard]] const std::shared_ptr<ui::View>& headerView() const { return headerView_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& title() const { return title_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& date() const { return date_; }
    [[nodiscard]] const std::shared_ptr<ui::Button>& deleteButton() const { return deleteButton_; }
    /// What a tap on the delete button does; the page sets it for the message the row shows.
    std::function<void()> onDelete;

    UI_CLASS_NAME(MessageTableViewCell)

  private:
    std::shared_ptr<ui::View> headerView_;
    std::shared_ptr<ui::Label> title_;
    std::shared_ptr<ui::Label> date_;
    std::shared_ptr<ui::Button> deleteButton_;
};

}  // namespace user
