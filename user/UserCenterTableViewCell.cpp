/*
 * Builds an account row once, with fixed frames taken from the screen width; the value label and
 * the avatar share the place at the right, so whoever fills the row hides one of them.
 */
#include "user/UserCenterTableViewCell.h"

#include "common/Style.h"
#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Types.h"
#include "user/UserStyle.h"

namespace user {

UserCenterTableViewCell::UserCenterTableViewCell() : ui::TableViewCell(kIdentifier) {
    const double W = ui::Screen::main().width();
    setFrame(QRectF(0, 0, W, 50));
    title_ = ui::make<ui::Label>(QRectF(20, 20, 60, 21));
    title_->setFont(common::subtitleFont());
    title_->setTextColor(common::kTitleText);
    title_->setBackgroundColor(QColor());
    contentView()->addSubview(title_);
    // Ends at W - 45, ten before the arrow; with W = 320 it runs from 65 to 275.
    detail_ = ui::make<ui::Label>(QRectF(65, 19, W - 110, 21));
    detail_->setFont(common::bodyFont());
    detail_->setTextColor(common::kDetailText);
    detail_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    detail_->setBackgroundColor(QColor());
    contentView()->addSubview(detail_);
    arrowImageView_ = ui::make<ui::ImageView>(QRectF(W - 35, 20, 10, 20));
    arrowImageView_->setImageNamed(QStringLiteral("main_arrow"));
    arrowImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    contentView()->addSubview(arrowImageView_);
    headerImageView_ = ui::make<ui::ImageView>(QRectF(W - 80, 12, 35, 35));
    headerImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    // Half of 35, which with the clipping below turns the square picture into a circle.
    headerImageView_->layer().cornerRadius = 17.5;
    headerImageView_->setClipsToBounds(true);
    contentView()->addSubview(headerImageView_);
}

}  // namespace user
