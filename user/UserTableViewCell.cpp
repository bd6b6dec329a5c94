/*
 * Builds the whole row once, in the constructor, from fixed offsets and the screen's width; the
 * icon's picture and the title's text stay unset here and are reached through the accessors.
 */
#include "user/UserTableViewCell.h"

#include "common/Style.h"
#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Types.h"
#include "user/UserStyle.h"

namespace user {

UserTableViewCell::UserTableViewCell() : ui::TableViewCell(kIdentifier) {
    const double W = ui::Screen::main().width();
    setFrame(QRectF(0, 0, W, 51));
    headerImage_ = ui::make<ui::ImageView>(QRectF(16, 13, 25, 25));
    headerImage_->setContentMode(ui::ContentMode::ScaleAspectFit);
    contentView()->addSubview(headerImage_);
    // Ends at W - 64, 14 points short of the arrow: on a 375-point screen, 311 against 325.
    title_ = ui::make<ui::Label>(QRectF(56, 15, W - 120, 21));
    title_->setFont(common::bodyFont());
    title_->setTextColor(common::kTitleText);
    title_->setBackgroundColor(QColor());
    contentView()->addSubview(title_);
    activeImage_ = ui::make<ui::ImageView>(QRectF(W - 50, 15, 10, 20));
    activeImage_->setImageNamed(QStringLiteral("main_arrow"));
    activeImage_->setContentMode(ui::ContentMode::ScaleAspectFit);
    contentView()->addSubview(activeImage_);
    // Fills the last point of the 51-point height, so the two must change together.
    line_ = ui::make<ui::View>(QRectF(0, 50, W, 1));
    line_->setBackgroundColor(kRowSeparator);
    contentView()->addSubview(line_);
}

}  // namespace user
