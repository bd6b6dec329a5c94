/*
 * Builds a content row for one of five layouts and fills it from a record. The layout is set in
 * the constructor, which creates just the views that layout needs and leaves the other members
 * null; configure() later branches on the same layout and must touch no others. As a row is reused
 * for one item after another, configure() sets texts and visibility afresh each time. Pictures go
 * through loadPicture(), which shows a cached image directly or starts a load whose callbacks hold
 * the view weakly.
 */
#include "news/ContentRowCell.h"

#include "news/ArticleStyle.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace news {

using foundation::Dict;
using foundation::readString;

namespace {

const QColor kTitleText = ui::rgb(34, 34, 34);
const QColor kTertiaryText = ui::rgb(202, 202, 202);
const QColor kLine = ui::rgb(230, 230, 230);

std::shared_ptr<ui::Label> makeLabel(const QRectF& frame, double size, const QColor& colour) {
    auto label = ui::make<ui::Label>(frame);
    label->setFont(ui::systemFont(size));
    label->setTextColor(colour);
    return label;
}

// Aspect fill lets an image grow past the frame to cover it, so clipping is needed to keep it off
// the neighbouring views.
std::shared_ptr<ui::ImageView> makePicture(const QRectF& frame) {
    auto picture = ui::make<ui::ImageView>(frame);
    picture->setContentMode(ui::ContentMode::ScaleAspectFill);
    picture->setClipsToBounds(true);
    return picture;
}

}  // namespace

// Live events, tip-offs, articles and types not named here share the Item layout; configure()
// tells them apart again by the type.
ContentRowCell::Layout ContentRowCell::layoutForType(const QString& type) {
    if (type == QStringLiteral("gallery")) return Layout::Gallery;
    if (type == QStringLiteral("ad")) return Layout::Banner;
    if (type == QStringLiteral("photo")) return Layout::Cover;
    if (type == QStringLiteral("video")) return Layout::Strip;
    return Layout::Item;
}

// Each layout needs its own identifier because a row cannot change layout after construction.
// Reusing a Banner row for an Item record would leave configure() without the labels it writes to.
QString ContentRowCell::identifierFor(Layout layout) {
    switch (layout) {
        case Layout::Item:
            return QStringLiteral("NewsListTableViewCell");
        case Layout::Gallery:
            return QStringLiteral("PhotosTableViewCell");
        case Layout::Banner:
            return QStringLiteral("AdvertisementTableViewCell");
        case Layout::Cover:
            return QStringLiteral("YingXLTableViewCell");
        case Layout::Strip:
            return QStringLiteral("VideoScrollTableViewCell");
    }
    return {};
}

// The base class is built first, so the identifier comes from the parameter and not from layout_.
// Frames are worked out once from the given width, and configure() never recalculates them for
// another width.
ContentRowCell::ContentRowCell(Layout layout, double width)
    : ui::TableViewCell(identifierFor(layout)), layout_(layout), width_(width) {
    const auto& content = contentView();
    switch (layout) {
        case Layout::Item: {
            pictures_.push_back(makePicture(QRectF(10, 10, 107, 80)));
            // The play mark is 24 points square and set back 28 from the picture's right and
            // bottom edges, which leaves a margin of 4 on both sides.
            videoImage_ = ui::make<ui::ImageView>(QRectF(10 + 107 - 28, 10 + 80 - 28, 24, 24));
            videoImage_->setImageNamed(QStringLiteral("play_button"));
            videoImage_->setContentMode(ui::ContentMode::ScaleAspectFit);
            title_ = makeLabel(QRectF(127, 10, width - 137, 48), 16, kTitleText);
            title_->setNumberOfLines(2);
            column_ = makeLabel(QRectF(127, 70, 60, 18), 12, kAccentOrange);
            // The date ends at width - 70, ten points before the like count begins. On a 320-point
            // row it spans 190 to 250 and the count 260 to 310.
            date_ = makeLabel(QRectF(190, 70, width - 260, 18), 12, kTertiaryText);
            commentNumber_ = makeLabel(QRectF(width - 60, 70, 50, 18), 12, kTertiaryText);
            commentNumber_->setTextAlignment(Qt::AlignRight);
            // The tag takes the same place as the column name, so configure() shows exactly one of
            // the two.
            tipsLabel_ = makeLabel(QRectF(127, 70, 56, 18), 11, kAccentOrange);
            tipsLabel_->setTextAlignment(Qt::AlignHCenter);
            content->addSubview(pictures_.front());
            content->addSubview(videoImage_);
            for (const auto& label : {title_, column_, date_, commentNumber_, tipsLabel_})
                content->addSubview(label);
            break;
        }
        case Layout::Gallery: {
            title_ = makeLabel(QRectF(10, 8, width - 20, 22), 16, kTitleText);
            content->addSubview(title_);
            // The 30 points are two outer margins of 10 and two gaps of 5. At a width of 320 each
            // photo is about 96.7 wide, and the third ends at 310.
            const double side = (width - 30) / 3;
            for (int i = 0; i < 3; ++i) {
                pictures_.push_back(makePicture(QRectF(10 + i * (side + 5), 36, side, 84)));
                content->addSubview(pictures_.back());
            }
            break;
        }
        // This layout has no title label, which is why configure() tests title_ before writing to
        // it.
        case Layout::Banner:
            pictures_.push_back(makePicture(QRectF(10, 10, width - 20, 80)));
            content->addSubview(pictures_.front());
            break;
        // The texts hang below a 16:9 picture: at a width of 320 the picture is 180 high, the
        // title starts at 188 and the date at 220.
        case Layout::Cover:
            pictures_.push_back(makePicture(QRectF(0, 0, width, width * 9 / 16)));
            title_ = makeLabel(QRectF(10, width * 9 / 16 + 8, width - 20, 22), 16, kTitleText);
            date_ = makeLabel(QRectF(10, width * 9 / 16 + 40, width - 80, 18), 12, kTertiaryText);
            commentNumber_ =
                makeLabel(QRectF(width - 60, width * 9 / 16 + 40, 50, 18), 12, kTertiaryText);
            commentNumber_->setTextAlignment(Qt::AlignRight);
            content->addSubview(pictures_.front());
            for (const auto& label : {title_, date_, commentNumber_}) content->addSubview(label);
            break;
        case Layout::Strip:
            title_ = makeLabel(QRectF(10, 8, width - 20, 22), 16, kTitleText);
            content->addSubview(title_);
            break;
    }
    // A hairline along the top edge, shared by all layouts. On Cover it lies over the picture,
    // which starts at the very top of the row.
    auto line = ui::make<ui::View>(QRectF(10, 0, width - 20, 0.5));
    line->setBackgroundColor(kLine);
    content->addSubview(line);
}

void ContentRowCell::loadPicture(const std::shared_ptr<ui::ImageView>& view, const QString& url,
                                 const QString& placeholder) {
    // Pictures already seen show at once; downloaded ones fade in.
    const QImage cached = ui::ImageCache::shared().imageFromMemory(url, ui::pixelsShown(*view));
    if (!cached.isNull()) {
        // A reused view may still be waiting for the picture of its previous item. Without the
        // cancel, that late answer could replace the image set here.
        ui::ImageCache::shared().cancel(view.get());
        view->setImage(cached);
        // A fade started for an earlier item may have lowered the alpha, so it is put back for a
        // picture shown at once.
        view->setAlpha(1);
        return;
    }
    // A download can finish after the row is gone. The callbacks hold the view weakly and do
    // nothing once it no longer exists, so a pending load does not keep it alive.
    const std::weak_ptr<ui::ImageView> weak = view;
    ui::loadInto(
        view, url, ui::namedImage(placeholder),
        [weak](const QImage& image) {
            if (const auto picture = weak.lock()) picture->setImage(image);
        },
        [weak](const QImage& image, bool fromCache, const QString&) {
            const auto picture = weak.lock();
            // A missing image or one from the cache is left as it is; the fade is for fresh
            // downloads alone.
            if (!picture || image.isNull() || fromCache) return;
            picture->setAlpha(0);
            // The animation holds the view strongly, so it still exists when the alpha is set back
            // to 1.
            ui::Animation::animate(kImageFadeSeconds, [picture] { picture->setAlpha(1); });
        });
}

// The item's type should lead to this row's layout through layoutForType(), because the branch
// taken depends on layout_ and not on the type.
void ContentRowCell::configure(const Dict& item) {
    const QString type = readString(item, QStringLiteral("type"));
    if (title_) title_->setText(readString(item, QStringLiteral("title")));
    switch (layout_) {
        case Layout::Item: {
            loadPicture(pictures_.front(), readString(item, QStringLiteral("thumb")),
                        QStringLiteral("zov_wm_140"));
            const bool live = type == QStringLiteral("live");
            const bool clue = type == QStringLiteral("clue");
            // Both outcomes are written each time, since a row that last showed a live event may
            // now show an article and must lose its tag.
            tipsLabel_->setHidden(!live && !clue);
            tipsLabel_->setText(live   ? QStringLiteral("正在直播")
                                : clue ? QStringLiteral("网友爆料")
                                       : QString());
            // A live event is white on orange, a tip-off the reverse. Background and text colour
            // must change together to stay readable.
            tipsLabel_->setBackgroundColor(live ? kAccentOrange : QColor(Qt::white));
            tipsLabel_->setTextColor(live ? QColor(Qt::white) : kAccentOrange);
            column_->setHidden(live || clue);
            column_->setText(readString(item, QStringLiteral("catname")));
            commentNumber_->setHidden(live || clue);
            commentNumber_->setText(readString(item, QStringLiteral("likenum")));
            date_->setHidden(clue);
            date_->setText(live ? QStringLiteral("独家")
                                : readString(item, QStringLiteral("date")));
            QRectF dateFrame = date_->frame();
            // This reads the column text, so it must come after column_->setText(). With no column
            // name the date moves left to 127 to fill the gap. A live row stays at 190 whatever
            // its column says, because its tag covers 127 to 183. Only the position changes; the
            // width is kept.
            dateFrame.moveLeft(live ? 190 : column_->text().isEmpty() ? 127 : 190);
            date_->setFrame(dateFrame);
            // The play mark needs both the "article" type and a video; a live event or tip-off
            // that carries a video does not show it.
            videoImage_->setHidden(type != QStringLiteral("article") ||
                                   readString(item, QStringLiteral("video")).isEmpty());
            break;
        }
        case Layout::Gallery: {
            const foundation::Array gallery =
                foundation::readArray(item, QStringLiteral("gallery"));
            for (std::size_t i = 0; i < pictures_.size(); ++i) {
                // The third photo shows the last picture of a longer gallery.
                const int index = i + 1 == pictures_.size() ? static_cast<int>(gallery.size()) - 1
                                                            : static_cast<int>(i);
                // With five pictures the places show 0, 1 and 4. With two, the third place would
                // get index 1 and repeat the second picture, so the index must not be below its
                // place. The same test rejects the -1 of an empty gallery.
                const bool shown = index >= static_cast<int>(i) && index < gallery.size();
                pictures_[i]->setHidden(!shown);
                // A hidden place loads nothing and keeps its old image; the index may be out of
                // range there, so it must not reach at().
                if (shown)
                    loadPicture(pictures_[i], foundation::stringValue(gallery.at(index)),
                                QStringLiteral("zov_wm_140"));
            }
            break;
        }
        case Layout::Banner:
            loadPicture(pictures_.front(), readString(item, QStringLiteral("thumb")),
                        QStringLiteral("zov_wm_ad"));
            break;
        case Layout::Cover:
            loadPicture(pictures_.front(), readString(item, QStringLiteral("thumb")),
                        QStringLiteral("zov_wm_140"));
            date_->setText(readString(item, QStringLiteral("date")));
            commentNumber_->setText(readString(item, QStringLiteral("likenum")));
            break;
        // The title was already set above the switch, and this layout has no other content to
        // fill.
        case Layout::Strip:
            break;
    }
}

}  // namespace news
