/*
 * Lays out video records as a row of tiles inside a horizontal scroll view and passes a tapped
 * record on. initPageViewWithViewController() has to come first, as it makes the scroll view that
 * updateData() refills. Both go through buildTiles(), which drops the old tiles and makes new ones
 * from `imagesArray_`, so a tile's index and its record stay in step.
 */
#include "news/ImageScrollView.h"

#include "news/NewsListCells.h"
#include "news/NewsStyle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

namespace news {

using foundation::readString;

// At 320 points a tile is 290 / 3.3 = 87.9 wide, so three take 263.6 plus four gaps of 10, or
// 303.6. A fourth tile would show its first 16 points, hinting that the strip scrolls.
double ImageScrollView::contentWidth(double width, int count) {
    return tileWidth(width) * count + 10.0 * (count + 1);
}

// Meant for one call per strip, since each call adds another scroll view. The frame has to be set
// by then.
void ImageScrollView::initPageViewWithViewController(const foundation::Array& items) {
    imagesArray_ = items;
    scrollView_ = ui::make<ui::ScrollView>(QRectF(0, 0, frame().width(), frame().height()));
    scrollView_->showsHorizontalScrollIndicator = false;
    scrollView_->showsVerticalScrollIndicator = false;
    scrollView_->setUserInteractionEnabled(true);
    addSubview(scrollView_);
    buildTiles();
}

void ImageScrollView::updateData(const foundation::Array& items) {
    imagesArray_ = items;
    // Before the scroll view exists the records are merely stored.
    if (!scrollView_) return;
    buildTiles();
    scrollView_->setContentOffset(QPointF(0, 0));
}

void ImageScrollView::buildTiles() {
    // Walks a copy of the list, because removing a tile changes the original during the loop.
    for (const auto& tile : std::vector<std::shared_ptr<ui::View>>(scrollView_->subviews()))
        tile->removeFromSuperview();
    const double W = ui::Screen::main().width();
    const double T = tileWidth(W);
    const double P = pictureHeight(W);
    const int count = static_cast<int>(imagesArray_.size());
    scrollView_->setContentSize(QSizeF(contentWidth(W, count), frame().height()));
    for (int i = 0; i < count; ++i) {
        const foundation::Dict item = imagesArray_.at(i).toMap();
        const double x = i * T + 10 * (i + 1);

        auto picture = ui::make<ui::ImageView>(QRectF(x, 0, T, P));
        picture->setContentMode(ui::ContentMode::ScaleAspectFill);
        picture->setClipsToBounds(true);
        setRowPicture(picture, readString(item, QStringLiteral("thumb")),
                      QStringLiteral("zov_wm_140"));
        // Sits in the picture's bottom left corner; the duration starts 22 points in and fills the
        // remaining 40.
        auto badge = ui::make<ui::ImageView>(QRectF(0, P - 26, 62, 26));
        badge->setImageNamed(QStringLiteral("zov_play_time_1"));
        auto duration = ui::make<ui::Label>(QRectF(22, 0, 40, 26));
        duration->setText(readString(item, QStringLiteral("duration")));
        duration->setTextColor(Qt::white);
        duration->setFont(common::captionFont());
        badge->addSubview(duration);
        picture->addSubview(badge);

        auto title = ui::make<ui::Label>(QRectF(x + 5, P + 10, T - 10, 35));
        title->setText(readString(item, QStringLiteral("title")));
        title->setTextColor(kDarkText);
        // The line count is open, so the label's height of 35 points sets the limit and the rest
        // is cut with an ellipsis.
        title->setNumberOfLines(0);
        title->setLineBreakMode(ui::LineBreakMode::TruncateTail);
        title->setFont(W == 320 ? common::captionFont() : common::detailFont());

        // Added after the picture and with the same frame, so it lies on top and takes the tap;
        // the title below is not covered.
        auto button = ui::make<ui::Button>(QRectF(x, 0, T, P));
        button->setTag(i);
        button->setAccessibilityIdentifier(QStringLiteral("videoTile%1").arg(i));
        button->addTarget([this, i](ui::Control&) { buttonClick(i); }, ui::Control::TouchUpInside);

        scrollView_->addSubview(picture);
        scrollView_->addSubview(title);
        scrollView_->addSubview(button);
    }
}

void ImageScrollView::buttonClick(int index) {
    const auto delegate = delegate_.lock();
    // An index out of range or a delegate that has gone makes the tap do nothing.
    if (!delegate || index < 0 || index >= imagesArray_.size()) return;
    delegate->showMaterial(index, imagesArray_.at(index).toMap());
}

}  // namespace news
