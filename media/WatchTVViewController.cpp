/*
 * Puts a TV page and a radio page side by side in a horizontal pager and keeps them in step with a
 * segmented control. A tap on the control and a swipe that has come to rest both end in showPage,
 * which tells one page it was left and the other it is shown, then sets the shared flag.
 * Notifications reach the tab through observers made in viewDidLoad and are passed on to the
 * pages. A lost network makes both pages fall back on their stored columns.
 */
#include "media/WatchTVViewController.h"

#include "media/MediaStyle.h"

#include "common/Guard.h"
#include "common/NetworkKind.h"
#include "common/NotificationNames.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Reachability.h"
#include "platform/ui/Screen.h"

namespace media {
namespace {

/// The navigation bar's height, over the paging area.
constexpr double kNavigationBarHeight = 64;

}  // namespace

// The paging area's delegate: only the pager's scrolls reach the tab's switching.
class WatchTVViewController::PagerDelegate : public ui::ScrollViewDelegate {
  public:
    // Only refers to the tab, which itself owns this delegate through pagerDelegate_.
    explicit PagerDelegate(WatchTVViewController& tab) : tab_(tab) {}
    void scrollViewDidEndDecelerating(ui::ScrollView&) override { tab_.pagerStopped(); }
    // A drag that goes on decelerating is left to scrollViewDidEndDecelerating, so the tab does
    // not switch while the pager still moves.
    void scrollViewDidEndDragging(ui::ScrollView&, bool willDecelerate) override {
        if (!willDecelerate) tab_.pagerStopped();
    }

  private:
    WatchTVViewController& tab_;
};

// The first page copies the maker and the second takes it by move. This relies on tvPage_ being
// declared before radioPage_ in the class, since members are initialised in that order; swapped,
// the TV page could get an empty maker.
WatchTVViewController::WatchTVViewController(PlayerMaker makePlayer)
    : tvPage_(std::make_shared<LiveTVPage>(makePlayer)),
      radioPage_(std::make_shared<RadioPage>(std::move(makePlayer))) {
    setTitle(QStringLiteral("看电视"));
}

void WatchTVViewController::viewDidLoad() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    view()->setBackgroundColor(kPageBackground);

    mainView_ =
        ui::make<ui::ScrollView>(QRectF(0, kNavigationBarHeight, W, H - kNavigationBarHeight));
    mainView_->setBackgroundColor(Qt::transparent);
    mainView_->bounces = false;
    mainView_->pagingEnabled = true;
    mainView_->showsHorizontalScrollIndicator = false;
    mainView_->showsVerticalScrollIndicator = false;
    mainView_->scrollsToTop = false;
    // Twice the width makes room for two pages. The height of 0 leaves nothing to scroll
    // vertically, so vertical drags are left to the pages' own lists.
    mainView_->setContentSize(QSizeF(2 * W, 0));
    mainView_->setAccessibilityIdentifier(QStringLiteral("watchTVPager"));
    pagerDelegate_ = std::make_shared<PagerDelegate>(*this);
    mainView_->setDelegate(pagerDelegate_);
    view()->addSubview(mainView_);

    // Matches the pager's offset of 0 and the segment's index 0 at the start. It is set before the
    // page views are first asked for below, so code that runs while they load already finds the
    // flag right.
    WatchTVState::shared().isTVPage = true;
    checkNetworkChange();

    auto& center = foundation::NotificationCenter::defaultCenter();
    // Ties a notification's name to a method without arguments; what the notification carries is
    // dropped. The inner lambda copies `action`, because it runs long after this helper has
    // returned.
    const auto on = [this, &center](const QString& name, void (WatchTVViewController::*action)()) {
        lifetime_ += center.observe(
            name, [this, action](const foundation::Notification&) { (this->*action)(); });
    };
    namespace names = common::notifications;
    on(names::kHideBarAndButton, &WatchTVViewController::hideBarAndButton);
    on(names::kPauseKDS, &WatchTVViewController::pauseKDS);
    on(names::kStartTimer, &WatchTVViewController::startTimer);
    on(names::kCancelTimer, &WatchTVViewController::cancelTimer);
    on(names::kResetToken, &WatchTVViewController::resetToken);

    // The two pages side by side; each stops the other when it starts playing.
    for (int i = 0; i < 2; ++i) {
        // The cast gives both branches a common type: pointers to the two page classes do not
        // convert to each other.
        const std::shared_ptr<WatchTVPage> page =
            i == 0 ? std::static_pointer_cast<WatchTVPage>(tvPage_) : radioPage_;
        addChildViewController(page);
        // With W = 320 the pages start at x = 0 and x = 320. Their y is 0 because the pager itself
        // already starts below the navigation bar.
        page->view()->setFrame(QRectF(i * W, 0, W, H - kNavigationBarHeight));
        mainView_->addSubview(page->view());
    }
    // The callbacks are set crosswise, so the page about to play stops the other one and never
    // itself.
    tvPage_->onWillPlay =
        common::guard(this, [](WatchTVViewController& tab) { tab.radioPage_->stop(); });
    radioPage_->onWillPlay =
        common::guard(this, [](WatchTVViewController& tab) { tab.tvPage_->stop(); });

    initSegment();
    getInfo();
}

void WatchTVViewController::initSegment() {
    segment_ = ui::make<ui::SegmentedControl>(
        QStringList{QStringLiteral("看电视      "), QStringLiteral("听广播")});
    segment_->setTintColor(kAccentOrange);
    segment_->setFont(common::titleFont());
    segment_->setTitleColor(common::kInactiveTitle);
    segment_->setIndicatorInset(1);
    segment_->setBackgroundColor(Qt::transparent);
    segment_->layer().borderWidth = 0.5;
    segment_->layer().borderColor = kAccentOrange;
    // Measured after the font is set, as the size depends on it. Half the height as corner radius
    // rounds the ends fully: a height of 30 gives 15.
    const QSizeF size = segment_->sizeThatFits(QSizeF());
    segment_->setFrame(QRectF(0, 0, size.width(), size.height()));
    segment_->layer().cornerRadius = size.height() / 2;
    segment_->setSelectedSegmentIndex(0);
    segment_->setAccessibilityIdentifier(QStringLiteral("watchTVSegment"));
    segment_->addTarget(common::guard(this,
                                      [](WatchTVViewController& tab, ui::Control&) {
                                          tab.segmentSelected(tab.segment_->selectedSegmentIndex());
                                      }),
                        ui::Control::ValueChanged);
    navigationItem().titleView = segment_;
}

void WatchTVViewController::getInfo() {
    tvPage_->loadRecommend();
    radioPage_->loadRecommend();
}

// --- Page switching ------------------------------------------------------------------------------

void WatchTVViewController::segmentSelected(int index) {
    // Expects 0 or 1. The pager then jumps without animation to the page's left edge, 0 or one
    // pager width.
    showPage(index);
    mainView_->setContentOffset(QPointF(index == 1 ? mainView_->bounds().width() : 0, 0), false);
}

void WatchTVViewController::pagerStopped() {
    // Also after a swipe that comes to rest without decelerating, so that the segment, the page
    // flag and the page shown never disagree.
    const int page = static_cast<int>(mainView_->contentOffset().x() / mainView_->bounds().width());
    showPage(page >= 1 ? 1 : 0);
    segment_->setSelectedSegmentIndex(page >= 1 ? 1 : 0);
}

void WatchTVViewController::showPage(int page) {
    // Also runs when a swipe falls back to the page it came from, so pageLeft and pageShown must
    // bear repeated calls without a real change of page.
    const bool tv = page < 1;
    (tv ? static_cast<WatchTVPage&>(*radioPage_) : *tvPage_).pageLeft();
    (tv ? static_cast<WatchTVPage&>(*tvPage_) : *radioPage_).pageShown();
    // Set last: during pageLeft and pageShown the flag still names the page that was current
    // before.
    WatchTVState::shared().isTVPage = tv;
}

void WatchTVViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    // The same path as the kPauseKDS notification, so leaving the tab and being told to pause have
    // one effect.
    pauseKDS();
}

void WatchTVViewController::pauseKDS() {
    tvPage_->pause();
    radioPage_->pause();
}

void WatchTVViewController::hideBarAndButton() {
    // Like the three timer methods below, this concerns the TV page alone; the radio page is not
    // told.
    tvPage_->hideBarAndButton();
}

void WatchTVViewController::startTimer() {
    tvPage_->startTimer();
}

void WatchTVViewController::cancelTimer() {
    tvPage_->cancelTimer();
}

void WatchTVViewController::resetToken() {
    tvPage_->resetToken();
}

// --- Network watch -------------------------------------------------------------------------------

void WatchTVViewController::checkNetworkChange() {
    // Only changes are observed. The status at this moment is not read, which is why the network
    // kind stays empty until the first change.
    lifetime_ += foundation::NotificationCenter::defaultCenter().observe(
        foundation::kReachabilityChangedNotification,
        common::guard(this, [](WatchTVViewController& page, const foundation::Notification&) {
            page.reachabilityChanged();
        }));
}

void WatchTVViewController::reachabilityChanged() {
    // The kind is updated first, so that it is current when the lists reload below. A network that
    // comes back changes only the kind; the columns are not asked again here.
    common::updateNetworkKind(WatchTVState::networkKind());
    // Without a network both lists show their stored recommended columns.
    if (foundation::Reachability::status() == foundation::Reachability::Status::NotReachable) {
        tvPage_->restoreStoredRecommend();
        radioPage_->restoreStoredRecommend();
    }
}

}  // namespace media
