/*
 * Turns the type text and fields of a content record into a row kind, a height, a cell and a
 * Route, and keeps nothing between calls. rowKindFor() maps the type to a kind, then listItem()
 * finds the table line for that kind and list, which rowHeight(), rowCellFor() and routeForItem()
 * read. Detail routes made from rows and slides pass through detail(), which may turn them into
 * the empty route. The functions further down choose the defaults keys of offline copies and place
 * the bottom line of a row by the form of its date.
 */
#include "news/ContentRouting.h"

#include "common/WebBridge.h"
#include "news/NewsDetailViewController.h"

#include <QUrl>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace news {

using foundation::Dict;
using foundation::readString;

namespace {

QString text(const Dict& record, const char* key) {
    return readString(record, QString::fromLatin1(key));
}

}  // namespace

// The match is exact and case-sensitive, so "Video" or an empty type ends up as Other, just like a
// type nobody has listed.
RowKind rowKindFor(const QString& type) {
    if (type == QStringLiteral("article")) return RowKind::Article;
    if (type == QStringLiteral("ad")) return RowKind::Ad;
    if (type == QStringLiteral("gallery")) return RowKind::Gallery;
    if (type == QStringLiteral("video")) return RowKind::Video;
    if (type == QStringLiteral("top")) return RowKind::Top;
    if (type == QStringLiteral("photo")) return RowKind::Photo;
    if (type == QStringLiteral("live")) return RowKind::Live;
    if (type == QStringLiteral("clue")) return RowKind::Clue;
    return RowKind::Other;
}

namespace {

// The item table (news/ListItems.inc).
enum class Open { Nothing, Article, Ad, TipOff, WebPage, Gallery, Live };
// Only a name for a height: rowHeight() turns it into points, since several of them depend on the
// screen width.
enum class Height { Standard, Gallery, VideoStrip, Video, Banner, SearchBanner, Photo };

// The fields must stay in the order in which LIST_ITEM writes its values, because the table fills
// them by position.
struct ListItem {
    RowKind kind;
    ItemList list;
    Open open;
    Height height;
    RowCell cell;
};

// LIST_ITEM has to be defined before the include, which expands every table line into one
// initialiser. The words in a line are pasted behind the enum names, so a misspelt kind, list or
// cell stops the build.
constexpr ListItem kListItems[] = {
#define LIST_ITEM(kind, list, open, height, cell) \
    {RowKind::kind, ItemList::list, Open::open, Height::height, RowCell::cell},
#include "news/ListItems.inc"
#undef LIST_ITEM
};
// Nine row kinds times three lists make 27 lines. A new kind needs three more lines and a 10 here;
// a new list needs a line for each kind.
static_assert(std::size(kListItems) == 9 * 3, "a line for every row kind in every list");

// The fallback looks up Other through this same function, so it ends only while the table has an
// Other line for the list asked for. Keep those lines when editing the table.
const ListItem& listItem(RowKind kind, ItemList list) {
    for (const ListItem& item : kListItems) {
        if (item.kind == kind && item.list == list) return item;
    }
    // Every kind has a line for every list; Other's stands in for a missing one.
    return listItem(RowKind::Other, list);
}

}  // namespace

double rowHeight(RowKind kind, double W, ItemList list) {
    switch (listItem(kind, list).height) {
        case Height::Standard:
            return 100;
        case Height::Gallery:
            return 130;
        // On a screen 360 points wide this is 330 / 3.3 = 100 for a tile, three quarters of that
        // for its height, plus 65: 140 points.
        case Height::VideoStrip:
            return (W - 30) / 3.3 * 0.25 * 3 + 65;
        case Height::Video:
            return 150;
        // Nine sixteenths of the width, so 180 points on a 320-point screen; SearchBanner adds 30
        // to the same ratio (210) and Photo adds 75 (255).
        case Height::Banner:
            return W * 0.0625 * 9;
        case Height::SearchBanner:
            return W * 9 / 16 + 30;
        case Height::Photo:
            return W * 9 / 16 + 20 + 50 + 5;
    }
    return 100;
}

RowCell rowCellFor(RowKind kind, ItemList list) {
    return listItem(kind, list).cell;
}

bool showsWebPage(const Dict& target) {
    const QString type = text(target, "type");
    return type != QStringLiteral("article") && type != QStringLiteral("breaknews");
}

namespace {

// A DetailTarget opens only when a web page it would show has a link that may be opened.
Route detail(Dict target) {
    // For "article" and "breaknews" the "con" is not shown as a web page and may be a bare id, so
    // it skips the address check. The check must come before the return below, which moves the
    // target away.
    if (showsWebPage(target) && !common::isWebAddress(text(target, "con"))) return {};
    return Route{Route::Kind::Detail, std::move(target), {}, {}};
}

}  // namespace

Route routeForItem(const Dict& item, ItemList list) {
    const QString type = text(item, "type");
    switch (listItem(rowKindFor(type), list).open) {
        case Open::Nothing:
            return {};
        // The item's own type is passed on while "con" holds its id. That id gets through detail()
        // when the type is "article"; a type shown as a web page would have it tested as an
        // address.
        case Open::Article:
            return detail({{QStringLiteral("type"), type},
                           {QStringLiteral("con"), text(item, "id")},
                           {QStringLiteral("catid"), text(item, "catid")},
                           {QStringLiteral("video"), text(item, "video")},
                           {QStringLiteral("title"), text(item, "title")},
                           {QStringLiteral("url"), text(item, "url")}});
        // The type is replaced by "url", so detail() treats the link as a web page and checks it
        // before the advertisement can open.
        case Open::Ad:
            return detail({{QStringLiteral("type"), QStringLiteral("url")},
                           {QStringLiteral("con"), text(item, "url")},
                           {QStringLiteral("title"), text(item, "title")},
                           {QStringLiteral("thumb"), text(item, "shareicon")}});
        // Writing "breaknews" instead of the item's own type lets the id through detail() without
        // the address check.
        case Open::TipOff:
            return detail({{QStringLiteral("type"), QStringLiteral("breaknews")},
                           {QStringLiteral("con"), text(item, "id")},
                           {QStringLiteral("video"), QString()}});
        case Open::Gallery:
            return Route{Route::Kind::Gallery, {}, text(item, "id"), {}};
        case Open::Live:
            return Route{Route::Kind::Live, item, text(item, "id"), text(item, "thumb")};
        case Open::WebPage:
            break;
    }
    return detail({{QStringLiteral("type"), type},
                   {QStringLiteral("con"), text(item, "url")},
                   {QStringLiteral("title"), text(item, "title")},
                   {QStringLiteral("thumb"), text(item, "thumb")}});
}

// Slides keep the id of a gallery or live event in "con" and their picture in "img", where list
// items use "id" and "thumb". Mixing up the two record forms would give a route without its id or
// image.
Route routeForSlide(const Dict& slide) {
    const QString type = text(slide, "type");
    if (type == QStringLiteral("gallery"))
        return Route{Route::Kind::Gallery, {}, text(slide, "con"), {}};
    if (type == QStringLiteral("live"))
        return Route{Route::Kind::Live, slide, text(slide, "con"), text(slide, "img")};
    return detail({{QStringLiteral("type"), type},
                   {QStringLiteral("con"), text(slide, "con")},
                   {QStringLiteral("catid"), QStringLiteral("0")},
                   {QStringLiteral("video"), text(slide, "video")},
                   {QStringLiteral("title"), text(slide, "title")},
                   {QStringLiteral("thumb"), text(slide, "img")}});
}

Route routeForTarget(const Dict& target) {
    // Without this test, empty data would match neither type below and reach the last return,
    // opening an article page with no content.
    if (target.isEmpty()) return {};
    const QString type = text(target, "type");
    if (type == QStringLiteral("gallery"))
        return Route{Route::Kind::Gallery, {}, text(target, "con"), {}};
    if (type == QStringLiteral("live"))
        return Route{Route::Kind::Live, target, text(target, "con"), text(target, "thumb")};
    return Route{Route::Kind::Detail, target, {}, {}};
}

void openArticle(const Dict& target) {
    common::Router::instance().push(std::make_shared<NewsDetailViewController>(target));
}

// The four ids are the ones offlineBannerKey() has a key for. Change both together, or a page gets
// a banner that has no offline copy.
bool isBannerChannel(ChannelKind kind, const QString& catid) {
    return kind == ChannelKind::Headline || kind == ChannelKind::City ||
           catid == QStringLiteral("4") || catid == QStringLiteral("5") ||
           catid == QStringLiteral("33") || catid == QStringLiteral("44");
}

QString offlineListKey(ChannelKind kind, const QString& catid) {
    if (kind == ChannelKind::Headline) return QStringLiteral("Offline_toutiao");
    if (kind == ChannelKind::City) return QStringLiteral("Offline_city");
    bool number = false;
    // Spaces are trimmed and the id is read as a number, so " 33" and "033" both find the key of
    // 33. Text that is no number, the empty id included, gets no key.
    const int id = catid.trimmed().toInt(&number);
    if (!number) return {};
    switch (id) {
        case 33:
            return QStringLiteral("Offline_shizheng");
        case 28:
            return QStringLiteral("Offline_zimeiti");
        case 25:
            return QStringLiteral("Offline_zhuanlan");
        case 34:
            return QStringLiteral("Offline_yxl");
        case 32:
            return QStringLiteral("Offline_huodong");
        case 5:
            return QStringLiteral("Offline_yule");
        case 4:
            return QStringLiteral("Offline_tiyu");
        case 44:
            return QStringLiteral("Offline_wrj");
        default:
            return {};
    }
}

QString offlineBannerKey(ChannelKind kind, const QString& catid) {
    if (kind == ChannelKind::Headline) return QStringLiteral("Offline_toutiao_banner");
    if (kind == ChannelKind::City) return QStringLiteral("Offline_city_banner");
    if (catid == QStringLiteral("4")) return QStringLiteral("Offline_tiyu_banner");
    if (catid == QStringLiteral("5")) return QStringLiteral("Offline_yule_banner");
    if (catid == QStringLiteral("33")) return QStringLiteral("Offline_shizheng_banner");
    if (catid == QStringLiteral("44")) return QStringLiteral("Offline_wrj_banner");
    return {};
}

// The length test has to come first: "3分钟前" has four characters and gets 50 points, while "13分钟前"
// has five and falls to the 60-point case, although both end in the same character.
DateLayout articleDateLayout(const QString& date, double textWidth, double screenWidth) {
    if (date.size() == 4)
        return {QRectF(135, 66, 50, 21), QRectF(191, 70, 1, 12), QRectF(200, 66, 92, 21)};
    if (date.endsWith(QStringLiteral("前"))) {
        return {QRectF(135, 66, 60, 21), QRectF(198, 70, 1, 12), QRectF(207, 66, 92, 21)};
    }
    // Rounding up before comparing keeps fractions from being cut off: 41.3 becomes 42 and fits,
    // 42.2 becomes 43 and takes the longer form below.
    if (std::ceil(textWidth) <= kRowDateWidth)
        return {QRectF(135, 66, kRowDateWidth, 21), QRectF(178, 70, 1, 12),
                QRectF(187, 66, 92, 21)};
    // A longer date (a full date and time): the line and the column follow it, closer on a
    // 320-point screen, where a three-character column name must still end before the count.
    const QRectF label(135, 66, std::ceil(textWidth), 21);
    // For a text 90.4 points wide the label ends at 135 + 91 = 226. The line then stands at 232
    // and the column at 241, or at 229 and 234 on a narrow screen.
    const bool narrow = screenWidth < 321;
    const QRectF line(label.right() + (narrow ? 3 : 6), 70, 1, 12);
    return {label, line, QRectF(line.right() + (narrow ? 4 : 8), 66, 92, 21)};
}

// The 50 or 60 points are a minimum: a text 72.3 points wide gets 73. Both are written as doubles
// because std::max needs two values of one type.
QRectF tagRowDateFrame(const QString& date, double textWidth) {
    return QRectF(135, 66, std::max(date.size() == 4 ? 50.0 : 60.0, std::ceil(textWidth)), 21);
}

}  // namespace news
