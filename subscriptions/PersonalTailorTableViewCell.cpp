/*
 * Shows one column's items in a reusable table row with four fixed tile slots. The constructor
 * builds the subviews once. It and every later update then store the items and run the same fill
 * step, so a new and a reused cell look alike. Fill sets the row height, places the tiles by
 * screen width and item count, loads the filled ones and blanks the rest. Taps are checked against
 * the stored items before they reach the weakly held delegate, so the stored list must match what
 * the tiles show.
 */
#include "subscriptions/PersonalTailorTableViewCell.h"

#include "common/RowPicture.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/Screen.h"
#include "subscriptions/SubscriptionsStyle.h"

#include <algorithm>

namespace subscriptions {

using foundation::Array;
using foundation::Dict;
using foundation::readString;

namespace {

/// The badge of every tile of a column, by the first item's type.
QString badgeFor(const QString& type) {
    // Types other than video and radio, a missing one included, end at the news badge. The first
    // item decides for all: a column starting with a radio item shows the radio badge on a video
    // in its second tile too.
    if (type == QStringLiteral("video")) return QStringLiteral("zov_play_time");
    if (type == QStringLiteral("radio")) return QStringLiteral("zov_fm_time");
    return QStringLiteral("zov_play_news");
}

std::shared_ptr<ui::Label> label(const QFont& font, const QColor& colour) {
    auto made = ui::make<ui::Label>();
    made->setFont(font);
    made->setTextColor(colour);
    made->setBackgroundColor(Qt::transparent);
    made->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return made;
}

// The cast gives `std::min` two arguments of one type. Seven items give 4, two give 2 and none
// gives 0.
int shownCount(const Array& items) {
    return std::min(static_cast<int>(items.size()), PersonalTailorTableViewCell::kTiles);
}

}  // namespace

PersonalTailorTableViewCell::TileFrames PersonalTailorTableViewCell::tileFrames(double width,
                                                                                int shown, int k) {
    // The 60 points are the two outer margins and the gap between the tiles, 20 each. At width
    // 375, `cw` is 157.5 and `ih` is 90; the right-hand tile starts at 197.5 and ends at 355, 20
    // short of the edge.
    const double cw = (width - 60) / 2;
    const double ih = cw * 4 / 7;
    // Even `k` is the left column and odd `k` the right; 0 and 1 form the upper row, 2 and 3 the
    // lower.
    const double x = k % 2 == 0 ? 20 : cw + 40;
    const bool lower = k >= 2;
    TileFrames frames;
    // Measured from the picture's own corner, because the badge is its subview: with `ih` at 90 it
    // covers y 65 to 90, the bottom left corner.
    frames.badge = QRectF(0, ih - 25, 25, 25);
    frames.button = QRectF(x, lower ? 195 : 45, cw, 90);
    double pictureY = 0;
    double titleY = 0;
    double dateY = 0;
    // The widths are compared exactly, so any width but 375 and 320 takes the last branch.
    if (width == 375) {
        pictureY = lower ? 205 : 45;
        titleY = lower ? 300 : 140;
        dateY = lower ? 335 : 175;
    } else if (width == 320) {
        pictureY = lower ? 210 : 50;
        // At this width `ih` is about 74.3. With four items the upper title follows the picture,
        // at 50 + 74.3 + 10 = 134.3, and its date is at 174.3. With fewer, both take the fixed
        // places of the 375 layout, 140 and 175.
        if (shown >= 4) {
            titleY = pictureY + ih + 10;
            dateY = titleY + 40;
        } else {
            titleY = lower ? 300 : 140;
            dateY = lower ? 335 : 175;
        }
    } else {
        // At width 414, `ih` is about 101.1, so the upper date starts at 181.1 and ends at 201.1,
        // inside the 210 row. The lower date ends at 366.1, inside the 370 row. Larger offsets or
        // wider screens eat into these margins.
        pictureY = lower ? 205 : 42;
        titleY = pictureY + ih + 5;
        dateY = titleY + (lower ? 35 : 33);
    }
    frames.picture = QRectF(x, pictureY, cw, ih);
    frames.title = QRectF(x, titleY, cw, 35);
    frames.date = QRectF(x, dateY, cw, 20);
    return frames;
}

double PersonalTailorTableViewCell::heightFor(const Array& items) {
    // Counts the whole list, not just the shown items. An empty column still gets the short
    // height, which leaves room for the title bar.
    return items.size() <= 2 ? kShortColumnHeight : kTallColumnHeight;
}

PersonalTailorTableViewCell::PersonalTailorTableViewCell(const Array& items)
    : ui::TableViewCell(kIdentifier),
      SortTitle(label(common::titleFont(), common::kDarkText)),
      moreButton(ui::make<ui::Button>()),
      moreImage(ui::make<ui::ImageView>()),
      moreLab(label(common::bodyFont(), kColumnGrey)) {
    const double W = ui::Screen::main().width();
    auto& content = *contentView();

    auto marker = ui::make<ui::View>(QRectF(20, 12, 7, 20));
    marker->setBackgroundColor(common::kAccentOrange);
    content.addSubview(marker);
    SortTitle->setFrame(QRectF(33, 10, 210, 25));
    content.addSubview(SortTitle);
    moreButton->setFrame(QRectF(20, 10, W - 40, 25));
    moreButton->setBackgroundColor(Qt::transparent);
    moreButton->setAccessibilityIdentifier(QStringLiteral("subscriptions.more"));
    // The closure reads `moreAction` and the tag at the time of the tap, so a reused cell acts for
    // the row it was last given. It holds the bare cell pointer, so the button must not fire after
    // the cell is gone.
    moreButton->addTarget(
        [this](ui::Control& sender) {
            if (moreAction) moreAction(sender.tag());
        },
        ui::Control::TouchUpInside);
    content.addSubview(moreButton);
    moreImage->setFrame(QRectF(W - 30, 16, 9, 15));
    moreImage->setImageNamed(QStringLiteral("set_more"));
    content.addSubview(moreImage);
    moreLab->setFrame(QRectF(W - 81, 13, 42, 21));
    moreLab->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    moreLab->setText(QStringLiteral("更多"));
    content.addSubview(moreLab);

    for (int k = 0; k < kTiles; ++k) {
        auto& picture = imageViews[k];
        picture = ui::make<ui::ImageView>();
        picture->setBackgroundColor(Qt::transparent);
        picture->setUserInteractionEnabled(true);
        picture->setContentMode(ui::ContentMode::ScaleToFill);
        picture->setClipsToBounds(true);
        content.addSubview(picture);

        auto& badge = tipsImageViews[k];
        badge = ui::make<ui::ImageView>();
        badge->setBackgroundColor(Qt::transparent);
        // Inside the picture, the badge moves along with it and is clipped to its bounds.
        picture->addSubview(badge);

        auto& button = buttons[k];
        button = ui::make<ui::Button>();
        button->setBackgroundColor(Qt::transparent);
        button->setTag(k);
        button->addTarget([this, k](ui::Control&) { buttonDidClick(k); },
                          ui::Control::TouchUpInside);
        // Added after the picture and transparent, so it lies over the picture where the two
        // overlap.
        content.addSubview(button);

        auto& title = titles[k];
        title = label(common::smallFont(), common::kDarkText);
        title->setNumberOfLines(2);
        title->setLineBreakMode(ui::LineBreakMode::TruncateTail);
        content.addSubview(title);

        auto& date = dates[k];
        date = label(common::detailFont(), kColumnGrey);
        content.addSubview(date);
    }
    dataArray_ = items;
    fill();
}

void PersonalTailorTableViewCell::updateData(const Array& items) {
    dataArray_ = items;
    fill();
}

void PersonalTailorTableViewCell::fill() {
    const double W = ui::Screen::main().width();
    // Must agree with the height the table's delegate reports for the row; both come from
    // `heightFor`.
    setFrame(QRectF(0, 0, W, heightFor(dataArray_)));
    const int shown = shownCount(dataArray_);
    // A column without items has no first type; its tiles stay empty.
    const QString badge =
        shown > 0 ? badgeFor(readString(dataArray_.first().toMap(), QStringLiteral("type")))
                  : QString();
    for (int k = 0; k < kTiles; ++k) {
        // Placed on every fill: at some widths the places follow the number of items.
        const TileFrames frames = tileFrames(W, shown, k);
        imageViews[k]->setFrame(frames.picture);
        tipsImageViews[k]->setFrame(frames.badge);
        buttons[k]->setFrame(frames.button);
        titles[k]->setFrame(frames.title);
        dates[k]->setFrame(frames.date);
        if (k < shown) {
            const Dict item = dataArray_.at(k).toMap();
            common::setRowPicture(imageViews[k], readString(item, QStringLiteral("thumb")),
                                  QStringLiteral("zov_wm_140"));
            titles[k]->setText(readString(item, QStringLiteral("title")));
            dates[k]->setText(readString(item, QStringLiteral("date")));
            tipsImageViews[k]->setImageNamed(badge);
        } else {
            // A reused cell may still be waiting for its former picture. Cancelling before
            // clearing keeps that picture from turning up in a tile that is now empty.
            ui::ImageCache::shared().cancel(imageViews[k].get());
            imageViews[k]->setImage(QImage());
            titles[k]->setText(QString());
            dates[k]->setText(QString());
            tipsImageViews[k]->setImage(QImage());
        }
        tipsImageViews[k]->setHidden(k >= shown);
    }
}

void PersonalTailorTableViewCell::buttonDidClick(int tag) {
    // Buttons of empty tiles stay in place and can still be tapped. With two items, tags 2 and 3
    // stop here, which also keeps `at` within the list.
    if (tag < 0 || tag >= shownCount(dataArray_)) return;
    if (const auto listener = delegate.lock())
        listener->showMaterial(tag, dataArray_.at(tag).toMap());
}

}  // namespace subscriptions
