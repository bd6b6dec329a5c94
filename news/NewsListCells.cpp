/*
 * Builds the rows of the news lists and fills them from item dictionaries. listRowCell is the way
 * in: it turns the item's type into a row kind, the kind and the list into a cell choice, then
 * dequeues that cell from the table and fills it. Constructors lay the views out once from the
 * screen width, while the fill methods run again on reused cells and so must reset whatever an
 * earlier item may have changed. The banner and the video strip's delegate come from the caller
 * through RowParts.
 */
#include "news/NewsListCells.h"

#include "common/Guard.h"
#include "components/AnimatedGif.h"
#include "news/ContentRouting.h"
#include "news/NewsStyle.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Screen.h"

namespace news {

using foundation::Dict;
using foundation::readString;

namespace {

// Cells are laid out against the whole screen, not their own or the table's width, because the
// constructors run before a table could have sized them.
double screenWidth() {
    return ui::Screen::main().width();
}

template <typename T>
std::shared_ptr<T> add(ui::View& parent, std::shared_ptr<T> view) {
    parent.addSubview(view);
    return view;
}

std::shared_ptr<ui::Label> label(const QFont& font, const QColor& colour) {
    auto view = ui::make<ui::Label>();
    view->setFont(font);
    view->setTextColor(colour);
    return view;
}

std::shared_ptr<ui::ImageView> picture() {
    auto view = ui::make<ui::ImageView>();
    view->setContentMode(ui::ContentMode::ScaleAspectFill);
    // Aspect fill can make a picture larger than its frame; without clipping it would spill over
    // the views beside it.
    view->setClipsToBounds(true);
    view->setUserInteractionEnabled(true);
    return view;
}

}  // namespace

// --- Standard row ----------------------------------------------------------------------------

NewsListTableViewCell::NewsListTableViewCell()
    : ui::TableViewCell(kIdentifier),
      headerImage(picture()),
      title(label(common::subtitleFont(), kRowTitle)),
      date(label(common::captionFont(), common::kDetailText)),
      line(ui::make<ui::ImageView>()),
      column(label(common::captionFont(), common::kDetailText)),
      tipsImage(ui::make<ui::ImageView>()),
      commentNumber(label(common::captionFont(), common::kDetailText)),
      videoImage(ui::make<ui::ImageView>()),
      tipsLabel(label(common::captionFont(), kAccentOrange)) {
    const double W = screenWidth();
    setFrame(QRectF(0, 0, W, 100));
    auto& content = *contentView();
    headerImage->setFrame(QRectF(15, 10, 110, 80));
    add(content, headerImage);
    // Lies over the lower left of the picture (x 15 to 41, y 57 to 82, inside 15 to 125 and 10 to
    // 90), so it is added after the picture.
    videoImage->setFrame(QRectF(15, 57, 26, 25));
    videoImage->setImageNamed(QStringLiteral("zov_wm_play"));
    add(content, videoImage);
    // On a 320-point screen the title runs to 5 points from the edge (135 + 180 = 315); on wider
    // ones it stops 20 points short, as at 375, where it is 220 wide and ends at 355.
    title->setFrame(QRectF(135, 10, W == 320 ? W - 140 : W - 155, 52));
    title->setNumberOfLines(2);
    add(content, title);
    // A starting frame only: both fill methods move the date once its text is known. The line and
    // the column get no frame here at all; fillArticle gives them theirs.
    date->setFrame(QRectF(135, 66, kRowDateWidth, 21));
    add(content, date);
    line->setBackgroundColor(kRowLine);
    add(content, line);
    add(content, column);
    commentNumber->setFrame(QRectF(W == 320 ? W - 30 : W - 58, 67, 46, 21));
    add(content, commentNumber);
    // The icon ends 3 points before the number in both layouts: W - 33 against W - 30 at 320, W -
    // 61 against W - 58 elsewhere. Move the two together.
    tipsImage->setFrame(QRectF(W == 320 ? W - 45 : W - 73, 72, 12, 10));
    tipsImage->setImageNamed(QStringLiteral("zov_bt_like_a"));
    add(content, tipsImage);
    // Shares the lower right corner with the number and its icon, so a fill must show either the
    // tag or those two, never both.
    tipsLabel->setFrame(QRectF(W - 70, 68, 60, 21));
    tipsLabel->setTextAlignment(Qt::AlignCenter);
    tipsLabel->layer().cornerRadius = 5;
    tipsLabel->setClipsToBounds(true);
    add(content, tipsLabel);
    auto separator = ui::make<ui::View>(QRectF(15, 99.5, W - 30, 0.5));
    separator->setBackgroundColor(kRowSeparator);
    add(content, separator);
}

// This and fillTagged work on the same cell class, and a cell filled by one may next be filled by
// the other. Each therefore sets the hidden state of all the views whose visibility the other
// changes; a view hidden in only one of them would stay hidden after reuse.
void NewsListTableViewCell::fillArticle(const Dict& item, bool videoMark) {
    setRowPicture(headerImage, readString(item, QStringLiteral("thumb")),
                  QStringLiteral("zov_wm_140"));
    title->setText(readString(item, QStringLiteral("title")));
    const QString dateText = readString(item, QStringLiteral("date"));
    date->setText(dateText);
    videoImage->setHidden(!videoMark);
    // The width is measured from the label's current text, so the text has to be set first. The
    // date, the line and the column are then placed together from that one measurement.
    const DateLayout layout =
        articleDateLayout(dateText, date->sizeThatFits({}).width(), screenWidth());
    date->setFrame(layout.date);
    line->setFrame(layout.line);
    column->setFrame(layout.column);
    column->setText(readString(item, QStringLiteral("catname")));
    // Despite the label's name, this is the item's like count, shown beside the like icon.
    commentNumber->setText(readString(item, QStringLiteral("likenum")));
    for (const auto& view :
         {std::static_pointer_cast<ui::View>(date), std::static_pointer_cast<ui::View>(line),
          std::static_pointer_cast<ui::View>(commentNumber),
          std::static_pointer_cast<ui::View>(tipsImage),
          std::static_pointer_cast<ui::View>(column)}) {
        view->setHidden(false);
    }
    tipsLabel->setHidden(true);
}

// No value for dateText hides the date label, while an empty string still counts as a value and
// leaves the label shown without text. The item's type decides only which tag is drawn: the live
// one, or the other for every kind that is not live.
void NewsListTableViewCell::fillTagged(const Dict& item, const std::optional<QString>& dateText) {
    const bool live = rowKindFor(readString(item, QStringLiteral("type"))) == RowKind::Live;
    setRowPicture(headerImage, readString(item, QStringLiteral("thumb")),
                  QStringLiteral("zov_wm_140"));
    title->setText(readString(item, QStringLiteral("title")));
    date->setHidden(!dateText);
    if (dateText) {
        date->setText(*dateText);
        date->setFrame(tagRowDateFrame(*dateText, date->sizeThatFits({}).width()));
    }
    for (const auto& view :
         {std::static_pointer_cast<ui::View>(line),
          std::static_pointer_cast<ui::View>(commentNumber),
          std::static_pointer_cast<ui::View>(tipsImage), std::static_pointer_cast<ui::View>(column),
          std::static_pointer_cast<ui::View>(videoImage)}) {
        view->setHidden(true);
    }
    tipsLabel->setHidden(false);
    if (live) {
        tipsLabel->setText(QStringLiteral("正在直播"));
        tipsLabel->setBackgroundColor(kAccentOrange);
        tipsLabel->setTextColor(Qt::white);
        // Written out because a reused cell may still carry the 0.5 border of the other tag.
        tipsLabel->layer().borderWidth = 0;
    } else {
        tipsLabel->setText(QStringLiteral("网友爆料"));
        tipsLabel->setBackgroundColor(Qt::white);
        tipsLabel->setTextColor(kAccentOrange);
        tipsLabel->layer().borderWidth = 0.5;
    }
    tipsLabel->layer().borderColor = kAccentOrange;
}

// --- Large-picture row -------------------------------------------------------------------------

YingXLTableViewCell::YingXLTableViewCell()
    : ui::TableViewCell(kIdentifier),
      coverImageView(picture()),
      title(label(common::subtitleFont(), kRowTitle)),
      date(label(common::captionFont(), common::kDetailText)),
      commentNumber(label(common::captionFont(), common::kDetailText)),
      tipsImage(ui::make<ui::ImageView>()) {
    const double W = screenWidth();
    setFrame(QRectF(0, 0, W, rowHeight(RowKind::Photo, W)));
    auto& content = *contentView();
    // The cover is 16 to 9 inside 10-point margins, and all below hangs from its bottom edge. At a
    // width of 320 it is 300 by 168.75 and ends at 178.75; the title follows for 50 points and the
    // date runs from 228.75 to 249.75. The height that rowHeight gives for photo rows must have
    // room for this.
    coverImageView->setFrame(QRectF(10, 10, W - 20, (W - 20) * 9 / 16));
    const double coverBottom = coverImageView->frame().bottom();
    title->setFrame(QRectF(20, coverBottom, W - 40, 50));
    title->setNumberOfLines(2);
    date->setFrame(QRectF(20, coverBottom + 50, 180, 21));
    commentNumber->setFrame(QRectF(W == 320 ? W - 30 : W - 58, coverBottom + 50, 46, 21));
    tipsImage->setFrame(QRectF(W == 320 ? W - 45 : W - 73, coverBottom + 55, 12, 10));
    tipsImage->setImageNamed(QStringLiteral("zov_bt_like_a"));
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
             coverImageView, title, date, commentNumber, tipsImage}) {
        content.addSubview(view);
    }
}

void YingXLTableViewCell::fill(const Dict& item) {
    setRowPicture(coverImageView, readString(item, QStringLiteral("thumb")),
                  QStringLiteral("zov_wm_140"));
    title->setText(readString(item, QStringLiteral("title")));
    date->setText(readString(item, QStringLiteral("date")));
    commentNumber->setText(readString(item, QStringLiteral("likenum")));
}

// --- Banner row --------------------------------------------------------------------------------

TopScrollTableViewCell::TopScrollTableViewCell()
    : ui::TableViewCell(kIdentifier), backgroundImage(picture()) {
    const double W = screenWidth();
    setFrame(QRectF(0, 0, W, W * 9 / 16 + 30));
    backgroundImage->setFrame(QRectF(0, 0, W, W * 9 / 16 + 30));
    contentView()->addSubview(backgroundImage);
    setSelectionStyle(SelectionStyle::None);
}

// The cell keeps only a weak hold on the banner, which belongs to the caller and outlives or dies
// apart from the cell. Passing null takes the old banner out and puts nothing in its place.
void TopScrollTableViewCell::showBanner(const std::shared_ptr<ui::View>& banner) {
    const auto previous = banner_.lock();
    if (previous == banner) return;
    // Another cell may have taken the banner over since; it is removed only if it still sits in
    // this one, so that it is not pulled out of the row now showing it.
    if (previous && previous->superview() == contentView().get()) previous->removeFromSuperview();
    banner_ = banner;
    if (banner) contentView()->addSubview(banner);
}

// --- Video row ---------------------------------------------------------------------------------

VideoScrollTableViewCell::VideoScrollTableViewCell(const foundation::Array& videos)
    : ui::TableViewCell(kIdentifier),
      scrollVideoView(ui::make<ImageScrollView>(QRectF(0, 10, screenWidth(), 160))) {
    // The strip gets its first videos here, when the cell is created; a reused cell receives later
    // ones through updateData.
    scrollVideoView->initPageViewWithViewController(videos);
    contentView()->addSubview(scrollVideoView);
    setSelectionStyle(SelectionStyle::None);
}

void VideoScrollTableViewCell::updateData(const foundation::Array& videos) {
    scrollVideoView->updateData(videos);
}

// --- Advertisement row -------------------------------------------------------------------------

AdvertisementTableViewCell::AdvertisementTableViewCell()
    : ui::TableViewCell(kIdentifier), bannerImage(picture()) {
    const double W = screenWidth();
    setFrame(QRectF(0, 0, W, 100));
    bannerImage->setFrame(QRectF(15, 9, W - 30, 80));
    // Replaces the fill mode set by picture(). At a width of 414 the picture fills the 384 by 80
    // frame and may be cropped; at other widths it is shown whole, with bare space where its
    // proportions differ.
    bannerImage->setContentMode(W == 414 ? ui::ContentMode::ScaleAspectFill
                                         : ui::ContentMode::ScaleAspectFit);
    contentView()->addSubview(bannerImage);
}

void AdvertisementTableViewCell::fill(const Dict& item) {
    const QString thumb = readString(item, QStringLiteral("thumb"));
    // Only the last three characters count, in lower case: an address ending in "GIF", or with a
    // query after "gif", is handled as a still picture.
    const bool gif = thumb.endsWith(QStringLiteral("gif"));
    // Stopped for stills too, and before the new picture is asked for, so that a GIF left from the
    // row before does not go on playing over it.
    stopGif();
    setSelectionStyle(gif ? SelectionStyle::None : SelectionStyle::Default);
    setRowPicture(
        bannerImage, thumb, QStringLiteral("zov_wm_ad"),
        common::guard(this, [thumb, gif](AdvertisementTableViewCell& cell, const QImage&, bool) {
            // The GIF starts only when the picture request calls back. The address is captured by
            // value because the item may be gone by then.
            if (gif) cell.playGif(thumb);
        }));
}

void AdvertisementTableViewCell::playGif(const QString& url) {
    // A reused cell stops the GIF first: frames of an older address are dropped.
    components::playGif(bannerImage, url);
}

void AdvertisementTableViewCell::stopGif() {
    components::stopGif(*bannerImage);
}

// --- Gallery row -------------------------------------------------------------------------------

PhotosTableViewCell::PhotosTableViewCell()
    : ui::TableViewCell(kIdentifier),
      title(label(common::subtitleFont(), kRowTitle)),
      photo_1(picture()),
      photo_2(picture()),
      photo_3(picture()) {
    const double W = screenWidth();
    setFrame(QRectF(0, 0, W, 130));
    title->setFrame(QRectF(15, 6, W - 30, 28));
    contentView()->addSubview(title);
    // Two 15-point margins and two 10-point gaps leave three equal widths: at 320 each is 90,
    // starting at 15, 115 and 215 and ending at 305.
    const double w = (W - 30 - 20) / 3;
    const double y = W == 320 ? 48 : 40;
    const double h = W == 320 ? 70 : 80;
    photo_1->setFrame(QRectF(15, y, w, h));
    photo_2->setFrame(QRectF(15 + w + 10, y, w, h));
    photo_3->setFrame(QRectF(15 + 2 * w + 20, y, w, h));
    for (const auto& photo : {photo_1, photo_2, photo_3}) contentView()->addSubview(photo);
}

void PhotosTableViewCell::fill(const Dict& item) {
    // The first two pictures and the last one (the third of three). A slot the gallery does not
    // fill stays empty: it has no picture to wait for, and a reused row never shows the pictures
    // of the row before.
    const foundation::Array gallery = foundation::readArray(item, QStringLiteral("gallery"));
    const std::shared_ptr<ui::ImageView> slotViews[] = {photo_1, photo_2, photo_3};
    for (int i = 0; i < 3; ++i) {
        // The third slot takes the last picture, and the check against i keeps it from repeating
        // an earlier one. Five pictures show 0, 1 and 4; two give index 1 for slot 2, which is
        // below 2, so the slot stays empty; an empty gallery gives -1 there and fails the upper
        // bound for the first two.
        const qsizetype index = i < 2 ? i : gallery.size() - 1;
        const QString url =
            index >= i && index < gallery.size() ? gallery.at(index).toString() : QString();
        slotViews[i]->setHidden(url.isEmpty());
        if (url.isEmpty()) {
            // The pending load is cancelled before the image is cleared; otherwise a picture
            // requested for the row before could still arrive in the emptied slot.
            ui::ImageCache::shared().cancel(slotViews[i].get());
            slotViews[i]->setImage(QImage());
        } else {
            setRowPicture(slotViews[i], url, QStringLiteral("zov_wm_140"));
        }
    }
    title->setText(readString(item, QStringLiteral("title")));
}

// --- Rows of the lists ------------------------------------------------------------------------

std::shared_ptr<ui::TableViewCell> listRowCell(ui::TableView& table, const Dict& item,
                                               ItemList list, const RowParts& parts) {
    const RowKind kind = rowKindFor(readString(item, QStringLiteral("type")));
    // The list takes part in the choice, so the same kind of item can get a different cell in
    // another list.
    switch (rowCellFor(kind, list)) {
        case RowCell::Ad: {
            auto cell = table.dequeue<AdvertisementTableViewCell>();
            cell->fill(item);
            return cell;
        }
        case RowCell::Gallery: {
            auto cell = table.dequeue<PhotosTableViewCell>();
            cell->fill(item);
            return cell;
        }
        case RowCell::Photo: {
            auto cell = table.dequeue<YingXLTableViewCell>();
            cell->fill(item);
            return cell;
        }
        case RowCell::VideoStrip: {
            const foundation::Array videos = foundation::readArray(item, QStringLiteral("videos"));
            // The videos passed here serve a newly created cell; a reused one still holds its old
            // ones, hence the comparison that follows.
            auto cell = table.dequeue<VideoScrollTableViewCell>(videos);
            // A reused row shows this row's videos, so a tile opens the video it shows.
            if (cell->scrollVideoView->imagesArray() != videos) cell->updateData(videos);
            cell->setBackgroundColor(kVideoRowBackground);
            // Set at each use rather than at creation, since the delegate comes from the caller
            // and may differ or be absent.
            cell->scrollVideoView->setDelegate(parts.stripDelegate);
            return cell;
        }
        case RowCell::Banner: {
            auto cell = table.dequeue<TopScrollTableViewCell>();
            cell->showBanner(parts.banner);
            return cell;
        }
        case RowCell::Tagged:
        case RowCell::Exclusive:
        case RowCell::Undated: {
            // Three choices share one cell and differ only in this text: Tagged shows the item's
            // own date, Exclusive a fixed word in its place, and Undated leaves it unset, which
            // hides the label.
            std::optional<QString> dateText;
            if (rowCellFor(kind, list) == RowCell::Tagged) {
                dateText = readString(item, QStringLiteral("date"));
            } else if (rowCellFor(kind, list) == RowCell::Exclusive) {
                dateText = QStringLiteral("独家");
            }
            auto cell = table.dequeue<NewsListTableViewCell>();
            cell->fillTagged(item, dateText);
            return cell;
        }
        case RowCell::Standard:
            break;
    }
    // Every fill decides the video mark, so a reused row never keeps another row's mark.
    auto cell = table.dequeue<NewsListTableViewCell>();
    // The mark needs both an article kind and a non-empty "video" field; another kind that ends up
    // in this cell gets none, even if it has a video.
    cell->fillArticle(
        item, kind == RowKind::Article && !readString(item, QStringLiteral("video")).isEmpty());
    return cell;
}

}  // namespace news
