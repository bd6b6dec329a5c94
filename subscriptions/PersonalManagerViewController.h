#pragma once
// "订阅管理": a two-tab screen. On "添加新订阅" every column category is a section listing its
// columns, and a tap on a column subscribes to it; on "管理我的订阅" the user's subscriptions form
// one list in editing mode, where a row's delete control removes that subscription and a drag
// moves it, the whole new order going to the server at once (and coming back when the server
// refuses it). Expects to be pushed onto a navigation stack, which owns it; nothing opens it yet.

#include "platform/foundation/Dict.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace subscriptions {

/// A column row of the first tab.
class MangerTableViewCell : public ui::TableViewCell {
  public:
    static inline const QString kIdentifier = QStringLiteral("MangerTableViewCell");
    MangerTableViewCell();
    const std::shared_ptr<ui::Label> title;
    UI_CLASS_NAME(MangerTableViewCell)
};

class PersonalManagerViewController : public ui::ViewController,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate {
  public:
    PersonalManagerViewController();

    void viewDidLoad() override;
    /// The bar's back button and title, the background.
    void viewWillAppear(bool animated) override;
    /// Lets the navigation controllers' swipe-back work again.
    void viewWillDisappear(bool animated) override;
    /// Pops the screen.
    void back();

    /// Loads the categories; with `flag` 0 the subscriptions follow.
    void getInfo(int flag);
    /// Loads the user's subscriptions (shown at the next reload of the table).
    void getMy();
    /// Switches to tab `index` (0: add, otherwise manage), as a tap on the control does.
    void selectTab(int index);
    /// The current tab, shared by every instance of the screen ("0" or "1").
    [[nodiscard]] static QString currentTab();

    // Table -----------------------------------------------------------------------------------
    int numberOfSections(ui::TableView&) override;
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& path) override;
    bool canEditRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    bool canMoveRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    /// Removes the row's subscription at the server; the row goes when the server agrees.
    void commitEditingStyle(ui::TableView&, ui::TableViewCell::EditingStyle,
                            const ui::IndexPath& path) override;
    /// Moves the subscription and sends the whole new order.
    void moveRowAtIndexPath(ui::TableView&, const ui::IndexPath& from,
                            const ui::IndexPath& to) override;
    std::optional<double> heightForHeaderInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView&, int section) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& path) override;

    // State, for tests ------------------------------------------------------------------------
    [[nodiscard]] const foundation::Array& dataArray_totil() const { return totil_; }
    [[nodiscard]] const foundation::Array& dataArray_my() const { return my_; }
    [[nodiscard]] const std::shared_ptr<ui::TableView>& tableView_totil() const { return table_; }
    [[nodiscard]] const std::shared_ptr<ui::SegmentedControl>& segmented() const {
        return segmented_;
    }

    UI_CLASS_NAME(PersonalManagerViewController)

  private:
    void initTableView();
    void initSegment();
    [[nodiscard]] static bool managing();
    /// Sends the order of `my_` as it stands now.
    void sendOrder();
    void removeSubscription(const QString& catid);

    std::shared_ptr<ui::SegmentedControl> segmented_;
    std::shared_ptr<ui::TableView> table_;
    foundation::Array totil_;
    foundation::Array my_;
    /// The order the server last confirmed (a failed move goes back to it).
    foundation::Array confirmed_;
    std::uint64_t ordersSent_ = 0;
};

}  // namespace subscriptions
