#pragma once
// The row of one comment: the author's round avatar on the left, and on the right a card with
// the nickname and date, the comment text and a delete button that the live-event page shows
// for its own comments. Built in code with the reuse identifier "CommListTableViewCell"; owned
// by the table that shows it. The part accessors point into the cell's own view tree.

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>

namespace components {

class CommListTableViewCell : public ui::TableViewCell {
  public:
    /// The height the cell has before `updateFrame` (one line of text).
    static constexpr double kInitialHeight = 82;
    static inline const QString kIdentifier = QStringLiteral("CommListTableViewCell");

    CommListTableViewCell();

    /// Lays the parts out at their resting frames for the cell's current height.
    void awakeFromNib();
    /// Lays the card and the comment text out for a row of that height.
    void updateFrame(float rowHeight);

    [[nodiscard]] const std::shared_ptr<ui::View>& headerView() const { return headerView_; }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& headerImageView() const {
        return headerImageView_;
    }
    [[nodiscard]] const std::shared_ptr<ui::View>& bgView() const { return bgView_; }
    /// The "nickname  date" line, in the card.
    [[nodiscard]] const std::shared_ptr<ui::Label>& date() const { return date_; }
    /// The comment text, in the card.
    [[nodiscard]] const std::shared_ptr<ui::Label>& content() const { return content_; }
    /// Hidden unless the owner shows and titles it, in the card.
    [[nodiscard]] const std::shared_ptr<ui::Button>& deleteButton() const { return deleteButton_; }

    UI_CLASS_NAME(CommListTableViewCell)

  private:
    std::shared_ptr<ui::View> headerView_;
    std::shared_ptr<ui::ImageView> headerImageView_;
    std::shared_ptr<ui::View> bgView_;
    std::shared_ptr<ui::Label> date_;
    std::shared_ptr<ui::Label> content_;
    std::shared_ptr<ui::Button> deleteButton_;
};

}  // namespace components
