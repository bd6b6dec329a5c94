/*
 * Shows the located city in one section and a fixed list of cities in the other, and turns the
 * chosen row into the stored base channels. Both sections end in choose, which stores the channel
 * names, posts the city's id with kChangeTopList and closes the page. Two stored values feed it:
 * "CurrentCity" holds the located name, and "CityList" maps names to ids. When one of them gives
 * nothing, the page falls back to a message or to the default city.
 */
#include "news/CityViewController.h"

#include "common/Guard.h"
#include "common/NotificationNames.h"
#include "common/Toast.h"
#include "news/NewsStyle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

namespace news {

using foundation::Dict;
using foundation::UserDefaults;

namespace {

// These two belong together and must be changed together: the name replaces a located city without
// an id, and the id serves a chosen city without one.
const QString kDefaultCity = QStringLiteral("济南");
const QString kDefaultCityId = QStringLiteral("8");

// Gives an empty string when the table is not stored or lacks the city; callers take that to mean
// there is no id.
QString cidOf(const QString& city) {
    const Dict cities =
        UserDefaults::standard().dictionaryForKey(QStringLiteral("CityList")).value_or(Dict{});
    return foundation::readString(cities, city);
}

// One row of the list: the city's name and an arrow.
class CityTableViewCell : public ui::TableViewCell {
  public:
    static inline const QString kIdentifier = QStringLiteral("CityTableViewCell");

    CityTableViewCell() : ui::TableViewCell(kIdentifier) {
        const double W = ui::Screen::main().width();
        setFrame(QRectF(0, 0, W, 44));
        // The label ends at W - 45, which leaves 15 before the arrow.
        name = ui::make<ui::Label>(QRectF(15, 0, W - 60, 44));
        name->setFont(common::subtitleFont());
        name->setTextColor(kDarkText);
        contentView()->addSubview(name);
        tipsImage = ui::make<ui::ImageView>(QRectF(W - 30, 14, 9, 15));
        tipsImage->setImageNamed(QStringLiteral("zov_arrow_right"));
        contentView()->addSubview(tipsImage);
    }
    UI_CLASS_NAME(CityTableViewCell)

    std::shared_ptr<ui::Label> name;
    std::shared_ptr<ui::ImageView> tipsImage;
};

}  // namespace

// The order is the order of the rows, and a row number is used directly as an index into this
// list.
const QStringList& CityViewController::cities() {
    static const QStringList list = {
        QStringLiteral("济南"), QStringLiteral("青岛"), QStringLiteral("淄博"),
        QStringLiteral("东营"), QStringLiteral("烟台"), QStringLiteral("潍坊"),
        QStringLiteral("济宁"), QStringLiteral("泰安"), QStringLiteral("威海"),
        QStringLiteral("日照"), QStringLiteral("莱芜"), QStringLiteral("临沂"),
        QStringLiteral("德州"), QStringLiteral("聊城"), QStringLiteral("滨州"),
        QStringLiteral("枣庄"), QStringLiteral("菏泽")};
    return list;
}

CityViewController::CityViewController() = default;

void CityViewController::viewDidLoad() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    auto title = ui::make<ui::Label>(QRectF(0, 0, 100, 21));
    title->setFont(common::barTitleFont());
    title->setTextAlignment(Qt::AlignCenter);
    title->setTextColor(Qt::black);
    title->setText(QStringLiteral("城市选择"));
    navigationItem().titleView = title;
    // Filled before the table gets its data source, since numberOfRowsInSection reads it.
    dataArray_ = cities();
    view()->setBackgroundColor(Qt::white);
    tableView_ = ui::make<ui::TableView>(QRectF(0, 0, W, H));
    // The pointers below share the page's existing ownership and merely point at its two
    // interfaces. Making new owners from this would delete the page twice.
    const auto page = common::strongOf(this);
    tableView_->setDataSource(std::shared_ptr<ui::TableViewDataSource>(page, this));
    tableView_->setDelegate(std::shared_ptr<ui::TableViewDelegate>(page, this));
    tableView_->setAccessibilityIdentifier(QStringLiteral("cityList"));
    // The table runs under the navigation bar; its rows start below it.
    tableView_->setContentInset({64, 0, 0, 0});
    // With an inset of 64, an offset of -64 is the resting position at the top, so the page opens
    // on its first header.
    tableView_->setContentOffset(QPointF(0, -64));
    view()->addSubview(tableView_);
    addCloseButton();
}

void CityViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // Calling this again on each appearance is harmless to the layout, because the list of left
    // items is replaced and never grows.
    addCloseButton();
}

void CityViewController::addCloseButton() {
    auto close = ui::make<ui::Button>(QRectF(0, 0, 45, 45));
    close->setImage(QStringLiteral("zov_bt_close_a"));
    close->setAccessibilityIdentifier(QStringLiteral("closeCity"));
    close->addTarget(
        common::guard(this, [](CityViewController& page, ui::Control&) { page.back(); }),
        ui::Control::TouchUpInside);
    navigationItem().leftItems = {close};
}

// Inside a navigation controller it is the controller that gets dismissed, so the whole stack
// closes; a page shown on its own dismisses itself.
void CityViewController::back() {
    ui::ViewController* presented =
        navigationController() ? static_cast<ui::ViewController*>(navigationController()) : this;
    presented->dismissViewController(true);
}

int CityViewController::numberOfRowsInSection(ui::TableView&, int section) {
    // The first section has its single row even when no city was located, because the row then
    // shows the failure text.
    return section == 0 ? 1 : static_cast<int>(dataArray_.size());
}

std::shared_ptr<ui::TableViewCell> CityViewController::cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& path) {
    // The cell may have shown another row before, so both branches below set its text.
    auto cell = tableView.dequeue<CityTableViewCell>();
    if (path.section == 0) {
        const QString located =
            UserDefaults::standard().stringForKey(QStringLiteral("CurrentCity"));
        cell->name->setText(located.isEmpty() ? QStringLiteral("定位失败，默认城市为济南")
                                              : located);
    } else {
        // A row past the end of the list gives an empty name instead of failing.
        cell->name->setText(dataArray_.value(path.row));
    }
    return cell;
}

std::shared_ptr<ui::View> CityViewController::viewForHeaderInSection(ui::TableView&, int section) {
    const double W = ui::Screen::main().width();
    auto header = ui::make<ui::View>(QRectF(0, 0, W, 30));
    header->setBackgroundColor(kListBackground);
    auto label = ui::make<ui::Label>(QRectF(10, 0, W, 30));
    label->setFont(common::bodyFont());
    label->setTextColor(Qt::black);
    label->setText(section == 0 ? QStringLiteral("当前定位城市") : QStringLiteral("选择城市"));
    header->addSubview(label);
    return header;
}

void CityViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                 const ui::IndexPath& path) {
    // Clears the selection at once, which matters when the page stays open after the message
    // below.
    tableView.deselectRowAtIndexPath(path, false);
    if (path.section == 1) {
        choose(dataArray_.value(path.row));
        return;
    }
    const QString located = UserDefaults::standard().stringForKey(QStringLiteral("CurrentCity"));
    // Without a located city nothing is stored and the page stays open, so the user can pick from
    // the list.
    if (located.isEmpty()) {
        common::Toast::showText(QStringLiteral("定位失败，请选择其他城市"));
        return;
    }
    // A located city without an id is replaced by the default city, name included. A city picked
    // from the list keeps its own name, and choose only fills in the id: if the table lacks 青岛,
    // locating it stores 济南, while picking it stores 青岛 with the id "8".
    choose(cidOf(located).isEmpty() ? kDefaultCity : located);
}

void CityViewController::choose(const QString& city) {
    // Overwrites the whole list, so the city chosen earlier disappears from the third place. It is
    // stored before the notification so that an observer reading "TopBase" finds the new city.
    UserDefaults::standard().setObject(
        QStringList{QStringLiteral("头条"), QStringLiteral("订阅"), city},
        QStringLiteral("TopBase"));
    // A city the stored table lacks still gets a channel: the default city's.
    QString cid = cidOf(city);
    if (cid.isEmpty()) cid = kDefaultCityId;
    foundation::NotificationCenter::defaultCenter().post(
        common::notifications::kChangeTopList,
        Dict{{QStringLiteral("cid"), cid}, {QStringLiteral("type"), QStringLiteral("nofirst")}});
    // Closes the page last, after the post has gone out.
    back();
}

}  // namespace news
