#pragma once
// The tip-off list, of one of two kinds (`Kind`): the root of the "爆料" tab (the public tip-offs
// of "clue/list", with their view counts and a report button that opens the tip-off form after a
// login check), made once at start-up and kept by the tab bar; or the user's own tip-offs of
// "clue/my" with their review state and a delete button, pushed by the router after its login
// check. Pages of ten come with the pull-up; a page that fails or comes empty is asked for
// again by the next pull-up, so no page is passed over. Every list shows the confirmation alert
// when the tip-off form posts "ShowBreakNewsAlert".

#include "common/PagedListPage.h"
#include "platform/foundation/Dict.h"
#include "platform/foundation/Subscription.h"
#include "platform/ui/TableView.h"

#include <QString>

#include <memory>

namespace participation {

class BreakNewsTopViewController : public common::PagedListPage {
  public:
    /// The public tip-off list, the tab root.
    BreakNewsTopViewController();
    /// Which tip-offs the list shows.
    enum class Kind {
        Public,  ///< everyone's published tip-offs
        Mine,    ///< the user's own tip-offs
    };

    /// A list of one kind.
    explicit BreakNewsTopViewController(Kind kind);
    ~BreakNewsTopViewController() override;

    void viewDidLoad() override;
    /// The bar: title, and the back button (the user's own) or the report button (public).
    void viewWillAppear(bool animated) override;

    /// The delete button of a row: asks "确认删除"; "删除" deletes the tip-off asked about, on the
    /// server, then its row.
    void deleteMyBreak(int row);
    /// The report button: the login check, then the tip-off form.
    void baoliao();
    /// "ShowBreakNewsAlert": the confirmation with its do-not-remind box.
    void showAlert();

    /// Row height: 100 without pictures, else by screen width.
    [[nodiscard]] static double rowHeight(const foundation::Dict& record);
    [[nodiscard]] static QString statusImageName(int status);

    // Table -----------------------------------------------------------------------------------
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&,
                                                  const ui::IndexPath& path) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& path) override;

    // State, for tests ------------------------------------------------------------------------
    [[nodiscard]] Kind kind() const { return kind_; }
    [[nodiscard]] bool isMine() const { return kind_ == Kind::Mine; }
    /// Whether a page is on its way.
    [[nodiscard]] bool isLoading() const;

    UI_CLASS_NAME(BreakNewsTopViewController)

  private:
    void initTableView();
    void deleteClue(const QString& id);

    Kind kind_;
    foundation::Subscription alertObserver_;
};

}  // namespace participation
