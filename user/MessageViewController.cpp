#include "user/MessageViewController.h"

#include "common/ApiRequest.h"
#include "common/Guard.h"
#include "common/PageBar.h"
#include "common/PagedList.h"
#include "common/PagedTableBinding.h"
#include "platform/foundation/Escaping.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "user/MessageTableViewCell.h"
#include "user/UserStyle.h"

namespace user {

using foundation::Dict;
using foundation::readString;

namespace {

/// The messages, page by page: "data" holds an object whose "data" is the page's messages. An
/// empty page does not end the list.
common::PagedList::Options messageListOptions() {
    auto options = common::PagedList::Options::endlessWithSession(QStringLiteral("msg"));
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

MessageViewController::MessageViewController() : PagedListPage(messageListOptions()) {}

void MessageViewController::viewDidLoad() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    view()->setBackgroundColor(common::kPaperBackground);
    buildList(QRectF(10, 0, W - 20, H - 65),
              QRectF((W - 160) / 2 - 10, (H - 101 - 64) / 2, 160, 101),
              QStringLiteral("zov_none_myxx"), QStringLiteral("messages"));
    tableView()->setBackgroundColor(common::kPaperBackground);
    tableView()->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    tableView()->showsVerticalScrollIndicator = false;
}

void MessageViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    setUpPushedBar(animated, QStringLiteral("我的消息"));
}

// --- Table --------------------------------------------------------------------------------------

std::optional<double> MessageViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                     const ui::IndexPath&) {
    return kRowHeight;
}

std::shared_ptr<ui::TableViewCell> MessageViewController::cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& path) {
    auto cell = tableView.dequeue<MessageTableViewCell>();
    const Dict message = list().items().value(path.row).toMap();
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
    const std::optional<Dict> message = itemAt(path.row);
    if (!message) return;
    const QString id = readString(*message, QStringLiteral("id"));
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
    confirmDelete(row,
                  common::guard(this, [id](MessageViewController& page) { page.sendDelete(id); }));
}

void MessageViewController::sendDelete(const QString& id) {
    common::ApiRequest(foundation::HttpMethod::Delete, messagePath(id))
        .hashInPath()
        .failureForm(common::FailureForm::ToastWithoutLog)
        .onSuccess(common::keep(
            this,
            [id](MessageViewController& page, const QVariant&, const Dict&) {
                const bool removed = page.list().removeFirst([&](const QVariant& item) {
                    return readString(item.toMap(), QStringLiteral("id")) == id;
                });
                if (removed && page.tableView()) page.tableView()->reloadData();
                page.loadNewData();
            }))
        .send();
}

}  // namespace user
