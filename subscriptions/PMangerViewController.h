#pragma once
// "添加订阅": the column categories of the content server on the left, followed by the row
// "我的订阅"; on the right the columns of the selected category (each with an add or remove
// button by whether the user has it) or the user's subscriptions (each with a remove button).
// Pushed by the router after the subscriptions page's login check; owned by the outer navigation
// stack; its back button pops it. It stores nothing: the subscriptions page reads the changes
// when it is shown again.

#include "platform/foundation/Dict.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"

#include <QString>

#include <memory>

namespace subscriptions {

/// The text of the last left row, which shows the user's subscriptions.
inline const QString kMySubscriptions = QStringLiteral("我的订阅");

/// A row of the category list: its title, orange on white while selected.
class MultilevelTableViewCell : public ui::TableViewCell {
  public:
    static inline const QString kIdentifier = QStringLiteral("MultilevelTableViewCell");
    MultilevelTableViewCell();
    const std::shared_ptr<ui::Label> title;
    UI_CLASS_NAME(MultilevelTableViewCell)
};

/// A row of the column list: icon, name and the add or remove button.
class SubCatTableViewCell : public ui::TableViewCell {
  public:
    static inline const QString kIdentifier = QStringLiteral("SubCatTableViewCell");
    SubCatTableViewCell();
    const std::shared_ptr<ui::Label> title;
    const std::shared_ptr<ui::ImageView> headerImage;
    const std::shared_ptr<ui::Button> addButton;
    /// What the button does, given its tag (the row); the screen sets it.
    std::function<void(int row)> action;
    UI_CLASS_NAME(SubCatTableViewCell)
};

class PMangerViewController : public ui::ViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate {
  public:
    PMangerViewController();

    void viewDidLoad() override;
    /// Shows the bar with the back button and the title "添加订阅".
    void viewWillAppear(bool animated) override;
    /// Hides the bar again.
    void viewWillDisappear(bool animated) override;
    /// Pops the screen.
    void back();

    /// Loads the categories.
    void getInfo();
    /// Loads the user's subscriptions (shown the next time "我的订阅" is selected).
    void getMy();
    /// Loads the subscriptions, then the categories, and shows the subscriptions on the right.
    void getMy_();
    /// The button of right row `row`: adds or removes that column.
    void addCat(int row);

    // Table -----------------------------------------------------------------------------------
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                  const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& path) override;

    // State, for tests ------------------------------------------------------------------------
    [[nodiscard]] const foundation::Array& dataArray_left() const { return left_; }
    [[nodiscard]] const foundation::Array& dataArray_right() const { return right_; }
    [[nodiscard]] const foundation::Array& dataArray_my() const { return my_; }
    [[nodiscard]] int selectIndex() const { return selectIndex_; }
    [[nodiscard]] const std::shared_ptr<ui::TableView>& tableView_left() const {
        return tableLeft_;
    }
    [[nodiscard]] const std::shared_ptr<ui::TableView>& tableView_right() const {
        return tableRight_;
    }

    UI_CLASS_NAME(PMangerViewController)

  private:
    void initTableView();
    /// A category answer: the left list anew, the right one from the selected row (the
    /// subscriptions while "我的订阅" is selected).
    void categoriesArrived(const QVariant& data);
    [[nodiscard]] bool mineSelected() const;

    std::shared_ptr<ui::TableView> tableLeft_;
    std::shared_ptr<ui::TableView> tableRight_;
    foundation::Array left_;
    foundation::Array right_;
    foundation::Array my_;
    int selectIndex_ = 0;
};

}  // namespace subscriptions
