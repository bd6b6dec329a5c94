/*
 * Turns an item into a route, carries the route out, and gives row heights by type. rowRouteFor
 * copies from the item what the destination needs; openRoute then pushes an article page, calls
 * the router, or, for galleries and photos, sends a request whose answer opens the pictures.
 * Control therefore comes back after openRoute has returned in those two cases, and what the
 * answer needs is captured by value.
 */
#include "news/RowRouting.h"

#include "common/ApiRequest.h"
#include "common/Router.h"
#include "components/PhotoBrowerViewController.h"
#include "news/NewsDetailViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

namespace news {

using foundation::Dict;
using foundation::readString;

namespace {

// An item opened as a web page of its own type, from its "url".
Dict webPageTarget(const Dict& item) {
    // Here "con" carries the web address, where the article and tip-off targets put the item's id.
    return {{QStringLiteral("type"), readString(item, QStringLiteral("type"))},
            {QStringLiteral("con"), readString(item, QStringLiteral("url"))},
            {QStringLiteral("title"), readString(item, QStringLiteral("title"))},
            {QStringLiteral("thumb"), readString(item, QStringLiteral("thumb"))}};
}

// A page that stands on no navigation stack pushes nothing, without a message.
void pushFrom(ui::ViewController& from, const std::shared_ptr<ui::ViewController>& page) {
    if (ui::NavigationController* navigation = from.navigationController())
        navigation->pushViewController(page, true);
}

}  // namespace

// Types are compared exactly, and the list matters only for "gallery" and "ad". An "ad" in the
// related list falls through to the last branch, so it keeps its type and takes "thumb" instead of
// "shareicon". An unknown or missing type ends there too and is opened as a web page.
RowRoute rowRouteFor(const Dict& item, RowColumn column) {
    const QString type = readString(item, QStringLiteral("type"));
    const bool search = column == RowColumn::Search;
    RowRoute route;
    if (type == QStringLiteral("article")) {
        route.kind = RowRoute::Kind::ArticlePage;
        route.target = {{QStringLiteral("type"), type},
                        {QStringLiteral("con"), readString(item, QStringLiteral("id"))},
                        {QStringLiteral("catid"), readString(item, QStringLiteral("catid"))},
                        {QStringLiteral("video"), readString(item, QStringLiteral("video"))},
                        {QStringLiteral("title"), readString(item, QStringLiteral("title"))},
                        {QStringLiteral("url"), readString(item, QStringLiteral("url"))}};
    } else if (type == QStringLiteral("gallery")) {
        route.kind = RowRoute::Kind::Gallery;
        route.target = item;
        // Only galleries carry a status; it is handed unchanged to the photo browser.
        route.status = search ? QStringLiteral("0") : QStringLiteral("1");
    } else if (type == QStringLiteral("ad") && search) {
        route.kind = RowRoute::Kind::ArticlePage;
        route.target = {{QStringLiteral("type"), QStringLiteral("url")},
                        {QStringLiteral("con"), readString(item, QStringLiteral("url"))},
                        {QStringLiteral("title"), readString(item, QStringLiteral("title"))},
                        {QStringLiteral("thumb"), readString(item, QStringLiteral("shareicon"))}};
    } else if (type == QStringLiteral("photo")) {
        // Photos, live events, tip-offs and video strips have pages of their own, in the related
        // list as in the search results; none has a web address to open.
        route.kind = RowRoute::Kind::Photo;
        route.target = item;
    } else if (type == QStringLiteral("video")) {
        // A tap on the row itself opens nothing, because the strip's tiles report their own taps
        // to the strip's delegate.
        route.kind = RowRoute::Kind::Nothing;
    } else if (type == QStringLiteral("live")) {
        route.kind = RowRoute::Kind::Live;
        // The whole item is kept because openRoute also hands it over as the live page's share
        // data.
        route.target = item;
    } else if (type == QStringLiteral("clue")) {
        route.kind = RowRoute::Kind::TipOff;
        route.target = {{QStringLiteral("type"), QStringLiteral("breaknews")},
                        {QStringLiteral("con"), readString(item, QStringLiteral("id"))},
                        {QStringLiteral("video"), QStringLiteral("")}};
    } else {
        route.kind = RowRoute::Kind::ArticlePage;
        route.target = webPageTarget(item);
    }
    return route;
}

// The order of the tests decides: a gallery is 130 in both lists, and any other related row is 100
// before its type is looked at. In the search list at width 320, "top" gives 320 * 9 / 16 + 30 =
// 210 and "photo" gives 180 + 75 = 255.
double rowHeightForType(const QString& type, RowColumn column, double screenWidth) {
    if (type == QStringLiteral("gallery")) return 130;
    if (column == RowColumn::Related) return 100;
    if (type == QStringLiteral("video")) return 150;
    if (type == QStringLiteral("top")) return screenWidth * 9 / 16 + 30;
    if (type == QStringLiteral("photo")) return screenWidth * 9 / 16 + 75;
    return 100;
}

// Gallery and Photo leave the switch to share the request below; the other kinds are finished
// inside it.
void openRoute(const RowRoute& route, ui::ViewController& from) {
    common::Router& router = common::Router::instance();
    switch (route.kind) {
        case RowRoute::Kind::Nothing:
            return;
        case RowRoute::Kind::ArticlePage:
            pushFrom(from,
                     std::make_shared<NewsDetailViewController>(route.target, QStringLiteral("0")));
            return;
        case RowRoute::Kind::Live:
            router.liveDetailPreview(readString(route.target, QStringLiteral("id")),
                                     readString(route.target, QStringLiteral("thumb")),
                                     route.target);
            return;
        case RowRoute::Kind::TipOff:
            router.newsDetail(route.target, QStringLiteral("0"));
            return;
        case RowRoute::Kind::Gallery:
        case RowRoute::Kind::Photo:
            break;
    }
    // The gallery request: the photo browser opens with the answer, on the stack the tapping
    // page stands on then (none when it has left it).
    const bool gallery = route.kind == RowRoute::Kind::Gallery;
    // The answer can come after the tapping page has been destroyed, so the page is held weakly
    // and not kept alive by the request. The status is copied because `route` is only a reference
    // to the caller's object.
    const std::weak_ptr<ui::ViewController> weak = from.weak_from_this();
    const QString status = route.status;
    common::ApiRequest(foundation::HttpMethod::Get, QStringLiteral("article"))
        .param(QStringLiteral("id"), readString(route.target, QStringLiteral("id")))
        .param(QStringLiteral("catid"), QStringLiteral("0"))
        .hashAsParameter()
        .failureForm(gallery ? common::FailureForm::LogOnly
                             : common::FailureForm::NetworkErrorToast)
        .onSuccess([weak, gallery, status](const QVariant& data, const Dict& envelope) {
            // A photo hands the router the whole envelope and needs no tapping page, so it opens
            // even if that page is gone. A gallery uses only the data part and must still find its
            // page.
            if (!gallery) {
                common::Router::instance().picturePreview(envelope, QStringLiteral("list"));
                return;
            }
            const auto page = weak.lock();
            if (!page) return;
            const Dict detail = data.toMap();
            auto browser = components::PhotoBrowerViewController::createWithData(
                detail, readString(detail, QStringLiteral("title")), QStringLiteral("list"),
                status);
            browser->setCurrentPage(0);
            pushFrom(*page, browser);
        })
        .send();
}

}  // namespace news
