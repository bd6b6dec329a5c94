#include "user/MyCenterViewController.h"

#include "common/ApiRequest.h"
#include "common/Guard.h"
#include "common/Helper.h"
#include "common/NotificationNames.h"
#include "common/Router.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Types.h"
#include "user/MessageViewController.h"
#include "user/MyCollectionViewController.h"
#include "user/UserStyle.h"
#include "user/UserTableViewCell.h"

namespace user {

namespace {

struct Row {
    const char* id;
    QString icon;
    QString title;
    void (*open)();
};

/// Pushes a page of this folder, made from `args`, once the server confirms the stored session.
template <class Page, class... Args>
void openAfterLogin(Args... args) {
    common::Router::instance().loginGate(
        [args...] { common::Router::instance().push(std::make_shared<Page>(args...)); });
}

const Row& scanRow() {
    static const Row row{"me.scan", QStringLiteral("zov_main_scan"), QStringLiteral("扫一扫"),
                         [] { common::Router::instance().showScanView(); }};
    return row;
}

const std::vector<Row>& listRows() {
    static const std::vector<Row> rows{
        {"me.messages", QStringLiteral("main_message"), QStringLiteral("我的消息"),
         [] { openAfterLogin<MessageViewController>(); }},
        {"me.live", QStringLiteral("main_live"), QStringLiteral("我的直播"),
         [] { common::Router::instance().myLivePreview(); }},
        {"me.breaknews", QStringLiteral("main_tipoff"), QStringLiteral("我的爆料"),
         [] { common::Router::instance().breakNewsView(); }},
        {"me.favourites", QStringLiteral("main_collection"), QStringLiteral("我的收藏"),
         [] { openAfterLogin<MyCollectionViewController>(); }},
    };
    return rows;
}

}  // namespace

MyCenterViewController::MyCenterViewController() {
    setTitle(QStringLiteral("我的"));
}

MyCenterViewController::~MyCenterViewController() = default;

void MyCenterViewController::viewDidLoad() {
    auto& center = foundation::NotificationCenter::defaultCenter();
    lifetime_ += center.observe(common::notifications::kRefreshMyView,
                                [this](const foundation::Notification&) {
                                    if (headerView_) headerView_->refreshView();
                                });
    lifetime_ += center.observe(common::notifications::kRefreshMyName,
                                [this](const foundation::Notification&) {
                                    if (headerView_) headerView_->refreshName();
                                });

    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    view()->setBackgroundColor(common::kPaperBackground);
    tableView_ = ui::make<ui::TableView>(QRectF(0, 0, W, H - 50));
    tableView_->setBackgroundColor(common::kPaperBackground);
    tableView_->showsVerticalScrollIndicator = false;
    tableView_->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    tableView_->setAccessibilityIdentifier(QStringLiteral("me.table"));
    const auto page = std::static_pointer_cast<MyCenterViewController>(shared_from_this());
    tableView_->setDataSource(std::shared_ptr<ui::TableViewDataSource>(page, this));
    tableView_->setDelegate(std::shared_ptr<ui::TableViewDelegate>(page, this));
    view()->addSubview(tableView_);
    auto footer = ui::make<ui::View>(QRectF(0, 0, W, 0));
    footer->setBackgroundColor(QColor());
    tableView_->setTableFooterView(footer);

    headerView_ = MEExpandableHeaderView::create(
        QSizeF(W, W * 180 / 320), ui::namedImage(QStringLiteral("main_touxiangbeijing_denglu")));
    tableView_->setTableHeaderView(headerView_);

    // The dot goes into the messages row when that row is made.
    tipsView_ = ui::make<ui::View>(QRectF(41, 13, 10, 10));
    tipsView_->setBackgroundColor(Qt::red);
    tipsView_->layer().cornerRadius = 5;
    tipsView_->setClipsToBounds(true);
    tipsView_->setHidden(true);
    tipsView_->setAccessibilityIdentifier(QStringLiteral("me.unreaddot"));
    for (const Row& row : listRows()) {
        dataArray_ << row.title;
        imageArray_ << row.icon;
    }
    tableView_->reloadData();
    // The rows are there as soon as the page is, not only after its first drawing.
    tableView_->layoutIfNeeded();
}

void MyCenterViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    if (ui::NavigationController* navigation = navigationController()) {
        navigation->setNavigationBarHidden(true, animated);
    }
    checkIsRead();
    if (onAppear) onAppear();
}

void MyCenterViewController::checkIsRead() {
    if (common::Helper::storedUserId().isEmpty()) {
        if (tipsView_) tipsView_->setHidden(true);
        return;
    }
    common::ApiRequest(foundation::HttpMethod::Get, QStringLiteral("msg/hasunread"))
        .hashInPath()
        .failureForm(common::FailureForm::LogOnly)
        .onSuccess(common::guard(
            this,
            [](MyCenterViewController& self, const QVariant& data, const foundation::Dict&) {
                if (!self.tipsView_) return;
                self.tipsView_->setHidden(
                    foundation::readInteger(data.toMap(), QStringLiteral("has")) == 0);
            }))
        .onRefused([](const QVariant&, const foundation::Dict&) {})  // the dot keeps its state
        .send();
}

int MyCenterViewController::numberOfRowsInSection(ui::TableView&, int section) {
    return section == 0 ? 1 : static_cast<int>(dataArray_.size());
}

std::optional<double> MyCenterViewController::heightForHeaderInSection(ui::TableView&, int) {
    return ui::Screen::main().width() * 20 / 414;
}

std::shared_ptr<ui::View> MyCenterViewController::viewForHeaderInSection(ui::TableView& tableView,
                                                                         int section) {
    auto gap = ui::make<ui::View>(
        QRectF(0, 0, tableView.bounds().width(), *heightForHeaderInSection(tableView, section)));
    gap->setBackgroundColor(common::kPaperBackground);
    return gap;
}

std::shared_ptr<ui::TableViewCell> MyCenterViewController::cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& path) {
    auto cell = tableView.dequeue<UserTableViewCell>();
    auto selected = ui::make<ui::View>(cell->frame());
    selected->setBackgroundColor(common::kLightFill);
    cell->setSelectedBackgroundView(selected);
    const bool scan = path.section == 0;
    const Row& row = scan ? scanRow() : listRows().at(static_cast<std::size_t>(path.row));
    cell->headerImage()->setImageNamed(scan ? row.icon : imageArray_.value(path.row));
    cell->title()->setText(scan ? row.title : dataArray_.value(path.row));
    cell->setAccessibilityIdentifier(QString::fromLatin1(row.id));
    if (!scan && path.row == 0 && tipsView_) cell->contentView()->addSubview(tipsView_);
    return cell;
}

void MyCenterViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                     const ui::IndexPath& path) {
    tableView.deselectRowAtIndexPath(path, false);
    const Row& row =
        path.section == 0 ? scanRow() : listRows().at(static_cast<std::size_t>(path.row));
    row.open();
}

void MyCenterViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    if (&scrollView == tableView_.get() && headerView_)
        headerView_->offsetDidUpdate(scrollView.contentOffset());
}

}  // namespace user
