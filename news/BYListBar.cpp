/*
 * Keeps the channel names and their buttons as two parallel lists, in which the same index means
 * the same channel. Taps, page swipes and editor operations that select a title all end in
 * itemClick, which recolours the titles, tells the owner, slides the underline and then scrolls
 * the bar. Edits change both lists together, and resetFrame lays the buttons out again from left
 * to right. setVisibleItemList has to run first, because it creates the underline that itemClick
 * moves.
 */
#include "news/BYListBar.h"

#include "news/NewsStyle.h"

#include "common/Guard.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextLayout.h"

#include <limits>

namespace news {

namespace {

// A list that was never stored counts as empty.
int storedChannelCount() {
    const auto& defaults = foundation::UserDefaults::standard();
    return static_cast<int>(
        defaults.arrayForKey(QStringLiteral("TopBase")).value_or(foundation::Array{}).size() +
        defaults.arrayForKey(QStringLiteral("TopList")).value_or(foundation::Array{}).size());
}

}  // namespace

BYListBar::BYListBar(const QRectF& frame) : ui::ScrollView(frame) {}

double BYListBar::textWidth(const QFont& font, const QString& text) {
    return ui::measureText(text, font, std::numeric_limits<float>::max(), 0,
                           ui::LineBreakMode::TruncateTail)
        .width();
}

void BYListBar::setVisibleItemList(const QStringList& list) {
    visibleItemList_ = list;
    // Later calls replace the names but leave the buttons alone, so they must pass the names in
    // the order of the buttons; lookups take an index from one list and use it in the other.
    if (btnBackView_) return;
    btnBackView_ = ui::make<ui::View>(QRectF(10, 42, 46, 2));
    btnBackView_->setBackgroundColor(kAccentOrange);
    btnBackView_->layer().cornerRadius = 2;
    addSubview(btnBackView_);
    maxWidth_ = 20;
    setBackgroundColor(kListBackground);
    setContentInset({});
    showsHorizontalScrollIndicator = false;
    for (const QString& name : list) makeItemWithTitle(name);
    setContentSize(QSizeF(maxWidth_, frame().height()));
}

// Adds the button only, so the caller must add the name to visibleItemList_. maxWidth_ is the left
// edge of the next title: at 20, a title 34 wide moves it to 20 + 34 + 25 = 79.
void BYListBar::makeItemWithTitle(const QString& name) {
    const double w = textWidth(common::barTitleFont(), name);
    auto button = ui::make<ui::Button>(QRectF(maxWidth_, 0, w, frame().height()));
    button->titleLabel()->setFont(common::barTitleFont());
    button->setTitle(name);
    button->setTitleColor(kInactiveTitle);
    button->setTitleColor(kInactiveTitle, ui::Control::Highlighted);
    ui::Button* raw = button.get();
    button->addTarget([this, raw](ui::Control&) { itemClick(*raw); }, ui::Control::TouchUpInside);
    maxWidth_ += w + 25;
    btnLists_.push_back(button);
    addSubview(button);
    // The first button becomes the selected one without a call to listBarItemClickBlock.
    if (!btnSelect_) {
        button->setTitleColor(kAccentOrange);
        btnSelect_ = raw;
    }
    setContentSize(QSizeF(maxWidth_, frame().height()));
}

void BYListBar::itemClick(ui::Button& button) {
    // A tap on the selected title reports nothing, but the underline and the scroll position are
    // still brought up to date below.
    if (&button != btnSelect_) {
        if (btnSelect_) btnSelect_->setTitleColor(kInactiveTitle);
        button.setTitleColor(kAccentOrange);
        btnSelect_ = &button;
        const QString title = button.titleForState(ui::Control::Normal);
        if (listBarItemClickBlock) listBarItemClickBlock(title, findIndexOfListsWithTitle(title));
    }
    // The underline reaches 10 beyond the title on both sides: a title at x 20 that is 34 wide
    // gets a line from 10 to 64.
    const QRectF target(button.frame().x() - 10, 42, button.frame().width() + 20, 2);
    // The bar may be gone when the slide ends.
    ui::Animation::animate(
        0.3, [this, target] { btnBackView_->setFrame(target); },
        common::guard(this, [](BYListBar& bar, bool) {
            ui::Animation::animate(0.3,
                                   [keep = common::strongOf(&bar)] { keep->scrollToSelection(); });
        }));
}

// The order of the tests matters: the second is reached with a small x only after the middle range
// is ruled out. With W = 375 and C = 900, x = 300 gives 100, x = 100 gives 0, and x = 750 lies in
// the last 200 and gives 900 - 382 = 518. In that last stretch a screen width not listed here
// gives none.
std::optional<double> BYListBar::scrollTarget(double x, double C, double W) {
    if (x >= W - 150 && x < C - 200) return x - 200;
    if (x < C - 200) return 0;
    if (W == 320) return C - 300 - 32;
    if (W == 375) return C - 350 - 32;
    if (W == 414) return C - 380 - 32;
    return std::nullopt;
}

void BYListBar::scrollToSelection() {
    // The count comes from the stored lists, not from the buttons in the bar.
    if (!btnSelect_ || storedChannelCount() < 5) return;
    const auto target =
        scrollTarget(btnSelect_->frame().x(), contentSize().width(), ui::Screen::main().width());
    if (target) setContentOffset(QPointF(*target, 0));
}

void BYListBar::itemClickByScrollerWithIndex(qint64 position) {
    // This also drops the -1 that findIndexOfListsWithTitle returns for an unknown name.
    if (position < 0 || position >= static_cast<qint64>(btnLists_.size())) return;
    itemClick(*btnLists_[static_cast<std::size_t>(position)]);
}

void BYListBar::operationFromBlock(int type, const QString& itemName, qint64 index) {
    // Operations on a name the bar does not show would act on the first title; they do nothing.
    const qint64 at = findIndexOfListsWithTitle(itemName);
    // Adding is exempt, since a new name has no position yet.
    if (type != 4 && at < 0) return;
    switch (type) {
        case 0:
            itemClickByScrollerWithIndex(at);
            if (arrowChange) arrowChange();
            break;
        case 1:
            switchPositionWithItemName(itemName, index);
            break;
        case 2:
            // The size is taken before the name is removed: with six names the target is 5, which
            // is the end of the five that remain.
            switchPositionWithItemName(itemName, visibleItemList_.size() - 1);
            break;
        case 3:
            if (btnSelect_ && btnSelect_->titleForState(ui::Control::Normal) == itemName)
                itemClickByScrollerWithIndex(0);
            removeItemWithTitle(itemName);
            resetFrame();
            break;
        case 4:
            // Name and button are appended together, which keeps the two lists in step.
            visibleItemList_.append(itemName);
            makeItemWithTitle(itemName);
            break;
        default:
            break;
    }
}

void BYListBar::switchPositionWithItemName(const QString& itemName, qint64 index) {
    const qint64 from = findIndexOfListsWithTitle(itemName);
    if (from < 0) return;
    const auto button = btnLists_[static_cast<std::size_t>(from)];
    visibleItemList_.removeAt(from);
    btnLists_.erase(btnLists_.begin() + from);
    // The index counts places in the list without the moved name, and a value past the end means
    // the end: with five names left, 7 becomes 5.
    const qint64 to = std::clamp<qint64>(index, 0, visibleItemList_.size());
    visibleItemList_.insert(to, itemName);
    btnLists_.insert(btnLists_.begin() + to, button);
    if (btnSelect_) itemClick(*btnSelect_);
    resetFrame();
}

// Leaves a gap in the row, which the caller closes with resetFrame.
void BYListBar::removeItemWithTitle(const QString& name) {
    const qint64 at = findIndexOfListsWithTitle(name);
    if (at < 0) return;
    btnLists_[static_cast<std::size_t>(at)]->removeFromSuperview();
    btnLists_.erase(btnLists_.begin() + at);
    visibleItemList_.removeAt(at);
}

qint64 BYListBar::findIndexOfListsWithTitle(const QString& name) const {
    return visibleItemList_.indexOf(name);
}

// Rebuilds the row from the left margin: titles 34 and 51 wide land at 20 and 79, and the content
// becomes 155 wide. The loop stops at the shorter of the two lists.
void BYListBar::resetFrame() {
    maxWidth_ = 20;
    for (std::size_t k = 0;
         k < btnLists_.size() && k < static_cast<std::size_t>(visibleItemList_.size()); ++k) {
        const double w =
            textWidth(common::barTitleFont(), visibleItemList_.at(static_cast<qsizetype>(k)));
        const auto button = btnLists_[k];
        // Copied for the animation block, because maxWidth_ moves on to the next title right
        // after.
        const double x = maxWidth_;
        ui::Animation::animate(
            0.0001, [button, x, w, this] { button->setFrame(QRectF(x, 0, w, frame().height())); });
        maxWidth_ += w + 25;
    }
    setContentSize(QSizeF(maxWidth_, frame().height()));
}

}  // namespace news
