#include "user/MessageTableViewCell.h"

#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"

namespace user {

namespace {

const QColor kStrip = ui::rgb(247, 239, 228);
const QColor kDate = ui::rgb(160, 160, 160);
const QColor kDelete = ui::rgb(250, 120, 41);
const QColor kLightGrey = ui::rgb(170, 170, 170);

}  // namespace

MessageTableViewCell::MessageTableViewCell() : ui::TableViewCell(kIdentifier) {
    const double W = ui::Screen::main().width();
    setSelectionStyle(SelectionStyle::None);

    headerView_ = ui::make<ui::View>(QRectF(0, 0, W, 5));
    headerView_->setBackgroundColor(kStrip);
    contentView()->addSubview(headerView_);

    title_ = ui::make<ui::Label>(QRectF(10, 10, W - 30, 38));
    title_->setFont(ui::systemFont(15));
    title_->setNumberOfLines(2);
    title_->setLineBreakMode(ui::LineBreakMode::WordWrap);
    contentView()->addSubview(title_);

    date_ = ui::make<ui::Label>(QRectF(10, 48, 150, 21));
    date_->setFont(ui::systemFont(12));
    date_->setTextColor(kDate);
    contentView()->addSubview(date_);

    deleteButton_ = ui::make<ui::Button>(QRectF(W - 80, 42, 70, 30));
    deleteButton_->setTitle(QStringLiteral("删除"));
    deleteButton_->setTitleColor(kDelete);
    deleteButton_->setTitleColor(kLightGrey, ui::Control::Highlighted);
    deleteButton_->titleLabel()->setFont(ui::systemFont(14));
    deleteButton_->addTarget(
        [this](ui::Control&) {
            if (onDelete) onDelete();
        },
        ui::Control::TouchUpInside);
    contentView()->addSubview(deleteButton_);
}

}  // namespace user
