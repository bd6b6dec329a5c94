#include "components/CommListTableViewCell.h"

#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"

namespace components {

namespace {

const QColor kPageBackground(247, 239, 228);
const QColor kDateColor(170, 148, 125);
const QColor kTextColor(80, 72, 75);
const QColor kDeleteColor(255, 150, 0);
const QColor kLightGrey(170, 170, 170);

}  // namespace

CommListTableViewCell::CommListTableViewCell() : ui::TableViewCell(kIdentifier) {
    setFrame(QRectF(0, 0, ui::Screen::main().width(), kInitialHeight));
    setBackgroundColor(kPageBackground);
    contentView()->setBackgroundColor(kPageBackground);

    headerView_ = ui::make<ui::View>();
    headerImageView_ = ui::make<ui::ImageView>();
    bgView_ = ui::make<ui::View>();
    bgView_->setBackgroundColor(Qt::white);
    bgView_->layer().cornerRadius = 4;

    date_ = ui::make<ui::Label>();
    date_->setFont(ui::systemFont(13));
    date_->setTextColor(kDateColor);

    content_ = ui::make<ui::Label>();
    content_->setFont(ui::systemFont(17));
    content_->setTextColor(kTextColor);
    content_->setNumberOfLines(0);
    content_->setLineBreakMode(ui::LineBreakMode::WordWrap);

    deleteButton_ = ui::make<ui::Button>();
    deleteButton_->titleLabel()->setFont(ui::systemFont(14));
    deleteButton_->setTitleColor(kDeleteColor);
    deleteButton_->setHidden(true);

    contentView()->addSubview(headerView_);
    contentView()->addSubview(headerImageView_);
    contentView()->addSubview(bgView_);
    bgView_->addSubview(date_);
    bgView_->addSubview(content_);
    bgView_->addSubview(deleteButton_);
    awakeFromNib();
}

void CommListTableViewCell::awakeFromNib() {
    const double W = ui::Screen::main().width();
    const double height = frame().height();
    headerView_->setFrame(QRectF(0, 0, W, 20));
    headerImageView_->setFrame(QRectF(10, 20, 50, 50));
    headerImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    headerImageView_->setClipsToBounds(true);
    headerImageView_->layer().cornerRadius = 25;
    headerImageView_->layer().borderColor = Qt::white;
    bgView_->setFrame(QRectF(70, 20, W - 80, height - 20));
    bgView_->setUserInteractionEnabled(true);
    date_->setFrame(QRectF(10, 6, W - 100, 21));
    content_->setFrame(QRectF(10, 25, W - 90, height - 50));
    deleteButton_->setFrame(QRectF(bgView_->frame().width() - 60, 2, 70, 30));
    deleteButton_->setTitleColor(kLightGrey, ui::Control::Highlighted);
}

void CommListTableViewCell::updateFrame(float rowHeight) {
    const double W = ui::Screen::main().width();
    bgView_->setFrame(QRectF(70, 20, W - 80, rowHeight - 20));
    content_->setFrame(QRectF(10, 25, W - 90, rowHeight - 50));
}

}  // namespace components
