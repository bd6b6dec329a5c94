/*
 * Lets a single tile rearrange the whole editor grid. For a move, the tile takes itself out of the
 * shared groups, enters its new place, sets location_ to match (0 visible, 1 hidden), reports a
 * code and starts a layout. A cover button decides what a tap means: while it shows,
 * operationWithHidBtn runs, and once it is hidden, which is what sort mode means here, the tile's
 * own action operationWithoutHidBtn runs. Both setGroups and setItemName must have been called
 * before the tile is used. The lists are stored in animationForWholeView, so a reorder during a
 * drag is saved when the drag ends.
 */
#include "news/BYListItem.h"

#include "common/Guard.h"
#include "common/NotificationNames.h"
#include "news/NewsStyle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"

#include <cmath>

namespace news {

namespace {

// Besides the three fixed names, a name with an entry in the stored city table gets no mark. The
// answer is taken when the tile is named, so a table stored later does not change it.
bool hasNoDeleteMark(const QString& name) {
    if (name == QStringLiteral("看电视") || name == QStringLiteral("头条") ||
        name == QStringLiteral("我的"))
        return true;
    const auto cities =
        foundation::UserDefaults::standard().dictionaryForKey(QStringLiteral("CityList"));
    return cities && !foundation::readString(*cities, name).isEmpty();
}

void animateTo(const std::shared_ptr<ui::View>& view, const QRectF& frame) {
    ui::Animation::animate(0.3, 0, 0, [view, frame] { view->setFrame(frame); });
}

}  // namespace

BYListItem::~BYListItem() = default;

// With W = 375 a tile is 68.75 wide, so place 5 is column 1 of row 1, at x 108.75 and y 65.
QRectF BYListItem::topFrame(int i, double W) {
    const double w = itemWidth(W);
    return QRectF((i % 4) * (w + 20) + 20, (i / 4) * 45 + 20, w, 25);
}

// One to four tiles give 65 and five give 110, which is 20 below the last row. An empty group
// keeps the room of one row.
double BYListItem::topViewMaxY(int visibleCount) {
    return visibleCount == 0 ? 65 : ((visibleCount - 1) / 4) * 45 + 65;
}

QRectF BYListItem::bottomFrame(int i, int visibleCount, double W) {
    const double w = itemWidth(W);
    // The 50 is made up of the header's height of 30 and a gap of 20.
    return QRectF((i % 4) * (w + 20) + 20, topViewMaxY(visibleCount) + (i / 4) * 45 + 50, w, 25);
}

void BYListItem::setItemName(const QString& name) {
    itemName_ = name;
    setTitle(name);
    setTitleColor(kTileTitle);
    titleLabel()->setFont(common::bodyFont());
    layer().cornerRadius = 4;
    layer().borderWidth = 0.5;
    layer().borderColor = kTileBorder;
    setBackgroundColor(Qt::white);
    // Reached only while the cover button is hidden, since the cover takes the taps otherwise.
    addTarget([this](ui::Control&) { operationWithoutHidBtn(); }, ui::Control::TouchUpInside);
    // The pan recognizer is made here but not attached, so a tile cannot be dragged until
    // attachGesture(true).
    gesture_ = std::make_shared<ui::PanGestureRecognizer>(
        common::guard(this, [](BYListItem& item, ui::GestureRecognizer& recognizer) {
            item.pangestureOperation(static_cast<ui::PanGestureRecognizer&>(recognizer));
        }));
    longGesture_ = std::make_shared<ui::LongPressGestureRecognizer>(
        common::guard(this, [](BYListItem& item, ui::GestureRecognizer&) { item.longPress(); }));
    longGesture_->minimumPressDuration = 1;
    longGesture_->allowableMovement = 20;
    addGestureRecognizer(longGesture_);
    // Tiles without a mark keep deleteBtn_ null, which is why its other uses test it first.
    if (!hasNoDeleteMark(name) && !deleteBtn_) {
        deleteBtn_ = ui::make<ui::Button>(QRectF(-4, -4, 12, 12));
        deleteBtn_->setUserInteractionEnabled(false);
        deleteBtn_->setImage(QStringLiteral("delete"));
        deleteBtn_->layer().cornerRadius = 6;
        deleteBtn_->setBackgroundColor(kTileTitle);
        deleteBtn_->setHidden(true);
        addSubview(deleteBtn_);
    }
    // Added after the mark so that it lies on top and catches the taps outside sort mode.
    if (!hiddenBtn_) {
        hiddenBtn_ = ui::make<ui::Button>(QRectF(0, 0, frame().width(), frame().height()));
        hiddenBtn_->addTarget([this](ui::Control&) { operationWithHidBtn(); },
                              ui::Control::TouchUpInside);
        addSubview(hiddenBtn_);
    }
    // A second subscription would toggle the tile twice for one click and so cancel the change.
    if (!sortObserver_.active()) {
        sortObserver_ = foundation::NotificationCenter::defaultCenter().observe(
            common::notifications::kSortBtnClick,
            [this](const foundation::Notification&) { sortButtonClick(); });
    }
}

void BYListItem::setGroups(std::shared_ptr<ItemGroup> topView,
                           std::shared_ptr<ItemGroup> bottomView, int location,
                           std::weak_ptr<ui::View> hitTextLabel) {
    topView_ = std::move(topView);
    bottomView_ = std::move(bottomView);
    location_ = location;
    hitTextLabel_ = std::move(hitTextLabel);
}

// The flag keeps the recognizer from being added twice, so callers may ask for a state the tile
// already has. Before setItemName there is no recognizer and nothing happens.
void BYListItem::attachGesture(bool attach) {
    if (attach == gestureAttached_ || !gesture_) return;
    if (attach)
        addGestureRecognizer(gesture_);
    else
        removeGestureRecognizer(gesture_.get());
    gestureAttached_ = attach;
}

void BYListItem::report(int type, int index) {
    if (operationBlock) operationBlock(type, itemName_, index);
}

// Toggles instead of setting a mode, so a tile must be in the same mode as the others when the
// notification comes. The pan is detached first and then given back only to a visible tile that
// has just entered sort mode.
void BYListItem::sortButtonClick() {
    if (location_ == 0 && deleteBtn_) deleteBtn_->setHidden(!deleteBtn_->isHidden());
    hiddenBtn_->setHidden(!hiddenBtn_->isHidden());
    attachGesture(false);
    if (hiddenBtn_->isHidden() && location_ == 0) attachGesture(true);
}

void BYListItem::longPress() {
    // In sort mode the block must not run again, as the mode is already on.
    if (isSortMode()) return;
    if (longPressBlock) longPressBlock();
    // If the block has already switched the tile to sort mode, the pan is attached and this does
    // nothing.
    if (location_ == 0) attachGesture(true);
}

void BYListItem::operationWithHidBtn() {
    if (location_ == 0) {
        setTitleColor(kAccentOrange);
        report(0, 0);
        animationForWholeView();
    } else {
        changeFromBottomToTop();
    }
}

void BYListItem::operationWithoutHidBtn() {
    if (location_ == 0) {
        changeFromTopToBottom();
    } else {
        // The tile enters the visible group in sort mode, so it needs the mark and the pan that
        // its new neighbours already have.
        if (deleteBtn_) deleteBtn_->setHidden(false);
        attachGesture(true);
        changeFromBottomToTop();
    }
}

// Searches both groups and does not rely on location_. Callers take a strong reference first,
// because the group's entry may be the last one that keeps the tile alive.
void BYListItem::removeFromGroup() {
    for (auto* group : {topView_.get(), bottomView_.get()}) {
        if (!group) continue;
        std::erase_if(
            *group, [this](const std::shared_ptr<BYListItem>& item) { return item.get() == this; });
    }
}

void BYListItem::changeFromTopToBottom() {
    const auto keep = common::strongOf(this);
    removeFromGroup();
    // A newly hidden column goes to the front of the hidden group, a newly shown one to the end of
    // the visible group.
    bottomView_->insert(bottomView_->begin(), keep);
    location_ = 1;
    if (deleteBtn_) deleteBtn_->setHidden(true);
    attachGesture(false);
    // The bar drops the title before the new lists are stored and announced by the layout.
    report(3, 0);
    animationForWholeView();
}

void BYListItem::changeFromBottomToTop() {
    const auto keep = common::strongOf(this);
    removeFromGroup();
    topView_->push_back(keep);
    location_ = 0;
    // The bar appends the title too, so its order stays that of the visible group.
    report(4, 0);
    animationForWholeView();
}

void BYListItem::pangestureOperation(ui::PanGestureRecognizer& pan) {
    if (auto* parent = superview()) parent->bringSubviewToFront(this);
    const QPointF translation = pan.translationInView(this);
    setCenter(center() + translation);
    // The translation is cleared because the centre has already moved by it. Otherwise two steps
    // of 5 would move the tile by 5 + 10 = 15.
    pan.setTranslation(QPointF(0, 0), this);
    const double x = center().x();
    const double y = center().y();
    const double W = ui::Screen::main().width();
    const double w = itemWidth(W);
    switch (pan.state()) {
        case ui::GestureRecognizer::State::Began: {
            const QRectF f = frame();
            // Grows the tile by 2 on each side around the same centre; the layout at the end of
            // the drag restores its size.
            setFrame(QRectF(f.x() - 2, f.y() - 2, f.width() + 4, f.height() + 4));
            break;
        }
        case ui::GestureRecognizer::State::Ended:
        case ui::GestureRecognizer::State::Cancelled:
            animationForWholeView();
            break;
        case ui::GestureRecognizer::State::Changed: {
            const auto keep = common::strongOf(this);
            const double maxY = topViewMaxY(static_cast<int>(topView_->size()));
            if (whetherInAreaWithArray(*topView_, QPointF(x, y))) {
                // Turns the centre into a place. With W = 375, x = 200 gives trunc(91.25 / 88.75)
                // + 1 = column 2, and y = 100 gives trunc(35 / 45 + 1) = row 1, so the index is 2
                // + 4 = 6.
                const int c =
                    x <= w + 40 ? 0 : static_cast<int>(std::trunc((x - w - 40) / (w + 20))) + 1;
                const int r = y <= 65 ? 0 : static_cast<int>(std::trunc((y - 65) / 45 + 1));
                int index = c + 4 * r;
                // A tile dropped on the first place goes behind the tile that is there.
                if (index == 0) index = 1;
                removeFromGroup();
                // The group is one shorter now, so the index may lie past its end. The bar clamps
                // the reported index in the same way.
                const int at = std::min<int>(index, static_cast<int>(topView_->size()));
                topView_->insert(topView_->begin() + at, keep);
                location_ = 0;
                animationForTopView();
                report(1, index);
            } else if (y < maxY + 50) {
                // Beside or below the last tile, but above the line where the hidden grid begins
                // (160 for five tiles), the tile goes to the end.
                removeFromGroup();
                topView_->push_back(keep);
                location_ = 0;
                animationForTopView();
                report(2, 0);
            } else if (y > maxY + 50) {
                changeFromTopToBottom();
            }
            break;
        }
        default:
            break;
    }
}

// Full rows accept a point across the whole width, the last row only up to its last tile. With six
// tiles and W = 375, t is 65, and below it the point must have x up to 197.5 and y up to 110. An
// empty group accepts one full row.
bool BYListItem::whetherInAreaWithArray(const ItemGroup& group, const QPointF& point) const {
    const double W = ui::Screen::main().width();
    const double w = itemWidth(W);
    const int n = static_cast<int>(group.size());
    const int k = n % 4 == 0 ? 4 : n % 4;
    const int r = n == 0 ? 0 : (n - 1) / 4;
    const double t = 45.0 * r + 20;
    const double x = point.x();
    const double y = point.y();
    if (x <= 0) return false;
    if (y > 0 && x <= W && y <= t) return true;
    if (x <= k * (w + 20) + 20 && y > t) return y <= 45.0 * r + 65;
    return false;
}

void BYListItem::animationForTopView() {
    const double W = ui::Screen::main().width();
    for (std::size_t i = 0; i < topView_->size(); ++i) {
        const auto& item = (*topView_)[i];
        // The dragged tile is left out, since it follows the finger.
        if (item.get() != this) animateTo(item, topFrame(static_cast<int>(i), W));
    }
}

void BYListItem::animationForWholeView() {
    QStringList top;
    QStringList bottom;
    for (const auto& item : *topView_) top.append(item->itemName());
    for (const auto& item : *bottomView_) bottom.append(item->itemName());
    auto& defaults = foundation::UserDefaults::standard();
    defaults.removeObjectForKey(QStringLiteral("TopList"));
    defaults.setObject(top, QStringLiteral("TopList"));
    defaults.removeObjectForKey(QStringLiteral("BottomList"));
    defaults.setObject(bottom, QStringLiteral("BottomList"));
    // Posted after both lists are stored, so observers can read the new order.
    foundation::NotificationCenter::defaultCenter().post(common::notifications::kAddColumn);
    const double W = ui::Screen::main().width();
    const int visible = static_cast<int>(topView_->size());
    for (int i = 0; i < visible; ++i)
        animateTo((*topView_)[static_cast<std::size_t>(i)], topFrame(i, W));
    for (std::size_t i = 0; i < bottomView_->size(); ++i) {
        animateTo((*bottomView_)[i], bottomFrame(static_cast<int>(i), visible, W));
    }
    // With no visible tile left, the header stays where it is.
    if (visible > 0) {
        if (const auto header = hitTextLabel_.lock())
            animateTo(header, QRectF(0, topViewMaxY(visible), W, 30));
    }
}

}  // namespace news
