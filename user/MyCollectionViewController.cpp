/*
 * Fills a paged table from the server's "favorite" list and turns taps and swipes on its rows into
 * page openings and removals. The base page builds the table and holds the loaded items; cells,
 * taps and swipes look them up by row index. The answer to a removal finds its item by content id
 * and kind instead, because rows may have moved by then. Swiping rows and leaving the page also
 * post the notification that switches the stack's swipe-back, so the two must stay in step.
 */
#include "user/MyCollectionViewController.h"

#include "common/ApiRequest.h"
#include "common/Gallery.h"
#include "common/Guard.h"
#include "common/NotificationNames.h"
#include "common/PageBar.h"
#include "common/PagedList.h"
#include "common/PagedTableBinding.h"
#include "common/Router.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "user/UserStyle.h"

namespace user {

using foundation::Dict;
using foundation::readString;

namespace {

/// Whether a list item is the favourite of that content id and kind.
bool isFavourite(const QVariant& item, const QString& articleid, const QString& type) {
    // Id and kind are compared together, the same pair the removal request sends, so an article
    // and a live event that share an id stay apart.
    const Dict record = item.toMap();
    return readString(record, QStringLiteral("articleid")) == articleid &&
           readString(record, QStringLiteral("type")) == type;
}

}  // namespace

MyCollectionViewController::MyCollectionViewController()
    : PagedListPage(common::PagedList::Options::endlessWithSession(QStringLiteral("favorite"))) {}

// An unknown or missing kind falls through to "图集", just as the last branch of
// `didSelectRowAtIndexPath` opens it as a gallery. A new kind needs a branch in both places.
QString MyCollectionViewController::kindLabel(const QString& type) {
    if (type == QStringLiteral("article")) return QStringLiteral("新闻");
    if (type == QStringLiteral("videoarticle")) return QStringLiteral("视频");
    if (type == QStringLiteral("live")) return QStringLiteral("直播");
    return QStringLiteral("图集");
}

void MyCollectionViewController::viewDidLoad() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    // On a 375 x 667 screen the table is 375 x 602, and the second rectangle starts at x = 107.5,
    // y = 251: centred across the width, and down the height less 64.
    buildList(QRectF(0, 0, W, H - 65), QRectF((W - 160) / 2, (H - 101 - 64) / 2, 160, 101),
              QStringLiteral("zov_none_mysc"), QStringLiteral("favourites"));
}

void MyCollectionViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    setUpPushedBar(animated, QStringLiteral("我的收藏"));
    // Favourites change on other pages: the list comes again on every appearance. The first
    // one finds the header's load on its way and does not ask twice.
    if (!list().refreshing()) loadNewData();
}

void MyCollectionViewController::viewWillDisappear(bool animated) {
    // A row may still be open when the page goes, with "0" as the last value posted. Posting "1"
    // here keeps the next page from being left without swipe-back.
    foundation::NotificationCenter::defaultCenter().post(common::notifications::kIsGesture,
                                                         QStringLiteral("1"));
    ui::ViewController::viewWillDisappear(animated);
}

// --- Table --------------------------------------------------------------------------------------

std::optional<double> MyCollectionViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                          const ui::IndexPath&) {
    return kRowHeight;
}

UtilityButtons MyCollectionViewController::rightButtons() const {
    UtilityButtons buttons;
    // This is the row's one button, which is why the handler of its tap ignores the index it is
    // given. A second button would make that index matter.
    sw_addUtilityButtonWithColor(buttons, kRemoveButton, QStringLiteral("取消收藏"));
    return buttons;
}

std::shared_ptr<ui::TableViewCell> MyCollectionViewController::cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& path) {
    auto cell = tableView.dequeue<SWTableViewCell>(SWTableViewCell::kIdentifier);
    // A new cell gets its button and the page as its delegate.
    if (cell->rightUtilityButtons().empty()) {
        cell->setRightUtilityButtons(rightButtons());
        // The aliasing constructor gives a pointer that shares ownership with the page but points
        // at its delegate base. `shared_from_this` needs the page to be held by a shared pointer
        // already, which rules out doing this in the constructor.
        cell->setDelegate(std::shared_ptr<SWTableViewCellDelegate>(
            std::static_pointer_cast<MyCollectionViewController>(shared_from_this()), this));
    }
    // `value` answers an index outside the list with an empty variant, so the record is then an
    // empty map instead of an access past the end.
    const Dict item = list().items().value(path.row).toMap();
    cell->title()->setText(readString(item, QStringLiteral("title")));
    cell->date()->setText(readString(item, QStringLiteral("date")));
    cell->tipsLabel()->setText(kindLabel(readString(item, QStringLiteral("type"))));
    cell->column()->setHidden(true);
    cell->tipsImage()->setHidden(true);
    return cell;
}

void MyCollectionViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& path) {
    // Deselecting comes before the lookup, so the highlight also goes when the row has no item and
    // nothing opens.
    tableView.deselectRowAtIndexPath(path, true);
    const std::optional<Dict> favourite = itemAt(path.row);
    if (!favourite) return;
    const Dict& item = *favourite;
    const QString type = readString(item, QStringLiteral("type"));
    const QString articleid = readString(item, QStringLiteral("articleid"));
    if (type == QStringLiteral("article") || type == QStringLiteral("videoarticle")) {
        // Both kinds go out with the type "article", and "video" tells them apart. A
        // "videoarticle" with id 12 becomes type "article", con "12", video "video"; a plain
        // article has an empty string there.
        const Dict target{
            {QStringLiteral("type"), QStringLiteral("article")},
            {QStringLiteral("con"), articleid},
            {QStringLiteral("catid"), readString(item, QStringLiteral("catid"))},
            {QStringLiteral("video"),
             type == QStringLiteral("videoarticle") ? QStringLiteral("video") : QString()},
            {QStringLiteral("title"), readString(item, QStringLiteral("title"))},
            {QStringLiteral("url"), readString(item, QStringLiteral("url"))},
        };
        common::Router::instance().newsDetail(target, common::Router::ContentPage::Item);
    } else if (type == QStringLiteral("live")) {
        common::Router::instance().liveDetailPreview(
            articleid, readString(item, QStringLiteral("thumb")), Dict());
    } else {
        common::openGallery(*this, articleid);
    }
}

// --- Rows ---------------------------------------------------------------------------------------

void MyCollectionViewController::didTriggerRightUtilityButtonWithIndex(SWTableViewCell& cell,
                                                                       std::size_t) {
    // The row is worked out at the moment of the tap. A cell that has no row in the table, or a
    // row without an item, ends here and no request is sent.
    const auto path = tableView()->indexPathForCell(&cell);
    const std::optional<Dict> item = path ? itemAt(path->row) : std::nullopt;
    if (!item) return;
    const QString articleid = readString(*item, QStringLiteral("articleid"));
    const QString type = readString(*item, QStringLiteral("type"));
    // The answer removes the favourite it names, wherever the list has it by then (a reload may
    // have come in between): never the row that happens to stand at the old index.
    common::ApiRequest(foundation::HttpMethod::Delete, QStringLiteral("favorite"))
        .hashInPath()
        .param(QStringLiteral("articleid"), articleid)
        .param(QStringLiteral("type"), type)
        .failureForm(common::FailureForm::ToastWithoutLog)
        .onSuccess(common::keep(
            this,
            [articleid, type](MyCollectionViewController& page, const QVariant&, const Dict&) {
                // A reload may already have dropped the favourite. Nothing is removed then, and
                // the table is left alone.
                if (!page.list().removeFirst(
                        [&](const QVariant& entry) { return isFavourite(entry, articleid, type); }))
                    return;
                if (page.tableView()) page.tableView()->reloadData();
                // Only the loaded pages were used up, and the server may hold more favourites, so
                // an emptied list asks for the first page again.
                if (page.list().isEmpty()) page.loadNewData();
            }))
        .send();
}

void MyCollectionViewController::scrollingToState(SWTableViewCell&, SWCellState state) {
    // Any state but `Right` posts "1", so closing a row gives the swipe back.
    foundation::NotificationCenter::defaultCenter().post(
        common::notifications::kIsGesture,
        state == SWCellState::Right ? QStringLiteral("0") : QStringLiteral("1"));
}

}  // namespace user
