#pragma once
// The rows of a table that shows content items as one list of the item table
// (news/ContentRouting.h): a row an item, each with its list's height and cell, and a tap that
// deselects the row and opens the item's route from the page that shows the table. The page owns
// it and makes it its table's data source and delegate; it holds the page weakly.

#include "news/ContentRouting.h"
#include "news/NewsListCells.h"
#include "platform/foundation/Dict.h"
#include "platform/ui/TableView.h"

#include <functional>
#include <memory>

namespace ui {
class ViewController;
}

namespace news {

class ItemListSource : public ui::TableViewDataSource, public ui::TableViewDelegate {
  public:
    struct Options {
        ItemList list = ItemList::Channel;
        /// The items shown, asked for each time they are needed.
        std::function<const foundation::Array&()> items;
        /// What the rows need beyond their items; none when empty.
        std::function<RowParts()> parts;
        /// Whether a tapped row fades its selection out.
        bool animatedDeselect = false;
        /// Runs after a tap has started its route.
        std::function<void()> tapped;
        /// Runs whenever the table scrolls.
        std::function<void()> scrolled;
    };

    ItemListSource(ui::ViewController& page, Options options);

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&,
                                                  const ui::IndexPath& path) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& path) override;
    void scrollViewDidScroll(ui::ScrollView&) override;

  private:
    [[nodiscard]] foundation::Dict item(const ui::IndexPath& path) const;

    std::weak_ptr<ui::ViewController> page_;
    Options options_;
};

}  // namespace news
