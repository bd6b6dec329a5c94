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

using foundation::Array;
using foundation::Dict;
using foundation::readString;

namespace {

/// The favourites, page by page; an empty page does not end the list.
common::PagedList::Options favouriteListOptions() {
    common::PagedList::Options options;
    options.path = QStringLiteral("favorite");
    options.hash = common::HashPlacement::Path;
    options.endRule = common::PagedList::EndRule::Never;
    return options;
}

/// Whether a list item is the favourite of that content id and kind.
bool isFavourite(const QVariant& item, const QString& articleid, const QString& type) {
    const Dict record = item.toMap();
    return readString(record, QStringLiteral("articleid")) == articleid &&
           readString(record, QStringLiteral("type")) == type;
}

}  // namespace

MyCollectionViewController::MyCollectionViewController()
    : list_(std::make_unique<common::PagedList>(favouriteListOptions())) {}

MyCollectionViewController::~MyCollectionViewController() = default;

QString MyCollectionViewController::kindLabel(const QString& type) {
    if (type == QStringLiteral("article")) return QStringLiteral("新闻");
    if (type == QStringLiteral("videoarticle")) return QStringLiteral("视频");
    if (type == QStringLiteral("live")) return QStringLiteral("直播");
    return QStringLiteral("图集");
}

const Array& MyCollectionViewController::items() const {
    return list_->items();
}

int MyCollectionViewController::page() const {
    return list_->page();
}

void MyCollectionViewController::viewDidLoad() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    const auto page = std::static_pointer_cast<MyCollectionViewController>(shared_from_this());

    tableView_ = ui::make<ui::TableView>(QRectF(0, 0, W, H - 65));
    tableView_->setDataSource(std::shared_ptr<ui::TableViewDataSource>(page, this));
    tableView_->setDelegate(std::shared_ptr<ui::TableViewDelegate>(page, this));
    tableView_->setAccessibilityIdentifier(QStringLiteral("favourites"));
    view()->addSubview(tableView_);

    auto footerView = ui::make<ui::View>(QRectF());
    tableView_->setTableFooterView(footerView);

    tipsView_ = ui::make<ui::ImageView>(QRectF((W - 160) / 2, (H - 101 - 64) / 2, 160, 101));
    tipsView_->setImageNamed(QStringLiteral("zov_none_mysc"));
    tipsView_->setAlpha(0);
    tableView_->addSubview(tipsView_);

    auto options = common::PagedTableBinding::pageOptions(this);
    options.emptyTips = tipsView_;
    binding_ = std::make_unique<common::PagedTableBinding>(tableView_, *list_, options);
}

void MyCollectionViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    setUpTopBar(animated);
    // Favourites change on other pages: the list comes again on every appearance. The first
    // one finds the header's load on its way and does not ask twice.
    if (!list_->refreshing()) loadNewData();
}

void MyCollectionViewController::viewWillDisappear(bool animated) {
    foundation::NotificationCenter::defaultCenter().post(common::notifications::kIsGesture,
                                                         QStringLiteral("1"));
    ui::ViewController::viewWillDisappear(animated);
}

void MyCollectionViewController::setUpTopBar(bool animated) {
    if (ui::NavigationController* navigation = navigationController()) {
        navigation->setNavigationBarHidden(false, animated);
        navigation->navigationBar().setTranslucent(false);
    }
    common::setBackBarButton(*this, [this] { back(); });
    common::setTitleLabel(*this, QStringLiteral("我的收藏"));
}

void MyCollectionViewController::back() {
    if (ui::NavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

// --- Loading ----------------------------------------------------------------------------------

void MyCollectionViewController::loadNewData() {
    list_->refresh();
}

void MyCollectionViewController::loadMoreData() {
    list_->loadMore();
}

// --- Table --------------------------------------------------------------------------------------

int MyCollectionViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(list_->items().size());
}

std::optional<double> MyCollectionViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                          const ui::IndexPath&) {
    return kRowHeight;
}

UtilityButtons MyCollectionViewController::rightButtons() const {
    UtilityButtons buttons;
    sw_addUtilityButtonWithColor(buttons, kRemoveButton, QStringLiteral("取消收藏"));
    return buttons;
}

std::shared_ptr<ui::TableViewCell> MyCollectionViewController::cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& path) {
    auto cell = tableView.dequeue<SWTableViewCell>(SWTableViewCell::kIdentifier);
    // A new cell gets its button and the page as its delegate.
    if (cell->rightUtilityButtons().empty()) {
        cell->setRightUtilityButtons(rightButtons());
        cell->setDelegate(std::shared_ptr<SWTableViewCellDelegate>(
            std::static_pointer_cast<MyCollectionViewController>(shared_from_this()), this));
    }
    const Dict item = list_->items().value(path.row).toMap();
    cell->title()->setText(readString(item, QStringLiteral("title")));
    cell->date()->setText(readString(item, QStringLiteral("date")));
    cell->tipsLabel()->setText(kindLabel(readString(item, QStringLiteral("type"))));
    cell->column()->setHidden(true);
    cell->tipsImage()->setHidden(true);
    return cell;
}

void MyCollectionViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& path) {
    tableView.deselectRowAtIndexPath(path, true);
    if (path.row < 0 || path.row >= list_->items().size()) return;
    const Dict item = list_->items().at(path.row).toMap();
    const QString type = readString(item, QStringLiteral("type"));
    const QString articleid = readString(item, QStringLiteral("articleid"));
    if (type == QStringLiteral("article") || type == QStringLiteral("videoarticle")) {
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
    const auto path = tableView_->indexPathForCell(&cell);
    if (!path || path->row >= list_->items().size()) return;
    const Dict item = list_->items().at(path->row).toMap();
    const QString articleid = readString(item, QStringLiteral("articleid"));
    const QString type = readString(item, QStringLiteral("type"));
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
                if (!page.list_->removeFirst(
                        [&](const QVariant& entry) { return isFavourite(entry, articleid, type); }))
                    return;
                if (page.tableView_) page.tableView_->reloadData();
                if (page.list_->isEmpty()) page.loadNewData();
            }))
        .send();
}

void MyCollectionViewController::scrollingToState(SWTableViewCell&, SWCellState state) {
    foundation::NotificationCenter::defaultCenter().post(
        common::notifications::kIsGesture,
        state == SWCellState::Right ? QStringLiteral("0") : QStringLiteral("1"));
}

}  // namespace user
