/*
 * Measures live entries and builds the reusable rows that show them. The free functions choose a
 * cell kind, decode the text and work out the row height before a cell exists; each cell's
 * updateFrame then repeats the same sums, so a constant changed on one side must change on the
 * other. A base cell owns the badge, axis line, card, text and owner buttons, and the derived
 * cells add their picture, video or voice views to its card. updateFrame passes the total height
 * to layoutFrame, which places the shared views. Taps leave through callbacks that the page sets
 * anew for each entry.
 */
#include "live/LiveEntryCells.h"

#include "common/Guard.h"
#include "common/RowPicture.h"
#include "components/AnimatedGif.h"
#include "live/LiveRecords.h"
#include "live/LiveStyle.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace live {

using foundation::Array;
using foundation::Dict;
using foundation::readString;

namespace {

const QString kPicturePlaceholder = QStringLiteral("zov_pic_slide");
// Half of the badge's 50 x 50 frame, which makes it a circle; the two must change together.
constexpr double kBadgeRadius = 25;

// Cells lay themselves out by the screen's width rather than their own, which keeps them in step
// with the row heights, computed from the same width.
double screenWidth() {
    return ui::Screen::main().width();
}

std::shared_ptr<ui::Label> label(const QFont& font, const QColor& colour) {
    auto view = ui::make<ui::Label>();
    view->setFont(font);
    view->setTextColor(colour);
    return view;
}

std::shared_ptr<ui::ImageView> tile() {
    auto view = ui::make<ui::ImageView>();
    view->setContentMode(ui::ContentMode::ScaleAspectFill);
    // Aspect fill enlarges a picture until it covers the view, so without clipping the excess
    // would spill over the neighbouring tiles and the text.
    view->setClipsToBounds(true);
    return view;
}

std::shared_ptr<ui::Button> ownerButton(const QString& title) {
    auto button = ui::make<ui::Button>();
    button->setTitle(title);
    button->titleLabel()->setFont(common::smallFont());
    button->setTitleColor(kInactiveTitle);
    button->setTitleColor(common::kHighlightedTitle, ui::Control::Highlighted);
    return button;
}

std::vector<std::shared_ptr<ui::ImageView>> makeTiles(int count) {
    std::vector<std::shared_ptr<ui::ImageView>> views;
    for (int i = 0; i < count; ++i) views.push_back(tile());
    return views;
}

// The buttons get no title or image: they are the tap areas laid over the tiles, one for each.
std::vector<std::shared_ptr<ui::Button>> makeButtons(int count) {
    std::vector<std::shared_ptr<ui::Button>> buttons;
    for (int i = 0; i < count; ++i) buttons.push_back(ui::make<ui::Button>());
    return buttons;
}

}  // namespace

// --- Measures ------------------------------------------------------------------------------------

EntryCellKind entryCellKind(const Dict& entry) {
    switch (entryType(entry)) {
        case EntryType::Pictures:
            // The picture count decides the layout; a result outside 1 to 4 falls to the default.
            switch (pictureCellKind(entryPictures(entry).size())) {
                case 1:
                    return EntryCellKind::Picture;
                case 2:
                    return EntryCellKind::Pictures2;
                case 3:
                    return EntryCellKind::Pictures3;
                case 4:
                    return EntryCellKind::Pictures4;
                // A picture entry without pictures has nothing to show in a grid: its caption
                // shows as a text row.
                default:
                    return EntryCellKind::Text;
            }
        case EntryType::Video:
            return EntryCellKind::Video;
        case EntryType::Voice:
            return EntryCellKind::Audio;
        case EntryType::Text:
            return EntryCellKind::Text;
    }
    // Each case above returns, so this line serves only a type value outside the listed ones.
    return EntryCellKind::Text;
}

// Zero means "no caption", and the updateFrame methods test for exactly that value. Other heights
// are rounded up, 19.2 to 20 for example, so the last line is not cut off and the value survives
// the cast to float unchanged.
double entryTextHeight(const QString& text, double width) {
    if (text.isEmpty()) return 0;
    return std::ceil(
        ui::measureText(text, common::titleFont(), width, 0, ui::LineBreakMode::WordWrap).height());
}

QString entryText(const Dict& entry) {
    const bool text = entryCellKind(entry) == EntryCellKind::Text;
    // A body that is not text (a picture entry without pictures) shows its caption.
    const QVariant body = entry.value(QStringLiteral("body"));
    // A text entry whose body is not a string gives an empty text, so it becomes the shortest text
    // row, 71 high.
    if (text && entryType(entry) == EntryType::Text)
        return decodeLiveText(foundation::isString(body) ? foundation::stringValue(body)
                                                         : QString());
    return decodeLiveText(readString(entry, QStringLiteral("description")));
}

double singlePictureHeight(const Dict& entry, double W) {
    // B is the card's width. The aspect is width over height, since dividing by it gives a height.
    // On a 375 wide screen B is 315: an aspect of 1.5 gives 210, while 0.25 would give 1260 and is
    // cut to 630.
    const double B = W - 60;
    // However tall a record says its picture is, the block is at most twice as tall as wide,
    // so that the rows below and the entry's own buttons stay within reach.
    return std::min(B / pictureAspect(entryPictures(entry).value(0).toMap()), 2 * B);
}

// Must return the height that the matching cell's updateFrame hands to layoutFrame. If the two
// drift apart, the date and buttons, placed from the bottom of the card, no longer line up with
// the end of the row.
double entryRowHeight(const Dict& entry, double W) {
    const EntryCellKind kind = entryCellKind(entry);
    const double t = entryTextHeight(entryText(entry), W - 75);
    const bool caption = t > 0;
    switch (kind) {
        case EntryCellKind::Text:
            return t + 71;
        case EntryCellKind::Audio:
            // The voice cell lays itself out as kCellHeight + 10 + t, so the two agree only while
            // that constant is 110.
            return t + 120;
        case EntryCellKind::Picture: {
            const double P = singlePictureHeight(entry, W);
            // LiveDetailImageTableViewCell::updateFrame reaches the same sums from the a and b it
            // is given: P + 76 + t + 25 with a caption, P + 61 + 10 without.
            return caption ? t + P + 101 : P + 71;
        }
        case EntryCellKind::Pictures2:
        case EntryCellKind::Pictures3:
        case EntryCellKind::Pictures4: {
            const int count = kind == EntryCellKind::Pictures2   ? 2
                              : kind == EntryCellKind::Pictures3 ? 3
                                                                 : 4;
            const double block = LivePictureGridCell::pictureBlock(count, W);
            // The grid cell adds 36 to the block, then 45 with a caption or 30 without, hence 81
            // and 66. Two pictures on a 375 wide screen make a block of 118.125, so a caption 20
            // high gives a row of 219.125.
            return caption ? t + block + 81 : block + 66;
        }
        case EntryCellKind::Video: {
            // The poster is shown at 4:3 across the card, whatever the video's own proportions.
            const double block = 0.75 * (W - 60);
            return caption ? t + block + 81 : block + 66;
        }
    }
    return t + 71;
}

EntryMargins entryMargins(double W) {
    // Only the exact widths 320 and 375 have their own margins; any other width, narrower or
    // wider, takes the last set.
    if (W == 320) return {9, 30, 1};
    if (W == 375) return {12, 32, -4};
    return {14, 34, -6};
}

// --- The shared frame ----------------------------------------------------------------------------

LiveEntryCell::LiveEntryCell(const QString& identifier, bool whiteBadgeBorder)
    : ui::TableViewCell(identifier),
      headerImageView(ui::make<ui::ImageView>()),
      line(ui::make<ui::View>()),
      bgView(ui::make<ui::View>()),
      name(label(common::smallFont(), kInactiveTitle)),
      content(ui::make<common::UICopyLabel>(QRectF())),
      timeImageView(ui::make<ui::ImageView>()),
      date(label(common::captionFont(), common::kDetailText)),
      deleteButton(ownerButton(QStringLiteral("删除"))),
      modifyButton(ownerButton(QStringLiteral("修改描述"))) {
    // A starting size, equal to a text row with no text, that holds until updateFrame lays the
    // cell out for its entry.
    setFrame(QRectF(0, 0, screenWidth(), 71));
    // Clipping is off because layoutFrame raises the card by 15 and the name by another 7, so both
    // reach up into the section header. With clipping on, the name would be cut away.
    setClipsToBounds(false);
    contentView()->setClipsToBounds(false);
    setSelectionStyle(SelectionStyle::None);

    headerImageView->setFrame(QRectF(10, 20, 50, 50));
    headerImageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    headerImageView->setClipsToBounds(true);
    headerImageView->layer().cornerRadius = kBadgeRadius;
    if (whiteBadgeBorder) headerImageView->layer().borderColor = Qt::white;
    line->setBackgroundColor(kTimelineAxis);
    bgView->setBackgroundColor(kEntryCard);
    bgView->setUserInteractionEnabled(true);
    // Font and wrap mode must be those entryTextHeight measures with, or the text will not fit the
    // height computed for it.
    content->setFont(common::titleFont());
    content->setTextColor(common::kDarkText);
    content->setNumberOfLines(0);
    content->setLineBreakMode(ui::LineBreakMode::WordWrap);
    timeImageView->setImageNamed(QStringLiteral("zov_baoliao_time"));

    contentView()->addSubview(headerImageView);
    contentView()->addSubview(line);
    contentView()->addSubview(bgView);
    // These views sit inside the card, so their frames count from its corner and they move along
    // with it.
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
             name, content, timeImageView, date, deleteButton, modifyButton}) {
        bgView->addSubview(view);
    }
    // The cells' buttons are their own subviews, tapped only through the cell: their actions end
    // with it (and no guard can be made while a cell is being built).
    deleteButton->addTarget(
        [this](ui::Control& button) {
            // The callback is looked up at the moment of the tap, so the page can replace it on
            // each reuse while the target is added just once.
            if (onDelete) onDelete(button.tag());
        },
        ui::Control::TouchUpInside);
    modifyButton->addTarget(
        [this](ui::Control& button) {
            if (onModify) onModify(button.tag());
        },
        ui::Control::TouchUpInside);
}

// B is the full row height. The cell's position is left as it is, since only its size depends on
// the entry.
void LiveEntryCell::layoutFrame(double B) {
    const double W = screenWidth();
    const EntryMargins m = entryMargins(W);
    const double bgW = W - 60;
    setFrame(QRectF(frame().x(), frame().y(), W, B));
    // The axis runs the whole height of the row, so the lines of neighbouring rows read as one.
    line->setFrame(QRectF(24, 0, 2, B));
    // The card is as tall as the row but raised by 15, which leaves a gap of 15 below it. Starting
    // at x 50 with width W - 60, it keeps 10 free on the right.
    bgView->setFrame(QRectF(50, -15, bgW, B));
    name->setFrame(QRectF(0, -7, W - 80, 21));
    // The date, its icon and the buttons are placed from B, so they stay at the foot of the card
    // however long the text is.
    timeImageView->setFrame(QRectF(m.cx, B - 23, 15, 15));
    date->setFrame(QRectF(m.dx, B - 26, W - 80, 21));
    deleteButton->setFrame(QRectF(bgW - 50 + m.k, B - 31, 50, 30));
    modifyButton->setFrame(QRectF(bgW - 110 + m.k, B - 31, 70, 30));
}

double LiveEntryCell::cardHeight() const {
    return bgView->frame().height();
}

void LiveEntryCell::fillFrame(const Dict& entry, const QString& userId, int section,
                              const QString& modifyTitle) {
    date->setText(readString(entry, QStringLiteral("date")));
    name->setText(displayName(entry));
    const bool owner = isOwnedBy(entry, userId);
    // Set in both directions, because a reused cell may have shown an entry with a different
    // owner.
    deleteButton->setHidden(!owner);
    modifyButton->setHidden(!owner);
    // The tags bring the section back through onDelete and onModify.
    deleteButton->setTag(section);
    modifyButton->setTag(section);
    modifyButton->setTitle(modifyTitle);
}

// Changes the text alone; updateFrame must also be called with this text's height for the label to
// fit it.
void LiveEntryCell::setText(const QString& text) {
    content->setText(text);
}

// Takes the images the views hold at the time of the tap, so nothing is loaded again. The list
// must not be empty: the clamp below needs at least one view to have a valid range.
void LiveEntryCell::showPhotos(const std::vector<std::shared_ptr<ui::ImageView>>& views,
                               int current) {
    if (!onShowPhotos) return;
    Array images;
    std::vector<QRectF> frames;
    for (const auto& view : views) {
        images.push_back(QVariant::fromValue(view->image()));
        // The browser belongs to another controller, so a rectangle in the view's own coordinates
        // would be of no use to it.
        frames.push_back(view->convertRectTo(view->bounds(), nullptr));
    }
    // The index is forced into the list: with three views, 5 becomes 2.
    onShowPhotos(images, frames, std::clamp(current, 0, static_cast<int>(views.size()) - 1));
}

// --- Text ----------------------------------------------------------------------------------------

LiveDetailTexTableViewCell::LiveDetailTexTableViewCell() : LiveEntryCell(kIdentifier, true) {}

void LiveDetailTexTableViewCell::updateFrame(float h) {
    const double W = screenWidth();
    layoutFrame(h + 10.0);
    // The caller passes h = t + 61, so the label gets t + 11, a little more than the measured
    // text. For t = 40, h is 101, the row 111 and the label 51.
    content->setFrame(QRectF(entryMargins(W).cx, 25, W - 75, h - 50.0));
}

// --- One picture ---------------------------------------------------------------------------------

LiveDetailImageTableViewCell::LiveDetailImageTableViewCell()
    : LiveEntryCell(kIdentifier, false),
      mainImageView(tile()),
      showImageButton(ui::make<ui::Button>()) {
    bgView->addSubview(mainImageView);
    // Added after the picture so that it lies on top and receives the taps.
    bgView->addSubview(showImageButton);
    showImageButton->addTarget(
        [this](ui::Control& button) { buttonDidClick(static_cast<ui::Button&>(button)); },
        ui::Control::TouchUpInside);
}

void LiveDetailImageTableViewCell::updateFrame(float a, float b) {
    const double W = screenWidth();
    // a already contains the picture's height and b is the caption's, exactly 0 when there is
    // none.
    const float h = b == 0 ? a + 10.0F : a + b + 25.0F;
    layoutFrame(h);
    // The picture comes out slightly taller than singlePictureHeight: a = P + 76 gives P + 21, and
    // a = P + 61 gives P + 6. The caption is placed from this frame's bottom, so this must be set
    // before it.
    mainImageView->setFrame(QRectF(0, 30, W - 60, a - 55.0));
    showImageButton->setFrame(QRectF(0, 30, W - 60, a - 56.0));
    content->setFrame(QRectF(entryMargins(W).cx, mainImageView->frame().bottom() + 7, W - 75, b));
}

void LiveDetailImageTableViewCell::buttonDidClick(ui::Button& button) {
    // With a single view the clamp in showPhotos always gives index 0, whatever the tag.
    showPhotos({mainImageView}, button.tag());
}

// --- Two, three, four pictures -------------------------------------------------------------------

double LivePictureGridCell::pictureBlock(int count, double W) {
    // Each tile is 4:3, so two across the card are 3/8 of its width high, three are 1/4, and two
    // rows of two are 3/4. A 375 wide screen gives 118.125, 78.75 and 236.25. The 1 wide gaps
    // between tiles are left out of these sums.
    switch (count) {
        case 2:
            return 3 * (W - 60) / 8;
        case 3:
            return (W - 60) / 4;
        default:
            return 3 * (W - 60) / 4;
    }
}

LivePictureGridCell::LivePictureGridCell(const QString& identifier, int count)
    : LiveEntryCell(identifier, false), tiles(makeTiles(count)), tileButtons(makeButtons(count)) {
    const double W = screenWidth();
    // The card is W - 60 wide; one or two gaps of 1 are taken off before it is divided. At 375 a
    // tile is 157 wide in a grid of two or four.
    const double s = count == 3 ? (W - 62) / 3 : (W - 61) / 2;
    const double th = 3 * s / 4;
    for (int i = 0; i < count; ++i) {
        // Four pictures fill a 2 x 2 grid row by row, so tile 3 is at the lower right; two or
        // three stay in one row. The frames are set once here because they do not depend on the
        // entry.
        const int column = count == 4 ? i % 2 : i;
        const int row = count == 4 ? i / 2 : 0;
        const QRectF frame(column * (s + 1), 35 + row * (th + 1), s, th);
        tiles[i]->setFrame(frame);
        tileButtons[i]->setFrame(frame);
        // The tag is the tile's index, which buttonDidClick passes on as the picture to open
        // first.
        tileButtons[i]->setTag(i);
        tileButtons[i]->addTarget(
            [this](ui::Control& button) { buttonDidClick(static_cast<ui::Button&>(button)); },
            ui::Control::TouchUpInside);
        bgView->addSubview(tiles[i]);
        bgView->addSubview(tileButtons[i]);
    }
}

void LivePictureGridCell::updateFrame(float h, int index) {
    currentIndex = index;
    const double W = screenWidth();
    const double P = pictureBlock(static_cast<int>(tiles.size()), W) + 36;
    // Must equal entryRowHeight's block + 66 without a caption and h + block + 81 with one.
    layoutFrame(h == 0 ? P + 30 : h + P + 45);
    // The caption sits under the grid: under the lower-left tile of a 2 x 2 grid.
    const QRectF anchor = tiles[tiles.size() == 4 ? 2 : 0]->frame();
    content->setFrame(QRectF(entryMargins(W).cx, anchor.y() + anchor.height() + 7, W - 75, h));
}

void LivePictureGridCell::buttonDidClick(ui::Button& button) {
    showPhotos(tiles, button.tag());
}

// --- Video ---------------------------------------------------------------------------------------

LiveDetailVideoTableViewCell::LiveDetailVideoTableViewCell()
    : LiveEntryCell(kIdentifier, true),
      mainImageView(tile()),
      showVideoButton(ui::make<ui::Button>()) {
    const double W = screenWidth();
    // The poster ends at 35 + 3(W - 60)/4 + 1, which is the P that updateFrame builds the row
    // height on.
    mainImageView->setFrame(QRectF(0, 35, W - 60, 3 * (W - 60) / 4 + 1));
    showVideoButton->setImage(QStringLiteral("play_button"));
    showVideoButton->setAccessibilityIdentifier(QStringLiteral("live.showVideo"));
    // Centres the 80 x 80 button on the poster: (W - 140) / 2 is half of what the card's width
    // leaves beside it. At 375 it lands at x 117.5, y 113.125.
    showVideoButton->setFrame(QRectF((W - 140) / 2, (3 * (W - 60) / 4 - 80) / 2 + 35, 80, 80));
    bgView->addSubview(mainImageView);
    bgView->addSubview(showVideoButton);
    showVideoButton->addTarget(
        [this](ui::Control& button) {
            if (onShowVideo) onShowVideo(button.tag());
        },
        ui::Control::TouchUpInside);
}

void LiveDetailVideoTableViewCell::updateFrame(float h) {
    const double W = screenWidth();
    const double P = 3 * (W - 60) / 4 + 36;
    layoutFrame(h == 0 ? P + 30 : h + P + 45);
    const QRectF poster = mainImageView->frame();
    content->setFrame(QRectF(entryMargins(W).cx, poster.y() + poster.height() + 7, W - 75, h));
}

void LiveDetailVideoTableViewCell::showPoster(const QString& poster) {
    // Recorded before the load starts, so that the callback compares its own poster with the one
    // the cell currently shows.
    poster_ = poster;
    components::stopGif(*mainImageView);
    // The test looks at the last three letters and is case-sensitive, so a name ending in "GIF" is
    // shown as a still picture.
    const bool gif = poster.endsWith(QStringLiteral("gif"));
    common::setRowPicture(
        mainImageView, poster, kPicturePlaceholder,
        common::guard(this, [poster, gif](LiveDetailVideoTableViewCell& cell, const QImage&, bool) {
            if (!gif || cell.poster_ != poster) return;
            // A reused cell stops the GIF first (above): frames of an older poster are dropped.
            components::playGif(cell.mainImageView, poster);
        }));
}

// --- Voice ---------------------------------------------------------------------------------------

LiveDetailAudioTableViewCell::LiveDetailAudioTableViewCell()
    : LiveEntryCell(kIdentifier, true),
      playButton(ui::make<ui::Button>()),
      duration(label(common::smallFont(), Qt::white)),
      playGifView(ui::make<ui::ImageView>()) {
    const double W = screenWidth();
    setFrame(QRectF(0, 0, W, kCellHeight));
    playButton->setFrame(QRectF(10, 38, W - 100, 40));
    playButton->setBackgroundColor(kAccentOrange);
    playButton->layer().cornerRadius = 10;
    duration->setFrame(QRectF(W - 200, 48, 100, 21));
    playGifView->setFrame(QRectF(25, 48, 20, 20));
    std::vector<QImage> frames;
    // Images 1 to 5 are the animation; image 0, set below, is the still one.
    for (int i = 1; i <= 5; ++i)
        frames.push_back(ui::namedImage(QStringLiteral("play_audion_%1").arg(i)));
    playGifView->setAnimationImages(std::move(frames));
    playGifView->setAnimationDuration(2);
    // Repeating this often makes the animation in effect endless: it runs until entryCell stops
    // it.
    playGifView->setAnimationRepeatCount(20000);
    playGifView->setImageNamed(QStringLiteral("play_audion_0"));
    playButton->setAccessibilityIdentifier(QStringLiteral("live.voicePlay"));
    playGifView->setAccessibilityIdentifier(QStringLiteral("live.voiceIndicator"));
    // The button is the coloured bar itself, so the duration and the indicator are added after it
    // to be drawn on top.
    bgView->addSubview(playButton);
    bgView->addSubview(duration);
    bgView->addSubview(playGifView);
    playButton->addTarget(
        [this](ui::Control& button) {
            if (onPlay) onPlay(button.tag());
        },
        ui::Control::TouchUpInside);
}

void LiveDetailAudioTableViewCell::updateFrame(float t) {
    const double W = screenWidth();
    // The card follows the row's height (the bar and one caption), not whatever height the
    // cell had from the row it showed before.
    layoutFrame(kCellHeight + 10 + t);
    // The badge's frame is fixed at 20 + 50 = 70, so the caption starts at 85, just below the bar,
    // which ends at 38 + 40 = 78.
    content->setFrame(
        QRectF(entryMargins(W).cx, headerImageView->frame().bottom() + 15, W - 75, t));
}

}  // namespace live
