#pragma once
// The rows of a live event's timeline: one cell class per kind of entry (text, one picture, two,
// three or four pictures, video, voice), all in the same frame: a round badge at the left, the
// axis line through the row, and a card that starts 15 points above the row with the author's
// name, the entry's text (copyable), a clock with the date and the author's delete and modify
// buttons. The cells lay themselves out in code from the screen width and the text height the
// page measured; the page fills them (LiveDetailViewController) and the table's reuse pool owns
// them. The row heights belong here too, so that a row and its cell always agree.

#include "common/UICopyLabel.h"
#include "platform/foundation/Dict.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <QRectF>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace live {

/// The cell an entry gets, by the integer value of its "type" and, for pictures, the number of
/// pictures in its "body".
enum class EntryCellKind { Text, Picture, Pictures2, Pictures3, Pictures4, Video, Audio };
[[nodiscard]] EntryCellKind entryCellKind(const foundation::Dict& entry);

/// The height of `text` (already decoded) in the system font of 17 points, wrapped at `width`,
/// rounded up to a whole point; 0 for an empty text.
[[nodiscard]] double entryTextHeight(const QString& text, double width);
/// An entry's text as shown: the stored "body" of a text entry, or the "description" of a media
/// entry, decoded.
[[nodiscard]] QString entryText(const foundation::Dict& entry);
/// The height of the one-picture block: the picture scaled to the card's width (at most twice
/// that width), or a 4:3 box when its width or height is not given.
[[nodiscard]] double singlePictureHeight(const foundation::Dict& entry, double W);
/// The height of the row of `entry` on a screen `W` points wide.
[[nodiscard]] double entryRowHeight(const foundation::Dict& entry, double W);

/// The x positions that move with the screen width.
struct EntryMargins {
    double cx;  ///< the text and the clock
    double dx;  ///< the date
    double k;   ///< added to both buttons' x
};
[[nodiscard]] EntryMargins entryMargins(double W);

/// The frame shared by every entry cell.
class LiveEntryCell : public ui::TableViewCell {
  public:
    const std::shared_ptr<ui::ImageView> headerImageView;
    const std::shared_ptr<ui::View> line;
    const std::shared_ptr<ui::View> bgView;
    const std::shared_ptr<ui::Label> name;
    const std::shared_ptr<common::UICopyLabel> content;
    const std::shared_ptr<ui::ImageView> timeImageView;
    const std::shared_ptr<ui::Label> date;
    const std::shared_ptr<ui::Button> deleteButton;
    const std::shared_ptr<ui::Button> modifyButton;

    /// Runs for a tap on the delete or the modify button (the page's entry actions), with the
    /// buttons' tag, which the page sets to the entry's section.
    std::function<void(int tag)> onDelete;
    std::function<void(int tag)> onModify;
    /// Opens the photo browser on `images` (QImage values) at `current`, zooming out of the
    /// pictures' `frames` (window points, one per image); the page presents it.
    std::function<void(const foundation::Array& images, const std::vector<QRectF>& frames,
                       int current)>
        onShowPhotos;

    /// Fills the parts every entry shares: date, author, the owner's buttons (shown only to the
    /// entry's author, `userId`), their tags, and the modify title.
    void fillFrame(const foundation::Dict& entry, const QString& userId, int section,
                   const QString& modifyTitle);
    /// Sets the caption or body text in the system font of 17 points.
    void setText(const QString& text);

    /// The card's height as last laid out (the row's height).
    [[nodiscard]] double cardHeight() const;

  protected:
    LiveEntryCell(const QString& identifier, bool whiteBadgeBorder);
    /// Lays out the axis, the card and the card's name, clock, date and buttons for a card of
    /// height `B`; `content` is placed by each kind.
    void layoutFrame(double B);
    /// Opens the browser on the pictures of `tiles` at `current`.
    void showPhotos(const std::vector<std::shared_ptr<ui::ImageView>>& tiles, int current);
};

/// A text entry.
class LiveDetailTexTableViewCell : public LiveEntryCell {
  public:
    static inline const QString kIdentifier = QStringLiteral("LiveDetailTexTableViewCell");
    LiveDetailTexTableViewCell();
    /// Lays out for a text of height t, given as h = t + 61: the card is t + 71 high.
    void updateFrame(float h);
    UI_CLASS_NAME(LiveDetailTexTableViewCell)
};

/// A picture entry with one picture.
class LiveDetailImageTableViewCell : public LiveEntryCell {
  public:
    static inline const QString kIdentifier = QStringLiteral("LiveDetailImageTableViewCell");
    LiveDetailImageTableViewCell();
    const std::shared_ptr<ui::ImageView> mainImageView;
    const std::shared_ptr<ui::Button> showImageButton;
    /// a = the picture height + 61, plus 15 with a caption; b = the caption's height (0: none).
    void updateFrame(float a, float b);
    void buttonDidClick(ui::Button& button);
    UI_CLASS_NAME(LiveDetailImageTableViewCell)
};

/// A picture entry with two, three or four and more pictures: a row or a 2 x 2 grid of 4:3
/// tiles, the caption under the grid.
class LivePictureGridCell : public LiveEntryCell {
  public:
    /// The tiles, in picture order, and the buttons over them (tagged 0, 1, ...).
    const std::vector<std::shared_ptr<ui::ImageView>> tiles;
    const std::vector<std::shared_ptr<ui::Button>> tileButtons;
    /// The entry's section, recorded by `updateFrame`.
    int currentIndex = -1;

    /// Lays out for a caption of height h (0: none).
    void updateFrame(float h, int index);
    void buttonDidClick(ui::Button& button);
    /// The height of the grid's picture block on a screen `W` wide, for `count` tiles.
    [[nodiscard]] static double pictureBlock(int count, double W);

  protected:
    LivePictureGridCell(const QString& identifier, int count);
};

class LiveDetailImageTableViewCell_2 : public LivePictureGridCell {
  public:
    static inline const QString kIdentifier = QStringLiteral("LiveDetailImageTableViewCell_2");
    LiveDetailImageTableViewCell_2() : LivePictureGridCell(kIdentifier, 2) {}
    UI_CLASS_NAME(LiveDetailImageTableViewCell_2)
};

class LiveDetailImageTableViewCell_3 : public LivePictureGridCell {
  public:
    static inline const QString kIdentifier = QStringLiteral("LiveDetailImageTableViewCell_3");
    LiveDetailImageTableViewCell_3() : LivePictureGridCell(kIdentifier, 3) {}
    UI_CLASS_NAME(LiveDetailImageTableViewCell_3)
};

class LiveDetailImageTableViewCell_4 : public LivePictureGridCell {
  public:
    static inline const QString kIdentifier = QStringLiteral("LiveDetailImageTableViewCell_4");
    LiveDetailImageTableViewCell_4() : LivePictureGridCell(kIdentifier, 4) {}
    UI_CLASS_NAME(LiveDetailImageTableViewCell_4)
};

/// A video entry: a 4:3 poster (animated when its address ends in "gif") with a play button.
class LiveDetailVideoTableViewCell : public LiveEntryCell {
  public:
    static inline const QString kIdentifier = QStringLiteral("LiveDetailVideoTableViewCell");
    LiveDetailVideoTableViewCell();
    const std::shared_ptr<ui::ImageView> mainImageView;
    const std::shared_ptr<ui::Button> showVideoButton;
    /// Runs for a tap on the play button with its tag (the entry's section).
    std::function<void(int tag)> onShowVideo;
    /// Lays out for a caption of height h (0: none).
    void updateFrame(float h);
    /// Loads the poster: a fresh one fades in; one whose address ends in "gif" (exactly, case
    /// included) animates, any other stops an animation left from an earlier row.
    void showPoster(const QString& poster);
    /// The poster address this cell shows now.
    [[nodiscard]] const QString& posterURL() const { return poster_; }
    UI_CLASS_NAME(LiveDetailVideoTableViewCell)

  private:
    QString poster_;
};

/// A voice entry: the orange play bar with the playing indicator and the length.
class LiveDetailAudioTableViewCell : public LiveEntryCell {
  public:
    static inline const QString kIdentifier = QStringLiteral("LiveDetailAudioTableViewCell");
    /// The cell's own height under the card, as made.
    static constexpr double kCellHeight = 110;
    LiveDetailAudioTableViewCell();
    const std::shared_ptr<ui::Button> playButton;
    const std::shared_ptr<ui::Label> duration;
    const std::shared_ptr<ui::ImageView> playGifView;
    /// Runs for a tap on the play bar with its tag (the entry's section).
    std::function<void(int tag)> onPlay;
    /// Lays out for a caption of height t (0: none).
    void updateFrame(float t);
    UI_CLASS_NAME(LiveDetailAudioTableViewCell)
};

}  // namespace live
