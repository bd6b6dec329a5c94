/*
 * Wires the live-event page together: creates the header, timeline, comments, composer and share
 * bar, places them, and passes calls from one to another. The detail request's answer goes to
 * applyDetail, which stores it in detail_ and hands it to the parts in a fixed order.
 * timelineShowing_ is the shared switch that decides which list refreshes, what sent input means
 * and whether the add-entry bar is laid out. The parts are made in build, run by viewDidLoad, and
 * are used without null checks, so methods that reach them must not be called earlier.
 */
#include "live/LiveDetailViewController.h"

#include "common/Guard.h"
#include "common/Helper.h"
#include "common/NotificationNames.h"
#include "common/Style.h"
#include "common/Toast.h"
#include "live/LiveRecords.h"
#include "live/LiveRequests.h"
#include "live/LiveStyle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/KeyboardManager.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

namespace live {

using foundation::Dict;
using foundation::readString;

namespace {

// Read afresh at each layout instead of being kept, so a login or a changed role counts from the
// next layOutPosting on. With nothing stored it gives an empty record, which mayPostEntries treats
// as logged out.
Dict storedUser() {
    return foundation::UserDefaults::standard()
        .dictionaryForKey(common::kUserInfoKey)
        .value_or(Dict{});
}

}  // namespace

LiveDetailViewController::LiveDetailViewController(const QString& liveID, const QString& imageURL,
                                                   const Dict& shareData)
    : liveID_(liveID), imageURL_(imageURL), row_(shareData) {}

LiveDetailViewController::~LiveDetailViewController() = default;

// --- Life ----------------------------------------------------------------------------------------

void LiveDetailViewController::viewDidLoad() {
    build();
    loadNewData(LoadMode::Event);
}

void LiveDetailViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // The keyboard manager is shared with the other pages, so what is switched off here has to be
    // given back in viewWillDisappear.
    ui::KeyboardManager::shared().setEnabled(false);
    ui::KeyboardManager::shared().setEnableAutoToolbar(false);
    if (ui::NavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(true, animated);
    // Back on screen, nothing the page presented is up any more (the short-video recorder closed
    // without a clip says nothing else).
    composer_->setPresenting(false);
    composer_->freshAlbumPicker();
    // Back from a page it presented, or from a page pushed over it: a reader's timeline goes on
    // refreshing.
    timeline_->resumeAutoRefresh();
}

void LiveDetailViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    if (ui::Window* window = ui::Window::keyWindow())
        window->setWindowLevel(ui::kWindowLevelNormal);
    // The composer must have set this flag before its picker covers the page, because it is read
    // here as the page leaves. viewWillAppear clears it on return, so a later push to another page
    // does stop the refresh.
    if (!composer_->isPresenting()) {
        timeline_->stopAutoRefresh();
        ui::KeyboardManager::shared().setEnabled(true);
        ui::KeyboardManager::shared().setEnableAutoToolbar(true);
    }
    header_->pause();
    timeline_->stopSoundingVoice();
}

void LiveDetailViewController::back() {
    if (ui::NavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

// --- Layout --------------------------------------------------------------------------------------

void LiveDetailViewController::build() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    // The header area is 16:9: on a screen 320 wide V is 180, the tabs run from 180 to 220 and
    // both lists start at 220.
    const double V = W * 9 / 16;
    // A shared pointer to the page needs an owner, so build cannot move into the constructor.
    const auto self = common::strongOf(this);
    view()->setBackgroundColor(common::kPageBackground);

    header_ = std::make_shared<LiveEventHeader>(self, imageURL_, row_);
    header_->build(W);
    timeline_ = std::make_shared<LiveTimeline>(self, liveID_);
    // A first size: with W 320 and H 568 the timeline gets 568 - 220 - 44 = 304. layOutPosting
    // replaces it when the event arrives or the timeline tab is picked.
    timeline_->build(QRectF(0, V + 40, W, H - (V + 40) - 44), W / 2, V + 50);
    comments_ = std::make_shared<LiveComments>(self, liveID_);
    comments_->build(QRectF(0, V + 40, W, H - (V + 40) - 35));
    composer_ = std::make_shared<LiveComposer>(self, liveID_);
    components::ArticleActionBarOptions options;
    options.favourite = false;
    options.commentsAndLike = false;
    options.collectInCard = true;
    options.favouriteType = kLiveType;
    options.favouriteThumb = true;
    options.shareFor = &LiveDetailViewController::shareFor;
    // detail_ is still empty here, so the bar starts with just the four fields favouriteRecord
    // fills in; applyDetail hands over the full record.
    actionBar_ = components::ArticleActionBar::create(self, self, options, favouriteRecord());
    actionBar_->closeCardOnTapBeside(components::CardClosingTaps::BesideTheCard);
    view()->addSubview(timeline_->table());
    view()->addSubview(comments_->table());

    // The tabs, with an orange stripe under the selected title.
    segmentedControl_ =
        ui::make<ui::SegmentedControl>(QStringList{QStringLiteral("直播"), QStringLiteral("评论")});
    segmentedControl_->setFrame(QRectF(0, V, W, 40));
    segmentedControl_->setBackgroundColor(common::kPageBackground);
    segmentedControl_->layer().borderWidth = 0;
    segmentedControl_->setTitleColor(kInactiveTitle);
    segmentedControl_->setSelectedTitleColor(kAccentOrange);
    segmentedControl_->setTintColor(common::kPageBackground);
    segmentedControl_->setFont(common::bodyFont());
    segmentedControl_->setImage(ui::namedImage(QStringLiteral("live_livelogo_a")),
                                ui::namedImage(QStringLiteral("live_livelogo_b")), 0);
    segmentedControl_->setImage(ui::namedImage(QStringLiteral("live_commentlogo_a")),
                                ui::namedImage(QStringLiteral("live_commentlogo_b")), 1);
    segmentedControl_->setSelectedSegmentIndex(0);
    segmentedControl_->setAccessibilityIdentifier(QStringLiteral("live.tabs"));
    segmentIndicator_ = ui::make<ui::View>(tabStripe(0));
    segmentIndicator_->setBackgroundColor(kAccentOrange);
    segmentedControl_->addSubview(segmentIndicator_);
    segmentedControl_->addTarget(
        common::guard(this,
                      [](LiveDetailViewController& page, ui::Control& control) {
                          page.selectTab(
                              static_cast<ui::SegmentedControl&>(control).selectedSegmentIndex());
                      }),
        ui::Control::ValueChanged);
    view()->addSubview(segmentedControl_);
    // Later subviews lie over earlier ones, so the header and the new-message tip follow the
    // lists, and the composer comes last because its overlay has to dim them all.
    view()->addSubview(header_->view());
    view()->addSubview(timeline_->newMessageTip());
    composer_->build(*view());
}

QRectF LiveDetailViewController::tabStripe(int index) const {
    // The stripe is as wide as the title and fills the bottom 2 points of the 40-point tabs.
    const QRectF title = segmentedControl_->titleRect(index);
    return {title.left(), 38, title.width(), 2};
}

void LiveDetailViewController::selectTab(int index) {
    segmentIndicator_->setFrame(tabStripe(index));
    // Set first, because the steps below depend on it. Any index but 1 counts as the timeline.
    timelineShowing_ = index != 1;
    view()->setBackgroundColor(timelineShowing_ ? common::kPageBackground : kCommentBackground);
    composer_->showTab(timelineShowing_);
    timeline_->table()->setHidden(!timelineShowing_);
    comments_->table()->setHidden(timelineShowing_);
    timeline_->setShowing(timelineShowing_);
    if (!timelineShowing_) comments_->show();
    // layOutPosting does nothing while the comments show, so an event that arrived meanwhile takes
    // effect on the timeline's frame here.
    layOutPosting();
}

bool LiveDetailViewController::mayPostEntries(const Dict& user, const Dict& event) {
    const QString id = readString(user, QStringLiteral("id"));
    // Without an id the user counts as logged out, whatever the role says. Role 1 with id 7 may
    // post to an event owned by 7 but not to one owned by 8; role 2 may post to both.
    if (id.isEmpty()) return false;
    const qint64 role = foundation::readInteger(user, QStringLiteral("role"));
    return role == 2 || (role == 1 && isOwnedBy(event, id));
}

void LiveDetailViewController::layOutPosting() {
    // On "直播" the timeline ends above the add-entry bar when the user may add entries, else at
    // the bottom of the screen.
    if (!timelineShowing_) return;
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    const double V = W * 9 / 16;
    const double R = LiveComposer::barHeight();
    const bool mayPost = mayPostEntries(storedUser(), detail_);
    // The bar is null until buildBars has run. For a user who may not post it sits at y = H, just
    // past the bottom edge, and the table takes its room: with H 568, V 180 and R 36 the table is
    // 312 high with the bar and 348 without.
    if (const auto& bar = composer_->addMediaView())
        bar->setFrame(QRectF(0, mayPost ? H - R : H, W, R));
    timeline_->table()->setFrame(QRectF(0, V + 40, W, H - (V + 40) - (mayPost ? R : 0)));
}

// --- Loading -------------------------------------------------------------------------------------

void LiveDetailViewController::loadNewData(LoadMode mode) {
    // The event's answer fills the header, both tabs and the bars; the other modes go to the list
    // on show and leave the hidden one alone.
    if (mode == LoadMode::Event) {
        eventDetailRequest(liveID_)
            .onSuccess(common::guard(this, [](LiveDetailViewController& page, const QVariant& data,
                                              const Dict&) { page.applyDetail(data.toMap()); }))
            .send();
        return;
    }
    if (timelineShowing_) {
        timeline_->refresh(mode);
    } else {
        comments_->refresh(mode);
    }
}

void LiveDetailViewController::applyDetail(const Dict& data) {
    // Stored first, because favouriteRecord and layOutPosting read detail_ and not the argument.
    detail_ = data;
    actionBar_->setRecord(favouriteRecord());
    header_->showEvent(data);
    // Follows header_->showEvent, since it asks the header about its streams, which must by then
    // reflect the same data.
    timeline_->showEvent(data, header_->hasStreams(), header_->streamStrip());
    comments_->showComments(foundation::readArray(data, QStringLiteral("comments")));
    // Later events find the bars already there and add none. layOutPosting comes after it because
    // it needs the add-entry bar to exist.
    composer_->buildBars(*view(), timelineShowing_);
    layOutPosting();
}

// --- Routing between the parts -------------------------------------------------------------------

void LiveDetailViewController::reportAlertShown(bool shown) {
    composer_->stepAside(shown);
}

void LiveDetailViewController::present(const std::shared_ptr<ui::ViewController>& page,
                                       bool animated) {
    presentViewController(page, animated);
}

void LiveDetailViewController::editEntryText(const QString& title, const QString& text) {
    composer_->editText(title, text);
}

void LiveDetailViewController::commentSent() {
    composer_->clearText();
}

void LiveDetailViewController::commentNotSent(const QString& text) {
    composer_->restoreText(text);
}

std::shared_ptr<ui::ViewController> LiveDetailViewController::composerPage() {
    return common::strongOf(this);
}

void LiveDetailViewController::inputSent(const QString& text) {
    // On "直播" the bar holds an entry's new text; on "评论" a comment.
    if (timelineShowing_) {
        timeline_->saveEdit(text);
    } else {
        comments_->send(text);
    }
}

void LiveDetailViewController::entryUploaded() {
    loadNewData(LoadMode::AfterPost);
}

// --- Share and favourite -------------------------------------------------------------------------

components::ArticleShare LiveDetailViewController::shareFor(int tag, const Dict& detail) {
    return components::recordShareFor(tag, detail, QStringLiteral("title"),
                                      QStringLiteral("shareicon"));
}

void LiveDetailViewController::share() {
    actionBar_->share();
}

void LiveDetailViewController::sharePopupChanged(components::SharePopupState state) {
    using components::SharePopupState;
    // Other states change nothing, so both lists and the share button stay locked from Opening
    // until Closed is reported.
    if (state == SharePopupState::Opening) {
        timeline_->table()->setUserInteractionEnabled(false);
        comments_->table()->setUserInteractionEnabled(false);
        header_->setShareEnabled(false);
    } else if (state == SharePopupState::Closed) {
        timeline_->table()->setUserInteractionEnabled(true);
        comments_->table()->setUserInteractionEnabled(true);
        header_->setShareEnabled(true);
    }
}

Dict LiveDetailViewController::favouriteRecord() const {
    // Works on a copy, so detail_ keeps the server's values. The inserts replace fields of the
    // same name: the id and the thumb are those the page was opened with, whatever the detail
    // holds.
    Dict record = detail_;
    record.insert(QStringLiteral("id"), liveID_);
    record.insert(QStringLiteral("catid"), 0);
    record.insert(QStringLiteral("url"), QString());
    record.insert(QStringLiteral("thumb"), imageURL_);
    return record;
}

}  // namespace live
