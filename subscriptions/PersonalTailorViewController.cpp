/*
 * Loads a user's subscribed columns, lists them in a table and opens the pages behind their tiles
 * and title bars. Loads start from the refresh header and from each appearance, and are numbered
 * so that a late answer cannot replace the outcome of a newer one. Each accepted outcome, whether
 * server list, offline copy or logged-out state, first goes into `dataArray_` and then through
 * `presentRows`, which switches the empty state, reloads the table and fades the cover. The table
 * callbacks and the routes read that same list, so a change to it needs a reload. Loading relies
 * on the views made in `viewDidLoad`.
 */
#include "subscriptions/PersonalTailorViewController.h"

#include "common/ApiRequest.h"
#include "common/Gallery.h"
#include "common/Guard.h"
#include "common/Helper.h"
#include "common/MJChiBaoZiHeader.h"
#include "common/Router.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "subscriptions/PMangerViewController.h"
#include "subscriptions/SubscriptionsStyle.h"

#include <functional>

namespace subscriptions {

using foundation::Array;
using foundation::Dict;
using foundation::readArray;
using foundation::readString;

namespace {

/// The empty-state picture's y by the screen's height.
double emptyPictureY(double H) {
    // Exact comparisons: a height not listed here leaves the picture at 0. A negative y moves it
    // up, past the top of the page.
    if (H == 667 || H == 568) return -20;
    if (H == 736 || H == 480) return -10;
    return 0;
}

/// The empty-state button's frame by the screen's height; `Hv` is the page's own height (the
/// news tab's pager gives it less than the screen, and its tab bar covers the screen's foot).
/// Screens of other heights take the 667-point placement.
QRectF emptyButtonFrame(double W, double H, double Hv) {
    // Branches using `Hv` follow the page when it is resized; the 568 branch depends on the screen
    // alone and stays at y 568 - 204 = 364. On a 667-point screen with a page 553 high, the last
    // line gives y 393.
    if (H == 736) return QRectF(30, Hv - 110, W - 60, 55);
    if (H == 568) return QRectF(30, H - 50 - 64 - 90, W - 60, 50);
    if (H == 480) return QRectF(30, Hv - 300, W - 60, 45);
    return QRectF(30, Hv - 160, W - 60, 50);
}

/// The page's root view, which tells the page when it is laid out at a new size: the news tab
/// sizes the page only after loading it.
class RootView : public ui::View {
  public:
    using ui::View::View;
    std::function<void()> laidOut;
    void layoutSubviews() override {
        if (laidOut) laidOut();
    }
};

/// The offline copy, when it is the logged-in user's.
Array storedCopy() {
    auto& defaults = foundation::UserDefaults::standard();
    const QString user = common::Helper::storedUserId();
    // The list is handed out only if the user id saved beside it matches the one logged in, so one
    // account never sees another's columns. The empty id is ruled out first, so that being logged
    // out cannot match an owner that was never saved. A missing list counts as an empty one.
    if (user.isEmpty() || defaults.stringForKey(kOfflineMyUserKey) != user) return {};
    return defaults.arrayForKey(kOfflineMyKey).value_or(Array{});
}

/// An item's values of `keys`, leaving out those it lacks.
Dict pick(const Dict& item, std::initializer_list<const char*> keys) {
    Dict picked;
    for (const char* key : keys) {
        const QString name = QString::fromLatin1(key);
        // A key that is absent stays absent in the result, so the receiving page can tell it from
        // one that is present with an empty value.
        if (item.contains(name)) picked.insert(name, item.value(name));
    }
    return picked;
}

}  // namespace

PersonalTailorViewController::PersonalTailorViewController() = default;

void PersonalTailorViewController::loadView() {
    auto root = ui::make<RootView>(ui::Screen::main().bounds());
    root->laidOut = common::guard(this, [](PersonalTailorViewController& page) {
        // Layout may run before `viewDidLoad` has made the button, hence the check.
        if (page.submitButton_) page.placeEmptyButton();
    });
    setView(root);
}

void PersonalTailorViewController::viewDidLoad() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    // `shared_from_this` needs the page to be owned by a `shared_ptr` already, so this setup
    // cannot move into the constructor.
    const auto page = std::static_pointer_cast<PersonalTailorViewController>(shared_from_this());

    tableView_ = ui::make<ui::TableView>(QRectF(0, 0, W, H - 114));
    // The aliasing constructor yields a pointer to the interface that shares the page's own
    // reference count, instead of starting a second count that would delete the page twice.
    tableView_->setDataSource(std::shared_ptr<ui::TableViewDataSource>(page, this));
    tableView_->setDelegate(std::shared_ptr<ui::TableViewDelegate>(page, this));
    tableView_->setAccessibilityIdentifier(QStringLiteral("subscriptions.table"));
    view()->addSubview(tableView_);
    auto header = std::make_shared<common::MJChiBaoZiHeader>(
        common::guard(this, [](PersonalTailorViewController& page) { page.getInfo(); }));
    tableView_->setRefreshHeader(header);
    auto footer = ui::make<ui::View>(QRectF());
    footer->setBackgroundColor(Qt::transparent);
    tableView_->setTableFooterView(footer);

    // Subviews stack in the order they are added: table, empty-state picture, its button, then the
    // cover over them all. The picture and button start hidden, since whether the list is empty is
    // not known until a load ends.
    backGroundImage_ = ui::make<ui::ImageView>(QRectF(0, emptyPictureY(H), W, H - 64));
    backGroundImage_->setBackgroundColor(kEmptyBackground);
    backGroundImage_->setImageNamed(QStringLiteral("zov_wd_wm_1"));
    backGroundImage_->setContentMode(ui::ContentMode::ScaleAspectFit);
    backGroundImage_->setClipsToBounds(true);
    backGroundImage_->setHidden(true);
    backGroundImage_->setAccessibilityIdentifier(QStringLiteral("subscriptions.empty"));
    view()->addSubview(backGroundImage_);

    submitButton_ = ui::make<ui::Button>(QRectF());
    // The page's height may still be the full screen here; the root view's layout callback places
    // the button again once the real size is set.
    placeEmptyButton();
    submitButton_->setImage(QStringLiteral("zov_wd_cra"));
    submitButton_->addTarget(common::guard(this, [](PersonalTailorViewController& page,
                                                    ui::Control&) { page.submit(); }),
                             ui::Control::TouchUpInside);
    submitButton_->setHidden(true);
    submitButton_->setAccessibilityIdentifier(QStringLiteral("subscriptions.emptyButton"));
    view()->addSubview(submitButton_);

    overView_ = ui::make<ui::View>(QRectF(0, 0, W, H));
    overView_->setBackgroundColor(common::kPageBackground);
    // The picture is 16:9 across the full width. On a 375 by 667 screen it is about 210.9 high and
    // starts at (667 - 316.4) / 2 + 20, about 195.3.
    auto slide = ui::make<ui::ImageView>(QRectF(0, (H - 27 * W / 32) / 2 + 20, W, 9 * W / 16));
    slide->setBackgroundColor(Qt::transparent);
    slide->setImageNamed(QStringLiteral("zov_pic_slide"));
    overView_->addSubview(slide);
    // The cover is faded but never removed, so it stays on top of the table. Without this it could
    // take the touches meant for the rows.
    overView_->setUserInteractionEnabled(false);
    view()->addSubview(overView_);

    // Kept last because the refresh leads to `getInfo`, which when logged out uses the table, the
    // empty state and the cover at once, without waiting for an answer.
    header->beginRefreshing();
}

void PersonalTailorViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // On the first appearance this may overlap the load begun in `viewDidLoad`; the load numbers
    // settle which answer stays.
    getInfo();
}

// --- Loading ------------------------------------------------------------------------------------

void PersonalTailorViewController::getInfo() {
    // Numbered before the login check, so that the logged-out outcome also outranks earlier
    // requests. If loads 1 and 2 are under way and 2 answers first, `shownLoad_` becomes 2 and
    // answer 1 is dropped. If 1 answers first it is shown, and 2 replaces it later.
    const std::uint64_t load = ++sentLoads_;
    const QString hash = common::Helper::verificationIsLogin();
    if (hash.isEmpty()) {
        // Logged out: answers to earlier loads (of the user before) are no longer shown.
        shownLoad_ = load;
        // Only the list in memory is cleared. The offline copy stays in the defaults, for its
        // owner's next login.
        dataArray_.clear();
        presentRows();
        endRefreshing();
        return;
    }
    // Taken when the request is sent and compared again when it is answered. The load number alone
    // would not notice a change of user with no newer outcome shown yet.
    const QString user = common::Helper::storedUserId();
    // An answer for another user than the one logged in now, or older than the list on screen,
    // is dropped; the pull-to-refresh header ends all the same.
    const auto current = [load, user](const PersonalTailorViewController& page) {
        return page.isCurrent(load) && common::Helper::storedUserId() == user;
    };
    common::ApiRequest(foundation::HttpMethod::Get, QStringLiteral("article/my"))
        .hashInPath()
        // The offline copy is stored even when the page has gone by the time the answer comes.
        .onSuccess(common::keep(this,
                                [load, user, current](PersonalTailorViewController& page,
                                                      const QVariant& data, const Dict&) {
                                    if (current(page)) {
                                        // Recorded with every accepted outcome, failures included:
                                        // once load 2 has failed and shown the offline copy, a
                                        // late success of load 1 no longer replaces it.
                                        page.shownLoad_ = load;
                                        // Data that is not a list converts to an empty one, which
                                        // shows the empty state. An empty result is stored as well
                                        // and replaces the earlier offline copy.
                                        page.dataArray_ = data.toList();
                                        auto& defaults = foundation::UserDefaults::standard();
                                        // The list and its owner are written as a pair, since
                                        // `storedCopy` rejects a list whose saved owner differs.
                                        // The owner is the user the request was made for.
                                        defaults.setObject(page.dataArray_, kOfflineMyKey);
                                        defaults.setObject(user, kOfflineMyUserKey);
                                        page.presentRows();
                                    }
                                    page.endRefreshing();
                                }))
        .onRefused(common::guard(
            this,
            [load, current](PersonalTailorViewController& page, const QVariant&, const Dict&) {
                // Silently the offline copy, also for a session the server no longer knows.
                if (current(page)) {
                    page.shownLoad_ = load;
                    page.dataArray_ = storedCopy();
                    page.presentRows();
                }
                page.endRefreshing();
            }))
        .onFailure(common::guard(
            this,
            [load, current](PersonalTailorViewController& page, const foundation::HttpError&) {
                if (current(page)) {
                    page.shownLoad_ = load;
                    page.showOffLine();
                }
                page.endRefreshing();
            }))
        .send();
}

void PersonalTailorViewController::showOffLine() {
    // Leaves `shownLoad_` alone; a caller handling a load's answer sets it first. Without a usable
    // copy the page turns to its empty state.
    dataArray_ = storedCopy();
    presentRows();
}

void PersonalTailorViewController::placeEmptyButton() {
    // Needs both the root view and the button to exist; the layout callback checks for the button
    // before calling.
    const ui::Screen& screen = ui::Screen::main();
    submitButton_->setFrame(
        emptyButtonFrame(screen.width(), screen.height(), view()->frame().height()));
}

void PersonalTailorViewController::presentRows() {
    // `dataArray_` must have its new value before this call, because the reload asks the table
    // callbacks for counts, heights and cells from it. The picture and the button are switched
    // together, so they never appear one without the other.
    const bool empty = dataArray_.isEmpty();
    backGroundImage_->setHidden(!empty);
    submitButton_->setHidden(!empty);
    tableView_->reloadData();
    fadeCover();
}

void PersonalTailorViewController::fadeCover() {
    // The closure holds its own reference to the cover, so the animation does not depend on the
    // page staying alive. Later calls animate to 0 again, which changes nothing visible.
    const auto cover = overView_;
    ui::Animation::animate(common::kFadeDuration, [cover] { cover->setAlpha(0); });
}

void PersonalTailorViewController::endRefreshing() {
    if (const auto& header = tableView_->refreshHeader()) header->endRefreshing();
}

void PersonalTailorViewController::scrollToTop() {
    // May be called before the page's view is loaded, when there is no table yet.
    if (tableView_) tableView_->setContentOffset(QPointF(0, 0), true);
}

// --- Routes -------------------------------------------------------------------------------------

void PersonalTailorViewController::submit() {
    // The closure captures nothing from this page, and the next screen is created only when the
    // gate runs it.
    common::Router::instance().loginGate(
        [] { common::Router::instance().push(std::make_shared<PMangerViewController>()); });
}

void PersonalTailorViewController::showMaterial(int, const Dict& item) {
    auto& router = common::Router::instance();
    // The tile's index is not needed, as the item itself decides the route.
    const QString type = readString(item, QStringLiteral("type"));
    if (type == QStringLiteral("video")) {
        router.videoPreview(item, common::Router::ContentPage::Item);
    } else if (type == QStringLiteral("radio")) {
        router.audioPreview(item, common::Router::ContentPage::Item);
    } else if (type == QStringLiteral("gallery")) {
        // A gallery item does not hold enough to open directly: it is fetched by id first, and the
        // preview is given the whole envelope, not only its data part. A failure is just logged,
        // and the page stays as it is.
        common::galleryRequest(readString(item, QStringLiteral("id")))
            .failureForm(common::FailureForm::LogOnly)
            .onSuccess(common::guard(
                this,
                [](PersonalTailorViewController&, const QVariant&, const Dict& envelope) {
                    common::Router::instance().picturePreview(envelope);
                }))
            .send();
    } else if (type == QStringLiteral("article")) {
        // The detail page gets a reduced item whose id travels as "con". An item with id 7, catid
        // 3 and title "A" becomes catid 3, title "A", type "article", con 7; without an id, "con"
        // is left out.
        Dict target = pick(item, {"catid", "title", "video", "url"});
        target.insert(QStringLiteral("type"), type);
        if (item.contains(QStringLiteral("id")))
            target.insert(QStringLiteral("con"), item.value(QStringLiteral("id")));
        router.newsDetail(target, common::Router::ContentPage::Item);
    } else if (type == QStringLiteral("url")) {
        // Here "con" carries the address instead of the id, and the "url" key itself is not passed
        // on.
        Dict target = pick(item, {"thumb", "title"});
        target.insert(QStringLiteral("type"), type);
        if (item.contains(QStringLiteral("url")))
            target.insert(QStringLiteral("con"), item.value(QStringLiteral("url")));
        router.newsDetail(target, common::Router::ContentPage::Item);
    }
    // Items of other types ("live", "photo", "clue", ...) have no page here.
}

void PersonalTailorViewController::showMore(int row) {
    // The row comes from a button tag set when the cell was filled, and the list may have become
    // shorter since then.
    if (row < 0 || row >= dataArray_.size()) return;
    const Dict column = dataArray_.at(row).toMap();
    auto& router = common::Router::instance();
    // This is the column's own type, not that of its first item. Unlike a tile, a column of any
    // other type still opens, in the news page.
    const QString type = readString(column, QStringLiteral("type"));
    if (type == QStringLiteral("video")) {
        router.videoPreview(column, common::Router::ContentPage::Column);
    } else if (type == QStringLiteral("radio")) {
        router.audioPreview(column, common::Router::ContentPage::Column);
    } else {
        router.newsDetail(column, common::Router::ContentPage::Column);
    }
}

// --- Table --------------------------------------------------------------------------------------

int PersonalTailorViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(dataArray_.size());
}

std::optional<double> PersonalTailorViewController::heightForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& path) {
    // Reads the same "items" list that the cell is filled from, so the reported height equals the
    // one the cell gives itself. A row outside the list yields an empty map rather than a failed
    // access.
    return PersonalTailorTableViewCell::heightFor(
        readArray(dataArray_.value(path.row).toMap(), QStringLiteral("items")));
}

std::shared_ptr<ui::TableViewCell> PersonalTailorViewController::cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& path) {
    const Dict column = dataArray_.value(path.row).toMap();
    const Array items = readArray(column, QStringLiteral("items"));
    const auto cell = tableView.dequeue<PersonalTailorTableViewCell>();
    // A dequeued cell may still carry another row's content, so the items, tag, action, title and
    // delegate are all set again on each call. Leaving one out would show or open the former
    // column.
    cell->updateData(items);
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    // `showMore` gets this number back through `moreAction`, so it must be the row's index in
    // `dataArray_`.
    cell->moreButton->setTag(path.row);
    cell->moreAction = common::guard(
        this, [](PersonalTailorViewController& page, int row) { page.showMore(row); });
    cell->SortTitle->setText(readString(column, QStringLiteral("catname")));
    // The pointer is made for the interface but shares the page's count. The cell stores it
    // weakly, so a cell in the reuse pool does not keep the page alive.
    cell->delegate = std::shared_ptr<PersonalTailorTableViewCellDelegate>(
        std::static_pointer_cast<PersonalTailorViewController>(shared_from_this()), this);
    return cell;
}

std::optional<double> PersonalTailorViewController::heightForHeaderInSection(ui::TableView&, int) {
    return kSectionHeaderHeight;
}

std::shared_ptr<ui::View> PersonalTailorViewController::viewForHeaderInSection(ui::TableView&,
                                                                               int) {
    const double W = ui::Screen::main().width();
    auto header = ui::make<ui::View>(QRectF(0, 0, W, kSectionHeaderHeight));
    header->setBackgroundColor(common::withAlpha(kHeaderGrey, 0.8));
    // Right-aligned: at width 375 the button spans 275 to 375 and the count label 20 to 187.5, so
    // the two do not overlap.
    auto add = ui::make<ui::Button>(QRectF(W - 100, 0, 100, kSectionHeaderHeight));
    add->setImage(QStringLiteral("zov_wd_tj_a"));
    add->setImage(QStringLiteral("zov_wd_tj_b"), ui::Control::Highlighted);
    add->setBackgroundColor(Qt::transparent);
    add->setAccessibilityIdentifier(QStringLiteral("subscriptions.add"));
    add->addTarget(common::guard(this, [](PersonalTailorViewController& page,
                                          ui::Control&) { page.submit(); }),
                   ui::Control::TouchUpInside);
    header->addSubview(add);
    auto count = ui::make<ui::Label>(QRectF(20, 0, W / 2 - 20, kSectionHeaderHeight));
    count->setBackgroundColor(Qt::transparent);
    count->setFont(common::smallFont());
    count->setTextColor(common::kDarkText);
    count->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Counts columns, not their items, at the moment the header is built. The number therefore
    // changes only when the table asks for a new header, one more reason to reload after each
    // change of the list.
    count->setText(QStringLiteral("共订阅%1个栏目").arg(dataArray_.size()));
    header->addSubview(count);
    return header;
}

}  // namespace subscriptions
