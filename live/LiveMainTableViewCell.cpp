/*
 * Builds one row of the event list from a single set of rectangles computed from the screen width.
 * The static `rowHeight` and the constructor both take their numbers from `layoutFor`, so the
 * height given for a row and the frames inside it agree as long as the screen width is the same.
 * The constructor adds the views from back to front and leaves the texts and the cover picture
 * unset. Taps on the two buttons are passed on to `onDelete` and `onModify`.
 */
#include "live/LiveMainTableViewCell.h"

#include "live/LiveStyle.h"
#include "platform/ui/Screen.h"

namespace live {

LiveMainTableViewCell::Layout LiveMainTableViewCell::layoutFor(double W) {
    // The cover keeps 1200 : 490, so a width of 600 gives C = 245 and a row of 247. The extra 2
    // points are the gap above the cover, where the page background shows.
    const double C = W / 1200 * 490;
    Layout layout;
    layout.coverHeight = C;
    layout.rowHeight = C + 2;
    layout.cover = QRectF(0, 2, W, C);
    layout.authorName = QRectF(68, C - 22, W - 98, 21);
    layout.title = QRectF(15, C - 50, W - 30, 25);
    layout.detail = QRectF(W - 90, C - 22, 80, 21);
    layout.tipsImage = QRectF(15, C - 33, 40, 40);
    // Starts halfway down the cover, shifted by the same 2 points: for W = 600 it runs from 124.5
    // to 247, ending level with the cover.
    layout.alphImage = QRectF(0, C / 2 + 2, W, C / 2);
    layout.deleteButton = QRectF(W - 50, 10, 40, 40);
    layout.modifyButton = QRectF(W - 90, 10, 40, 40);
    return layout;
}

double LiveMainTableViewCell::rowHeight() {
    return layoutFor(ui::Screen::main().width()).rowHeight;
}

LiveMainTableViewCell::LiveMainTableViewCell() : ui::TableViewCell(kIdentifier) {
    const Layout layout = layoutFor(ui::Screen::main().width());
    setBackgroundColor(common::kPageBackground);

    cover_ = ui::make<ui::ImageView>(layout.cover);
    cover_->setContentMode(ui::ContentMode::ScaleAspectFill);
    // Aspect fill lets a picture of other proportions spill past its frame; clipping keeps it out
    // of the 2-point gap and the neighbouring rows.
    cover_->setClipsToBounds(true);
    cover_->setAccessibilityIdentifier(QStringLiteral("cover"));
    contentView()->addSubview(cover_);

    alph_ = ui::make<ui::ImageView>(layout.alphImage);
    alph_->setImageNamed(QStringLiteral("zov_background_picture"));
    contentView()->addSubview(alph_);

    // The texts lie on the cover and its shade.
    title_ = ui::make<ui::Label>(layout.title);
    title_->setFont(eventTitleFont());
    title_->setTextColor(kOverCoverText);
    title_->setAccessibilityIdentifier(QStringLiteral("title"));
    contentView()->addSubview(title_);

    tips_ = ui::make<ui::ImageView>(layout.tipsImage);
    tips_->setImageNamed(QStringLiteral("zov_slider_live"));
    tips_->setContentMode(ui::ContentMode::Center);
    contentView()->addSubview(tips_);

    authorName_ = ui::make<ui::Label>(layout.authorName);
    authorName_->setFont(common::detailFont());
    authorName_->setTextColor(kOverCoverText);
    authorName_->setAccessibilityIdentifier(QStringLiteral("author"));
    contentView()->addSubview(authorName_);

    detail_ = ui::make<ui::Label>(layout.detail);
    detail_->setFont(common::captionFont());
    detail_->setTextColor(kOverCoverText);
    detail_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    detail_->setAccessibilityIdentifier(QStringLiteral("date"));
    contentView()->addSubview(detail_);

    delete_ = ui::make<ui::Button>(layout.deleteButton);
    delete_->setImage(QStringLiteral("zov_bt_del"));
    delete_->setAccessibilityIdentifier(QStringLiteral("delete"));
    // The buttons are the cell's own subviews, tapped only through it: their actions end with
    // the cell (and no guard can be made while it is being built).
    delete_->addTarget(
        [this](ui::Control&) {
            // The callback is looked up at the tap, not captured here, so a reused row runs the
            // one set last; an empty one is skipped.
            if (onDelete) onDelete();
        },
        ui::Control::TouchUpInside);
    contentView()->addSubview(delete_);

    modify_ = ui::make<ui::Button>(layout.modifyButton);
    modify_->setImage(QStringLiteral("zov_live_word"));
    modify_->imageView()->setContentMode(ui::ContentMode::ScaleAspectFit);
    // Insets of 12 leave 16 x 16 of the 40 x 40 button for the icon.
    modify_->setContentEdgeInsets(ui::EdgeInsets{12, 12, 12, 12});
    // Its thin lines need a backdrop of their own on light covers: a disc of the delete
    // button's size, under the lines.
    auto disc = ui::make<ui::View>(QRectF(5, 5, 30, 30));
    disc->setBackgroundColor(common::kDimOverlay);
    // Half of the disc's side of 30, which makes the square a circle.
    disc->layer().cornerRadius = 15;
    // Without this the disc could take the touches meant for the button around it.
    disc->setUserInteractionEnabled(false);
    modify_->insertSubview(disc, 0);
    modify_->setAccessibilityIdentifier(QStringLiteral("modify"));
    modify_->addTarget(
        [this](ui::Control&) {
            if (onModify) onModify();
        },
        ui::Control::TouchUpInside);
    contentView()->addSubview(modify_);
}

void LiveMainTableViewCell::setSelected(bool selected, bool animated) {
    ui::TableViewCell::setSelected(selected, animated);
}

}  // namespace live
