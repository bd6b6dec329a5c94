/*
 * Builds the parts of a comment row once and places them from the screen's width and a row height.
 * The constructor sets the cell's initial height and creates and nests the parts before
 * `awakeFromNib` reads that height and sets the frames. Afterwards `updateFrame` adapts only the
 * card and the comment text, so it can be called again for each record a reused cell shows.
 */
#include "components/CommListTableViewCell.h"

#include "components/ComponentStyle.h"
#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"

namespace components {

CommListTableViewCell::CommListTableViewCell() : ui::TableViewCell(kCommListCellIdentifier) {
    setFrame(QRectF(0, 0, ui::Screen::main().width(), kInitialHeight));
    setBackgroundColor(common::kPaperBackground);
    contentView()->setBackgroundColor(common::kPaperBackground);

    headerView_ = ui::make<ui::View>();
    headerImageView_ = ui::make<ui::ImageView>();
    bgView_ = ui::make<ui::View>();
    bgView_->setBackgroundColor(Qt::white);
    bgView_->layer().cornerRadius = 4;

    date_ = ui::make<ui::Label>();
    date_->setFont(common::detailFont());
    date_->setTextColor(common::kInactiveTitle);

    content_ = ui::make<ui::Label>();
    content_->setFont(common::titleFont());
    content_->setTextColor(common::kDarkText);
    content_->setNumberOfLines(0);
    content_->setLineBreakMode(ui::LineBreakMode::WordWrap);

    deleteButton_ = ui::make<ui::Button>();
    deleteButton_->titleLabel()->setFont(common::smallFont());
    deleteButton_->setTitleColor(common::kAccentOrange);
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
    // Half of the 50-point side, so together with the clipping the picture becomes a circle.
    headerImageView_->layer().cornerRadius = 25;
    headerImageView_->layer().borderColor = Qt::white;
    bgView_->setFrame(QRectF(70, 20, W - 80, height - 20));
    bgView_->setUserInteractionEnabled(true);
    date_->setFrame(QRectF(10, 6, W - 100, 21));
    content_->setFrame(QRectF(10, 25, W - 90, height - 50));
    deleteButton_->setFrame(QRectF(bgView_->frame().width() - 60, 2, 70, 30));
    deleteButton_->setTitleColor(common::kMutedText, ui::Control::Highlighted);
}

// The card starts 20 points down and the text 25 points into the card, so the text ends 5 points
// above the card's foot: for a row of 101 the card is 81 high and the text 51, from 25 to 76. The
// width W - 90 has to match the one at which `CommListViewController::rowHeightForComment` wraps
// the text.
void CommListTableViewCell::updateFrame(float rowHeight) {
    const double W = ui::Screen::main().width();
    bgView_->setFrame(QRectF(70, 20, W - 80, rowHeight - 20));
    content_->setFrame(QRectF(10, 25, W - 90, rowHeight - 50));
}

}  // namespace components
