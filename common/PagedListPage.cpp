/*
 * Puts a table over the PagedList the page owns. A pull on the header or a footer action comes
 * back through the binding to loadNewData or loadMoreData, the list asks the server, and its
 * answer makes the binding refresh the table, which then counts its rows from the list's items. No
 * second copy of the rows is kept here. Nothing loads until buildList has made the table and its
 * binding.
 */
#include "common/PagedListPage.h"

#include "common/Guard.h"
#include "common/PageBar.h"
#include "common/PagedTableBinding.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"

#include <vector>

namespace common {

PagedListPage::PagedListPage(PagedList::Options options)
    : list_(std::make_unique<PagedList>(std::move(options))) {}

PagedListPage::~PagedListPage() = default;

void PagedListPage::loadNewData() {
    list_->refresh();
}

void PagedListPage::loadMoreData() {
    list_->loadMore();
}

void PagedListPage::back() {
    if (ui::NavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

int PagedListPage::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(list_->items().size());
}

const foundation::Array& PagedListPage::items() const {
    return list_->items();
}

// The row is checked against the items as they are now, because a refresh may have shortened the
// list since the row was shown. With 3 items, rows 0 to 2 give an item, while -1 and 3 give none.
std::optional<foundation::Dict> PagedListPage::itemAt(int row) const {
    if (row < 0 || row >= list_->items().size()) return std::nullopt;
    return list_->items().at(row).toMap();
}

int PagedListPage::page() const {
    return list_->page();
}

void PagedListPage::buildList(const QRectF& tableFrame, const QRectF& tipsFrame,
                              const QString& tipsImage, const QString& identifier) {
    const auto self = shared_from_this();
    tableView_ = ui::make<ui::TableView>(tableFrame);
    // The aliasing constructor shares ownership with the page while pointing at one of its bases.
    // It rests on shared_from_this, so a shared_ptr must already hold the page, which rules out a
    // call from the constructor.
    tableView_->setDataSource(std::shared_ptr<ui::TableViewDataSource>(self, this));
    tableView_->setDelegate(std::shared_ptr<ui::TableViewDelegate>(self, this));
    tableView_->setAccessibilityIdentifier(identifier);
    view()->addSubview(tableView_);

    tipsView_ = ui::make<ui::ImageView>(tipsFrame);
    tipsView_->setImageNamed(tipsImage);
    tipsView_->setAlpha(0);
    tableView_->addSubview(tipsView_);

    tableView_->setTableFooterView(ui::make<ui::View>(QRectF()));

    // The header starts refreshing at once: the first page comes through it.
    auto options = PagedTableBinding::pageOptions(this);
    options.emptyTips = tipsView_;
    // Comes last because making the binding starts the refresh, so the table and the picture must
    // exist by then.
    binding_ = std::make_unique<PagedTableBinding>(tableView_, *list_, options);
}

void PagedListPage::setUpPushedBar(bool animated, const QString& title) {
    if (ui::NavigationController* navigation = navigationController()) {
        navigation->setNavigationBarHidden(false, animated);
        navigation->navigationBar().setTranslucent(false);
    }
    setBackBarButton(*this, guard(this, [](PagedListPage& page) { page.back(); }));
    setTitleLabel(*this, title);
}

void PagedListPage::confirmDelete(int row, std::function<void()> confirmed) {
    auto alert = std::make_shared<ui::AlertView>(
        QString(), QStringLiteral("确认删除"), std::weak_ptr<ui::AlertViewDelegate>(),
        QStringLiteral("取消"), std::vector<QString>{QStringLiteral("删除")});
    alert->setTag(row);
    // Index 1 is the delete button; any other index just closes the alert.
    alert->onDismiss = [confirmed = std::move(confirmed)](int index) {
        if (index == 1 && confirmed) confirmed();
    };
    alert->show();
}

}  // namespace common
