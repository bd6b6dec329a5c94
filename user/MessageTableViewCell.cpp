#include "user/MessageTableViewCell.h"

#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"
#include "user/UserStyle.h"

namespace user {

MessageTableViewCell::MessageTableViewCell() : ui::TableViewCell(kIdentifier) {
    const double W = ui::Screen::main().width();
    setSelectionStyle(SelectionStyle::None);

    headerView_ = ui::make<ui::View>(QRectF(0, 0, W, 5));
    headerView_->setBackgroundColor(common::kPaperBackground);
    contentView()->addSubview(headerView_);

    title_ = ui::make<ui::Label>(QRectF(10, 10, W - 30, 38));
    title_->setFont(common::bodyFont());
    title_->setNumberOfLines(2);
    title_->setLineBreakMode(ui::LineBreakMode::WordWrap);
    contentView()->addSubview(title_);

    date_ = ui::make<ui::Label>(QRectF(10, 48, 150, 21));
    date_->setFont(common::captionFont());
    date_->setTextColor(kMessageDate);
    contentView()->addSubview(date_);

    deleteButton_ = ui::make<ui::Button>(QRectF(W - 80, 42, 70, 30));
    deleteButton_->setTitle(QStringLiteral("删除"));
    deleteButton_->setTitleColor(kDeepOrange);
    deleteButton_->setTitleColor(common::kMutedText, ui::Control::Highlighted);
    deleteButton_->titleLabel()->setFont(common::smallFont());
    deleteButton_->addTarget(
        [this](ui::Control&) {
            if (onDelete) onDelete();
        },
        ui::Control::TouchUpInside);
    contentView()->addSubview(deleteButton_);
}

}  // namespace user
