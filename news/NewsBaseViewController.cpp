/*
 * Shows one channel as a table of items, with a carousel, a search bar, a city button or a lottery
 * button where the channel has them. Rows come from `list_` and slides from a request of their
 * own; both end in the table, the carousel being handed to its row through RowParts. The first
 * page or its failure lifts the white cover, and a failure brings in the stored copies. A channel
 * switch goes through refreshTable(), which changes the channel fields before anything reads them.
 * Callbacks from the carousel, the strip and the search bar come back to the page as their
 * delegate.
 */
#include "news/NewsBaseViewController.h"

#include "common/ApiRequest.h"
#include "common/Guard.h"
#include "common/Helper.h"
#include "common/NotificationNames.h"
#include "common/PagedTableBinding.h"
#include "common/Router.h"
#include "common/Style.h"
#include "common/Toast.h"
#include "news/CityViewController.h"
#include "news/NewsListCells.h"
#include "news/SearchViewController.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ProcessClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace news {

using foundation::Array;
using foundation::Dict;
using foundation::readString;
using foundation::UserDefaults;

namespace {

// Both the height of the bar and the offset that scrolls it out of sight, as the bar is the
// table's header.
constexpr double kSearchBarHeight = 44;
// Sent as the city when none has been stored.
const QString kDefaultCity = QStringLiteral("济南");

// An empty key means the channel keeps no copy; it gives an empty array, as does a key with
// nothing stored.
Array storedArray(const QString& key) {
    if (key.isEmpty()) return {};
    return UserDefaults::standard().arrayForKey(key).value_or(Array{});
}

}  // namespace

// listOptions() reads `kind_` and `listCid_`, so the class has to declare both before `list_`.
NewsBaseViewController::NewsBaseViewController(ChannelKind kind, const QString& catid,
                                               const QString& title)
    : kind_(kind),
      listCid_(catid),
      aTitle_(title),
      list_(std::make_unique<common::PagedList>(listOptions())) {}

// The carousel is shared with the table's row and may outlive the page, so it is cut off and
// stopped here.
NewsBaseViewController::~NewsBaseViewController() {
    if (bannerView_) {
        bannerView_->setDelegate({});
        bannerView_->stopRolling();
    }
}

// Works once a shared pointer owns the page, so not from the constructor or destructor.
std::shared_ptr<NewsBaseViewController> NewsBaseViewController::self() {
    return std::static_pointer_cast<NewsBaseViewController>(shared_from_this());
}

bool NewsBaseViewController::isBannerChannel() const {
    // The qualifier is needed: inside the class the member of the same name hides the free
    // function.
    return news::isBannerChannel(kind_, listCid_);
}

// --- Building --------------------------------------------------------------------------------

void NewsBaseViewController::viewDidLoad() {
    // The table comes first, because initSearchBar() installs the bar as its header.
    initTableView();
    if (isHeadline()) initSearchBar();
    auto& center = foundation::NotificationCenter::defaultCenter();
    // The observers capture the page itself, so `lifetime_` has to end them no later than the
    // page.
    lifetime_ += center.observe(common::notifications::kHiddenSearch,
                                [this](const foundation::Notification&) { hideSearchBar(); });
    lifetime_ += center.observe(common::notifications::kLocalFresh,
                                [this](const foundation::Notification&) { loadNewData(); });
    if (isHeadline()) {
        lifetime_ += center.observe(common::notifications::kAddLuckDraw,
                                    [this](const foundation::Notification&) { addLuckDraw(); });
    }
}

void NewsBaseViewController::initTableView() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    const auto root = view();

    // A pushed page leaves 65 points free, other kinds 115: on a screen 667 points high the table
    // is 602 or 552.
    tableView_ =
        ui::make<ui::TableView>(QRectF(0, 0, W, kind_ == ChannelKind::Pushed ? H - 65 : H - 115));
    // The items and parts are functions, so the table meets the list and carousel as they are at
    // that moment; after setBanner() a reload is enough to bring in the new carousel. The delegate
    // pointer shares ownership with the page but points at its strip interface.
    rows_ = std::make_shared<ItemListSource>(
        *this, ItemListSource::Options{
                   .list = ItemList::Channel,
                   .items = [this]() -> const Array& { return list_->items(); },
                   .parts =
                       [this] {
                           return RowParts{std::shared_ptr<ImageScrollViewDelegate>(self(), this),
                                           bannerView_};
                       },
                   .animatedDeselect = false,
                   .tapped = {},
                   .scrolled =
                       [this] {
                           // Scrolling the rows puts the keyboard away. Channels other than the
                           // headlines have no bar, hence the check.
                           if (searchBar_ && searchBar_->isFirstResponder())
                               searchBar_->resignFirstResponder();
                       },
               });
    tableView_->setDataSource(rows_);
    tableView_->setDelegate(rows_);
    tableView_->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    tableView_->setAccessibilityIdentifier(QStringLiteral("newsList"));
    root->addSubview(tableView_);
    if (isHeadline()) addLuckDraw();
    auto footer = ui::make<ui::View>(QRectF(0, 0, W, 0));
    footer->setBackgroundColor(Qt::transparent);
    tableView_->setTableFooterView(footer);

    // A white cover with a placeholder picture hides the table until there is something to show.
    // It lets touches through and is faded rather than removed, so refreshTable() can bring it
    // back.
    overView_ = ui::make<ui::View>(QRectF(0, 0, W, H));
    overView_->setBackgroundColor(Qt::white);
    auto placeholder =
        ui::make<ui::ImageView>(QRectF(0, (H - 27 * W / 32) / 2 + 20, W, 9 * W / 16));
    placeholder->setImageNamed(QStringLiteral("zov_pic_slide"));
    overView_->addSubview(placeholder);
    overView_->setUserInteractionEnabled(false);
    root->addSubview(overView_);

    // The dimmed layer behind the keyboard, added last so that it lies over table and cover. It
    // starts transparent; a tap on it ends the search.
    searchView_ = ui::make<ui::View>(QRectF(0, 0, W, H));
    searchView_->setBackgroundColor(common::kDimOverlay);
    searchView_->setAlpha(0);
    searchView_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        [this](ui::GestureRecognizer&) { dismissKeyBoard(); }));
    root->addSubview(searchView_);

    // The binding is made last, as it needs both the table and the list. Its callbacks lead a new
    // page of rows to listChanged() and a failed request to listFailed().
    auto options = common::PagedTableBinding::pageOptions(this);
    options.changed = [this](const common::PagedList::Change& change) { listChanged(change); };
    options.failed = [this](const common::PagedList::Failure& failure) { listFailed(failure); };
    binding_ = std::make_unique<common::PagedTableBinding>(tableView_, *list_, options);
}

void NewsBaseViewController::initSearchBar() {
    const double W = ui::Screen::main().width();
    searchBar_ = ui::make<ui::SearchBar>(QRectF(0, 0, W, kSearchBarHeight));
    searchBar_->setPlaceholder(QStringLiteral("搜索"));
    searchBar_->setDelegate(std::shared_ptr<ui::SearchBarDelegate>(self(), this));
    common::Helper::changeSearchBar(*searchBar_,
                                    ui::namedImage(QStringLiteral("sorvik_search_bg")));
    // As the header, the bar scrolls with the rows, which is what lets an offset of 44 points hide
    // it.
    tableView_->setTableHeaderView(searchBar_);
}

void NewsBaseViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // Without a title the navigation bar and its items are left alone.
    if (aTitle_.isEmpty()) return;
    auto titleLabel = ui::make<ui::Label>(QRectF(0, 0, 100, 21));
    titleLabel->setFont(common::barTitleFont());
    titleLabel->setTextAlignment(Qt::AlignCenter);
    titleLabel->setTextColor(Qt::black);
    titleLabel->setText(aTitle_);
    navigationItem().titleView = titleLabel;
    // A pushed page shows the navigation bar while it is in front; viewWillDisappear() hides it
    // again under the same two conditions, so the two have to be changed together.
    if (kind_ == ChannelKind::Pushed) {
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
    if (kind_ == ChannelKind::Pushed && !aTitle_.isEmpty()) {
        if (ui::NavigationController* navigation = navigationController())
            navigation->setNavigationBarHidden(true, animated);
    }
    ui::ViewController::viewWillDisappear(animated);
}

// --- Loading ---------------------------------------------------------------------------------

common::PagedList::Options NewsBaseViewController::listOptions() const {
    // The channel id and offline key are copied in here. After a change of channel the options
    // have to be built again, as refreshTable() does.
    common::PagedList::Options options;
    options.path = QStringLiteral("article/list");
    options.parameters = {{QStringLiteral("catid"), listCid_}};
    // Only the first page names the city; later pages go by the channel alone.
    options.firstPageParameters = [] {
        // Looked up when this function runs, not when the options are built, so a city chosen in
        // between is used.
        QString city = UserDefaults::standard().stringForKey(QStringLiteral("CurrentCity"));
        if (city.isEmpty()) city = kDefaultCity;
        return Dict{{QStringLiteral("city"), city}};
    };
    // The footer never runs out: an empty page is asked for again by the next pull.
    options.endRule = common::PagedList::EndRule::RetryEmptyPage;
    options.moveRepeatedItems = true;
    // A banner channel starts with one made-up item of type "top", placed ahead of the fetched
    // ones.
    if (isBannerChannel())
        options.leadingItems = {Dict{{QStringLiteral("type"), QStringLiteral("top")}}};
    options.offlineKey = offlineListKey(kind_, listCid_);
    return options;
}

void NewsBaseViewController::listChanged(const common::PagedList::Change& change) {
    // A stored copy is shown by showOffLine, which places the table itself.
    if (change.offlineCopy || !change.replaced) return;
    // Moves the search bar out of sight above the first row. Appended pages returned earlier, so
    // loading more never makes the table jump.
    if (isHeadline()) tableView_->setContentOffset(QPointF(0, kSearchBarHeight), true);
    fadeCover();
    logFirstRows();
}

void NewsBaseViewController::logFirstRows() {
    // The first rows of the process are laid out at once (the next frame would) and the time
    // logged, which the start-up benchmark reads.
    static bool logged = false;
    // The flag is shared by all pages of the process. An empty list does not use it up, so the
    // line waits for real rows.
    if (logged || list_->isEmpty()) return;
    logged = true;
    // The layout has to be done before the cells in sight are counted in the log line.
    tableView_->layoutIfNeeded();
    foundation::logLine(QStringLiteral("news rows laid out after %1 ms (%2 rows in sight)")
                            .arg(foundation::processMilliseconds(), 0, 'f', 0)
                            .arg(tableView_->visibleCells().size()));
}

void NewsBaseViewController::listFailed(const common::PagedList::Failure& failure) {
    // When a later page fails, the rows already loaded stay as they are.
    if (!failure.firstPage) return;
    // The stored rows are put in place under the cover before it fades.
    showOffLine();
    fadeCover();
}

void NewsBaseViewController::loadNewData() {
    // The slides and rows are separate requests, so either can arrive first or fail alone.
    if (isBannerChannel()) addBanner();
    list_->refresh();
}

void NewsBaseViewController::loadMoreData() {
    list_->loadMore();
}

void NewsBaseViewController::showOffLine() {
    const QString bannerKey = offlineBannerKey(kind_, listCid_);
    if (!bannerKey.isEmpty()) {
        bannerArray_ = storedArray(bannerKey);
        // With no stored slides, a carousel already on show stays.
        if (!bannerArray_.isEmpty()) setBanner(bannerArray_);
    }
    // The stored rows stand in for none: rows already shown (pages beyond the first, or the
    // rows of the channel shown before a switch) are kept.
    if (list_->isEmpty()) list_->showOfflineCopy();
    // Comes after setBanner(), since the button is placed on the carousel and does nothing without
    // one.
    if (kind_ == ChannelKind::City) addCityButton();
    tableView_->reloadData();
    if (isHeadline()) {
        // listChanged() returns early for a stored copy, so the search bar has to be scrolled away
        // here, a tenth of a second after the reload.
        foundation::RunLoop::main().schedule(
            0.1, common::guard(this, [](NewsBaseViewController& page) { page.resetTable(); }));
    }
}

void NewsBaseViewController::addBanner() {
    // Copied so that the answer can be matched to its channel: if "a" was asked for and the page
    // now shows "b", the slides are dropped.
    const QString cid = listCid_;
    common::ApiRequest(foundation::HttpMethod::Get, QStringLiteral("slide"))
        .param(QStringLiteral("catid"), cid)
        .failureForm(common::FailureForm::LogOnly)
        // The slides are kept as the channel's offline banner even when the page has gone.
        .onSuccess(
            common::keep(this,
                         [cid](NewsBaseViewController& page, const QVariant& data, const Dict&) {
                             // Slides of the channel shown before a switch are not this one's.
                             if (page.listCid_ != cid) return;
                             const Array slides = data.toList();
                             // An empty answer keeps both the carousel on show and the stored
                             // slides.
                             if (slides.isEmpty()) return;
                             page.bannerArray_ = slides;
                             const QString key = offlineBannerKey(page.kind_, page.listCid_);
                             // Stored under the key that showOffLine() reads when the first page
                             // cannot be loaded.
                             if (!key.isEmpty()) UserDefaults::standard().setObject(slides, key);
                             // The order matters: the city button needs the new carousel, and the
                             // reload then gives that carousel to its row.
                             page.setBanner(slides);
                             if (page.kind_ == ChannelKind::City) page.addCityButton();
                             page.tableView_->reloadData();
                         }))
        .onRefused([](const QVariant&, const Dict&) {})
        .send();
}

void NewsBaseViewController::setBanner(const Array& slides) {
    // The carousel it replaces stops rolling and downloading.
    if (bannerView_) {
        // Stopped and cut off first, since a row may still hold the old carousel until the table
        // is reloaded.
        bannerView_->stopRolling();
        bannerView_->setDelegate({});
        bannerView_->removeFromSuperview();
    }
    const double W = ui::Screen::main().width();
    // 0.0625 * 9 is 9/16, so a width of 320 gives a height of 180, the height the carousel's
    // bottom strip is measured for.
    bannerView_ = ui::make<HMBannerView>(QRectF(0, 0, W, W * 0.0625 * 9), 0, slides);
    bannerView_->setRollingDelayTime(3.5);
    bannerView_->setDelegate(std::shared_ptr<HMBannerViewDelegate>(self(), this));
    bannerView_->setSquare(1);
    bannerView_->setPageControlStyle(2);
    bannerView_->showClose(false);
    bannerView_->setAccessibilityIdentifier(QStringLiteral("banner"));
    // Comes last: the delegate has to be in place to hear that the pictures have arrived, which is
    // what starts the rolling, and the delay has to be set by then.
    bannerView_->startDownloadImage();
}

void NewsBaseViewController::addCityButton() {
    if (!bannerView_) return;
    const double W = ui::Screen::main().width();
    // One button serves all carousels: it is made once and added to whichever is current. On a
    // screen 320 points wide it spans x = 214 to 310.
    if (!cityButton_) {
        cityButton_ = ui::make<ui::Button>(QRectF(W - 96 - 10, 10, 96, 36));
        cityButton_->setImage(QStringLiteral("zov_qhcs"));
        cityButton_->setAccessibilityIdentifier(QStringLiteral("changeCity"));
        cityButton_->addTarget([this](ui::Control&) { changeCity(); }, ui::Control::TouchUpInside);
    }
    bannerView_->addSubview(cityButton_);
}

void NewsBaseViewController::refreshTable(ChannelKind kind, const QString& cid) {
    // Covers the old channel's rows at once; listChanged() or listFailed() fades the cover when
    // the new channel has answered.
    overView_->setAlpha(1);
    // Both fields have to change before the next lines: listOptions() builds the path parameters
    // and offline key from them, and addBanner() remembers the id to check its answer against.
    kind_ = kind;
    listCid_ = cid;
    list_->setOptions(listOptions());
    binding_->restartRefresh();
    addBanner();
}

void NewsBaseViewController::fadeCover() {
    // Only the opacity changes; the cover keeps its place above the table for the next switch.
    ui::Animation::animate(common::kFadeDuration, [this] { overView_->setAlpha(0); });
}

// --- Actions ---------------------------------------------------------------------------------

void NewsBaseViewController::resetTable() {
    // Leaves the first row at the top edge, with the 44 points of the search bar above it.
    tableView_->setContentOffset(QPointF(0, kSearchBarHeight), true);
}

void NewsBaseViewController::scrollToTop() {
    // For the headlines the top is the first row rather than the search bar, so the offset is 44
    // there and 0 elsewhere.
    tableView_->setContentOffset(QPointF(0, isHeadline() ? kSearchBarHeight : 0), true);
}

void NewsBaseViewController::changeCity() {
    // The city page gets a navigation controller of its own, because it is presented over this
    // page and not pushed.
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
    // One fade serves both directions: 1 dims the page while a search is typed, 0 clears it.
    ui::Animation::animate(common::kFadeDuration, [this, alpha] { searchView_->setAlpha(alpha); });
}

void NewsBaseViewController::searchBarTextDidBeginEditing(ui::SearchBar&) {
    fadeDim(1);
}

void NewsBaseViewController::searchBarTextDidEndEditing(ui::SearchBar& bar) {
    // Ending the search in whatever way empties the bar, so old text is not met again.
    bar.setText(QString());
    bar.resignFirstResponder();
    fadeDim(0);
}

void NewsBaseViewController::searchBarSearchButtonClicked(ui::SearchBar& bar) {
    // Taken before the bar is cleared; giving up the keyboard can also end the editing, which
    // clears the text as well.
    const QString keyword = bar.text();
    bar.setText(QString());
    bar.resignFirstResponder();
    fadeDim(0);
    // An empty keyword closes the search without opening a page.
    if (!keyword.isEmpty())
        common::Router::instance().push(std::make_shared<SearchViewController>(keyword));
}

void NewsBaseViewController::dismissKeyBoard() {
    if (searchBar_) searchBar_->resignFirstResponder();
    fadeDim(0);
}

void NewsBaseViewController::hideSearchBar() {
    // The notification reaches pages without a search bar too; for them just the dimming is
    // cleared.
    if (searchBar_) {
        searchBar_->setText(QString());
        searchBar_->resignFirstResponder();
    }
    fadeDim(0);
}

void NewsBaseViewController::addLuckDraw() {
    // Shared by both outcomes, since a refusal can carry the status as well. It touches nothing of
    // the page.
    const auto remember = [](const Dict& envelope) {
        // An answer without "zovstatus" leaves the stored record as it was.
        if (!envelope.contains(QStringLiteral("zovstatus"))) return;
        UserDefaults::standard().setObject(
            Dict{{QStringLiteral("status"), readString(envelope, QStringLiteral("zovstatus"))}},
            QStringLiteral("ISRIZAZEZOZURIVI"));
    };
    common::ApiRequest(foundation::HttpMethod::Get, QStringLiteral("rock"))
        .failureForm(common::FailureForm::LogOnly)
        .onSuccess(common::keep(
            this,
            [remember](NewsBaseViewController& page, const QVariant& data, const Dict& envelope) {
                remember(envelope);
                // The whole envelope is kept, as gotoLuckDraw() later reads the lottery's start
                // and state from its "data".
                page.shakeDic_ = envelope;
                const int id =
                    static_cast<int>(foundation::readInteger(data.toMap(), QStringLiteral("id")));
                // Made on the first announcement and reused afterwards. On a 320 by 568 screen it
                // sits at x = 250, y = 383.
                if (!page.addLuckDrawButton_) {
                    const double W = ui::Screen::main().width();
                    const double H = ui::Screen::main().height();
                    auto button =
                        ui::make<ui::Button>(QRectF(W - 60 - 10, H - 50 - 60 - 75, 60, 60));
                    button->setBackgroundColor(Qt::transparent);
                    button->setImage(QStringLiteral("zov_shake_point"));
                    button->setAccessibilityIdentifier(QStringLiteral("luckDraw"));
                    button->addTarget(
                        common::guard(&page, [](NewsBaseViewController& owner,
                                                ui::Control&) { owner.gotoLuckDraw(); }),
                        ui::Control::TouchUpInside);
                    // Placed directly above the table, so the cover and the dimmed layer still lie
                    // over it.
                    page.view()->insertSubviewAbove(button, page.tableView_.get());
                    page.addLuckDrawButton_ = button;
                }
                // Every announcement names the lottery the button opens, not only the first.
                page.addLuckDrawButton_->setTag(id);
                // Brings the button back if an earlier refusal had hidden it.
                page.addLuckDrawButton_->setHidden(false);
            }))
        .onRefused(common::keep(
            this,
            [remember](NewsBaseViewController& page, const QVariant&, const Dict& envelope) {
                remember(envelope);
                // A refusal hides the button; if none was made yet there is nothing to do.
                if (page.addLuckDrawButton_) page.addLuckDrawButton_->setHidden(true);
            }))
        .send();
}

void NewsBaseViewController::gotoLuckDraw() {
    const Dict user =
        UserDefaults::standard().dictionaryForKey(common::kUserInfoKey).value_or(Dict{});
    // A stored user without an id counts as signed out: the login page opens and the tap ends
    // there, without going on to the lottery afterwards.
    if (readString(user, QStringLiteral("id")).isEmpty()) {
        common::Router::instance().loginPreview();
        return;
    }
    // The page the user asked from stays until the check has opened what it opens.
    common::LoginGateOptions options;
    options.failureForm = common::FailureForm::ToastWithoutLog;
    common::Router::instance().loginGate(
        common::keep(this,
                     [](NewsBaseViewController& page) {
                         // Read when the check is through, so an announcement that came in
                         // meanwhile is the one that counts.
                         const Dict lottery =
                             foundation::readDict(page.shakeDic_, QStringLiteral("data"));
                         const qint64 begin =
                             foundation::readInteger(lottery, QStringLiteral("begin"));
                         // A `begin` of 2 means over and 1 means running; any other value is
                         // treated as not started and shows the start text.
                         if (begin == 2) {
                             common::Router::instance().showNoStartShakeView(
                                 common::Router::ShakeStatus::Over, QString());
                         } else if (begin == 1) {
                             // The button's tag carries the lottery id set by the latest
                             // announcement; without a button 0 is passed.
                             common::Router::instance().showShakeView(QString::number(
                                 page.addLuckDrawButton_ ? page.addLuckDrawButton_->tag() : 0));
                         } else {
                             common::Router::instance().showNoStartShakeView(
                                 common::Router::ShakeStatus::NotStarted,
                                 readString(lottery, QStringLiteral("start")));
                         }
                     }),
        std::move(options));
}

// --- Strip and banner ------------------------------------------------------------------------

void NewsBaseViewController::showMaterial(qint64, const Dict& data) {
    common::Router::instance().videoPreview(data, common::Router::ContentPage::Item);
}

void NewsBaseViewController::imageCachedDidFinish(HMBannerView& bannerView) {
    // Rolling waits for the pictures, so the carousel does not advance on to placeholders. With a
    // single slide the call has no effect.
    bannerView.startRolling();
}

void NewsBaseViewController::didSelectImageView(HMBannerView&, qint64, const Dict& data) {
    // The slide's own record decides where the tap leads; its index is not needed.
    openRoute(routeForSlide(data), *this);
}

}  // namespace news
