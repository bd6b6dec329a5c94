#include "news/SearchViewController.h"

#include "common/MJChiBaoZiHeader.h"
#include "common/NotificationNames.h"
#include "common/PagedListRefresh.h"
#include "common/Toast.h"
#include "news/NewsListCells.h"
#include "news/NewsStyle.h"
#include "news/RowRouting.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshFooter.h"
#include "platform/ui/Screen.h"

namespace news {

using foundation::Dict;
using foundation::readString;

namespace {

std::shared_ptr<SearchViewController> lockPage(const std::weak_ptr<ui::ViewController>& weak) {
    return std::static_pointer_cast<SearchViewController>(weak.lock());
}

}  // namespace

SearchViewController::SearchViewController(const QString& keyword) : keyword_(keyword) {
    common::PagedList::Options options;
    options.path = QStringLiteral("article/search");
    options.parameters = {{QStringLiteral("keyword"), keyword_}};
    options.endRule = common::PagedList::EndRule::EmptyPage;
    options.failureForm = common::FailureForm::LogOnly;
    list_ = std::make_unique<common::PagedList>(options);
    list_->setChanged([this](const common::PagedList::Change& change) { listChanged(change); });
    list_->setFailed([this](const common::PagedList::Failure& failure) { listFailed(failure); });
}

SearchViewController::~SearchViewController() {
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate({});
    }
}

void SearchViewController::viewDidLoad() {
    const double width = ui::Screen::main().width();
    const double height = ui::Screen::main().height();
    view()->setBackgroundColor(QColor(Qt::white));
    // Below the stack's opaque bar.
    tableView_ = ui::make<ui::TableView>(
        QRectF(0, ui::NavigationBar::kHeight, width, height - ui::NavigationBar::kHeight));
    const auto self = std::static_pointer_cast<SearchViewController>(shared_from_this());
    tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    view()->addSubview(tableView_);

    tipsView_ =
        ui::make<ui::ImageView>(QRectF((width - 160) / 2, (height - 101 - 64) / 2, 160, 101));
    tipsView_->setImageNamed(QStringLiteral("nosearch"));
    tipsView_->setBackgroundColor(QColor());
    tipsView_->setAlpha(0);
    tableView_->addSubview(tipsView_);

    auto footerView = ui::make<ui::View>(QRectF());
    footerView->setBackgroundColor(QColor());
    tableView_->setTableFooterView(footerView);

    const std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto header = std::make_shared<common::MJChiBaoZiHeader>([weak] {
        if (const auto page = lockPage(weak)) page->loadNewData();
    });
    tableView_->setRefreshHeader(header);
    tableView_->setRefreshFooter(std::make_shared<ui::RefreshFooter>([weak] {
        if (const auto page = lockPage(weak)) page->loadMoreData();
    }));
    header->beginRefreshing();
}

void SearchViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (ui::NavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(false, animated);
    setUpTopBar();
}

void SearchViewController::viewWillDisappear(bool animated) {
    if (ui::NavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(true, animated);
    ViewController::viewWillDisappear(animated);
}

void SearchViewController::setUpTopBar() {
    auto backButton = ui::make<ui::Button>(QRectF(0, 0, 45, 45));
    backButton->setImage(QStringLiteral("zov_bt_back1_a"));
    backButton->setImage(QStringLiteral("zov_bt_back1_b"), ui::Control::Highlighted);
    backButton->setAccessibilityIdentifier(QStringLiteral("search.back"));
    const std::weak_ptr<ui::ViewController> weak = weak_from_this();
    backButton->addTarget(
        [weak](ui::Control&) {
            if (const auto page = lockPage(weak)) page->back();
        },
        ui::Control::TouchUpInside);
    auto title = ui::make<ui::Label>(QRectF(0, 0, 100, 21));
    title->setBackgroundColor(QColor());
    title->setFont(common::barTitleFont());
    title->setTextAlignment(Qt::AlignHCenter);
    title->setTextColor(QColor(Qt::black));
    title->setText(QStringLiteral("搜索"));
    navigationItem().leftItems = {backButton};
    navigationItem().titleView = title;
    navigationItem().hidesBackButton = true;
    if (ui::NavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(false, false);
}

void SearchViewController::back() {
    if (ui::NavigationController* navigation = navigationController())
        (void)navigation->popViewControllerAnimated(true);
}

void SearchViewController::loadNewData() {
    // The footer's page of the list being replaced is dropped with its generation.
    if (const auto& footer = tableView_->refreshFooter()) footer->endRefreshing();
    list_->refresh();
}

void SearchViewController::loadMoreData() {
    // One page at a time, and only after a first page.
    if (list_->atEnd() || list_->loading() || list_->page() < 1) {
        if (const auto& footer = tableView_->refreshFooter(); footer && !list_->atEnd())
            footer->endRefreshing();
        return;
    }
    list_->loadMore();
}

int SearchViewController::page() const {
    // The list counts the pages asked for: one that is still out, or the empty page that ended
    // the list, has not come.
    return list_->loadingMore() || list_->atEnd() ? list_->page() - 1 : list_->page();
}

void SearchViewController::listChanged(const common::PagedList::Change& change) {
    if (change.replaced) {
        if (const auto& footer = tableView_->refreshFooter()) footer->resetNoMoreData();
        fadeTips(list_->isEmpty() ? 1 : 0);
    }
    if (change.replaced || change.newRows > 0) tableView_->reloadData();
    common::endRefreshing(*tableView_, *list_);
    // Nothing after the last page: the footer says so and asks no more.
    if (list_->atEnd()) {
        if (const auto& footer = tableView_->refreshFooter()) footer->endRefreshingWithNoMoreData();
    }
}

void SearchViewController::listFailed(const common::PagedList::Failure& failure) {
    // A first page that did not come is told; a next page only logged (the list logs both).
    if (failure.firstPage && failure.error) common::showNetworkErrorToast(*failure.error);
    common::endRefreshing(*tableView_, *list_);
}

void SearchViewController::fadeTips(double alpha) {
    const auto tips = tipsView_;
    ui::Animation::animate(common::kFadeDuration, [tips, alpha] { tips->setAlpha(alpha); });
}

int SearchViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(list_->items().size());
}

std::optional<double> SearchViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                    const ui::IndexPath& path) {
    return rowHeightForType(
        readString(list_->items().value(path.row).toMap(), QStringLiteral("type")),
        RowColumn::Search, ui::Screen::main().width());
}

std::shared_ptr<ui::TableViewCell> SearchViewController::cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& path) {
    const Dict item = list_->items().value(path.row).toMap();
    // The news tab's rows; live events say "独家" where their date would be, tip-offs show none.
    const RowKind kind = rowKindFor(readString(item, QStringLiteral("type")));
    switch (kind) {
        case RowKind::Ad: {
            auto cell = dequeueRowCell<AdvertisementTableViewCell>(tableView, kind);
            cell->fill(item);
            return cell;
        }
        case RowKind::Gallery: {
            auto cell = dequeueRowCell<PhotosTableViewCell>(tableView, kind);
            cell->fill(item);
            return cell;
        }
        case RowKind::Photo: {
            auto cell = dequeueRowCell<YingXLTableViewCell>(tableView, kind);
            cell->fill(item);
            return cell;
        }
        case RowKind::Video: {
            const foundation::Array videos = foundation::readArray(item, QStringLiteral("videos"));
            auto cell = std::dynamic_pointer_cast<VideoScrollTableViewCell>(
                tableView.dequeueReusableCellWithIdentifier(cellIdentifier(kind)));
            // A reused row shows this row's videos, so a tile stands for the video it shows.
            if (cell && cell->scrollVideoView->imagesArray() != videos) cell->updateData(videos);
            if (!cell) cell = ui::make<VideoScrollTableViewCell>(videos, cellIdentifier(kind));
            cell->setBackgroundColor(kVideoRowBackground);
            cell->scrollVideoView->setDelegate(std::static_pointer_cast<ImageScrollViewDelegate>(
                std::static_pointer_cast<SearchViewController>(shared_from_this())));
            return cell;
        }
        case RowKind::Live:
        case RowKind::Clue: {
            auto cell = dequeueRowCell<NewsListTableViewCell>(tableView, kind);
            cell->fillTagged(
                item, kind == RowKind::Live ? std::optional(QStringLiteral("独家")) : std::nullopt);
            return cell;
        }
        default: {
            // Articles, and every other type ("top" included) as one without the video mark.
            auto cell = dequeueRowCell<NewsListTableViewCell>(tableView, RowKind::Article);
            cell->fillArticle(item, kind == RowKind::Article &&
                                        !readString(item, QStringLiteral("video")).isEmpty());
            return cell;
        }
    }
}

void SearchViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                   const ui::IndexPath& path) {
    tableView.deselectRowAtIndexPath(path, false);
    openRoute(rowRouteFor(list_->items().value(path.row).toMap(), RowColumn::Search), *this);
}

void SearchViewController::showMaterial(qint64, const Dict& data) {
    foundation::NotificationCenter::defaultCenter().post(common::notifications::kVideoPreview,
                                                         data);
}

}  // namespace news
