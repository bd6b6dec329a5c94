/*
 * Drives a two-tab table over two lists: column categories with their columns, and the user's
 * subscriptions. A file-wide tab text decides which list the data source methods serve, so it has
 * to change before the table reloads. Loading runs as a chain, categories first and then
 * subscriptions, and the answers fill the lists from which rows are built. Taps, deletions and
 * drags each send their own request: adding and removing wait for the server's agreement, while a
 * move is applied at once and undone from a second copy holding the last confirmed order.
 */
#include "subscriptions/PersonalManagerViewController.h"

#include "common/ApiRequest.h"
#include "common/Guard.h"
#include "common/NotificationNames.h"
#include "common/PageBar.h"
#include "common/Refusal.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "subscriptions/SubscriptionsStyle.h"

namespace subscriptions {

using foundation::Array;
using foundation::Dict;
using foundation::readArray;
using foundation::readString;

namespace {

/// The tab shown, shared by every instance of the screen: "0" adds, any other manages.
QString& tabText() {
    // Created on the first call and kept until the program ends, so the value outlives any one
    // screen. Callers get a reference and assign through it.
    static QString tab = QStringLiteral("0");
    return tab;
}

// Used for both the reported header height and the header view's own frame, which have to agree.
constexpr double kCategoryHeaderHeight = 40;
/// A subscription row of the second tab: its name.
class SubscriptionRowCell : public ui::TableViewCell {
  public:
    static inline const QString kIdentifier = QStringLiteral("cell_m");
    SubscriptionRowCell() : ui::TableViewCell(kIdentifier), title(ui::make<ui::Label>()) {
        title->setFont(common::titleFont());
        title->setTextColor(common::kTitleText);
        contentView()->addSubview(title);
    }
    // The label is sized from the content view at each layout, so it follows when the row's width
    // changes. A content view 300 wide gives a label 285 wide, starting at 15.
    void layoutSubviews() override {
        ui::TableViewCell::layoutSubviews();
        title->setFrame(
            QRectF(15, 0, contentView()->bounds().width() - 15, contentView()->bounds().height()));
    }
    const std::shared_ptr<ui::Label> title;
};

void postIsGesture(const QString& value) {
    foundation::NotificationCenter::defaultCenter().post(common::notifications::kIsGesture, value);
}

}  // namespace

// The frames are worked out once, from the screen width at construction; unlike
// SubscriptionRowCell, this cell doesn't recompute them at layout.
MangerTableViewCell::MangerTableViewCell()
    : ui::TableViewCell(kIdentifier), title(ui::make<ui::Label>()) {
    const double W = ui::Screen::main().width();
    setFrame(QRectF(0, 0, W, ui::TableView::kDefaultRowHeight));
    title->setFrame(QRectF(60, 11, W - 90, 21));
    title->setFont(common::titleFont());
    title->setTextColor(common::kDarkText);
    contentView()->addSubview(title);
}

PersonalManagerViewController::PersonalManagerViewController() = default;

QString PersonalManagerViewController::currentTab() {
    return tabText();
}

// toInt gives 0 for "0" and also for text that isn't a number, so both count as the adding tab;
// "1" gives true. The data source methods, the edit callbacks and the answer handlers all branch
// on this.
bool PersonalManagerViewController::managing() {
    return tabText().toInt() != 0;
}

void PersonalManagerViewController::viewDidLoad() {
    // The text is static and may still hold "1" from an earlier instance. It is reset before the
    // table exists, so that it matches the segment selected in initSegment.
    tabText() = QStringLiteral("0");
    // The answer handler reloads table_, so it must not run before initTableView below has created
    // the table.
    getInfo(0);
    initTableView();
    initSegment();
}

void PersonalManagerViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    if (ui::NavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(false, animated);
    common::setBackBarButton(*this, [this] { back(); });
    common::setTitleLabel(*this, QStringLiteral("订阅管理"));
    view()->setBackgroundColor(common::kListBackground);
}

void PersonalManagerViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    // selectTab may have switched the gesture off for the managing tab. Posting "1" here covers
    // departures that don't go through back().
    postIsGesture(QStringLiteral("1"));
}

void PersonalManagerViewController::back() {
    postIsGesture(QStringLiteral("1"));
    if (ui::NavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void PersonalManagerViewController::initTableView() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    // shared_from_this needs the screen to be held by a shared_ptr already, so this can't be
    // called from the constructor. The pointers built from page share its ownership count while
    // pointing at the data source and delegate bases.
    const auto page = std::static_pointer_cast<PersonalManagerViewController>(shared_from_this());
    // On a screen 375 by 667 this is 335 by 533, starting at (20, 70). The segmented control ends
    // at y = 50, which leaves a gap of 20 above the table.
    table_ = ui::make<ui::TableView>(QRectF(20, 70, W - 40, H - 134));
    table_->setDataSource(std::shared_ptr<ui::TableViewDataSource>(page, this));
    table_->setDelegate(std::shared_ptr<ui::TableViewDelegate>(page, this));
    table_->showsVerticalScrollIndicator = false;
    auto footer = ui::make<ui::View>(QRectF());
    footer->setBackgroundColor(Qt::transparent);
    table_->setTableFooterView(footer);
    table_->setAccessibilityIdentifier(QStringLiteral("manager.table"));
    view()->addSubview(table_);
}

void PersonalManagerViewController::initSegment() {
    const double W = ui::Screen::main().width();
    segmented_ = ui::make<ui::SegmentedControl>(
        QStringList{QStringLiteral("添加新订阅"), QStringLiteral("管理我的订阅")});
    segmented_->setFrame(QRectF((W - 220) / 2, 20, 220, 30));
    segmented_->setSelectedSegmentIndex(0);
    segmented_->setBackgroundColor(common::kPageBackground);
    segmented_->layer().borderWidth = 0.5;
    segmented_->layer().borderColor = common::kAccentOrange;
    segmented_->setTintColor(common::kAccentOrange);
    segmented_->setFont(common::subtitleFont());
    segmented_->setTitleColor(common::kAccentOrange);
    segmented_->setSelectedTitleColor(common::kPageBackground);
    // By the time this runs after a tap, the control already has the new index, so selectTab skips
    // setting it again.
    segmented_->addTarget([this](ui::Control&) { selectTab(segmented_->selectedSegmentIndex()); },
                          ui::Control::ValueChanged);
    segmented_->setAccessibilityIdentifier(QStringLiteral("manager.tabs"));
    view()->addSubview(segmented_);
}

void PersonalManagerViewController::selectTab(int index) {
    if (segmented_->selectedSegmentIndex() != index) segmented_->setSelectedSegmentIndex(index);
    // Must come before reloadData: the section count, row count, cells and headers all depend on
    // this text through managing().
    tabText() = QString::number(index);
    // The swipe back is off while the list is edited.
    postIsGesture(index != 0 ? QStringLiteral("0") : QStringLiteral("1"));
    table_->setEditing(index != 0, false);
    table_->allowsSelection = index == 0;
    table_->reloadData();
}

// --- Requests -----------------------------------------------------------------------------------

void PersonalManagerViewController::getInfo(int flag) {
    common::ApiRequest(foundation::HttpMethod::Get, QStringLiteral("cate"))
        .hashAsParameter()
        .onSuccess(common::guard(
            this,
            [flag](PersonalManagerViewController& page, const QVariant& data, const Dict&) {
                page.totil_ = data.toList();
                page.table_->reloadData();
                // The subscriptions are asked for only after the categories have arrived; a
                // refused category request ends the chain. Callers that have already updated my_
                // themselves pass a non-zero flag to skip this.
                if (flag == 0) page.getMy();
            }))
        .onRefused([](const QVariant& data, const Dict&) {
            common::showRefusal(data, common::openLoginPage);
        })
        .send();
}

void PersonalManagerViewController::getMy() {
    common::ApiRequest(foundation::HttpMethod::Get, QStringLiteral("subscribe"))
        .hashAsParameter()
        .onSuccess(common::guard(
            this,
            [](PersonalManagerViewController& page, const QVariant& data, const Dict&) {
                page.my_ = data.toList();
                // A fresh answer is also the newest order known to the server, so a later rollback
                // returns to this list.
                page.confirmed_ = page.my_;
            }))
        .onRefused([](const QVariant& data, const Dict&) {
            common::showRefusal(data, common::openLoginPage);
        })
        .send();
}

// The three lists run in parallel: position i in each describes the same column, and that position
// is what carries the order. Every entry appends exactly one string to each list, so they stay
// aligned.
void PersonalManagerViewController::sendOrder() {
    QStringList catids;
    QStringList catnames;
    QStringList types;
    for (const QVariant& entry : my_) {
        const Dict column = entry.toMap();
        catids << readString(column, QStringLiteral("catid"));
        catnames << readString(column, QStringLiteral("catname"));
        types << readString(column, QStringLiteral("type"));
    }
    const std::uint64_t order = ++ordersSent_;
    // A copy, because my_ may be changed by another move before the answer comes.
    const Array sent = my_;
    // A refused or lost order is taken back, unless a later one is on its way (whose answer
    // decides): the list shows the order the server keeps.
    const auto rollBack = [order](PersonalManagerViewController& page) {
        // With orders 1 and 2 sent, a failure of 1 finds ordersSent_ at 2 and leaves the list
        // alone; a failure of 2 matches and restores confirmed_.
        if (order != page.ordersSent_) return;
        page.my_ = page.confirmed_;
        // The adding tab shows nothing from my_, so it needs no reload.
        if (managing()) page.table_->reloadData();
    };
    common::ApiRequest(foundation::HttpMethod::Post, QStringLiteral("subscribe/batch"))
        .hashInPath()
        .arrayParam(QStringLiteral("catid[]"), catids)
        .arrayParam(QStringLiteral("catname[]"), catnames)
        .arrayParam(QStringLiteral("type[]"), types)
        .onSuccess(common::guard(this, [sent](PersonalManagerViewController& page, const QVariant&,
                                              const Dict&) { page.confirmed_ = sent; }))
        .onRefused(common::guard(
            this,
            [rollBack](PersonalManagerViewController& page, const QVariant& data, const Dict&) {
                common::showRefusal(data, common::openLoginPage);
                rollBack(page);
            }))
        .onFailure(
            common::guard(this, [rollBack](PersonalManagerViewController& page,
                                           const foundation::HttpError&) { rollBack(page); }))
        .send();
}

void PersonalManagerViewController::removeSubscription(const QString& catid) {
    common::ApiRequest(foundation::HttpMethod::Delete, QStringLiteral("subscribe"))
        .hashInPath()
        .param(QStringLiteral("catid"), catid)
        .onSuccess(common::guard(
            this,
            [catid](PersonalManagerViewController& page, const QVariant&, const Dict&) {
                // By the column, not by the row it had: rows may have moved since.
                const auto remove = [&catid](Array& list) {
                    // Removes the first match only and returns the index it had, which is the
                    // table row to delete.
                    for (qsizetype i = 0; i < list.size(); ++i) {
                        if (readString(list.at(i).toMap(), QStringLiteral("catid")) == catid) {
                            list.removeAt(i);
                            return i;
                        }
                    }
                    // Both returns must have the same type for the lambda's return type to be
                    // deduced; a plain -1 would be an int.
                    return qsizetype(-1);
                };
                const qsizetype row = remove(page.my_);
                // Without this, rolling back a failed move would bring the removed column back.
                remove(page.confirmed_);
                // On the adding tab, section 0 is a category, so deleting this row there would hit
                // an unrelated column. my_ is already shorter here, so numberOfRowsInSection gives
                // the new count when the table asks.
                if (row >= 0 && managing())
                    page.table_->deleteRowsAtIndexPaths({ui::IndexPath{0, static_cast<int>(row)}});
                // Only the categories are reloaded, as both subscription lists were updated just
                // above.
                page.getInfo(1);
            }))
        .onRefused([](const QVariant& data, const Dict&) {
            common::showRefusal(data, common::openLoginPage);
        })
        .send();
}

// --- Table --------------------------------------------------------------------------------------

int PersonalManagerViewController::numberOfSections(ui::TableView&) {
    return managing() ? 1 : static_cast<int>(totil_.size());
}

int PersonalManagerViewController::numberOfRowsInSection(ui::TableView&, int section) {
    if (managing()) return static_cast<int>(my_.size());
    // An out-of-range section yields an empty map from value() instead of failing.
    return static_cast<int>(
        readArray(totil_.value(section).toMap(), QStringLiteral("cates")).size());
}

std::shared_ptr<ui::TableViewCell> PersonalManagerViewController::cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& path) {
    if (managing()) {
        auto cell = tableView.dequeue<SubscriptionRowCell>();
        cell->title->setText(readString(my_.value(path.row).toMap(), QStringLiteral("catname")));
        return cell;
    }
    auto cell = tableView.dequeue<MangerTableViewCell>();
    const Array columns = readArray(totil_.value(path.section).toMap(), QStringLiteral("cates"));
    cell->title->setText(readString(columns.value(path.row).toMap(), QStringLiteral("catname")));
    return cell;
}

bool PersonalManagerViewController::canEditRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return managing();
}

bool PersonalManagerViewController::canMoveRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return managing();
}

// The editing style is ignored: any commit on a valid row is a removal. Only the catid is handed
// on, because the row number may be out of date when the answer arrives.
void PersonalManagerViewController::commitEditingStyle(ui::TableView&,
                                                       ui::TableViewCell::EditingStyle,
                                                       const ui::IndexPath& path) {
    if (!managing() || path.row < 0 || path.row >= my_.size()) return;
    removeSubscription(readString(my_.at(path.row).toMap(), QStringLiteral("catid")));
}

void PersonalManagerViewController::moveRowAtIndexPath(ui::TableView&, const ui::IndexPath& from,
                                                       const ui::IndexPath& to) {
    if (from.row < 0 || from.row >= my_.size() || to.row < 0 || to.row >= my_.size()) return;
    // The target is the row's final position, counted after the removal. Moving A from 0 to 2 in
    // A, B, C, D first leaves B, C, D, then gives B, C, A, D. A target equal to the old last index
    // appends.
    const QVariant moved = my_.takeAt(from.row);
    my_.insert(to.row, moved);
    sendOrder();
}

std::optional<double> PersonalManagerViewController::heightForHeaderInSection(ui::TableView&, int) {
    return managing() ? 0 : kCategoryHeaderHeight;
}

std::shared_ptr<ui::View> PersonalManagerViewController::viewForHeaderInSection(
    ui::TableView& tableView, int section) {
    if (managing()) return nullptr;
    auto header =
        ui::make<ui::View>(QRectF(0, 0, tableView.frame().width(), kCategoryHeaderHeight));
    header->setBackgroundColor(common::kPageBackground);
    auto label = ui::make<ui::Label>(QRectF(10, 0, 200, kCategoryHeaderHeight));
    label->setFont(common::headingFont(true));
    label->setTextColor(common::kDarkText);
    label->setText(readString(totil_.value(section).toMap(), QStringLiteral("catname")));
    header->addSubview(label);
    return header;
}

void PersonalManagerViewController::didSelectRowAtIndexPath(ui::TableView&,
                                                            const ui::IndexPath& path) {
    // Selection is also switched off in selectTab; this check keeps a subscription row from being
    // read as a category column.
    if (managing()) return;
    const Array columns = readArray(totil_.value(path.section).toMap(), QStringLiteral("cates"));
    if (path.row < 0 || path.row >= columns.size()) return;
    const Dict column = columns.at(path.row).toMap();
    common::ApiRequest(foundation::HttpMethod::Put, QStringLiteral("subscribe"))
        .hashInPath()
        .param(QStringLiteral("catid"), column.value(QStringLiteral("catid")))
        .param(QStringLiteral("catname"), column.value(QStringLiteral("catname")))
        .param(QStringLiteral("type"), column.value(QStringLiteral("type")))
        .onSuccess(common::guard(this, [](PersonalManagerViewController& page, const QVariant&,
                                          const Dict&) { page.getInfo(0); }))
        .onRefused([](const QVariant& data, const Dict&) {
            common::showRefusal(data, common::openLoginPage);
        })
        .send();
}

}  // namespace subscriptions
