#pragma once
// The records of the news lists as decisions without pixels: which row a list item gets and how
// high it is, where a tapped row, slide or strip tile leads, which DetailTarget it carries, and
// which offline copy a channel keeps. The list pages and the search page read these tables.

#include "platform/foundation/Dict.h"

#include <QRectF>
#include <QString>

#include <optional>

namespace news {

/// The row kinds of a list, by an item's "type".
enum class RowKind { Article, Ad, Gallery, Video, Top, Photo, Live, Clue, Other };

[[nodiscard]] RowKind rowKindFor(const QString& type);
/// The row's height on a screen `width` points wide.
[[nodiscard]] double rowHeight(RowKind kind, double width);
/// The reuse identifier (the cell class name) of a row kind.
[[nodiscard]] QString cellIdentifier(RowKind kind);

/// What a tap leads to.
struct Route {
    enum class Kind {
        None,     ///< nothing (a video row itself, or a web link whose scheme may not be opened)
        Detail,   ///< the article page with `target` (router "newsDetail", type "0")
        Gallery,  ///< the gallery fetch of `id` (GET "article"), then the photo browser
        Live,     ///< the live event `id` with `image` and the whole record as share data
    };
    Kind kind = Kind::None;
    foundation::Dict target;
    QString id;
    QString image;
};

/// The route of a tapped list row, by its item's "type".
[[nodiscard]] Route routeForItem(const foundation::Dict& item);
/// The route of a tapped banner slide, by its "type".
[[nodiscard]] Route routeForSlide(const foundation::Dict& slide);

/// Whether a DetailTarget shows its "con" as a web page (any type but "article" and
/// "breaknews").
[[nodiscard]] bool showsWebPage(const foundation::Dict& target);
/// Whether a server link may be opened as a web page: http and https only.
[[nodiscard]] bool isOpenableWebLink(const QString& url);

/// Whether a page gets a banner: "headline" and "city" pages, and the channel ids "4", "5",
/// "33" and "44" compared as exact text.
[[nodiscard]] bool isBannerChannel(const QString& artType, const QString& catid);
/// The defaults key of a channel's offline list ("" when it keeps none); ids compare as numbers.
[[nodiscard]] QString offlineListKey(const QString& artType, const QString& catid);
/// The defaults key of a channel's offline banner ("" when it keeps none); ids as exact text.
[[nodiscard]] QString offlineBannerKey(const QString& artType, const QString& catid);

/// Where the bottom line of an article row goes, by the form of its date text.
struct DateLayout {
    std::optional<QRectF> date;  ///< none: the label keeps its own frame
    QRectF line;
    QRectF column;
};
[[nodiscard]] DateLayout articleDateLayout(const QString& date);
/// The date label's frame on live and tip-off rows.
[[nodiscard]] QRectF tagRowDateFrame(const QString& date);

}  // namespace news
