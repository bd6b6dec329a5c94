#pragma once
// The root of the news tab ("新闻"): the channel bar over a paging scroll view with one page per
// channel, built from the stored channel tables. Bar taps and page swipes keep each other in
// step; a city change ("ChangeTopList") rebuilds the bar and switches the city page; a strip
// under the status bar scrolls the visible page back to its top. It also builds the channel
// editor, which lies above the visible area. Made once at start-up and kept by the tab bar for
// the life of the application.

#include "news/BYListBar.h"
#include "platform/foundation/Dict.h"
#include "platform/foundation/Subscription.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace news {

class BYDetailsList;
class BYDeleteBar;

class ViewController : public ui::ViewController, public ui::ScrollViewDelegate {
  public:
    using PageFactory = std::function<std::shared_ptr<ui::ViewController>()>;

    /// `subscriptionsPage` makes the second page (the subscriptions page of another subsystem);
    /// without it that position holds an empty page.
    explicit ViewController(PageFactory subscriptionsPage = {});
    ~ViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    /// Builds bar, editor and pages from the stored tables.
    void makeContent();
    /// Selects a position without animation.
    void changeIndex(int index);
    /// The city changed: {"cid", "type" "first" or "nofirst"}.
    void changeTopList(const foundation::Dict& change);
    /// A touch reached the application delegate on `touched`; while the news tab is on screen
    /// (`isNewsView`) the strip under the status bar goes there.
    void addStatusView(ui::View* touched, bool isNewsView);
    /// The strip's action: the visible page scrolls back to its top.
    void scrollToTop();

    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
    void scrollViewDidEndScrollingAnimation(ui::ScrollView& scrollView) override;

    /// The visible list ("TopBase" then "TopList") and the full list (then "BottomList").
    [[nodiscard]] static QStringList visibleChannels();
    [[nodiscard]] static QStringList allChannels();

    // State, for tests and the application delegate.
    [[nodiscard]] bool isViewApear() const { return isViewApear_; }
    [[nodiscard]] qint64 currentIndex() const { return currentIndex_; }
    [[nodiscard]] const std::shared_ptr<BYListBar>& listBar() const { return listBar_; }
    [[nodiscard]] const std::shared_ptr<BYDetailsList>& detailsList() const { return detailsList_; }
    [[nodiscard]] const std::shared_ptr<BYDeleteBar>& deleteBar() const { return deleteBar_; }
    [[nodiscard]] const std::shared_ptr<ui::ScrollView>& mainScroller() const {
        return mainScroller_;
    }
    [[nodiscard]] const std::shared_ptr<ui::Button>& statusButton() const { return statusButton_; }
    /// The page of each channel of the full list, by position; null where a channel got none.
    [[nodiscard]] const std::vector<std::shared_ptr<ui::ViewController>>& pages() const {
        return pages_;
    }
    [[nodiscard]] std::shared_ptr<ui::ViewController> pageAt(qint64 position) const;

    UI_CLASS_NAME(ViewController)

  private:
    void buildBars(bool afterCityChange);
    void barItemClicked(qint64 position);
    void showPage(qint64 position);

    foundation::Lifetime lifetime_;
    PageFactory subscriptionsPage_;
    std::shared_ptr<BYListBar> listBar_;
    std::shared_ptr<BYDetailsList> detailsList_;
    std::shared_ptr<BYDeleteBar> deleteBar_;
    std::shared_ptr<ui::ScrollView> mainScroller_;
    std::shared_ptr<ui::Button> statusButton_;
    std::vector<std::shared_ptr<ui::ViewController>> pages_;
    qint64 currentIndex_ = 0;
    bool isViewApear_ = false;
};

}  // namespace news
