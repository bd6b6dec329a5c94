/*
 * Builds the views of a tip-off row and sets their frames from the screen width. The constructor
 * creates the views, adds them to the content view and then has awakeFromNib give them their first
 * frames. placeFor has to follow for each record, because a reused cell may change between rows
 * with and without pictures. Both take the numbers that depend on the width from layoutFor.
 */
#include "participation/BreakNewsTableViewCell.h"

#include "participation/ParticipationStyle.h"
#include "platform/ui/Screen.h"

namespace participation {

namespace {

// The pictures are squares of `side` with their tops at 70 and their left edges at `x`, 15 apart:
// 15 + 95 + 15 = 125. `detailY` leaves 12 below them: 70 + 95 + 12 = 177.
struct WidthLayout {
    double detailY;
    double side;
    double x[3];
    double deleteY;
};

// By screen width; any other width takes the 375 layout.
WidthLayout layoutFor(double w) {
    if (w == 320) return {159, 77, {15, 107, 199}, 140};
    if (w == 414) return {190, 108, {15, 138, 261}, 180};
    return {177, 95, {15, 125, 235}, 167};
}

}  // namespace

BreakNewsTableViewCell::BreakNewsTableViewCell() : ui::TableViewCell(kIdentifier) {
    headerView = ui::make<ui::View>();
    headerView->setBackgroundColor(kPaperBackground);
    title = ui::make<ui::Label>();
    title->setFont(common::titleFont());
    title->setTextColor(kDarkText);
    title->setNumberOfLines(2);
    detail = ui::make<ui::Label>();
    detail->setFont(common::captionFont());
    detail->setTextColor(common::kDetailText);
    deleteButton = ui::make<ui::Button>();
    deleteButton->setTitle(QStringLiteral("删除"));
    deleteButton->setTitleColor(kAccentOrange);
    deleteButton->titleLabel()->setFont(common::captionFont());
    deleteButton->setAccessibilityIdentifier(QStringLiteral("clueDelete"));
    deleteButton->addTarget(
        [this](ui::Control& button) {
            // `onDelete` may be unset, and calling an empty std::function throws. The tag must
            // hold the row before a tap.
            if (onDelete) onDelete(button.tag());
        },
        ui::Control::TouchUpInside);
    statusImageView = ui::make<ui::ImageView>();
    headerImage1 = ui::make<ui::ImageView>();
    headerImage2 = ui::make<ui::ImageView>();
    headerImage3 = ui::make<ui::ImageView>();
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
             headerView, title, headerImage1, headerImage2, headerImage3, detail, statusImageView,
             deleteButton})
        contentView()->addSubview(view);
    awakeFromNib();
}

void BreakNewsTableViewCell::awakeFromNib() {
    const double w = ui::Screen::main().width();
    const WidthLayout layout = layoutFor(w);
    headerView->setFrame(QRectF(0, 0, w, 15));
    title->setFrame(QRectF(15, 15, w - 60, 50));
    statusImageView->setFrame(QRectF(w - 100, 25, 67, 39));
    deleteButton->setFrame(QRectF(w - 100, 180, 70, 40));
    deleteButton->setTitleColor(kHighlightedTitle, ui::Control::Highlighted);
    detail->setFrame(QRectF(15, layout.detailY, 180, 21));
    const auto views = pictures();
    for (int i = 0; i < 3; ++i) {
        views[i]->setFrame(QRectF(layout.x[i], 70, layout.side, layout.side));
        views[i]->setContentMode(ui::ContentMode::ScaleAspectFill);
        views[i]->setClipsToBounds(true);
    }
}

void BreakNewsTableViewCell::placeFor(bool withPictures) {
    const double w = ui::Screen::main().width();
    // Without pictures the date moves up to where they would start. Both branches set both frames,
    // so nothing is left from the cell's previous record.
    if (!withPictures) {
        detail->setFrame(QRectF(15, 70, 180, 21));
        deleteButton->setFrame(QRectF(w - 100, 60, 70, 40));
        return;
    }
    const WidthLayout layout = layoutFor(w);
    detail->setFrame(QRectF(15, layout.detailY, 180, 21));
    deleteButton->setFrame(QRectF(w - 100, layout.deleteY, 70, 40));
}

}  // namespace participation
