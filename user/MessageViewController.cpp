#include "user/MessageViewController.h"

#include "common/ApiRequest.h"
#include "common/Guard.h"
#include "common/MJChiBaoZiHeader.h"
#include "common/PageBar.h"
#include "common/PagedList.h"
#include "common/PagedListRefresh.h"
#include "platform/foundation/Escaping.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshFooter.h"
#include "platform/ui/Screen.h"
#include "user/MessageTableViewCell.h"
#include "user/UserStyle.h"

namespace user {

using foundation::Array;
using foundation::Dict;
using foundation::readString;

namespace {

/// The messages, page by page: "data" holds an object whose "data" is the page's messages. An
/// empty page does not end the list.
common::PagedList::Options messageListOptions() {
    common::PagedList::Options options;
    options.path = QStringLiteral("msg");
    options.hash = common::HashPlacement::Path;
    options.endRule = common::PagedList::EndRule::Never;
    options.parse = [](const QVariant& data, const Dict&) {
        return foundation::readArray(data.toMap(), QStringLiteral("data"));
    };
    return options;
}

/// "msg?id=<id>": the message's id in the path, escaped; the session token follows it.
QString messagePath(const QString& id) {
    return QStringLiteral("msg?id=") + foundation::formEscape(id);
}

}  // namespace

MessageViewController::MessageViewController()
    : list_(std::make_unique<common::PagedList>(messageListOptions())) {}

MessageViewController::~MessageViewController() = default;

const Array& MessageViewController::items() const {
    return list_->items();
}

int MessageViewController::page() const {
    return list_->page();
}

void MessageViewController::viewDidLoad() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    const auto page = std::static_pointer_cast<MessageViewController>(shared_from_this());
    view()->setBackgroundColor(common::kPaperBackground);

    tableView_ = ui::make<ui::TableView>(QRectF(10, 0, W - 20, H - 65));
    tableView_->setBackgroundColor(common::kPaperBackground);
    tableView_->setDataSource(std::shared_ptr<ui::TableViewDataSource>(page, this));
    tableView_->setDelegate(std::shared_ptr<ui::TableViewDelegate>(page, this));
    tableView_->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    tableView_->showsVerticalScrollIndicator = false;
    tableView_->setAccessibilityIdentifier(QStringLiteral("messages"));
    view()->addSubview(tableView_);

    tipsView_ = ui::make<ui::ImageView>(QRectF((W - 160) / 2 - 10, (H - 101 - 64) / 2, 160, 101));
    tipsView_->setImageNamed(QStringLiteral("zov_none_myxx"));
    tipsView_->setAlpha(0);
    tableView_->addSubview(tipsView_);

    tableView_->setTableFooterView(ui::make<ui::View>(QRectF()));

    list_->setChanged([this](const common::PagedList::Change& change) {
        if (change.replaced) fadeTips(change.newRows == 0 ? 1 : 0);
        if (change.replaced || change.newRows > 0) tableView_->reloadData();
        endRefreshing();
    });
    list_->setFailed([this](const common::PagedList::Failure&) { endRefreshing(); });

    const std::weak_ptr<MessageViewController> weak = page;
    auto header = std::make_shared<common::MJChiBaoZiHeader>([weak] {
        if (const auto strong = weak.lock()) strong->loadNewData();
    });
    tableView_->setRefreshHeader(header);
    header->beginRefreshing();
    tableView_->setRefreshFooter(std::make_shared<ui::RefreshFooter>([weak] {
        if (const auto strong = weak.lock()) strong->loadMoreData();
    }));
}

void MessageViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    setUpTopBar(animated);
}

void MessageViewController::setUpTopBar(bool animated) {
    if (ui::NavigationController* navigation = navigationController()) {
        navigation->setNavigationBarHidden(false, animated);
        navigation->navigationBar().setTranslucent(false);
    }
    common::setBackBarButton(*this, [this] { back(); });
    common::setTitleLabel(*this, QStringLiteral("我的消息"));
}

void MessageViewController::back() {
    if (ui::NavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

// --- Loading ----------------------------------------------------------------------------------

void MessageViewController::loadNewData() {
    list_->refresh();
}

void MessageViewController::loadMoreData() {
    list_->loadMore();
}

void MessageViewController::endRefreshing() {
    if (tableView_) common::endRefreshing(*tableView_, *list_);
}

void MessageViewController::fadeTips(double alpha) {
    ui::Animation::animate(common::kFadeDuration, [this, alpha] { tipsView_->setAlpha(alpha); });
}

// --- Table --------------------------------------------------------------------------------------

int MessageViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(list_->items().size());
}

std::optional<double> MessageViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                     const ui::IndexPath&) {
    return kRowHeight;
}

std::shared_ptr<ui::TableViewCell> MessageViewController::cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& path) {
    auto cell = std::dynamic_pointer_cast<MessageTableViewCell>(
        tableView.dequeueReusableCellWithIdentifier(MessageTableViewCell::kIdentifier));
    if (!cell) cell = ui::make<MessageTableViewCell>();
    const Dict message = list_->items().value(path.row).toMap();
    cell->title()->setText(readString(message, QStringLiteral("msg")));
    cell->date()->setText(readString(message, QStringLiteral("date")));
    // A missing "isread" is an unread message.
    const bool read = foundation::readInteger(message, QStringLiteral("isread")) != 0;
    cell->title()->setTextColor(read ? common::kMutedText : common::kDarkText);
    cell->deleteButton()->setTag(path.row);
    // The button deletes the message the row shows now, whatever row it stands in later.
    cell->onDelete = common::guard(this, [message, row = path.row](MessageViewController& page) {
        page.deleteMessage(message, row);
    });
    return cell;
}

void MessageViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) {
    if (path.row < 0 || path.row >= list_->items().size()) return;
    const QString id = readString(list_->items().at(path.row).toMap(), QStringLiteral("id"));
    common::ApiRequest(foundation::HttpMethod::Put, messagePath(id))
        .hashInPath()
        .failureForm(common::FailureForm::Silent)
        .onSuccess(common::keep(this, [](MessageViewController& page, const QVariant&,
                                         const Dict&) { page.loadNewData(); }))
        .send();
}

// --- Deleting -----------------------------------------------------------------------------------

void MessageViewController::deleteMessage(const Dict& message, int row) {
    const QString id = readString(message, QStringLiteral("id"));
    auto alert = std::make_shared<ui::AlertView>(
        QString(), QStringLiteral("确认删除"), std::weak_ptr<ui::AlertViewDelegate>(),
        QStringLiteral("取消"), std::vector<QString>{QStringLiteral("删除")});
    alert->setTag(row);
    alert->onDismiss = common::guard(this, [id](MessageViewController& page, int index) {
        if (index == 1) page.sendDelete(id);
    });
    alert->show();
}

void MessageViewController::sendDelete(const QString& id) {
    common::ApiRequest(foundation::HttpMethod::Delete, messagePath(id))
        .hashInPath()
        .failureForm(common::FailureForm::ToastWithoutLog)
        .onSuccess(common::keep(
            this,
            [id](MessageViewController& page, const QVariant&, const Dict&) {
                const bool removed = page.list_->removeFirst([&](const QVariant& item) {
                    return readString(item.toMap(), QStringLiteral("id")) == id;
                });
                if (removed && page.tableView_) page.tableView_->reloadData();
                page.loadNewData();
            }))
        .send();
}

}  // namespace user
