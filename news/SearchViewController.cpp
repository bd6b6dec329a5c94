/*
 * Joins a paged search request to a table. The constructor makes the list; viewDidLoad makes the
 * table, its row source and the empty-result picture, and last the binding that ties them to the
 * list. The row source reads the items through a callback, so the list stays their one owner. The
 * two load methods use the table without a check and so need a loaded view.
 */
#include "news/SearchViewController.h"

#include "common/Guard.h"
#include "common/NotificationNames.h"
#include "common/PagedTableBinding.h"
#include "common/Style.h"
#include "common/Toast.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshFooter.h"
#include "platform/ui/Screen.h"

namespace news {

using foundation::Dict;

SearchViewController::SearchViewController(const QString& keyword) : keyword_(keyword) {
    // The list is made here and not in viewDidLoad, so that dataArray(), page() and isAtEnd() can
    // be called before the view has loaded.
    common::PagedList::Options options;
    options.path = QStringLiteral("article/search");
    options.parameters = {{QStringLiteral("keyword"), keyword_}};
    options.endRule = common::PagedList::EndRule::EmptyPage;
    // The list itself shows no message; the `failed` handler set in viewDidLoad decides which
    // failures the user sees.
    options.failureForm = common::FailureForm::LogOnly;
    list_ = std::make_unique<common::PagedList>(options);
}

// The table is shared and may outlive this page, while the row source's callbacks hold a bare
// `this`. Taking the source off the table first keeps it from calling into a destroyed page. The
// table is null when the view never loaded.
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
    // The news tab's rows; live events say "独家" where their date would be, tip-offs show none.
    rows_ = std::make_shared<ItemListSource>(
        *this, ItemListSource::Options{
                   .list = ItemList::Search,
                   .items = [this]() -> const foundation::Array& { return list_->items(); },
                   .parts =
                       [this] {
                           // RowParts stores the delegate as a weak pointer, so the parts do not
                           // keep the page alive. The search list has no banner to give, hence the
                           // null.
                           return RowParts{std::static_pointer_cast<ImageScrollViewDelegate>(
                                               common::strongOf(this)),
                                           nullptr};
                       },
                   .animatedDeselect = false,
                   .tapped = {},
                   .scrolled = {},
               });
    tableView_->setDataSource(rows_);
    tableView_->setDelegate(rows_);
    view()->addSubview(tableView_);

    // The picture is a child of the table, so its position counts from the table's top, below the
    // bar. On a 320 by 568 screen it stands at x = 80, y = (568 - 101 - 64) / 2 = 201.5.
    tipsView_ =
        ui::make<ui::ImageView>(QRectF((width - 160) / 2, (height - 101 - 64) / 2, 160, 101));
    tipsView_->setImageNamed(QStringLiteral("nosearch"));
    tipsView_->setBackgroundColor(QColor());
    // Invisible from the start; the binding receives it below as the view for an empty result.
    tipsView_->setAlpha(0);
    tableView_->addSubview(tipsView_);

    auto footerView = ui::make<ui::View>(QRectF());
    footerView->setBackgroundColor(QColor());
    tableView_->setTableFooterView(footerView);

    auto options = common::PagedTableBinding::pageOptions(this);
    options.emptyTips = tipsView_;
    // A first page that did not come is told; a next page only logged (the list logs both).
    options.failed = [](const common::PagedList::Failure& failure) {
        // A failure that carries no error shows nothing, since there would be nothing to
        // dereference.
        if (failure.firstPage && failure.error) common::showNetworkErrorToast(*failure.error);
    };
    // The binding is given the list by reference. It is declared after `list_` in the class and is
    // therefore destroyed before it; keep that order.
    binding_ = std::make_unique<common::PagedTableBinding>(tableView_, *list_, options);
}

void SearchViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (ui::NavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(false, animated);
    // Runs at each appearance; the new button and title replace the earlier ones in the navigation
    // item.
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
    backButton->addTarget(
        common::guard(this, [](SearchViewController& page, ui::Control&) { page.back(); }),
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
    // Lets the method show the bar by itself when called from elsewhere than viewWillAppear.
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
        // A pull that asks for nothing must still end the footer's refreshing state. At the end of
        // the list the footer is left as it is.
        if (const auto& footer = tableView_->refreshFooter(); footer && !list_->atEnd())
            footer->endRefreshing();
        return;
    }
    list_->loadMore();
}

// With pages 1 and 2 in and page 3 asked, the list counts 3 and this returns 2; it returns 3 once
// the results come, but stays at 2 if page 3 is empty and ends the list.
int SearchViewController::page() const {
    // The list counts the pages asked for: one that is still out, or the empty page that ended
    // the list, has not come.
    return list_->loadingMore() || list_->atEnd() ? list_->page() - 1 : list_->page();
}

// The tile's index is dropped: observers get only the item.
void SearchViewController::showMaterial(qint64, const Dict& data) {
    foundation::NotificationCenter::defaultCenter().post(common::notifications::kVideoPreview,
                                                         data);
}

}  // namespace news
