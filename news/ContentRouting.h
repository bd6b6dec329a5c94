#pragma once
// The records of the news lists as decisions without pixels: which row a list item gets and how
// high it is, where a tapped row, slide or strip tile leads, which DetailTarget it carries, and
// which offline copy a channel keeps. The channel lists, the related list under an article and
// the search results read one table of items (news/ListItems.inc), each its own column; a route
// is decided from the item alone (`routeForItem`), then opened from the tapping page
// (`openRoute`).

#include "common/Gallery.h"
#include "common/Router.h"
#include "platform/foundation/Dict.h"

#include <QRectF>
#include <QString>

namespace ui {
class ViewController;
}

namespace news {

/// The row kinds of a list, by an item's "type".
enum class RowKind { Article, Ad, Gallery, Video, Top, Photo, Live, Clue, Other };

/// The lists of content items, each a column of the item table.
enum class ItemList {
    Channel,  ///< a channel list of the news tab
    Related,  ///< the related items under an article
    Search,   ///< the search results
};

/// The cells of the list rows.
enum class RowCell {
    Standard,    ///< the standard row in its article form (the video mark for articles only)
    Tagged,      ///< the standard row tagged as a live event or tip-off, with the item's date
    Exclusive,   ///< tagged, with "独家" for the date
    Undated,     ///< tagged, without a date
    Ad,          ///< the advertisement row
    Gallery,     ///< the three-picture gallery row
    VideoStrip,  ///< the row of video tiles
    Banner,      ///< the banner row
    Photo,       ///< the large-picture row
};

[[nodiscard]] RowKind rowKindFor(const QString& type);
/// The row's height in `list` on a screen `width` points wide.
[[nodiscard]] double rowHeight(RowKind kind, double width, ItemList list = ItemList::Channel);
/// The cell that shows a row of the kind in `list`.
[[nodiscard]] RowCell rowCellFor(RowKind kind, ItemList list);

/// What a tap leads to.
struct Route {
    enum class Kind {
        None,     ///< nothing (a video row itself, or a web link whose scheme may not be opened)
        Detail,   ///< the article page with `target` (type "0")
        Gallery,  ///< the gallery fetch of `id` (GET "article"), then the photo browser
        Live,     ///< the live event `id` with `image` and the whole record as share data
    };
    Kind kind = Kind::None;
    foundation::Dict target;
    QString id;
    QString image;
};

/// The route of a tapped row of `list`, by its item's "type".
[[nodiscard]] Route routeForItem(const foundation::Dict& item, ItemList list = ItemList::Channel);
/// The route of a tapped banner slide, by its "type".
[[nodiscard]] Route routeForSlide(const foundation::Dict& slide);
/// The route of an opened notification's or a link's route data, by its "type": "gallery" the
/// gallery "con", "live" the live event "con" with "thumb" and the whole data, anything else
/// the article page with the data as its target; empty data leads nowhere.
[[nodiscard]] Route routeForTarget(const foundation::Dict& target);

/// Pushes the article page of `target` (route type "0").
void openArticle(const foundation::Dict& target);
/// Opens a route for `owner` (the page whose row or slide was tapped, or the application): the
/// article page is pushed, the gallery asked for (its answer opens nothing once `owner` has
/// gone), the live event opened through the router.
template <class Owner>
void openRoute(const Route& route, Owner& owner) {
    switch (route.kind) {
        case Route::Kind::None:
            return;
        case Route::Kind::Detail:
            openArticle(route.target);
            return;
        case Route::Kind::Gallery:
            common::openGallery(owner, route.id);
            return;
        case Route::Kind::Live:
            common::Router::instance().liveDetailPreview(route.id, route.image, route.target);
            return;
    }
}

/// Whether a DetailTarget shows its "con" as a web page (any type but "article" and
/// "breaknews").
[[nodiscard]] bool showsWebPage(const foundation::Dict& target);

/// Which channel list a NewsBaseViewController shows.
enum class ChannelKind {
    Headline,  ///< the news tab's first page: search bar, banner and lottery button
    City,      ///< the news tab's city page: banner and city button
    Column,    ///< a column page of the news tab
    Pushed,    ///< a column's list that the router pushes, under a bar with its title
};

/// Whether a page gets a banner: the headline and city pages, and the channel ids "4", "5",
/// "33" and "44" compared as exact text.
[[nodiscard]] bool isBannerChannel(ChannelKind kind, const QString& catid);
/// The defaults key of a channel's offline list ("" when it keeps none); ids compare as numbers.
[[nodiscard]] QString offlineListKey(ChannelKind kind, const QString& catid);
/// The defaults key of a channel's offline banner ("" when it keeps none); ids as exact text.
[[nodiscard]] QString offlineBannerKey(ChannelKind kind, const QString& catid);

/// The width of a standard row's date label before the date's form places it.
inline constexpr double kRowDateWidth = 42;

/// Where the bottom line of an article row goes, by the form of its date text.
struct DateLayout {
    QRectF date;
    QRectF line;
    QRectF column;
};
/// `textWidth` is the date's width in the label's font: a date of neither short form (a full
/// date) gets the width it needs, at least the row's own 42 points, and the line and the column
/// name follow it, closer on a screen `screenWidth` of 320 points.
[[nodiscard]] DateLayout articleDateLayout(const QString& date, double textWidth,
                                           double screenWidth);
/// The date label's frame on live and tip-off rows: 50 or 60 points by the date's form, wider
/// when the text (`textWidth` wide) needs it.
[[nodiscard]] QRectF tagRowDateFrame(const QString& date, double textWidth);

}  // namespace news
