/*
 * Answers a table's questions from a list that the page supplies through callbacks, so the table
 * reads the current items at each call. Height and cell are both worked out from the same item and
 * list kind, which keeps them in agreement.
 */
#include "news/ItemListSource.h"

#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

namespace news {

using foundation::Dict;
using foundation::readString;

// The page has to be held by a shared pointer already, otherwise the weak pointer stays empty and
// taps open nothing.
ItemListSource::ItemListSource(ui::ViewController& page, Options options)
    : page_(page.weak_from_this()), options_(std::move(options)) {}

// `items` has to be set, unlike the other callbacks, which are checked before use. A row out of
// range gives an empty record.
Dict ItemListSource::item(const ui::IndexPath& path) const {
    return options_.items().value(path.row).toMap();
}

int ItemListSource::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(options_.items().size());
}

std::optional<double> ItemListSource::heightForRowAtIndexPath(ui::TableView&,
                                                              const ui::IndexPath& path) {
    return rowHeight(rowKindFor(readString(item(path), QStringLiteral("type"))),
                     ui::Screen::main().width(), options_.list);
}

std::shared_ptr<ui::TableViewCell> ItemListSource::cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& path) {
    return listRowCell(tableView, item(path), options_.list,
                       options_.parts ? options_.parts() : RowParts{});
}

void ItemListSource::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& path) {
    tableView.deselectRowAtIndexPath(path, options_.animatedDeselect);
    // The row is deselected even if the page has gone; the lock then keeps the page alive while
    // the route opens.
    const auto page = page_.lock();
    if (!page) return;
    openRoute(routeForItem(item(path), options_.list), *page);
    if (options_.tapped) options_.tapped();
}

void ItemListSource::scrollViewDidScroll(ui::ScrollView&) {
    if (options_.scrolled) options_.scrolled();
}

}  // namespace news
