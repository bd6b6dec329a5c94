/*
 * Shows tip-offs in a paged table, either the public list or the user's own; the kind is fixed at
 * construction and decides the request path, the bar, the table's frame and what a row shows and
 * opens. The base class holds the paged list, and the table methods read their records from it by
 * row. A deletion goes from the row's button through a confirmation to a request, and the row
 * leaves the list only after the request succeeds. The public list's report button leads through
 * the login check to the tip-off form, and a notification brings up the confirmation alert.
 */
#include "participation/BreakNewsTopViewController.h"

#include "common/ApiRequest.h"
#include "common/Guard.h"
#include "common/Helper.h"
#include "common/NotificationNames.h"
#include "common/PageBar.h"
#include "common/Router.h"
#include "common/RowPicture.h"
#include "participation/AlertView.h"
#include "participation/BreakNewsDetailViewController.h"
#include "participation/BreakNewsTableViewCell.h"
#include "participation/BreakNewsViewController.h"
#include "participation/ParticipationStyle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace participation {

using foundation::Array;
using foundation::Dict;
using foundation::readArray;
using foundation::readString;

namespace {

/// Pages of "clue/list" or "clue/my". A page that fails or comes empty is asked for again by the
/// next pull-up instead of being passed over; a tip-off that moved to a later page (new ones came
/// in front of it) is not listed twice.
common::PagedList::Options clueListOptions(bool mine) {
    common::PagedList::Options options;
    options.path = mine ? QStringLiteral("clue/my") : QStringLiteral("clue/list");
    options.hash = common::HashPlacement::Path;
    options.endRule = common::PagedList::EndRule::RetryEmptyPage;
    options.moveRepeatedItems = true;
    return options;
}

// Tip-offs are matched by their id as text, not by row, since rows shift when the list changes.
bool isClue(const QVariant& item, const QString& id) {
    return readString(item.toMap(), QStringLiteral("id")) == id;
}

}  // namespace

BreakNewsTopViewController::BreakNewsTopViewController()
    : BreakNewsTopViewController(Kind::Public) {
    setTitle(QStringLiteral("爆料"));
}

// The base class is initialised before `kind_`, so the options have to come from the parameter;
// the member has no value yet at that point.
BreakNewsTopViewController::BreakNewsTopViewController(Kind kind)
    : PagedListPage(clueListOptions(kind == Kind::Mine)), kind_(kind) {}

BreakNewsTopViewController::~BreakNewsTopViewController() = default;

bool BreakNewsTopViewController::isLoading() const {
    return list().loading();
}

void BreakNewsTopViewController::viewDidLoad() {
    view()->setBackgroundColor(kPaperBackground);
    initTableView();
    alertObserver_ = foundation::NotificationCenter::defaultCenter().observe(
        common::notifications::kShowBreakNewsAlert,
        common::guard(this, [](BreakNewsTopViewController& page, const foundation::Notification&) {
            page.showAlert();
        }));
}

void BreakNewsTopViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // The user's own list takes the pushed bar and returns here, so it never gets the report
    // button.
    if (isMine()) {
        setUpPushedBar(animated, QStringLiteral("我的爆料"));
        return;
    }
    common::setTitleLabel(*this, QStringLiteral("爆料"));
    auto holder = ui::make<ui::View>(QRectF(0, 0, 56, 24));
    auto report = ui::make<ui::Button>(QRectF(0, 0, 56, 24));
    report->setImage(QStringLiteral("zov_tipoff_partake_a"));
    report->setImage(QStringLiteral("zov_tipoff_partake_b"), ui::Control::Highlighted);
    report->setAccessibilityIdentifier(QStringLiteral("baoliao"));
    report->addTarget(
        common::guard(this, [](BreakNewsTopViewController& page, ui::Control&) { page.baoliao(); }),
        ui::Control::TouchUpInside);
    holder->addSubview(report);
    // Assigned, not appended: this runs at each appearance, and the new button replaces the
    // earlier one.
    navigationItem().rightItems = {holder};
}

void BreakNewsTopViewController::initTableView() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    // The public list starts 64 lower and reaches further down. At H = 667 the own list spans 0 to
    // 603 and the public one 64 to 617.
    const QRectF frame = isMine() ? QRectF(15, 0, W - 30, H - 64) : QRectF(15, 64, W - 30, H - 114);
    buildList(frame, QRectF((W - 160) / 2, (H - 101 - 64) / 2, 160, 101),
              QStringLiteral("zov_none_mybl"), QStringLiteral("clueList"));
    tableView()->setBackgroundColor(kPaperBackground);
    tableView()->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    tableView()->showsVerticalScrollIndicator = false;
}

// --- Rows ---------------------------------------------------------------------------------------

QString BreakNewsTopViewController::statusImageName(int status) {
    // An unlisted state gives a null name, unlike BreakNewsDetailViewController::stateImageName,
    // which falls back to its third icon.
    switch (status) {
        case 0:
            return QStringLiteral("main_tipoff_handle");
        case 1:
            return QStringLiteral("main_tipoff_hasadopted");
        case 2:
            return QStringLiteral("main_tipoff_notadopted");
        default:
            return {};
    }
}

double BreakNewsTopViewController::rowHeight(const Dict& record) {
    // These heights go with the frames in BreakNewsTableViewCell and must change together with
    // them. Without pictures the delete button ends at 60 + 40 = 100.
    if (readArray(record, QStringLiteral("imgs")).isEmpty()) return 100;
    const double w = ui::Screen::main().width();
    // With pictures the lowest view must fit: at 375 the delete button ends at 167 + 40 = 207.
    // Widths other than 320 and 375 get 220, which suits the 414 layout exactly and leaves 13
    // spare where the cell falls back to the 375 layout.
    if (w == 320) return 189;
    if (w == 375) return 207;
    return 220;
}

std::optional<double> BreakNewsTopViewController::heightForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& path) {
    // value() gives an empty record for a row past the end, where at() would fail; such a row is
    // 100 high.
    return rowHeight(items().value(path.row).toMap());
}

std::shared_ptr<ui::TableViewCell> BreakNewsTopViewController::cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& path) {
    auto cell = tableView.dequeue<BreakNewsTableViewCell>();
    // The colour test lets a reused cell keep its selection view, so one is made only for a cell
    // that lacks it or has another colour.
    if (!cell->selectedBackgroundView() ||
        cell->selectedBackgroundView()->backgroundColor() != kLightFill) {
        auto selected = ui::make<ui::View>(cell->frame());
        selected->setBackgroundColor(kLightFill);
        cell->setSelectedBackgroundView(selected);
    }
    const Dict record = items().value(path.row).toMap();
    if (isMine()) {
        cell->statusImageView->setImageNamed(
            statusImageName(static_cast<int>(foundation::readInteger(record, "status"))));
        cell->statusImageView->setHidden(false);
        cell->deleteButton->setHidden(false);
        // The tag is the row at the time the cell is filled; deleteMyBreak turns it into an id
        // when the button is tapped.
        cell->deleteButton->setTag(path.row);
        cell->onDelete = common::guard(
            this, [](BreakNewsTopViewController& page, int row) { page.deleteMyBreak(row); });
        cell->detail->setText(readString(record, QStringLiteral("date")));
    } else {
        cell->statusImageView->setHidden(true);
        cell->deleteButton->setHidden(true);
        // The two-argument form of arg() fills both places in one pass, so a percent sign within
        // the date is not taken for a place marker. A "click" of 12 ends the line with "12次点击".
        cell->detail->setText(QStringLiteral("%1  %2次点击")
                                  .arg(readString(record, QStringLiteral("date")),
                                       readString(record, QStringLiteral("click"))));
    }
    cell->title->setText(readString(record, QStringLiteral("title")));
    // The title stops short of the review state's icon where there is one.
    const double w = ui::Screen::main().width();
    // At a width of 375 the own list's title ends at 270 and the icon starts at 275; the public
    // title runs on to 330.
    cell->title->setFrame(QRectF(15, 15, isMine() ? w - 120 : w - 60, 50));

    const Array imgs = readArray(record, QStringLiteral("imgs"));
    // The same test as in rowHeight, so the layout and the row's height agree. A record with four
    // pictures counts as having pictures in both places.
    cell->placeFor(!imgs.isEmpty());
    const auto pictures = cell->pictures();
    for (int i = 0; i < 3; ++i) {
        // A record with more than three pictures keeps the row's height but shows none, and a
        // reused cell never shows the pictures of the record it showed before.
        const bool shown = imgs.size() <= 3 && i < imgs.size();
        // Two pictures fill slots 0 and 1 and clear slot 2; four pictures clear all three.
        if (shown) {
            common::setRowPicture(pictures[i], imgs.at(i).toString(),
                                  QStringLiteral("zov_pic_slide"));
        } else {
            common::clearRowPicture(pictures[i]);
        }
    }
    return cell;
}

void BreakNewsTopViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& path) {
    // Done before the range check, so the highlight goes even when the row no longer has a record.
    tableView.deselectRowAtIndexPath(path, false);
    if (path.row < 0 || path.row >= items().size()) return;
    const QString id = readString(items().at(path.row).toMap(), QStringLiteral("id"));
    if (isMine()) {
        common::Router::instance().push(std::make_shared<BreakNewsDetailViewController>(id));
        return;
    }
    // A public tip-off is opened by the router from a type and an id; the user's own goes straight
    // to its detail page above.
    const Dict target{{QStringLiteral("type"), QStringLiteral("breaknews")},
                      {QStringLiteral("con"), id},
                      {QStringLiteral("video"), QString()}};
    common::Router::instance().newsDetail(target, common::Router::ContentPage::Item);
}

// --- Deleting -----------------------------------------------------------------------------------

void BreakNewsTopViewController::deleteMyBreak(int row) {
    if (row < 0 || row >= items().size()) return;
    // The id is read before the question is put. If the list is refreshed while the question is
    // open, row 2 may hold another tip-off, but the id still names the one the user chose.
    const QString id = readString(items().at(row).toMap(), QStringLiteral("id"));
    confirmDelete(
        row, common::guard(this, [id](BreakNewsTopViewController& page) { page.deleteClue(id); }));
}

void BreakNewsTopViewController::deleteClue(const QString& id) {
    // The answer removes the tip-off it names, wherever the list holds it by then; a list that
    // was refreshed meanwhile loses nothing else.
    common::ApiRequest(foundation::HttpMethod::Delete, QStringLiteral("clue"))
        .hashInPath()
        .param(QStringLiteral("id"), id)
        .onSuccess(
            common::keep(this,
                         [id](BreakNewsTopViewController& page, const QVariant&, const Dict&) {
                             // When the list no longer holds the tip-off, there is nothing to
                             // redraw and no reason to load.
                             if (!page.list().removeFirst(
                                     [&](const QVariant& item) { return isClue(item, id); }))
                                 return;
                             page.tableView()->reloadData();
                             // Once the last loaded row is gone, the list is asked for afresh, so
                             // tip-offs not loaded so far can appear.
                             if (page.list().isEmpty()) page.loadNewData();
                         }))
        .send();
}

// --- Report button and confirmation -------------------------------------------------------------

void BreakNewsTopViewController::baoliao() {
    // An empty string counts as not logged in: the user is sent to the login page and has to tap
    // again afterwards.
    if (common::Helper::verificationIsLogin().isEmpty()) {
        common::Router::instance().loginPreview();
        return;
    }
    common::LoginGateOptions options;
    options.failureForm = common::FailureForm::ToastWithoutLog;
    // The form is made and presented only when the gate runs this callback. The callback captures
    // nothing, so it does not depend on this page still existing.
    common::Router::instance().loginGate(
        [] {
            common::Router::instance().presentModally(std::make_shared<BreakNewsViewController>(),
                                                      false);
        },
        std::move(options));
}

void BreakNewsTopViewController::showAlert() {
    // The "0" is the counterpart of the "1" that the alert's delegate posts when the alert goes.
    // Without that later "1" the gesture would stay switched off.
    AlertView::breakNewsConfirmation()->show();
    foundation::NotificationCenter::defaultCenter().post(common::notifications::kIsGesture,
                                                         QStringLiteral("0"));
}

}  // namespace participation
