/*
 * Shows a paged list of live events in one of two forms, fixed at construction: all events, with a
 * bar button to start a new one, or the user's own, with delete and edit buttons in the rows. The
 * base page owns the list and table, which buildList sets up once the view loads. A confirmed
 * delete goes to the server first, then takes the event out of the list and raises a flag. When
 * the page next leaves the screen, the flag turns into one refresh notification, which loaded
 * pages of this class answer by loading again.
 */
#include "live/LiveViewController.h"

#include "common/ApiRequest.h"
#include "common/Guard.h"
#include "common/Helper.h"
#include "common/NotificationNames.h"
#include "common/PageBar.h"
#include "common/PagedList.h"
#include "common/PagedTableBinding.h"
#include "common/Router.h"
#include "common/RowPicture.h"
#include "live/AddLiveViewController.h"
#include "live/LiveDetailViewController.h"
#include "live/LiveMainTableViewCell.h"
#include "live/LiveRecords.h"
#include "live/LiveRequests.h"
#include "live/LiveStyle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace live {

using foundation::Array;
using foundation::Dict;
using foundation::readString;

// The plain form is the list of all events. It sets its title here, while the user's own list gets
// its title from the pushed bar.
LiveViewController::LiveViewController() : LiveViewController(EventList::All) {
    setTitle(QStringLiteral("直播"));
}

// The kind picks the paging options handed to the base and is kept for the layout, bar and button
// choices made later.
LiveViewController::LiveViewController(EventList kind)
    : PagedListPage(eventListOptions(kind)), kind_(kind) {}

bool LiveViewController::isMine() const {
    return kind_ == EventList::Mine;
}

// The list of all events starts at 64 and ends 50 above the bottom: on a height of 667 it is 553
// high and ends at 617. The user's own list starts at 0 and is 602 high there. The empty picture,
// 160 by 101, then stands at y 251.
void LiveViewController::viewDidLoad() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    view()->setBackgroundColor(common::kPageBackground);
    buildList(isMine() ? QRectF(0, 0, W, H - 65) : QRectF(0, 64, W, H - 114),
              QRectF((W - 160) / 2 - 15, (H - 101 - 64) / 2, 160, 101),
              QStringLiteral("zov_none_myzb"), QStringLiteral("liveEvents"));
    tableView()->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    tableView()->showsVerticalScrollIndicator = false;

    // Registered once per loaded view and kept in lifetime_. Both forms listen, so the user's own
    // list also reloads on the notification it posts itself.
    lifetime_ += foundation::NotificationCenter::defaultCenter().observe(
        common::notifications::kRefreshMainLiveData,
        common::guard(this, [](LiveViewController& page, const foundation::Notification&) {
            page.loadNewData();
        }));
}

// The bar is set on each appearance, not once at load, so it is restored after another page has
// been on top.
void LiveViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    setUpTopBar(animated);
}

// The refresh waits until this page leaves the screen. Several deletes in one visit raise the same
// flag and so cost one notification. Being covered by a pushed page, such as the editor, counts as
// leaving too.
void LiveViewController::viewDidDisappear(bool animated) {
    ui::ViewController::viewDidDisappear(animated);
    if (!isDeleteMyLive_) return;
    // Once per delete: the lists that show the deleted event reload, and later disappearances
    // of this list leave them alone.
    isDeleteMyLive_ = false;
    foundation::NotificationCenter::defaultCenter().post(
        common::notifications::kRefreshMainLiveData, QStringLiteral("finish"));
}

// The user's own list gets the pushed page's bar and stops there, so the add button belongs to the
// list of all events.
void LiveViewController::setUpTopBar(bool animated) {
    if (isMine()) {
        setUpPushedBar(animated, QStringLiteral("我的直播"));
        return;
    }
    auto container = ui::make<ui::View>(QRectF(0, 0, 56, 24));
    container->setBackgroundColor(Qt::transparent);
    auto button = ui::make<ui::Button>(QRectF(0, 0, 56, 24));
    button->setBackgroundColor(Qt::transparent);
    button->setImage(QStringLiteral("zov_live_partake_a"));
    button->setImage(QStringLiteral("zov_live_partake_b"), ui::Control::Highlighted);
    button->setAccessibilityIdentifier(QStringLiteral("addLive"));
    button->addTarget(
        common::guard(this, [](LiveViewController& page, ui::Control&) { page.addLive(); }),
        ui::Control::TouchUpInside);
    container->addSubview(button);
    // Assigned as a whole list, so the button built at each appearance replaces the last one
    // instead of piling up beside it.
    navigationItem().rightItems = {container};
    common::setTitleLabel(*this, QStringLiteral("直播"));
}

// --- Table ---------------------------------------------------------------------------------------

std::optional<double> LiveViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                  const ui::IndexPath&) {
    return LiveMainTableViewCell::rowHeight();
}

// Fills a recycled cell, so whatever depends on the event or on the kind of list is set on each
// call, including the hidden state of the buttons.
std::shared_ptr<ui::TableViewCell> LiveViewController::cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& path) {
    auto cell = tableView.dequeue<LiveMainTableViewCell>();
    const Dict event = list().items().value(path.row).toMap();

    // The pressed background is made at the cell's current frame, anew for each fill.
    auto pressed = ui::make<ui::View>(cell->frame());
    pressed->setBackgroundColor(kPressedRow);
    cell->setSelectedBackgroundView(pressed);

    cell->authorName()->setText(displayName(event));
    cell->detail()->setText(readString(event, QStringLiteral("date")));
    common::setRowPicture(cell->coverImageView(), readString(event, QStringLiteral("litpic")),
                          QStringLiteral("zov_wm_140"));
    cell->title()->setText(readString(event, QStringLiteral("title")));

    const bool mine = isMine();
    cell->deleteButton()->setHidden(!mine);
    cell->modifyButton()->setHidden(!mine);
    // Cleared first, so a recycled cell cannot act on the event it showed before; the user's own
    // list then sets both again below.
    cell->onDelete = nullptr;
    cell->onModify = nullptr;
    if (mine) {
        cell->deleteButton()->setTag(path.row);
        cell->modifyButton()->setTag(path.row);
        // The buttons act on the event the row shows now, whatever row it stands in later.
        cell->onDelete = common::guard(this, [event, row = path.row](LiveViewController& page) {
            page.deleteMyLive(event, row);
        });
        cell->onModify =
            common::guard(this, [event](LiveViewController& page) { page.modify(event); });
    }
    return cell;
}

// Deselects at once, so the row is not still marked on return. If the list no longer has an item
// at that row, nothing opens.
void LiveViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                 const ui::IndexPath& path) {
    tableView.deselectRowAtIndexPath(path, false);
    const std::optional<Dict> event = itemAt(path.row);
    if (!event) return;
    common::Router::instance().push(std::make_shared<LiveDetailViewController>(
        recordId(*event), readString(*event, QStringLiteral("litpic")), *event));
}

// --- Creating and editing ------------------------------------------------------------------------

void LiveViewController::addLive() {
    // An empty answer means nobody is logged in: the login page is offered and the tap ends there,
    // so adding takes another tap after login.
    if (common::Helper::verificationIsLogin().isEmpty()) {
        common::Router::instance().loginPreview();
        return;
    }
    // The router's reporter gate checks the session again before it opens a page.
    common::LoginGateOptions options;
    options.failureForm = common::FailureForm::ToastWithoutLog;
    // The page is opened from the callback given to the gate and not directly, so the gate decides
    // whether it comes up.
    common::Router::instance().loginGate([] { common::Router::instance().authorizationPreview(); },
                                         std::move(options));
}

// The whole event is handed over, so the editor starts from the data the row showed.
void LiveViewController::modify(const Dict& event) {
    common::Router::instance().push(std::make_shared<AddLiveViewController>(event));
}

// --- Deleting ------------------------------------------------------------------------------------

void LiveViewController::deleteMyLive(const Dict& event, int row) {
    // The id is taken before the question is asked. The list may reload while the question stands,
    // and the id still names the same event where a row number would not.
    const QString id = recordId(event);
    confirmDelete(row,
                  common::guard(this, [id](LiveViewController& page) { page.sendDelete(id); }));
}

void LiveViewController::sendDelete(const QString& id) {
    // Without an id there is nothing to ask the server for, and an empty id would match the first
    // listed event that lacks one.
    if (id.isEmpty()) return;
    // The list is touched in the success handler alone, so a request that fails leaves the row in
    // place.
    deleteEventRequest(id)
        .onSuccess(common::keep(this,
                                [id](LiveViewController& page, const QVariant&, const Dict&) {
                                    // Set even when the event has already left this list, as other
                                    // lists may still show it.
                                    page.isDeleteMyLive_ = true;
                                    // The row of that event now, if it is still listed.
                                    int row = -1;
                                    // The row is looked up when the answer comes, not when the
                                    // button was tapped. An event deleted from row 3 is found at
                                    // row 4 if a reload has put a new one above it meanwhile.
                                    const Array& rows = page.list().items();
                                    for (int i = 0; i < rows.size(); ++i) {
                                        if (recordId(rows.at(i).toMap()) == id) {
                                            row = i;
                                            break;
                                        }
                                    }
                                    if (row >= 0) {
                                        // The list loses the item before the table loses the row,
                                        // because the table asks the list for its row count. The
                                        // row number was found beforehand, while the event was
                                        // still listed.
                                        page.list().removeFirst([&](const QVariant& item) {
                                            return recordId(item.toMap()) == id;
                                        });
                                        if (page.tableView())
                                            page.tableView()->deleteRowsAtIndexPaths({{0, row}});
                                    }
                                    // With the last listed event gone, the first page is asked
                                    // again, which brings in events not loaded so far or confirms
                                    // that none are left.
                                    if (page.list().isEmpty()) {
                                        page.loadNewData();
                                    } else if (page.tableView()) {
                                        // The rows below the deleted one have moved up, yet their
                                        // cells still hold the old numbers. Reloading fills them
                                        // again: the cell that was row 5 gets tag 4 and a handler
                                        // with row 4.
                                        page.tableView()->reloadData();
                                    }
                                }))
        .send();
}

}  // namespace live
