/*
 * Lays out six tiles once and from then on only changes what they show. The constructor stores the
 * list, builds a picture, a label and a button for each position, and hands over to fill, which
 * draws that position from the stored list. updateData swaps the list and runs fill again over the
 * same views. A tap is answered from the list held at that moment, looked up by the button's tag.
 */
#include "media/RecommendTableViewCell.h"

#include "common/Guard.h"
#include "common/Style.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Screen.h"

namespace media {

namespace {
const QString kPlaceholder = QStringLiteral("zov_wm_140");
}  // namespace

// Three tiles and four gaps of 20 share the width: 375 gives 295 / 3 = 98.33, cut to 98. Cutting
// rather than rounding keeps the row within the screen.
int RecommendTableViewCell::tileWidth(double screenWidth) {
    return static_cast<int>((screenWidth - 80) / 3);
}

RecommendTableViewCell::RecommendTableViewCell(const foundation::Array& data,
                                               const QString& reuseIdentifier)
    : ui::TableViewCell(reuseIdentifier), dataArray_(data) {
    const double W = ui::Screen::main().width();
    setFrame(QRectF(0, 0, W, kHeight));
    const int w = tileWidth(W);
    for (int p = 0; p < kTiles; ++p) {
        // At width 375 the columns start at 20, 138 and 256.
        const double x = 20 + (p % 3) * (w + 20);
        const bool top = p < 3;
        const QRectF imageRect(x, top ? 10 : 130, w, 70);
        auto image = ui::make<ui::ImageView>(imageRect);
        image->setBackgroundColor(Qt::transparent);
        image->setContentMode(ui::ContentMode::ScaleAspectFill);
        image->setClipsToBounds(true);
        image->setUserInteractionEnabled(true);
        contentView()->addSubview(image);
        auto title = ui::make<ui::Label>(QRectF(x, top ? 85 : 203, w, 35));
        title->setTextAlignment(Qt::AlignCenter);
        title->setNumberOfLines(2);
        title->setLineBreakMode(ui::LineBreakMode::TruncateTail);
        title->setFont(common::smallFont());
        title->setTextColor(common::kDarkText);
        contentView()->addSubview(title);
        auto button = ui::make<ui::Button>(imageRect);
        button->setTag(p);
        button->setAccessibilityIdentifier(QStringLiteral("recommend%1").arg(p));
        // The buttons are the cell's own: their taps cannot come after the cell is gone.
        button->addTarget(
            [this](ui::Control& sender) { buttonDidClick(static_cast<ui::Button&>(sender)); },
            ui::Control::TouchUpInside);
        // Added after the picture and with the same frame, so the button lies on top and gets the
        // touch.
        contentView()->addSubview(button);
        images_[p] = image;
        titles_[p] = title;
        buttons_[p] = button;
        // Needs the three array slots above, because fill writes through them.
        fill(p);
    }
}

void RecommendTableViewCell::fill(int p) {
    const bool present = p < dataArray_.size();
    const foundation::Dict item = present ? dataArray_.at(p).toMap() : foundation::Dict{};
    titles_[p]->setText(foundation::readString(item, QStringLiteral("catname")));
    const QString url = foundation::readString(item, QStringLiteral("img"));
    ui::loadInto(images_[p], url, ui::namedImage(kPlaceholder),
                 common::guard(images_[p].get(), [](ui::ImageView& view, const QImage& image) {
                     view.setImage(image);
                 }));
}

void RecommendTableViewCell::updateData(const foundation::Array& data) {
    dataArray_ = data;
    for (int p = 0; p < kTiles; ++p) fill(p);
}

void RecommendTableViewCell::buttonDidClick(const ui::Button& button) {
    const int p = button.tag();
    // A tile without a column does nothing: the owner expects a column with every tap.
    if (!delegate || p < 0 || p >= dataArray_.size()) return;
    // The local copy keeps the delegate alive through the call, even if the call clears the field.
    const auto keep = delegate;
    keep->showMaterial(p, dataArray_.at(p).toMap());
}

}  // namespace media
