/*
 * Runs the news tab: a sideways paging scroller with one slot per channel, under a channel bar and
 * its editing views. makeContent builds all of it and gives a position one meaning in the bar, in
 * `pages_` and in the scroll offset, which is position times width. Bar taps arrive in
 * barItemClicked and swipes in the scroll callbacks; both set `currentIndex_` and let showPage
 * place the page. A change of the top list rebuilds the bars from the stored names but keeps the
 * pages, reloading only the city page.
 */
#include "news/ViewController.h"

#include "common/Guard.h"
#include "common/NotificationNames.h"
#include "news/BYDetailsList.h"
#include "news/NewsBaseViewController.h"
#include "news/NewsStyle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

#include <cmath>

namespace news {

using foundation::Dict;
using foundation::UserDefaults;

namespace {

// The editing list holds only the "TopList" names, so its indexes start after the "TopBase" ones.
// Adding this number turns them into bar positions: item 0 there is position 3 in the bar. It must
// match the number of names stored under "TopBase".
constexpr int kFixedChannels = 3;

// A key that was never stored gives an empty list. A value with no text form becomes an empty name
// but keeps its place, so the later names do not shift.
QStringList storedNames(const QString& key) {
    QStringList names;
    for (const QVariant& name :
         UserDefaults::standard().arrayForKey(key).value_or(foundation::Array{})) {
        names.append(name.toString());
    }
    return names;
}

// A missing table reads as an empty one. makeContent takes an empty result to mean a channel
// without a page.
QString cidIn(const QString& table, const QString& name) {
    return foundation::readString(UserDefaults::standard().dictionaryForKey(table).value_or(Dict{}),
                                  name);
}

// Scrolls the first scroll view of a page (a page of another subsystem) back to its top.
bool scrollFirstScrollViewToTop(ui::View& view) {
    // Goes depth first, the view itself before its children. The true result ends the search at
    // every level, so only one scroll view moves.
    if (auto* scroll = dynamic_cast<ui::ScrollView*>(&view)) {
        scroll->setContentOffset(QPointF(0, 0), true);
        return true;
    }
    for (const auto& child : view.subviews()) {
        if (scrollFirstScrollViewToTop(*child)) return true;
    }
    return false;
}

}  // namespace

ViewController::ViewController(PageFactory subscriptionsPage)
    : subscriptionsPage_(std::move(subscriptionsPage)) {
    setTitle(QStringLiteral("新闻"));
}

ViewController::~ViewController() = default;

// Read from the user defaults at each call, so a change shows up as soon as it is stored. The
// "TopBase" names come first and therefore hold the lowest positions.
QStringList ViewController::visibleChannels() {
    return storedNames(QStringLiteral("TopBase")) + storedNames(QStringLiteral("TopList"));
}

QStringList ViewController::allChannels() {
    // The "BottomList" names go last, so a visible channel has the same position here as in
    // visibleChannels(). With 3 base, 4 top and 2 bottom names, positions 0 to 6 are visible and 7
    // and 8 are not.
    return visibleChannels() + storedNames(QStringLiteral("BottomList"));
}

std::shared_ptr<ui::ViewController> ViewController::pageAt(qint64 position) const {
    // The range is checked before the cast, which would turn a negative position into a huge
    // index. Null stands for an empty slot as well, so callers need one test for both.
    if (position < 0 || position >= static_cast<qint64>(pages_.size())) return nullptr;
    return pages_[static_cast<std::size_t>(position)];
}

void ViewController::viewDidLoad() {
    const double W = ui::Screen::main().width();
    view()->setBackgroundColor(Qt::white);
    makeContent();
    // Observed only after makeContent, because changeTopList uses the scroller and the bar without
    // checking them. The handler holds a bare `this`, so the registration is kept in `lifetime_`.
    lifetime_ += foundation::NotificationCenter::defaultCenter().observe(
        common::notifications::kChangeTopList,
        [this](const foundation::Notification& note) { changeTopList(note.object.toMap()); });
    auto strip = ui::make<ui::View>(QRectF(0, 0, W, 20));
    strip->setBackgroundColor(kListBackground);
    view()->addSubview(strip);
}

void ViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    if (ui::NavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(true, animated);
    isViewApear_ = true;
}

void ViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    isViewApear_ = false;
}

void ViewController::buildBars(bool afterCityChange) {
    (void)afterCityChange;  // one "HiddenSearch" rule for both bars
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();

    // The bottom edge lies at y = 0, so the list starts just above the screen: at height 568 it
    // begins at -523 and is 523 tall.
    detailsList_ = ui::make<BYDetailsList>(QRectF(0, 45 - H, W, H - 45));
    detailsList_->setListAll({storedNames(QStringLiteral("TopList"))});
    // The handlers look up the bars when they run, not when they are made. After changeTopList has
    // replaced the bars they reach the current ones, and the test covers a bar that is not there.
    detailsList_->longPressedBlock = common::guard(this, [](ViewController& page) {
        if (page.deleteBar_) page.deleteBar_->sortBtnClick(*page.deleteBar_->sortBtn());
    });
    detailsList_->opertionFromItemBlock =
        common::guard(this, [](ViewController& page, int type, const QString& name, int index) {
            if (page.listBar_)
                page.listBar_->operationFromBlock(type, name, index + kFixedChannels);
        });
    view()->addSubview(detailsList_);

    listBar_ = ui::make<BYListBar>(QRectF(0, 20, W, 45));
    listBar_->setAccessibilityIdentifier(QStringLiteral("listBar"));
    listBar_->setVisibleItemList(visibleChannels());
    listBar_->listBarItemClickBlock =
        common::guard(this, [](ViewController& page, const QString& title, qint64 position) {
            if (page.detailsList_)
                page.detailsList_->itemRespondFromListBarClickWithItemName(title);
            page.barItemClicked(position);
        });
    view()->addSubview(listBar_);

    // Takes the channel bar's frame and is added after it, so it lies exactly over it; the channel
    // bar has to be built first.
    deleteBar_ = ui::make<BYDeleteBar>(listBar_->frame());
    view()->addSubview(deleteBar_);
}

void ViewController::barItemClicked(qint64 position) {
    currentIndex_ = position;
    // Every channel but the headline closes the headline's search bar.
    if (position != 0)
        foundation::NotificationCenter::defaultCenter().post(common::notifications::kHiddenSearch);
    // Unlike changeIndex, this does not tell the bar to select the item, since the tap came from
    // the bar itself.
    mainScroller_->setContentOffset(QPointF(position * mainScroller_->frame().width(), 0));
    showPage(position);
}

// The two guards let this be called again without building anything twice; each call still ends by
// going back to the first channel.
void ViewController::makeContent() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    if (!listBar_) buildBars(false);
    if (!mainScroller_) {
        const double Ws = W;
        // 65 is the 20 of the status strip plus the 45 of the channel bar.
        const double Hs = H - 65;
        mainScroller_ = ui::make<ui::ScrollView>(QRectF(0, 65, Ws, Hs));
        mainScroller_->setBackgroundColor(Qt::transparent);
        mainScroller_->bounces = false;
        mainScroller_->pagingEnabled = true;
        mainScroller_->showsHorizontalScrollIndicator = false;
        mainScroller_->showsVerticalScrollIndicator = false;
        mainScroller_->scrollsToTop = false;
        mainScroller_->directionalLockEnabled = true;
        mainScroller_->setAccessibilityIdentifier(QStringLiteral("mainScroller"));
        // shared_from_this needs a shared pointer that already owns this controller, so the
        // content cannot be built from the constructor.
        mainScroller_->setDelegate(std::static_pointer_cast<ViewController>(shared_from_this()));
        // Only the visible channels count, although pages are made for the others too. With 7
        // visible channels at width 320 the content ends at 2240, just where the first hidden slot
        // begins. The height of 0 leaves nothing to scroll vertically.
        mainScroller_->setContentSize(QSizeF(W * visibleChannels().size(), 0));
        // Index 0 puts the scroller beneath the bars, which are already in the view.
        view()->insertSubview(mainScroller_, 0);

        const QStringList channels = allChannels();
        pages_.assign(static_cast<std::size_t>(channels.size()), nullptr);
        for (int i = 0; i < channels.size(); ++i) {
            // The picture lies behind the page and shows while the slot has none in place. On a
            // 320 by 568 screen its top is (568 - 270) / 2 + 20 = 169 and its height 180.
            auto placeholder =
                ui::make<ui::ImageView>(QRectF(i * Ws, (H - 27 * W / 32) / 2 + 20, W, 9 * W / 16));
            placeholder->setImageNamed(QStringLiteral("zov_pic_slide"));
            mainScroller_->insertSubview(placeholder, 0);

            std::shared_ptr<ui::ViewController> page;
            if (i == 0) {
                page = std::make_shared<NewsBaseViewController>(ChannelKind::Headline,
                                                                QStringLiteral("0"));
            } else if (i == 1) {
                // Without a factory a plain page fills the slot.
                page = subscriptionsPage_ ? subscriptionsPage_()
                                          : std::make_shared<ui::ViewController>();
            } else {
                // The id is found by the channel's name: position 2 in the city table, later
                // positions in the column table.
                const QString cid =
                    cidIn(i == 2 ? QStringLiteral("CityList") : QStringLiteral("ColumnList"),
                          channels.at(i));
                if (cid.isEmpty())
                    continue;  // the slot stays empty; later pages keep their positions
                page = std::make_shared<NewsBaseViewController>(
                    i == 2 ? ChannelKind::City : ChannelKind::Column, cid);
            }
            // The view gets its frame now but enters the scroller only through showPage, when its
            // position is first shown.
            pages_[static_cast<std::size_t>(i)] = page;
            addChildViewController(page);
            page->view()->setFrame(QRectF(i * Ws, 0, Ws, Hs));
            if (std::dynamic_pointer_cast<NewsBaseViewController>(page))
                page->view()->setBackgroundColor(kListBackground);
        }
    }
    changeIndex(0);
}

// Does nothing for a position out of range, an empty slot, whose placeholder stays visible, or a
// page already in place, so it can be called after each move.
void ViewController::showPage(qint64 position) {
    const auto page = pageAt(position);
    if (!page) return;
    const auto pageView = page->view();
    if (pageView->superview()) return;
    const QRectF frame = mainScroller_->frame();
    pageView->setFrame(QRectF(position * frame.width(), 0, frame.width(), frame.height()));
    mainScroller_->addSubview(pageView);
}

void ViewController::changeIndex(int index) {
    currentIndex_ = index;
    listBar_->itemClickByScrollerWithIndex(index);
    mainScroller_->setContentOffset(QPointF(index * ui::Screen::main().width(), 0));
    if (index == 0 || index == 1) showPage(index);
}

void ViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    if (&scrollView != mainScroller_.get()) return;
    // Truncation counts a part-way offset to the page on the left: at width 320 an offset of 640
    // gives 2 and 639 gives 1.
    listBar_->itemClickByScrollerWithIndex(static_cast<qint64>(
        std::trunc(scrollView.contentOffset().x() / scrollView.frame().width())));
    // A finished swipe continues on the path of a finished animation. Only the swipe has to update
    // the bar first.
    scrollViewDidEndScrollingAnimation(scrollView);
}

void ViewController::scrollViewDidEndScrollingAnimation(ui::ScrollView& scrollView) {
    if (&scrollView != mainScroller_.get()) return;
    const auto position = static_cast<qint64>(
        std::trunc(scrollView.contentOffset().x() / scrollView.frame().width()));
    currentIndex_ = position;
    if (position != 1)
        foundation::NotificationCenter::defaultCenter().post(common::notifications::kHiddenSearch);
    showPage(position);
}

// The names must be stored before the notification is posted, since buildBars reads them from the
// user defaults and not from `change`.
void ViewController::changeTopList(const Dict& change) {
    // The old views must leave the tab's view first; buildBars only replaces the pointers, and the
    // old bars would stay on screen beneath the new ones.
    for (const auto& old :
         std::initializer_list<std::shared_ptr<ui::View>>{listBar_, deleteBar_, detailsList_}) {
        if (old) old->removeFromSuperview();
    }
    listBar_.reset();
    buildBars(true);
    const bool first =
        foundation::readString(change, QStringLiteral("type")) == QStringLiteral("first");
    const double W = ui::Screen::main().width();
    // A change of type "first" goes to the headline page, any other to the city page; the city
    // page is refreshed in both cases.
    const int position = first ? 0 : 2;
    currentIndex_ = position;
    listBar_->itemClickByScrollerWithIndex(position);
    mainScroller_->setContentOffset(QPointF(position * W, 0));
    // The city page is the page of position 2; a city that had no channel at start gets its
    // page now, in its own slot.
    auto cityPage = std::dynamic_pointer_cast<NewsBaseViewController>(pageAt(2));
    // Made only when the slot exists and is empty. With fewer than three slots there is no city
    // page, and the method ends at the check below.
    if (!cityPage && pages_.size() > 2 && !pages_[2]) {
        cityPage = std::make_shared<NewsBaseViewController>(
            ChannelKind::City, foundation::readString(change, QStringLiteral("cid")));
        pages_[2] = cityPage;
        addChildViewController(cityPage);
        cityPage->view()->setBackgroundColor(kListBackground);
    }
    if (!cityPage) return;
    const QRectF frame = mainScroller_->frame();
    cityPage->view()->setFrame(QRectF(2 * frame.width(), 0, frame.width(), frame.height()));
    cityPage->refreshTable(ChannelKind::City,
                           foundation::readString(change, QStringLiteral("cid")));
    // Added even when the headline is the page shown, so the city page is in place when the user
    // swipes to it.
    if (!cityPage->view()->superview()) mainScroller_->addSubview(cityPage->view());
}

// Each call first takes away the strip of the one before, so a call for another kind of view, or
// with no view, leaves the tab without a strip. The touched view is only tested for null.
void ViewController::addStatusView(ui::View* touched, bool isNewsView) {
    if (statusButton_) {
        statusButton_->removeFromSuperview();
        statusButton_.reset();
    }
    if (!isNewsView || !touched) return;
    // The strip lies under the status bar, on the tab's own full-screen view: inside the touched
    // view it would cover the top of whatever control was touched, and on the window it would
    // lie over alerts and pages presented above the tab.
    ui::View* host = view().get();
    statusButton_ = ui::make<ui::Button>(QRectF(0, 0, ui::Screen::main().width(), 20));
    statusButton_->setBackgroundColor(Qt::transparent);
    statusButton_->setAccessibilityIdentifier(QStringLiteral("statusStrip"));
    statusButton_->addTarget([this](ui::Control&) { scrollToTop(); }, ui::Control::TouchUpInside);
    host->addSubview(statusButton_);
}

// News pages scroll their own list. For any other page the view tree is searched, and only if its
// view has been loaded, as otherwise there is nothing to scroll.
void ViewController::scrollToTop() {
    const auto page = pageAt(currentIndex_);
    if (!page) return;
    if (const auto list = std::dynamic_pointer_cast<NewsBaseViewController>(page)) {
        list->scrollToTop();
    } else if (page->isViewLoaded()) {
        scrollFirstScrollViewToTop(*page->view());
    }
}

}  // namespace news
