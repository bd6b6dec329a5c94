#pragma once
// The root of the "me" tab ("我的"), made once at start-up and kept by the tab bar for the life
// of the application: a table headed by the personal-centre header, a scan row and the rows of
// the user's own lists, each opening its page through the router (the lists after the login
// check). A red dot on the "我的消息" row follows the server's unread check, made every time the
// tab comes on screen; the application delegate sets `onAppear` to its own check of the tab
// button's dot. The header follows "RefreshMyView" (all of it) and "RefreshMyName" (the name).

#include "platform/foundation/Subscription.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "user/MEExpandableHeaderView/MEExpandableHeaderView.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace user {

class MyCenterViewController : public ui::ViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate {
  public:
    MyCenterViewController();
    ~MyCenterViewController() override;

    void viewDidLoad() override;
    /// Hides the bar, checks the unread messages, then runs `onAppear`.
    void viewWillAppear(bool animated) override;

    /// Runs whenever the page is about to appear, after its own unread check.
    std::function<void()> onAppear;

    /// Asks the server whether messages are unread (only while somebody is logged in).
    void checkIsRead();

    int numberOfSections(ui::TableView&) override { return 2; }
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
        return 51;
    }
    std::optional<double> heightForHeaderInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView& tableView,
                                                     int section) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& path) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

    [[nodiscard]] const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    [[nodiscard]] const std::shared_ptr<MEExpandableHeaderView>& headerView() const {
        return headerView_;
    }
    [[nodiscard]] const std::shared_ptr<ui::View>& tipsView() const { return tipsView_; }
    [[nodiscard]] const QStringList& dataArray() const { return dataArray_; }
    UI_CLASS_NAME(MyCenterViewController)

  private:
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<MEExpandableHeaderView> headerView_;
    QStringList dataArray_;
    QStringList imageArray_;
    std::shared_ptr<ui::View> tipsView_;
    foundation::Lifetime lifetime_;  ///< the page's observers end with it
};

}  // namespace user
