#pragma once
// The root of the watch-TV tab ("看电视"), made once at start-up and kept by the tab bar for the
// life of the application. Two horizontal pages chosen by a segmented control in the navigation
// bar: the TV page (LiveTVPage) and the radio page (RadioPage), child controllers laid side by
// side in a paging area. The tab keeps them in step: which page is current, the network's kind,
// one page stopped when the other starts playing, both paused when the tab is left. It forwards
// the TV player's timer notifications ("startTimer", "cancelTimer", "resetToken") to the TV page.

#include "media/LiveTVPage.h"
#include "media/RadioPage.h"

#include "platform/foundation/Subscription.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/ViewController.h"

#include <memory>

namespace media {

class WatchTVViewController : public ui::ViewController {
  public:
    using PlayerMaker = WatchTVPage::PlayerMaker;

    /// `makePlayer` makes the players of both pages (tests give scripted movie players).
    explicit WatchTVViewController(PlayerMaker makePlayer = {});

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    /// Shows page 0 (TV) or 1 (radio), as the segmented control does.
    void segmentSelected(int index);
    /// Pauses both pages and stops the heartbeat (the tab is left).
    void pauseKDS();
    /// Asks the recommended columns of both pages.
    void getInfo();
    void reachabilityChanged();
    void hideBarAndButton();
    /// The heartbeat of the TV page, driven by the TV player's notifications.
    void startTimer();
    void cancelTimer();
    void resetToken();

    /// Whether the TV page is current.
    [[nodiscard]] static bool isTVPage() { return WatchTVState::shared().isTVPage; }
    /// A common/NetworkKind.h kind; empty until the network's first change.
    [[nodiscard]] static const QString& networkKind() { return WatchTVState::networkKind(); }

    [[nodiscard]] const std::shared_ptr<LiveTVPage>& tvPage() const { return tvPage_; }
    [[nodiscard]] const std::shared_ptr<RadioPage>& radioPage() const { return radioPage_; }
    [[nodiscard]] const std::shared_ptr<ui::ScrollView>& mainView() const { return mainView_; }
    [[nodiscard]] const std::shared_ptr<ui::SegmentedControl>& segmentedControl() const {
        return segment_;
    }
    UI_CLASS_NAME(WatchTVViewController)

  private:
    class PagerDelegate;

    void initSegment();
    void checkNetworkChange();
    void showPage(int page);
    void pagerStopped();

    foundation::Lifetime lifetime_;
    std::shared_ptr<LiveTVPage> tvPage_;
    std::shared_ptr<RadioPage> radioPage_;
    std::shared_ptr<PagerDelegate> pagerDelegate_;
    std::shared_ptr<ui::ScrollView> mainView_;
    std::shared_ptr<ui::SegmentedControl> segment_;
};

}  // namespace media
