#pragma once
// The subscriptions page: the news tab's second channel page, made once by the news tab root,
// which owns it as a child for the life of the application. One row per subscribed column (the
// column cell), a header that counts them with an add button behind the login check, an
// empty-state picture and button while logged out or without subscriptions, and a white cover
// until the first load has an outcome. The list loads on every appearance and every pull; the
// last good list is kept for its user as the offline copy.

#include "platform/foundation/Dict.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "subscriptions/PersonalTailorTableViewCell.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace subscriptions {

/// Defaults key of the last good subscriptions list, and of the user it belongs to.
inline const QString kOfflineMyKey = QStringLiteral("Offline_my");
inline const QString kOfflineMyUserKey = QStringLiteral("Offline_my_user");

class PersonalTailorViewController : public ui::ViewController,
                                     public ui::TableViewDataSource,
                                     public ui::TableViewDelegate,
                                     public PersonalTailorTableViewCellDelegate {
  public:
    PersonalTailorViewController();

    /// A root view that places the empty-state button again whenever the page is resized.
    void loadView() override;
    void viewDidLoad() override;
    /// Loads the list again.
    void viewWillAppear(bool animated) override;

    /// Loads the user's subscribed columns; logged out, shows the empty state and asks nothing.
    /// Only the answer to the latest request is shown.
    void getInfo();
    /// Shows the offline copy of the logged-in user (none for anybody else).
    void showOffLine();
    /// The add button: the login check, then the add and remove screen.
    void submit();
    /// Scrolls the list back to its top.
    void scrollToTop();
    /// The title bar of row `row`: the whole column in the page that suits its type.
    void showMore(int row);
    /// A tile: the item in the page that suits its type.
    void showMaterial(int index, const foundation::Dict& item) override;

    // Table -----------------------------------------------------------------------------------
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    std::optional<double> heightForHeaderInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView&, int section) override;

    // State, for tests ------------------------------------------------------------------------
    [[nodiscard]] const foundation::Array& dataArray() const { return dataArray_; }
    [[nodiscard]] const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& backGroundImage() const {
        return backGroundImage_;
    }
    [[nodiscard]] const std::shared_ptr<ui::Button>& submitButton() const { return submitButton_; }
    [[nodiscard]] const std::shared_ptr<ui::View>& overView() const { return overView_; }

    UI_CLASS_NAME(PersonalTailorViewController)

  private:
    /// Shows `dataArray_`: the rows, or the empty state when there are none; fades the cover.
    void presentRows();
    void fadeCover();
    /// Places the empty-state button by the screen and the page's own height.
    void placeEmptyButton();
    void endRefreshing();
    /// Whether an answer to load `load` may still be shown (no later load has been shown).
    [[nodiscard]] bool isCurrent(std::uint64_t load) const { return load >= shownLoad_; }

    std::shared_ptr<ui::TableView> tableView_;
    foundation::Array dataArray_;
    std::shared_ptr<ui::ImageView> backGroundImage_;
    std::shared_ptr<ui::Button> submitButton_;
    std::shared_ptr<ui::View> overView_;
    std::uint64_t sentLoads_ = 0;  ///< loads asked for so far
    std::uint64_t shownLoad_ = 0;  ///< the load whose outcome is on screen
};

}  // namespace subscriptions
