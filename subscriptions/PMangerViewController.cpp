/*
 * Shows a two-column page where the user adds and removes subscriptions: categories on the left,
 * the entries of the selected category on the right. The category reply fills left_, to which a
 * last row for the user's own subscriptions is appended; the subscription reply fills my_, and
 * right_ holds a copy of whichever list the selected row stands for. Both tables use the page as
 * data source and delegate, and their tags tell them apart. A tap on an entry's button sends a
 * change to the server, and after success the lists are requested again instead of being edited in
 * place.
 */
#include "subscriptions/PMangerViewController.h"

#include "common/ApiRequest.h"
#include "common/Guard.h"
#include "common/PageBar.h"
#include "common/Refusal.h"
#include "common/RowPicture.h"
#include "common/Toast.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "subscriptions/SubscriptionsStyle.h"

namespace subscriptions {

using foundation::Array;
using foundation::Dict;
using foundation::readArray;
using foundation::readInteger;
using foundation::readString;

namespace {

constexpr double kToastSeconds = 0.8;

double screenWidth() {
    return ui::Screen::main().width();
}

}  // namespace

// --- Cells --------------------------------------------------------------------------------------

MultilevelTableViewCell::MultilevelTableViewCell()
    : ui::TableViewCell(kIdentifier), title(ui::make<ui::Label>()) {
    title->setFrame(QRectF(0, 5, kCategoryShare * screenWidth(), 40));
    title->setFont(common::subtitleFont());
    title->setTextAlignment(Qt::AlignCenter);
    title->setLineBreakMode(ui::LineBreakMode::WordWrap);
    title->setNumberOfLines(2);
    contentView()->addSubview(title);
    setSelectionStyle(SelectionStyle::None);
}

SubCatTableViewCell::SubCatTableViewCell()
    : ui::TableViewCell(kIdentifier),
      title(ui::make<ui::Label>()),
      headerImage(ui::make<ui::ImageView>()),
      addButton(ui::make<ui::Button>()) {
    // The cell lays itself out once, from the screen width at construction. The title runs from 75
    // to width - 50, and the 60 point button normally starts at width - 70. On a screen 320 points
    // wide it starts at width - 55, so it covers 5 points of the title's frame instead of 20.
    const double width = (1 - kCategoryShare) * screenWidth();
    setFrame(QRectF(0, 0, width, kColumnRowHeight));
    headerImage->setFrame(QRectF(20, 10, 40, 40));
    headerImage->setBackgroundColor(Qt::transparent);
    headerImage->setContentMode(ui::ContentMode::ScaleAspectFill);
    headerImage->layer().cornerRadius = 8;
    headerImage->setClipsToBounds(true);
    contentView()->addSubview(headerImage);
    title->setFrame(QRectF(75, 8, width - 125, 40));
    title->setFont(common::subtitleFont());
    title->setTextColor(common::kDarkText);
    title->setLineBreakMode(ui::LineBreakMode::WordWrap);
    title->setNumberOfLines(2);
    contentView()->addSubview(title);
    addButton->setFrame(
        QRectF(screenWidth() == 320 ? width - 55 : width - 70, 0, 60, kColumnRowHeight));
    // Set once per cell, this handler looks up action and the button's tag only at the tap, so a
    // reused cell acts for the row it was last filled with.
    addButton->addTarget(
        [this](ui::Control& sender) {
            if (action) action(sender.tag());
        },
        ui::Control::TouchUpInside);
    contentView()->addSubview(addButton);
    setSelectionStyle(SelectionStyle::None);
}

// --- Screen -------------------------------------------------------------------------------------

PMangerViewController::PMangerViewController() = default;

// The category reply reloads the tables that initTableView makes, so this order relies on replies
// being handled after this method has returned.
void PMangerViewController::viewDidLoad() {
    getInfo();
    getMy();
    initTableView();
}

void PMangerViewController::initTableView() {
    const double W = screenWidth();
    const double H = ui::Screen::main().height();
    // The page must already be owned by a shared_ptr here, so this cannot run from the
    // constructor.
    const auto page = std::static_pointer_cast<PMangerViewController>(shared_from_this());
    selectIndex_ = 0;

    tableLeft_ = ui::make<ui::TableView>(QRectF(0, 0.5, kCategoryShare * W, H - 64));
    tableLeft_->setBackgroundColor(kHeaderGrey);
    tableLeft_->setSeparatorColor(kCategorySeparator);
    // The data source and delegate methods go by this tag: 0 is the category table, and any other
    // value is treated as the entry table.
    tableLeft_->setTag(0);
    tableLeft_->showsVerticalScrollIndicator = false;
    tableLeft_->setTableFooterView(ui::make<ui::View>(QRectF()));
    tableLeft_->setAccessibilityIdentifier(QStringLiteral("manager.categories"));

    tableRight_ =
        ui::make<ui::TableView>(QRectF(kCategoryShare * W, 1, (1 - kCategoryShare) * W, H - 64));
    tableRight_->setBackgroundColor(common::kPageBackground);
    tableRight_->setTag(1);
    tableRight_->showsVerticalScrollIndicator = false;
    tableRight_->setTableFooterView(ui::make<ui::View>(QRectF()));
    tableRight_->setAccessibilityIdentifier(QStringLiteral("manager.columns"));

    for (const auto& table : {tableLeft_, tableRight_}) {
        // The aliasing constructor shares the page's own reference count while pointing at one of
        // its interfaces. A shared_ptr made from the bare pointer would start a second count and
        // delete the page twice.
        table->setDataSource(std::shared_ptr<ui::TableViewDataSource>(page, this));
        table->setDelegate(std::shared_ptr<ui::TableViewDelegate>(page, this));
        view()->addSubview(table);
    }
}

void PMangerViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    if (ui::NavigationController* navigation = navigationController()) {
        navigation->setNavigationBarHidden(false, animated);
        navigation->navigationBar().setTranslucent(false);
    }
    common::setBackBarButton(*this, [this] { back(); });
    common::setTitleLabel(*this, QStringLiteral("添加订阅"));
    view()->setBackgroundColor(common::kListBackground);
}

// Counterpart of viewWillAppear: the navigation bar is visible only while this page is, and is
// hidden again for the page that follows.
void PMangerViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    if (ui::NavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(true, animated);
}

void PMangerViewController::back() {
    if (ui::NavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

// --- Requests -----------------------------------------------------------------------------------

bool PMangerViewController::mineSelected() const {
    // The subscriptions row is the last one in left_: with 5 categories left_ has 6 rows and index
    // 5 is that row. Until the first category reply left_ is empty and the answer is false.
    return !left_.isEmpty() && selectIndex_ == left_.size() - 1;
}

void PMangerViewController::getInfo() {
    common::ApiRequest(foundation::HttpMethod::Get, QStringLiteral("cate"))
        .hashAsParameter()
        .onSuccess(common::guard(this, [](PMangerViewController& page, const QVariant& data,
                                          const Dict&) { page.categoriesArrived(data); }))
        .onRefused([](const QVariant& data, const Dict&) {
            common::showRefusal(data, common::openLoginPage);
        })
        .send();
}

void PMangerViewController::categoriesArrived(const QVariant& data) {
    // Must be asked before left_ is replaced, as the answer depends on the old row count. With 5
    // categories and row 5 selected, a reply with 7 categories moves the selection to 7; without
    // this, row 5 would turn into an ordinary category.
    const bool wasMine = mineSelected();
    left_ = data.toList();
    // Counted before the extra row is appended, so this number is also the index that row will
    // get.
    const int categories = static_cast<int>(left_.size());
    // The subscriptions row stays selected when it was; a selection past the categories the
    // server sends now moves to it.
    if (wasMine || selectIndex_ > categories) selectIndex_ = categories;
    // An empty reply ends here too: the index becomes or stays 0, equal to the count, so at()
    // below is never reached with an index outside the list.
    if (selectIndex_ == categories) {
        right_ = my_;
    } else {
        right_ = readArray(left_.at(selectIndex_).toMap(), QStringLiteral("cates"));
    }
    left_.append(Dict{{QStringLiteral("catname"), kMySubscriptions}});
    tableLeft_->reloadData();
    tableRight_->reloadData();
}

// Replaces my_ only. right_ is a separate copy, so the new list reaches the screen when the
// subscriptions row is next selected or the next category reply arrives with it selected.
void PMangerViewController::getMy() {
    common::ApiRequest(foundation::HttpMethod::Get, QStringLiteral("subscribe"))
        .hashAsParameter()
        .onSuccess(common::guard(this, [](PMangerViewController& page, const QVariant& data,
                                          const Dict&) { page.my_ = data.toList(); }))
        .onRefused([](const QVariant& data, const Dict&) {
            common::showRefusal(data, common::openLoginPage);
        })
        .send();
}

// Chains the two requests, where getMy sends just one: categoriesArrived copies my_ into right_,
// so my_ has to be new before the categories are asked for. If this request is refused, the
// categories are not requested and both columns stay as they were.
void PMangerViewController::getMy_() {
    common::ApiRequest(foundation::HttpMethod::Get, QStringLiteral("subscribe"))
        .hashAsParameter()
        .onSuccess(
            common::guard(this,
                          [](PMangerViewController& page, const QVariant& data, const Dict&) {
                              page.my_ = data.toList();
                              page.getInfo();
                          }))
        .onRefused([](const QVariant& data, const Dict&) {
            common::showRefusal(data, common::openLoginPage);
        })
        .send();
}

// Toggles the entry at this row of the right column. The row comes from a button's tag, and right_
// may have been replaced by a shorter list since the cell was filled, hence the range check.
void PMangerViewController::addCat(int row) {
    if (row < 0 || row >= right_.size()) return;
    const Dict column = right_.at(row).toMap();
    // Taken at the tap and captured below, since the user may select another category before the
    // reply comes. Entries under the subscriptions row count as subscribed whatever their own
    // field says.
    const bool mine = mineSelected();
    if (mine || readInteger(column, QStringLiteral("subscribed")) != 0) {
        common::ApiRequest(foundation::HttpMethod::Delete, QStringLiteral("subscribe"))
            .hashInPath()
            .param(QStringLiteral("catid"), column.value(QStringLiteral("catid")))
            .param(QStringLiteral("type"), column.value(QStringLiteral("type")))
            // The toast shows even when the page has gone; only a page still shown reloads.
            .onSuccess([reload = common::guard(this,
                                               [mine](PMangerViewController& page) {
                                                   // With the subscriptions row selected, the right
                                                   // column is drawn from my_, so the requests must run
                                                   // in order. Otherwise it comes from the category
                                                   // reply, and the two can go out independently.
                                                   if (mine) {
                                                       page.getMy_();
                                                   } else {
                                                       page.getInfo();
                                                       page.getMy();
                                                   }
                                               })](const QVariant&, const Dict&) {
                common::Toast::showText(QStringLiteral("订阅取消"), kToastSeconds);
                reload();
            })
            .onRefused([](const QVariant& data, const Dict&) { common::showRefusal(data); })
            .send();
        return;
    }
    // Reached only for an entry of an ordinary category that is not subscribed yet. Unlike the
    // removal, this request also sends the entry's name.
    common::ApiRequest(foundation::HttpMethod::Put, QStringLiteral("subscribe"))
        .hashInPath()
        .param(QStringLiteral("catid"), column.value(QStringLiteral("catid")))
        .param(QStringLiteral("catname"), column.value(QStringLiteral("catname")))
        .param(QStringLiteral("type"), column.value(QStringLiteral("type")))
        .onSuccess([reload = common::guard(this,
                                           [](PMangerViewController& page) {
                                               page.getInfo();
                                               page.getMy();
                                           })](const QVariant&, const Dict&) {
            common::Toast::showText(QStringLiteral("订阅成功"), kToastSeconds);
            reload();
        })
        .onRefused([](const QVariant& data, const Dict&) {
            common::showRefusal(data, common::openLoginPage);
        })
        .send();
}

// --- Table --------------------------------------------------------------------------------------

int PMangerViewController::numberOfRowsInSection(ui::TableView& tableView, int) {
    return static_cast<int>(tableView.tag() == 0 ? left_.size() : right_.size());
}

std::optional<double> PMangerViewController::heightForRowAtIndexPath(ui::TableView& tableView,
                                                                     const ui::IndexPath&) {
    return tableView.tag() == 0 ? kCategoryRowHeight : kColumnRowHeight;
}

std::shared_ptr<ui::TableViewCell> PMangerViewController::cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& path) {
    if (tableView.tag() == 0) {
        auto cell = tableView.dequeue<MultilevelTableViewCell>();
        const bool selected = path.row == selectIndex_;
        // value() yields an empty entry for a row outside the list, where at() would require a
        // valid index.
        cell->title->setText(readString(left_.value(path.row).toMap(), QStringLiteral("catname")));
        cell->title->setTextColor(selected ? common::kAccentOrange : common::kDarkText);
        // Both outcomes are set each time, because a dequeued cell may still carry the colours of
        // a row that was selected.
        cell->setBackgroundColor(selected ? common::kPageBackground : kHeaderGrey);
        cell->contentView()->setBackgroundColor(selected ? common::kPageBackground : kHeaderGrey);
        return cell;
    }
    auto cell = tableView.dequeue<SubCatTableViewCell>();
    const Dict column = right_.value(path.row).toMap();
    cell->title->setText(readString(column, QStringLiteral("catname")));
    // The same condition as in addCat. Change both together, or the icon will promise the opposite
    // of what the tap does.
    const bool remove = mineSelected() || readInteger(column, QStringLiteral("subscribed")) != 0;
    cell->addButton->setImage(remove ? QStringLiteral("zov_bt_del") : QStringLiteral("zov_bt_add"));
    // Carries the row through the button's handler to addCat, so it has to be renewed each time
    // the cell is filled.
    cell->addButton->setTag(path.row);
    cell->addButton->setAccessibilityIdentifier(QStringLiteral("manager.button.") +
                                                readString(column, QStringLiteral("catid")));
    cell->action =
        common::guard(this, [](PMangerViewController& page, int row) { page.addCat(row); });
    const QString thumb = readString(column, QStringLiteral("thumb"));
    // A reused cell may still be waiting for the picture of its former row. That request is
    // cancelled and the old image cleared before the new one is chosen, so the row does not show
    // another entry's picture.
    ui::ImageCache::shared().cancel(cell->headerImage.get());
    cell->headerImage->setImage(QImage());
    if (thumb.isEmpty()) {
        cell->headerImage->setImageNamed(QStringLiteral("icon_about"));
    } else {
        common::setRowPicture(cell->headerImage, thumb, QStringLiteral("zov_wm_140"));
    }
    return cell;
}

void PMangerViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                    const ui::IndexPath& path) {
    // Selecting a row in the right table does nothing; its entries react through their buttons
    // only.
    if (tableView.tag() != 0 || path.row >= left_.size()) return;
    selectIndex_ = path.row;
    const Dict row = left_.at(path.row).toMap();
    // The appended row is recognised by the name categoriesArrived gave it. It has no entries of
    // its own, so its list comes from my_.
    if (readString(row, QStringLiteral("catname")) == kMySubscriptions) {
        right_ = my_;
    } else {
        right_ = readArray(row, QStringLiteral("cates"));
    }
    // The left table is reloaded as well, because the highlight is worked out while its cells are
    // filled.
    tableLeft_->reloadData();
    tableRight_->reloadData();
}

}  // namespace subscriptions
