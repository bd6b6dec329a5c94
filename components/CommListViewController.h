#pragma once
// The comment page of one content item (an article, a gallery, a video or an audio programme):
// the comments page by page with a load-more footer, an empty-state picture, a bottom bar with
// a back button and a pretend text field, and the input bar that rises with the keyboard to
// post a new comment. Openers run the login check first, push the page and forget it; the
// navigation stack owns it. When it goes away after a successful post it posts the comment count
// notification of its kind ("ChangeComments_article" and so on) with the new count as the object.

#include "common/NotificationNames.h"
#include "components/YFInputBar.h"
#include "platform/foundation/Dict.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <QString>

#include <memory>
#include <optional>

namespace common {
class PagedList;
class PagedTableBinding;
}  // namespace common

namespace components {

class CommListTableViewCell;

class CommListViewController : public ui::ViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public YFInputBarDelegate {
  public:
    /// A page without an item: it has nothing to ask the server for and stays empty.
    CommListViewController();
    /// The comments of the item `commentsData` ("id", "catid" and "type" are read from it);
    /// `kind` names the count notification.
    CommListViewController(const foundation::Dict& commentsData,
                           common::notifications::CommentCount kind);
    ~CommListViewController() override;

    void viewDidLoad() override;

    // User actions ----------------------------------------------------------------------------
    /// The pretend text field: the overlay fades in and the input bar's text view takes the
    /// keyboard.
    void showCommemt();
    /// A tap on the overlay: the keyboard goes and the overlay fades out.
    void dismissKeyBoard();
    /// Pops the page, animated.
    void back();
    /// Asks for page 1 again; its answer replaces the rows, and answers to earlier requests
    /// are dropped.
    void loadNewData();
    /// Asks for the page after the last one asked for; its rows are appended. A page that fails
    /// is asked for again by the next load-more.
    void loadMoreData();
    /// The input bar's buttons: the overlay fades out, and the send button posts the text. A
    /// post that is refused or fails puts the text back into the bar for another try.
    void sendBtnPress(YFInputBar& inputBar, ui::Button& button,
                      const QString& inputString) override;
    /// Switches the application's keyboard avoidance and its toolbar off: the input bar rises
    /// with the keyboard by itself.
    void viewWillAppear(bool animated) override;
    /// Switches both on again, then posts the count notification after a successful post.
    void viewWillDisappear(bool animated) override;

    // Table -------------------------------------------------------------------------------------
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&,
                                                  const ui::IndexPath& path) override;
    /// The height of a row showing `comment` (already decoded): its text height at the screen
    /// width less 90, rounded up, plus 61.
    [[nodiscard]] static double rowHeightForComment(const QString& comment);
    /// The height of the row of a CommentRecord.
    [[nodiscard]] static double rowHeightForRecord(const foundation::Dict& record);
    /// The row of a CommentRecord ("comment", "avatar", "nickname", "date") from `tableView`'s
    /// waiting cells or new: the decoded text, the avatar (fading in when fresh, the not-logged-in
    /// picture when none), "nickname  date", and no delete button. The live-event page's comment
    /// tab shows its comments with it too.
    [[nodiscard]] static std::shared_ptr<CommListTableViewCell> commentCell(
        ui::TableView& tableView, const foundation::Dict& record);

    // State, for tests ------------------------------------------------------------------------
    [[nodiscard]] const foundation::Dict& dataDic() const { return dataDic_; }
    [[nodiscard]] common::notifications::CommentCount kind() const { return kind_; }
    /// The number of the comment page last asked for.
    [[nodiscard]] int page() const;
    /// The comments shown, oldest page first.
    [[nodiscard]] const foundation::Array& dataArray() const;
    /// The whole answer of the last successful post, if any.
    [[nodiscard]] const std::optional<foundation::Dict>& numDic() const { return numDic_; }
    [[nodiscard]] const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& tipsView() const { return tipsView_; }
    [[nodiscard]] const std::shared_ptr<ui::View>& bottomView() const { return bottomView_; }
    [[nodiscard]] const std::shared_ptr<ui::View>& overView() const { return overView_; }
    [[nodiscard]] const std::shared_ptr<YFInputBar>& inputBar() const { return inputBar_; }

    UI_CLASS_NAME(CommListViewController)

  private:
    [[nodiscard]] std::shared_ptr<CommListViewController> self();
    /// Whether the item names what the requests need.
    [[nodiscard]] bool hasItem() const;
    [[nodiscard]] foundation::Dict itemParameters() const;
    void fadeTips(double alpha);
    void restoreInput(const QString& text);

    foundation::Dict dataDic_;
    common::notifications::CommentCount kind_;
    std::unique_ptr<common::PagedList> list_;  ///< the comments, page by page
    std::unique_ptr<common::PagedTableBinding> binding_;
    std::optional<foundation::Dict> numDic_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::ImageView> tipsView_;
    std::shared_ptr<ui::View> bottomView_;
    std::shared_ptr<ui::View> overView_;
    std::shared_ptr<YFInputBar> inputBar_;
};

}  // namespace components
