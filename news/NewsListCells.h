#pragma once
// The rows of the news lists: the standard row, the large-picture row, the banner row, the video
// row with its strip, the advertisement row and the three-picture gallery row. Each lays itself
// out for the screen width when made; the lists fill them (the channel lists, the search page and
// the related list under an article). The table's reuse pool owns them.

#include "common/RowPicture.h"
#include "news/ContentRouting.h"
#include "news/ImageScrollView.h"
#include "platform/foundation/Dict.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <QString>

#include <memory>
#include <optional>

namespace ui {
class View;
}

namespace news {

using common::setRowPicture;

/// What a row needs beyond its item: the page that takes a video strip's tile taps, and the
/// banner a banner row shows.
struct RowParts {
    std::weak_ptr<ImageScrollViewDelegate> stripDelegate;
    std::shared_ptr<ui::View> banner;
};

/// The cell of a row of `list` for `item`, as the item table says: one of `table`'s waiting
/// cells of that class or a new one, filled.
[[nodiscard]] std::shared_ptr<ui::TableViewCell> listRowCell(ui::TableView& table,
                                                             const foundation::Dict& item,
                                                             ItemList list,
                                                             const RowParts& parts = {});

/// The standard row: thumbnail, title, date, column name, count, video mark and tag.
class NewsListTableViewCell : public ui::TableViewCell {
  public:
    static inline const QString kIdentifier = QStringLiteral("NewsListTableViewCell");

    NewsListTableViewCell();

    const std::shared_ptr<ui::ImageView> headerImage;
    const std::shared_ptr<ui::Label> title;
    const std::shared_ptr<ui::Label> date;
    const std::shared_ptr<ui::ImageView> line;
    const std::shared_ptr<ui::Label> column;
    const std::shared_ptr<ui::ImageView> tipsImage;
    const std::shared_ptr<ui::Label> commentNumber;
    const std::shared_ptr<ui::ImageView> videoImage;
    const std::shared_ptr<ui::Label> tipsLabel;

    /// The article form: date, separator and column placed by the date's form, the count; the
    /// video mark only when `videoMark`.
    void fillArticle(const foundation::Dict& item, bool videoMark);
    /// The tagged form of a live event ("正在直播") or a tip-off ("网友爆料"), by the item's type:
    /// `dateText` under the title, or no date when none is given; no column and no count.
    void fillTagged(const foundation::Dict& item, const std::optional<QString>& dateText);

    UI_CLASS_NAME(NewsListTableViewCell)
};

/// The large-picture row of "photo" items: a 16:9 cover over title, date and count.
class YingXLTableViewCell : public ui::TableViewCell {
  public:
    static inline const QString kIdentifier = QStringLiteral("YingXLTableViewCell");

    YingXLTableViewCell();

    const std::shared_ptr<ui::ImageView> coverImageView;
    const std::shared_ptr<ui::Label> title;
    const std::shared_ptr<ui::Label> date;
    const std::shared_ptr<ui::Label> commentNumber;
    const std::shared_ptr<ui::ImageView> tipsImage;

    void fill(const foundation::Dict& item);

    UI_CLASS_NAME(YingXLTableViewCell)
};

/// The banner row; it shows one banner at a time.
class TopScrollTableViewCell : public ui::TableViewCell {
  public:
    static inline const QString kIdentifier = QStringLiteral("TopScrollTableViewCell");

    TopScrollTableViewCell();

    const std::shared_ptr<ui::ImageView> backgroundImage;

    /// Puts `banner` into the row, taking out the banner it showed before (if another).
    void showBanner(const std::shared_ptr<ui::View>& banner);
    [[nodiscard]] ui::View* banner() const { return banner_.lock().get(); }

    UI_CLASS_NAME(TopScrollTableViewCell)

  private:
    std::weak_ptr<ui::View> banner_;
};

/// The video row: a horizontal strip of video tiles whose taps go to the strip's delegate.
class VideoScrollTableViewCell : public ui::TableViewCell {
  public:
    static inline const QString kIdentifier = QStringLiteral("VideoScrollTableViewCell");

    explicit VideoScrollTableViewCell(const foundation::Array& videos);

    /// Gives the strip the videos of the row now shown (its tiles are built again).
    void updateData(const foundation::Array& videos);

    const std::shared_ptr<ImageScrollView> scrollVideoView;

    UI_CLASS_NAME(VideoScrollTableViewCell)
};

/// The advertisement row: one picture, which may be an animated GIF.
class AdvertisementTableViewCell : public ui::TableViewCell {
  public:
    static inline const QString kIdentifier = QStringLiteral("AdvertisementTableViewCell");

    AdvertisementTableViewCell();

    const std::shared_ptr<ui::ImageView> bannerImage;

    void fill(const foundation::Dict& item);
    UI_CLASS_NAME(AdvertisementTableViewCell)

  private:
    void playGif(const QString& url);
    void stopGif();
};

/// The gallery row: a title over three pictures; the third shows the gallery's last picture.
class PhotosTableViewCell : public ui::TableViewCell {
  public:
    static inline const QString kIdentifier = QStringLiteral("PhotosTableViewCell");

    PhotosTableViewCell();

    const std::shared_ptr<ui::Label> title;
    const std::shared_ptr<ui::ImageView> photo_1;
    const std::shared_ptr<ui::ImageView> photo_2;
    const std::shared_ptr<ui::ImageView> photo_3;

    void fill(const foundation::Dict& item);

    UI_CLASS_NAME(PhotosTableViewCell)
};

}  // namespace news
