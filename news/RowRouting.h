#pragma once
// What a tap on a row of a content list opens, by the item's type: the related list under an
// article and the search results share one table and differ in a few types. A route is decided
// from the item alone (`routeForItem`), then opened from the tapping page (`openRoute`): article
// pages and galleries are pushed on that page's own navigation stack, the rest go through the
// router.

#include "platform/foundation/Dict.h"

#include <QString>

namespace ui {
class ViewController;
}

namespace news {

/// The list a row belongs to.
enum class RowColumn { Related, Search };

struct RowRoute {
    enum class Kind {
        Nothing,
        ArticlePage,  ///< a new article page for `target`
        Gallery,      ///< the gallery request, then the photo browser with `status`
        Photo,        ///< the gallery request, then the router's photo browser
        Live,         ///< the router's live page for `target` ("id", "thumb", the item)
        TipOff,       ///< the router's article page for the tip-off `target`
    };
    Kind kind = Kind::Nothing;
    foundation::Dict target;
    QString status;
};

/// The route of an item (a ContentItem) in a list.
[[nodiscard]] RowRoute rowRouteFor(const foundation::Dict& item, RowColumn column);

/// Opens a route from the page whose row was tapped.
void openRoute(const RowRoute& route, ui::ViewController& from);

/// The height of a row for an item type in a list at a screen width.
[[nodiscard]] double rowHeightForType(const QString& type, RowColumn column, double screenWidth);

}  // namespace news
