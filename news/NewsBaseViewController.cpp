#include "news/NewsBaseViewController.h"

#include "common/ApiRequest.h"
#include "common/Helper.h"
#include "common/MJChiBaoZiHeader.h"
#include "common/NotificationNames.h"
#include "common/PagedList.h"
#include "common/Router.h"
#include "common/Toast.h"
#include "news/CityViewController.h"
#include "news/NewsListCells.h"
#include "news/NewsStyle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshFooter.h"
#include "platform/ui/Screen.h"

namespace news {

using foundation::Array;
using foundation::Dict;
using foundation::readString;
using foundation::UserDefaults;

namespace {

constexpr double kSearchBarHeight = 44;
const QString kDefaultCity = QStringLiteral("济南");

Array storedArray(const QString& key) {
    if (key.isEmpty()) return {};
    return UserDefaults::standard().arrayForKey(key).value_or(Array{});
}

}  // namespace

NewsBaseViewController::NewsBaseViewController(const QString& type, const QString& catid,
                                               const QString& title)
    : artType_(type),
      listCid_(catid),
      aTitle_(title),
      list_(std::make_unique<common::PagedList>(listOptions())) {
    list_->setChanged([this](const common::PagedList::Change& change) { listChanged(change); });
    list_->setFailed([this](const common::PagedList::Failure& failure) { listFailed(failure); });
}

NewsBaseViewController::~NewsBaseViewController() {
    if (bannerView_) {
        bannerView_->setDelegate({});
        bannerView_->stopRolling();
    }
}

std::shared_ptr<NewsBaseViewController> NewsBaseViewController::self() {
    return std::static_pointer_cast<NewsBaseViewController>(shared_from_this());
}

bool NewsBaseViewController::isBannerChannel() const {
    return news::isBannerChannel(artType_, listCid_);
}

// --- Building --------------------------------------------------------------------------------

void NewsBaseViewController::viewDidLoad() {
    initTableView();
    if (isHeadline()) initSearchBar();
    auto& center = foundation::NotificationCenter::defaultCenter();
    const std::shared_ptr<NewsBaseViewController> page = self();
    const std::weak_ptr<NewsBaseViewController> weak = page;
    // Observers belong to the page and end with it.
    center.addObserver(page, common::notifications::kHiddenSearch,
                       [weak](const foundation::Notification&) {
                           if (const auto strong = weak.lock()) strong->hideSearchBar();
                       });
    center.addObserver(page, common::notifications::kLocalFresh,
                       [weak](const foundation::Notification&) {
                           if (const auto strong = weak.lock()) strong->loadNewData();
                       });
    if (isHeadline()) {
        center.addObserver(page, common::notifications::kAddLuckDraw,
                           [weak](const foundation::Notification&) {
                               if (const auto strong = weak.lock()) strong->addLuckDraw();
                           });
    }
}

void NewsBaseViewController::initTableView() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    const auto page = self();
    const auto root = view();

    tableView_ = ui::make<ui::TableView>(
        QRectF(0, 0, W, artType_ == QStringLiteral("my") ? H - 65 : H - 115));
    tableView_->setDataSource(std::shared_ptr<ui::TableViewDataSource>(page, this));
    tableView_->setDelegate(std::shared_ptr<ui::TableViewDelegate>(page, this));
    tableView_->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    tableView_->setAccessibilityIdentifier(QStringLiteral("newsList"));
    root->addSubview(tableView_);
    if (isHeadline()) addLuckDraw();
    auto footer = ui::make<ui::View>(QRectF(0, 0, W, 0));
    footer->setBackgroundColor(Qt::transparent);
    tableView_->setTableFooterView(footer);

    overView_ = ui::make<ui::View>(QRectF(0, 0, W, H));
    overView_->setBackgroundColor(Qt::white);
    auto placeholder =
        ui::make<ui::ImageView>(QRectF(0, (H - 27 * W / 32) / 2 + 20, W, 9 * W / 16));
    placeholder->setImageNamed(QStringLiteral("zov_pic_slide"));
    overView_->addSubview(placeholder);
    overView_->setUserInteractionEnabled(false);
    root->addSubview(overView_);

    searchView_ = ui::make<ui::View>(QRectF(0, 0, W, H));
    searchView_->setBackgroundColor(common::kDimOverlay);
    searchView_->setAlpha(0);
    searchView_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        [this](ui::GestureRecognizer&) { dismissKeyBoard(); }));
    root->addSubview(searchView_);

    const std::weak_ptr<NewsBaseViewController> weak = page;
    auto header = std::make_shared<common::MJChiBaoZiHeader>([weak] {
        if (const auto strong = weak.lock()) strong->loadNewData();
    });
    tableView_->setRefreshHeader(header);
    header->beginRefreshing();
    tableView_->setRefreshFooter(std::make_shared<ui::RefreshFooter>([weak] {
        if (const auto strong = weak.lock()) strong->loadMoreData();
    }));
}

void NewsBaseViewController::initSearchBar() {
    const double W = ui::Screen::main().width();
    searchBar_ = ui::make<ui::SearchBar>(QRectF(0, 0, W, kSearchBarHeight));
    searchBar_->setPlaceholder(QStringLiteral("搜索"));
    searchBar_->setDelegate(std::shared_ptr<ui::SearchBarDelegate>(self(), this));
    common::Helper::changeSearchBar(*searchBar_,
                                    ui::namedImage(QStringLiteral("sorvik_search_bg")));
    tableView_->setTableHeaderView(searchBar_);
}

void NewsBaseViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    if (aTitle_.isEmpty()) return;
    auto titleLabel = ui::make<ui::Label>(QRectF(0, 0, 100, 21));
    titleLabel->setFont(common::barTitleFont());
    titleLabel->setTextAlignment(Qt::AlignCenter);
    titleLabel->setTextColor(Qt::black);
    titleLabel->setText(aTitle_);
    navigationItem().titleView = titleLabel;
    if (artType_ == QStringLiteral("my")) {
        if (ui::NavigationController* navigation = navigationController())
            navigation->setNavigationBarHidden(false, animated);
    }
    auto backButton = ui::make<ui::Button>(QRectF(0, 0, 45, 45));
    backButton->setImage(QStringLiteral("zov_bt_back1_a"));
    backButton->setImage(QStringLiteral("zov_bt_back1_b"), ui::Control::Highlighted);
    backButton->addTarget([this](ui::Control&) { back(); }, ui::Control::TouchUpInside);
    navigationItem().leftItems = {backButton};
}

void NewsBaseViewController::viewWillDisappear(bool animated) {
    if (artType_ == QStringLiteral("my") && !aTitle_.isEmpty()) {
        if (ui::NavigationController* navigation = navigationController())
            navigation->setNavigationBarHidden(true, animated);
    }
    ui::ViewController::viewWillDisappear(animated);
}

// --- Loading ---------------------------------------------------------------------------------

common::PagedList::Options NewsBaseViewController::listOptions() const {
    common::PagedList::Options options;
    options.path = QStringLiteral("article/list");
    options.parameters = {{QStringLiteral("catid"), listCid_}};
    // Only the first page names the city; later pages go by the channel alone.
    options.firstPageParameters = [] {
        QString city = UserDefaults::standard().stringForKey(QStringLiteral("CurrentCity"));
        if (city.isEmpty()) city = kDefaultCity;
        return Dict{{QStringLiteral("city"), city}};
    };
    // The footer never runs out: an empty page is asked for again by the next pull.
    options.endRule = common::PagedList::EndRule::RetryEmptyPage;
    options.moveRepeatedItems = true;
    if (isBannerChannel())
        options.leadingItems = {Dict{{QStringLiteral("type"), QStringLiteral("top")}}};
    options.offlineKey = offlineListKey(artType_, listCid_);
    return options;
}

void NewsBaseViewController::listChanged(const common::PagedList::Change& change) {
    if (!list_->loadingMore()) endFooterRefreshing();
    // A stored copy is shown by showOffLine, which reloads the table itself.
    if (change.offlineCopy) return;
    tableView_->reloadData();
    if (!change.replaced) return;
    endHeaderRefreshing();
    if (isHeadline()) tableView_->setContentOffset(QPointF(0, kSearchBarHeight), true);
    fadeCover();
}

void NewsBaseViewController::listFailed(const common::PagedList::Failure& failure) {
    if (!list_->loadingMore()) endFooterRefreshing();
    if (!failure.firstPage) return;
    showOffLine();
    fadeCover();
    endHeaderRefreshing();
}

void NewsBaseViewController::loadNewData() {
    if (isBannerChannel()) addBanner();
    list_->refresh();
}

void NewsBaseViewController::loadMoreData() {
    list_->loadMore();
}

void NewsBaseViewController::showOffLine() {
    const QString bannerKey = offlineBannerKey(artType_, listCid_);
    if (!bannerKey.isEmpty()) {
        bannerArray_ = storedArray(bannerKey);
        if (!bannerArray_.isEmpty()) setBanner(bannerArray_);
    }
    // The stored rows stand in for none: rows already shown (pages beyond the first, or the
    // rows of the channel shown before a switch) are kept.
    if (list_->isEmpty()) list_->showOfflineCopy();
    if (artType_ == QStringLiteral("city")) addCityButton();
    tableView_->reloadData();
    if (isHeadline()) {
        const std::weak_ptr<NewsBaseViewController> weak = self();
        foundation::RunLoop::main().schedule(0.1, [weak] {
            if (const auto strong = weak.lock()) strong->resetTable();
        });
    }
}

void NewsBaseViewController::addBanner() {
    const auto page = self();
    const QString cid = listCid_;
    common::ApiRequest(foundation::HttpMethod::Get, QStringLiteral("slide"))
        .param(QStringLiteral("catid"), cid)
        .failureForm(common::FailureForm::LogOnly)
        .onSuccess([page, cid](const QVariant& data, const Dict&) {
            // Slides of the channel the page showed before a switch are not this channel's.
            if (page->listCid_ != cid) return;
            const Array slides = data.toList();
            if (slides.isEmpty()) return;
            page->bannerArray_ = slides;
            const QString key = offlineBannerKey(page->artType_, page->listCid_);
            if (!key.isEmpty()) UserDefaults::standard().setObject(slides, key);
            page->setBanner(slides);
            if (page->artType_ == QStringLiteral("city")) page->addCityButton();
            page->tableView_->reloadData();
        })
        .onRefused([](const QVariant&, const Dict&) {})
        .send();
}

void NewsBaseViewController::setBanner(const Array& slides) {
    // The carousel it replaces stops rolling and downloading.
    if (bannerView_) {
        bannerView_->stopRolling();
        bannerView_->setDelegate({});
        bannerView_->removeFromSuperview();
    }
    const double W = ui::Screen::main().width();
    bannerView_ = ui::make<HMBannerView>(QRectF(0, 0, W, W * 0.0625 * 9), 0, slides);
    bannerView_->setRollingDelayTime(3.5);
    bannerView_->setDelegate(std::shared_ptr<HMBannerViewDelegate>(self(), this));
    bannerView_->setSquare(1);
    bannerView_->setPageControlStyle(2);
    bannerView_->showClose(false);
    bannerView_->setAccessibilityIdentifier(QStringLiteral("banner"));
    bannerView_->startDownloadImage();
}

void NewsBaseViewController::addCityButton() {
    if (!bannerView_) return;
    const double W = ui::Screen::main().width();
    if (!cityButton_) {
        cityButton_ = ui::make<ui::Button>(QRectF(W - 96 - 10, 10, 96, 36));
        cityButton_->setImage(QStringLiteral("zov_qhcs"));
        cityButton_->setAccessibilityIdentifier(QStringLiteral("changeCity"));
        cityButton_->addTarget([this](ui::Control&) { changeCity(); }, ui::Control::TouchUpInside);
    }
    bannerView_->addSubview(cityButton_);
}

void NewsBaseViewController::refreshTable(const QString& type, const QString& cid) {
    overView_->setAlpha(1);
    artType_ = type;
    listCid_ = cid;
    list_->setOptions(listOptions());
    const std::weak_ptr<NewsBaseViewController> weak = self();
    auto header = std::make_shared<common::MJChiBaoZiHeader>([weak] {
        if (const auto strong = weak.lock()) strong->loadNewData();
    });
    tableView_->setRefreshHeader(header);
    header->beginRefreshing();
    addBanner();
}

void NewsBaseViewController::fadeCover() {
    ui::Animation::animate(common::kFadeDuration, [this] { overView_->setAlpha(0); });
}

void NewsBaseViewController::endHeaderRefreshing() {
    if (const auto& header = tableView_->refreshHeader()) header->endRefreshing();
}

void NewsBaseViewController::endFooterRefreshing() {
    if (const auto& footer = tableView_->refreshFooter()) footer->endRefreshing();
}

// --- Actions ---------------------------------------------------------------------------------

void NewsBaseViewController::resetTable() {
    tableView_->setContentOffset(QPointF(0, kSearchBarHeight), true);
}

void NewsBaseViewController::scrollToTop() {
    tableView_->setContentOffset(QPointF(0, isHeadline() ? kSearchBarHeight : 0), true);
}

void NewsBaseViewController::changeCity() {
    auto navigation =
        std::make_shared<ui::NavigationController>(std::make_shared<CityViewController>());
    presentViewController(navigation, true);
}

void NewsBaseViewController::back() {
    if (ui::NavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

// --- Search bar and lottery ------------------------------------------------------------------

void NewsBaseViewController::fadeDim(double alpha) {
    ui::Animation::animate(common::kFadeDuration, [this, alpha] { searchView_->setAlpha(alpha); });
}

void NewsBaseViewController::searchBarTextDidBeginEditing(ui::SearchBar&) {
    fadeDim(1);
}

void NewsBaseViewController::searchBarTextDidEndEditing(ui::SearchBar& bar) {
    bar.setText(QString());
    bar.resignFirstResponder();
    fadeDim(0);
}

void NewsBaseViewController::searchBarSearchButtonClicked(ui::SearchBar& bar) {
    const QString keyword = bar.text();
    bar.setText(QString());
    bar.resignFirstResponder();
    fadeDim(0);
    if (!keyword.isEmpty()) common::Router::instance().searchPreview(keyword);
}

void NewsBaseViewController::scrollViewDidScroll(ui::ScrollView&) {
    if (searchBar_ && searchBar_->isFirstResponder()) searchBar_->resignFirstResponder();
}

void NewsBaseViewController::dismissKeyBoard() {
    if (searchBar_) searchBar_->resignFirstResponder();
    fadeDim(0);
}

void NewsBaseViewController::hideSearchBar() {
    if (searchBar_) {
        searchBar_->setText(QString());
        searchBar_->resignFirstResponder();
    }
    fadeDim(0);
}

void NewsBaseViewController::addLuckDraw() {
    const auto page = self();
    const auto remember = [](const Dict& envelope) {
        // An answer without "zovstatus" leaves the stored record as it was.
        if (!envelope.contains(QStringLiteral("zovstatus"))) return;
        UserDefaults::standard().setObject(
            Dict{{QStringLiteral("status"), readString(envelope, QStringLiteral("zovstatus"))}},
            QStringLiteral("ISRIZAZEZOZURIVI"));
    };
    common::ApiRequest(foundation::HttpMethod::Get, QStringLiteral("rock"))
        .failureForm(common::FailureForm::LogOnly)
        .onSuccess([page, remember](const QVariant& data, const Dict& envelope) {
            remember(envelope);
            page->shakeDic_ = envelope;
            const int id =
                static_cast<int>(foundation::readInteger(data.toMap(), QStringLiteral("id")));
            if (!page->addLuckDrawButton_) {
                const double W = ui::Screen::main().width();
                const double H = ui::Screen::main().height();
                auto button = ui::make<ui::Button>(QRectF(W - 60 - 10, H - 50 - 60 - 75, 60, 60));
                button->setBackgroundColor(Qt::transparent);
                button->setImage(QStringLiteral("zov_shake_point"));
                button->setAccessibilityIdentifier(QStringLiteral("luckDraw"));
                const std::weak_ptr<NewsBaseViewController> weak = page;
                button->addTarget(
                    [weak](ui::Control&) {
                        if (const auto strong = weak.lock()) strong->gotoLuckDraw();
                    },
                    ui::Control::TouchUpInside);
                page->view()->insertSubviewAbove(button, page->tableView_.get());
                page->addLuckDrawButton_ = button;
            }
            // Every announcement names the lottery the button opens, not only the first.
            page->addLuckDrawButton_->setTag(id);
            page->addLuckDrawButton_->setHidden(false);
        })
        .onRefused([page, remember](const QVariant&, const Dict& envelope) {
            remember(envelope);
            if (page->addLuckDrawButton_) page->addLuckDrawButton_->setHidden(true);
        })
        .send();
}

void NewsBaseViewController::gotoLuckDraw() {
    const Dict user =
        UserDefaults::standard().dictionaryForKey(common::kUserInfoKey).value_or(Dict{});
    if (readString(user, QStringLiteral("id")).isEmpty()) {
        common::Router::instance().loginPreview();
        return;
    }
    const auto page = self();
    common::ApiRequest(foundation::HttpMethod::Get, QStringLiteral("user/checkhash"))
        .hashAsParameter()
        .keepStoredToken()
        .failureForm(common::FailureForm::ToastWithoutLog)
        .onSuccess([page](const QVariant&, const Dict&) {
            const Dict lottery = foundation::readDict(page->shakeDic_, QStringLiteral("data"));
            const qint64 begin = foundation::readInteger(lottery, QStringLiteral("begin"));
            if (begin == 2) {
                common::Router::instance().showNoStartShakeView(QStringLiteral("timeover1"),
                                                                QString());
            } else if (begin == 1) {
                common::Router::instance().showShakeView(QString::number(
                    page->addLuckDrawButton_ ? page->addLuckDrawButton_->tag() : 0));
            } else {
                common::Router::instance().showNoStartShakeView(
                    QStringLiteral("nostart"), readString(lottery, QStringLiteral("start")));
            }
        })
        .onRefused([](const QVariant&, const Dict&) { common::Router::instance().loginPreview(); })
        .send();
}

// --- Table -----------------------------------------------------------------------------------

int NewsBaseViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(list_->items().size());
}

std::optional<double> NewsBaseViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                      const ui::IndexPath& path) {
    const Dict item = list_->items().value(path.row).toMap();
    return rowHeight(rowKindFor(readString(item, QStringLiteral("type"))),
                     ui::Screen::main().width());
}

std::shared_ptr<ui::TableViewCell> NewsBaseViewController::cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& path) {
    const Dict item = list_->items().value(path.row).toMap();
    const RowKind kind = rowKindFor(readString(item, QStringLiteral("type")));
    auto reused = tableView.dequeueReusableCellWithIdentifier(cellIdentifier(kind));
    switch (kind) {
        case RowKind::Ad: {
            auto cell = reused ? std::static_pointer_cast<AdvertisementTableViewCell>(reused)
                               : ui::make<AdvertisementTableViewCell>();
            cell->fill(item);
            return cell;
        }
        case RowKind::Gallery: {
            auto cell = reused ? std::static_pointer_cast<PhotosTableViewCell>(reused)
                               : ui::make<PhotosTableViewCell>();
            cell->fill(item);
            return cell;
        }
        case RowKind::Video: {
            const Array videos = foundation::readArray(item, QStringLiteral("videos"));
            std::shared_ptr<VideoScrollTableViewCell> cell;
            if (reused) {
                // A reused row shows this row's videos, so a tile opens the video it shows.
                cell = std::static_pointer_cast<VideoScrollTableViewCell>(reused);
                if (cell->scrollVideoView->imagesArray() != videos) cell->updateData(videos);
            } else {
                cell = ui::make<VideoScrollTableViewCell>(videos, cellIdentifier(kind));
            }
            cell->setBackgroundColor(kVideoRowBackground);
            cell->scrollVideoView->setDelegate(
                std::shared_ptr<ImageScrollViewDelegate>(self(), this));
            return cell;
        }
        case RowKind::Top: {
            auto cell = reused ? std::static_pointer_cast<TopScrollTableViewCell>(reused)
                               : ui::make<TopScrollTableViewCell>();
            cell->showBanner(bannerView_);
            return cell;
        }
        case RowKind::Photo: {
            auto cell = reused ? std::static_pointer_cast<YingXLTableViewCell>(reused)
                               : ui::make<YingXLTableViewCell>();
            cell->fill(item);
            return cell;
        }
        default: {
            auto cell = reused ? std::static_pointer_cast<NewsListTableViewCell>(reused)
                               : ui::make<NewsListTableViewCell>();
            cell->fill(item);
            return cell;
        }
    }
}

void NewsBaseViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                     const ui::IndexPath& path) {
    tableView.deselectRowAtIndexPath(path, false);
    route(routeForItem(list_->items().value(path.row).toMap()));
}

void NewsBaseViewController::route(const Route& target) {
    switch (target.kind) {
        case Route::Kind::Detail:
            common::Router::instance().newsDetail(target.target, QStringLiteral("0"));
            break;
        case Route::Kind::Gallery:
            galleryFetch(target.id);
            break;
        case Route::Kind::Live:
            common::Router::instance().liveDetailPreview(target.id, target.image, target.target);
            break;
        case Route::Kind::None:
            break;
    }
}

void NewsBaseViewController::galleryFetch(const QString& id) {
    common::ApiRequest(foundation::HttpMethod::Get, QStringLiteral("article"))
        .param(QStringLiteral("id"), id)
        .param(QStringLiteral("catid"), QStringLiteral("0"))
        .hashAsParameter()
        .onSuccess([](const QVariant&, const Dict& envelope) {
            common::Router::instance().picturePreview(envelope, QStringLiteral("list"));
        })
        .send();
}

void NewsBaseViewController::showMaterial(qint64, const Dict& data) {
    common::Router::instance().videoPreview(data, QStringLiteral("0"));
}

void NewsBaseViewController::imageCachedDidFinish(HMBannerView& bannerView) {
    bannerView.startRolling();
}

void NewsBaseViewController::didSelectImageView(HMBannerView&, qint64, const Dict& data) {
    route(routeForSlide(data));
}

}  // namespace news
