/*
 * Makes a table row whose content slides sideways to uncover buttons at either edge. The cell's
 * subviews move into a horizontal scroller, whose offset stands for the state: Left, Center
 * (closed) or Right. The scroller reports to Relay, which forwards to the cell;
 * scrollViewWillEndDragging picks the state to settle in, and updateCellState reads the state back
 * from the offset and places the clip views. The scroller swallows touches, so the cell selects
 * its row itself. setContainingTableView ties its recognizers to the table whenever the superview
 * changes.
 */
#include "user/SWTableViewCell.h"

#include "common/Guard.h"
#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "user/UserStyle.h"

#include <algorithm>
#include <cmath>

namespace user {

namespace {

using State = ui::GestureRecognizer::State;

constexpr double kRowHeight = 100;
/// A holder is never wider than the content less this.
constexpr double kContentLeftVisible = 90;
/// The vertical speed (points per second) under which the cell's drag runs beside the table's.
constexpr double kSimultaneousVerticalVelocity = 0.25;

// Compares exactly, where QPointF's own == allows a small tolerance. This works because the state
// offsets are rounded to whole points.
bool sameOffset(const QPointF& a, const QPointF& b) {
    return a.x() == b.x() && a.y() == b.y();
}

// Walks from the touched view up through its superviews, so a touch on a label inside a button
// counts as well. A touch whose view is gone gives false.
bool onControl(const ui::Touch& touch) {
    for (const ui::View* view = touch.view.lock().get(); view != nullptr;
         view = view->superview()) {
        if (view->isControl()) return true;
    }
    return false;
}

std::shared_ptr<ui::Label> rowLabel(const QRectF& frame, const QFont& font, const QColor& colour) {
    auto label = ui::make<ui::Label>(frame);
    label->setFont(font);
    label->setTextColor(colour);
    return label;
}

}  // namespace

// --- The inner scroller -----------------------------------------------------------------------

// Decides for the scroller's own drag: it begins only for a mostly horizontal movement the cell
// allows, and runs beside the table's pan only while that pan hardly moves vertically.
class SWCellScrollView::Arbiter final : public ui::GestureRecognizerDelegate {
  public:
    explicit Arbiter(SWCellScrollView* owner) : owner_(owner) {}

    bool gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) override {
        const auto& pan = owner_->panGestureRecognizer();
        if (&recognizer != pan.get()) return true;
        const QPointF translation = pan->translationInView(owner_);
        // A movement of (10, 12) is left to the table; (12, 10) and the even (10, 10) go on to the
        // cell's own check.
        if (std::abs(translation.y()) > std::abs(translation.x())) return false;
        // Without a mayDrag function, horizontal drags are allowed.
        return !owner_->mayDrag || owner_->mayDrag(translation);
    }

    bool shouldRecognizeSimultaneouslyWith(ui::GestureRecognizer& recognizer,
                                           ui::GestureRecognizer& other) override {
        auto* pan = dynamic_cast<ui::PanGestureRecognizer*>(&recognizer);
        if (pan == nullptr) return true;
        const ui::GestureRecognizer* tablePan = owner_->tablePan ? owner_->tablePan() : nullptr;
        // While the cell is in no table, tablePan is null and cannot equal the other recognizer,
        // so the drag runs alone.
        return &other == tablePan &&
               std::abs(pan->velocityInView(pan->view()).y()) <= kSimultaneousVerticalVelocity;
    }

  private:
    SWCellScrollView* owner_;  // owns this arbiter
};

SWCellScrollView::SWCellScrollView() : arbiter_(std::make_shared<Arbiter>(this)) {
    panGestureRecognizer()->setDelegate(arbiter_);
}

SWCellScrollView::~SWCellScrollView() = default;

// Touches end here: a tap is the cell's tap recognizer's, not the table's row selection.
void SWCellScrollView::touchesBegan(const ui::Touches&) {}
void SWCellScrollView::touchesMoved(const ui::Touches&) {}
void SWCellScrollView::touchesEnded(const ui::Touches&) {}
void SWCellScrollView::touchesCancelled(const ui::Touches&) {}

// Lets a press survive no movement at all. The base class goes first and may change the state; a
// press still waiting then fails, and one already recognized is cancelled, which makes
// scrollViewPressed take the highlight off.
void SWLongPressGestureRecognizer::touchesMoved(const ui::Touches& touches) {
    ui::LongPressGestureRecognizer::touchesMoved(touches);
    if (state() == State::Possible) {
        setState(State::Failed);
    } else if (state() == State::Began || state() == State::Changed) {
        setState(State::Cancelled);
    }
}

// --- The cell's listener ----------------------------------------------------------------------

// Hears the scroller and decides for the cell's own recognizers. The cell owns it alone, so a
// handler guarded on it (made in the cell's constructor, before a shared pointer owns the cell)
// does nothing once the cell is gone.
class SWTableViewCell::Relay final : public ui::ScrollViewDelegate,
                                     public ui::GestureRecognizerDelegate,
                                     public std::enable_shared_from_this<Relay> {
  public:
    explicit Relay(SWTableViewCell* cell) : cell(cell) {}

    void scrollViewDidScroll(ui::ScrollView&) override { cell->scrollViewDidScroll(); }
    void scrollViewWillEndDragging(ui::ScrollView&, const QPointF& velocity,
                                   QPointF* target) override {
        cell->scrollViewWillEndDragging(velocity, target);
    }
    void scrollViewDidEndDragging(ui::ScrollView&, bool willDecelerate) override {
        cell->scrollViewDidEndDragging(willDecelerate);
    }
    void scrollViewDidEndDecelerating(ui::ScrollView&) override {
        cell->scrollViewDidEndScrolling();
    }
    void scrollViewDidEndScrollingAnimation(ui::ScrollView&) override {
        cell->scrollViewDidEndScrolling();
    }

    // The press runs beside the table's pan; nothing else runs beside the cell's recognizers.
    bool shouldRecognizeSimultaneouslyWith(ui::GestureRecognizer& a,
                                           ui::GestureRecognizer& b) override {
        const auto pan = cell->tableViewPanGestureRecognizer_.lock();
        const ui::GestureRecognizer* press = cell->longPress_.get();
        // The pair is tested in both orders, since either recognizer may be passed first.
        return pan && ((&a == pan.get() && &b == press) || (&a == press && &b == pan.get()));
    }

    // A press that held long enough has the touch: the tap does not follow it. (The press
    // recognizes on a timer, between touches, where the window settles no conflicts.)
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) override {
        if (&recognizer != cell->tap_.get()) return true;
        const State press = cell->longPress_->state();
        return press != State::Began && press != State::Changed && press != State::Ended;
    }

    // Touches on a button are the button's; a touch that stops the table's scrolling selects
    // nothing, as with the table's own rows.
    bool shouldReceiveTouch(ui::GestureRecognizer&, const ui::Touch& touch) override {
        if (onControl(touch)) return false;
        const ui::TableView* table = cell->containingTableView();
        // A cell outside a table has no scrolling to stop, so its touches are let through.
        return table == nullptr || (!table->isDecelerating() && !table->isDragging());
    }

    SWTableViewCell* cell;
};

// --- The cell ---------------------------------------------------------------------------------

SWTableViewCell::SWTableViewCell(const QString& reuseIdentifier)
    : ui::TableViewCell(reuseIdentifier), relay_(std::make_shared<Relay>(this)) {
    initializer();
}

SWTableViewCell::~SWTableViewCell() = default;

// Builds the scroller, the recognizers, the button holders and the labels. relay_ must exist
// before this runs, because the handlers are guarded on it.
void SWTableViewCell::initializer() {
    const double W = ui::Screen::main().width();
    setFrame(QRectF(0, 0, W, kRowHeight));
    layoutUpdating_ = false;
    // The scroller's functions hold the relay weakly, so they do not keep it alive past the cell;
    // once it is gone they answer false or null.
    const std::weak_ptr<Relay> weak = relay_;

    cellScrollView_ = ui::make<SWCellScrollView>();
    cellScrollView_->setDelegate(
        std::weak_ptr<ui::ScrollViewDelegate>(std::shared_ptr<ui::ScrollViewDelegate>(relay_)));
    cellScrollView_->showsHorizontalScrollIndicator = false;
    cellScrollView_->showsVerticalScrollIndicator = false;
    cellScrollView_->scrollsToTop = false;
    cellScrollView_->setScrollEnabled(true);
    cellScrollView_->mayDrag = [weak](const QPointF& translation) {
        const auto relay = weak.lock();
        return relay && relay->cell->mayDrag(translation);
    };
    cellScrollView_->tablePan = [weak]() -> const ui::GestureRecognizer* {
        const auto relay = weak.lock();
        return relay ? relay->cell->tableViewPanGestureRecognizer_.lock().get() : nullptr;
    };
    contentCellView_ = ui::make<ui::View>();
    cellScrollView_->addSubview(contentCellView_);

    // The platform's content view (and whatever else the cell holds) moves into the holder, so
    // that it slides with the scroller.
    for (const auto& subview : std::vector(subviews())) {
        // The loop walks a copy of the list, because removing a subview changes the original.
        subview->removeFromSuperview();
        contentCellView_->addSubview(subview);
    }
    // Inserted only after the move above; otherwise the loop would try to put the scroller into
    // its own holder.
    insertSubview(cellScrollView_, 0);
    cellScrollView_->setFrame(bounds());

    const auto gestureDelegate = std::weak_ptr<ui::GestureRecognizerDelegate>(
        std::shared_ptr<ui::GestureRecognizerDelegate>(relay_));
    tap_ = std::make_shared<ui::TapGestureRecognizer>(common::guard(
        relay_.get(),
        [](Relay& relay, ui::GestureRecognizer&) { relay.cell->scrollViewTapped(); }));
    tap_->setCancelsTouchesInView(false);
    tap_->setDelegate(gestureDelegate);
    cellScrollView_->addGestureRecognizer(tap_);

    longPress_ = std::make_shared<SWLongPressGestureRecognizer>(common::guard(
        relay_.get(),
        [](Relay& relay, ui::GestureRecognizer& press) { relay.cell->scrollViewPressed(press); }));
    longPress_->setCancelsTouchesInView(false);
    longPress_->minimumPressDuration = kPressDuration;
    longPress_->setDelegate(gestureDelegate);
    cellScrollView_->addGestureRecognizer(longPress_);

    // The clip views stand still over the uncovered strip at each edge; the holders inside them
    // are pinned to the cell's edges, so the content slides off the buttons.
    leftButtonsView_ = ui::make<SWUtilityButtonView>(
        UtilityButtons{},
        common::guard(relay_.get(), [](Relay& relay, SWUtilityButtonTapGestureRecognizer& r) {
            relay.cell->utilityButtonHandler(true, r.buttonIndex);
        }));
    rightButtonsView_ = ui::make<SWUtilityButtonView>(
        UtilityButtons{},
        common::guard(relay_.get(), [](Relay& relay, SWUtilityButtonTapGestureRecognizer& r) {
            relay.cell->utilityButtonHandler(false, r.buttonIndex);
        }));
    rightClipView_ = ui::make<ui::View>(bounds());
    leftClipView_ = ui::make<ui::View>();
    for (const auto& [clip, holder] : {std::pair{rightClipView_, rightButtonsView_},
                                       std::pair{leftClipView_, leftButtonsView_}}) {
        clip->setClipsToBounds(true);
        // Hidden until updateCellState finds that the content has left this edge.
        clip->setHidden(true);
        clip->addSubview(holder);
        cellScrollView_->addSubview(clip);
    }

    // The favourites row.
    title_ = rowLabel(QRectF(20, 7, W - 40, 52), common::headingFont(), common::kDarkText);
    title_->setLineBreakMode(ui::LineBreakMode::WordWrap);
    title_->setNumberOfLines(2);
    date_ = rowLabel(QRectF(20, 68, 150, 21), common::bodyFont(), common::kFaintText);
    tipsImage_ = ui::make<ui::ImageView>(QRectF(111, 68, 1, 21));
    tipsImage_->setImageNamed(QStringLiteral("zov_pic_line"));
    column_ = rowLabel(QRectF(116, 68, 92, 21), common::bodyFont(), kDeepOrange);
    tipsLabel_ = rowLabel(QRectF(W - 80, 68, 40, 21), common::captionFont(), common::kAccentOrange);
    tipsLabel_->setTextAlignment(Qt::AlignHCenter);
    tipsLabel_->layer().borderWidth = 0.5;
    tipsLabel_->layer().borderColor = common::kAccentOrange;
    tipsLabel_->layer().cornerRadius = 5;
    // contentView() was moved into the scroller's holder above, so the labels slide with it.
    contentView()->addSubview(title_);
    contentView()->addSubview(date_);
    contentView()->addSubview(tipsImage_);
    contentView()->addSubview(column_);
    contentView()->addSubview(tipsLabel_);
    setNeedsLayout();
}

// --- Buttons ----------------------------------------------------------------------------------

const UtilityButtons& SWTableViewCell::leftUtilityButtons() const {
    // Being static, the empty list can be returned by reference when no buttons were set.
    static const UtilityButtons none;
    return leftButtons_ ? *leftButtons_ : none;
}

const UtilityButtons& SWTableViewCell::rightUtilityButtons() const {
    static const UtilityButtons none;
    return rightButtons_ ? *rightButtons_ : none;
}

void SWTableViewCell::setLeftUtilityButtons(const UtilityButtons& buttons) {
    // Setting equal buttons again, as happens when rows are refilled, skips the new layout. The
    // first call always goes through, even with an empty list, since nothing is stored yet.
    if (leftButtons_ && sw_isEqualToButtons(*leftButtons_, buttons)) return;
    takeButtons(true, buttons, kDefaultUtilityButtonWidth);
}

void SWTableViewCell::setRightUtilityButtons(const UtilityButtons& buttons) {
    if (rightButtons_ && sw_isEqualToButtons(*rightButtons_, buttons)) return;
    takeButtons(false, buttons, kDefaultUtilityButtonWidth);
}

// Does not compare with the stored buttons, because the same buttons may come with another width.
void SWTableViewCell::setLeftUtilityButtons(const UtilityButtons& buttons, double buttonWidth) {
    takeButtons(true, buttons, buttonWidth);
}

void SWTableViewCell::setRightUtilityButtons(const UtilityButtons& buttons, double buttonWidth) {
    takeButtons(false, buttons, buttonWidth);
}

void SWTableViewCell::takeButtons(bool left, const UtilityButtons& buttons, double buttonWidth) {
    (left ? leftButtons_ : rightButtons_) = buttons;
    const auto& holder = left ? leftButtonsView_ : rightButtonsView_;
    // The holder must have the buttons before the cell is laid out: layoutSubviews derives the
    // content's position and the scroller's size from the holder's wanted width.
    holder->setUtilityButtons(buttons, buttonWidth);
    holder->layoutIfNeeded();
    setNeedsLayout();
    layoutIfNeeded();
}

void SWTableViewCell::utilityButtonHandler(bool left, std::size_t index) {
    // Keeps the cell alive through the callback, in which the delegate may remove the row and with
    // it the last owner. The other methods that call a delegate with `keep` do so for the same
    // reason.
    const auto keep = shared_from_this();
    const auto d = delegate();
    if (!d) return;
    if (left) {
        d->didTriggerLeftUtilityButtonWithIndex(*this, index);
    } else {
        d->didTriggerRightUtilityButtonWithIndex(*this, index);
    }
}

// --- Sizes ------------------------------------------------------------------------------------

double SWTableViewCell::holderWidth(const SWUtilityButtonView& holder) const {
    const double content = contentView()->frame().width();
    // With a content width of 375 the limit is 285: a holder that wants 360 gets 285, one that
    // wants 180 keeps 180. Content narrower than 90 gives 0, not a negative width.
    return std::min(holder.wantedWidth(), std::max(0.0, content - kContentLeftVisible));
}

double SWTableViewCell::leftUtilityButtonsWidth() const {
    // Rounded because this value becomes a scroll offset that sameOffset compares exactly.
    return std::round(holderWidth(*leftButtonsView_));
}

double SWTableViewCell::rightUtilityButtonsWidth() const {
    return std::round(holderWidth(*rightButtonsView_) + additionalRightPadding_);
}

double SWTableViewCell::utilityButtonsPadding() const {
    return std::round(leftUtilityButtonsWidth() + rightUtilityButtonsWidth());
}

// The content lies to the right of the left buttons, so the closed row is scrolled by their width.
// With 90 pt of buttons on the left and 180 on the right, Left is 0, Center 90 and Right 270. A
// side without buttons shares its offset with Center.
QPointF SWTableViewCell::contentOffsetForCellState(SWCellState state) const {
    switch (state) {
        case SWCellState::Left:
            return {0, 0};
        case SWCellState::Right:
            return {utilityButtonsPadding(), 0};
        case SWCellState::Center:
            break;
    }
    return {leftUtilityButtonsWidth(), 0};
}

// --- Table --------------------------------------------------------------------------------------

ui::TableView* SWTableViewCell::containingTableView() const {
    return dynamic_cast<ui::TableView*>(containingTableView_.lock().get());
}

void SWTableViewCell::didMoveToSuperview() {
    ui::TableViewCell::didMoveToSuperview();
    // The old table is let go first, so a cell that was taken out of its table keeps no ties to
    // it.
    setContainingTableView(nullptr);
    // The table need not be the direct parent, so the whole chain of superviews is searched for
    // the nearest one.
    for (ui::View* view = superview(); view != nullptr; view = view->superview()) {
        if (auto* table = dynamic_cast<ui::TableView*>(view)) {
            setContainingTableView(table);
            return;
        }
    }
}

void SWTableViewCell::setContainingTableView(ui::TableView* table) {
    // Dropped before anything else, so that drags of the former table no longer close this cell.
    tablePanObservation_ = foundation::Subscription();
    containingTableView_.reset();
    tableViewPanGestureRecognizer_.reset();
    if (table == nullptr) return;
    containingTableView_ = table->weak_from_this();
    const std::shared_ptr<ui::GestureRecognizer> pan = table->panGestureRecognizer();
    tableViewPanGestureRecognizer_ = pan;
    // The toolkit's tables show no section index: the right side needs no room for one.
    additionalRightPadding_ = 0;
    table->directionalLockEnabled = true;
    const auto& waited = tap_->requiredToFail();
    const bool waiting =
        std::any_of(waited.begin(), waited.end(), [&](const auto& w) { return w.lock() == pan; });
    // The tap waits for the table's pan to fail, so a scroll does not select a row. A cell that
    // returns to the same table already has this requirement, and the check above avoids adding it
    // twice.
    if (!waiting) tap_->requireGestureRecognizerToFail(pan);
    tablePanObservation_ =
        table->observe(common::guard(relay_.get(), [](Relay& relay, ui::ScrollView::Event event) {
            if (event == ui::ScrollView::Event::DragBegan) relay.cell->tablePanBegan();
        }));
}

// Closes an open row when the user starts to drag the table somewhere else. A drag that starts on
// the row itself leaves it alone, and a delegate that is missing or gives no answer counts as a
// no.
void SWTableViewCell::tablePanBegan() {
    ui::TableView* table = containingTableView();
    if (table == nullptr || cellState_ == SWCellState::Center) return;
    const QPointF point = table->panGestureRecognizer()->locationInView(table);
    if (frame().contains(point)) return;
    const auto d = delegate();
    if (d && d->swipeableTableViewCellShouldHideUtilityButtonsOnSwipe(*this).value_or(false)) {
        hideUtilityButtonsAnimated(true);
    }
}

// --- Layout -----------------------------------------------------------------------------------

void SWTableViewCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    // The scroller is still null when initializer sets the cell's first frame.
    if (!cellScrollView_) return;
    const QRectF area = bounds();
    cellScrollView_->setFrame(area);
    // The scroller's content is wider than the cell by the buttons of both sides. A 375 pt cell
    // with 90 and 180 gives 645, so the largest offset is 645 - 375 = 270, exactly the one for
    // Right.
    cellScrollView_->setContentSize(QSizeF(area.width() + utilityButtonsPadding(), area.height()));
    const QRectF content = contentView()->frame();
    contentCellView_->setFrame(
        QRectF(leftUtilityButtonsWidth(), content.y(), content.width(), content.height()));
    // The stored state's offset is restored only at rest. Doing it during a drag, its deceleration
    // or an animation started by scrollToState would cut the movement off.
    if (!cellScrollView_->isDragging() && !cellScrollView_->isDecelerating() &&
        !animatingToState_) {
        cellScrollView_->setContentOffset(contentOffsetForCellState(cellState_));
    }
    updateCellState();
    laidOutWidth_ = area.width();
}

void SWTableViewCell::boundsSizeChanged() {
    // While the size changes, the offset may still belong to the old widths, and a state read from
    // it could be wrong. The flag makes updateCellState return, so layoutSubviews places the
    // content by the stored state.
    layoutUpdating_ = true;
    ui::TableViewCell::boundsSizeChanged();
    // A change of height alone does not move the offsets, so it needs no immediate layout here.
    if (cellScrollView_ && bounds().width() != laidOutWidth_) layoutSubviews();
    layoutUpdating_ = false;
}

// Brings the state, the clip views and the recognizers in line with the scroller's offset. It runs
// after layouts, scroll movements and their ends, so it must give the same result when repeated.
void SWTableViewCell::updateCellState() {
    if (layoutUpdating_ || !cellScrollView_) return;
    if (cellScrollView_->isDragging()) animatingToState_ = false;  // a drag took over
    const QPointF offset = cellScrollView_->contentOffset();
    // Center is tested first, so that a side without buttons, whose offset equals Center's, counts
    // as closed. An offset between the states matches none and leaves cellState_ as it was.
    for (const SWCellState state : {SWCellState::Center, SWCellState::Left, SWCellState::Right}) {
        if (sameOffset(offset, contentOffsetForCellState(state))) {
            cellState_ = state;
            break;
        }
    }

    // How far the content has left each edge of the cell.
    QRectF content = contentView()->convertRectTo(contentView()->bounds(), this);
    content.setWidth(bounds().width());
    // The left value is zero or positive, the right one zero or negative. With 90 and 180 pt of
    // buttons on a 375 pt cell, offset 0 puts the content's left edge at 90, giving 90; offset 270
    // puts its right edge at 195, giving 195 - 375 = -180.
    double leftConstant = std::max(0.0, content.left() - bounds().left());
    const double rightConstant = std::min(0.0, content.right() - bounds().right());
    // Editing forces the closed state and puts the content back at its closed offset, whatever the
    // offset was.
    if (isEditing()) {
        leftConstant = 0;
        cellScrollView_->setContentOffset(QPointF(leftUtilityButtonsWidth(), 0));
        cellState_ = SWCellState::Center;
    }
    leftClipView_->setHidden(leftConstant == 0);
    rightClipView_->setHidden(rightConstant == 0);
    placeClipViews(leftConstant, rightConstant);

    const bool still = !cellScrollView_->isDragging() && !cellScrollView_->isDecelerating();
    // Taps work at rest in all states, since a tap also closes an open row. A press works only on
    // a closed row at rest. Both come back when the end of the movement calls this method again.
    tap_->setEnabled(still);
    longPress_->setEnabled(still && cellState_ == SWCellState::Center);
    cellScrollView_->setScrollEnabled(!isEditing());
}

// Takes the two values updateCellState has measured. With the right side half open (offset 180,
// rightConstant -90, cell 375, holder 180), the clip lies at 180 + 375 - 90 = 465 and is 90 wide.
// The holder lies at 90 - 180 = -90 inside it, so its right edge stays on the cell's edge and its
// right half shows.
void SWTableViewCell::placeClipViews(double leftConstant, double rightConstant) {
    // The clip views are in the scroller's content: they follow its offset to stand still.
    const double x = cellScrollView_->contentOffset().x();
    const QSizeF size = bounds().size();
    leftClipView_->setFrame(QRectF(x, 0, leftConstant, size.height()));
    rightClipView_->setFrame(
        QRectF(x + size.width() + rightConstant, 0, -rightConstant, size.height()));
    const double leftWidth = holderWidth(*leftButtonsView_);
    const double rightWidth = holderWidth(*rightButtonsView_);
    leftButtonsView_->setFrame(QRectF(0, 0, leftWidth, size.height()));
    rightButtonsView_->setFrame(QRectF(-rightConstant - rightWidth, 0, rightWidth, size.height()));
}

// --- Dragging and settling ----------------------------------------------------------------------

bool SWTableViewCell::mayDrag(const QPointF& translation) const {
    // A drag to the right of a closed cell with nothing on its left is the navigation's
    // swipe-back, not the cell's.
    return !(translation.x() > 0 && cellState_ == SWCellState::Center &&
             leftUtilityButtonsWidth() == 0);
}

// Runs for every movement of the offset and holds the content back where a side may not open.
// Without a delegate, a side that has buttons may open.
void SWTableViewCell::scrollViewDidScroll() {
    const double x = cellScrollView_->contentOffset().x();
    const double leftWidth = leftUtilityButtonsWidth();
    const auto d = delegate();
    // Holds the content at `to`; an offset already there is left alone, so that an animation
    // that ends there still reports its end.
    const auto pin = [this, x](double to) {
        if (x != to) cellScrollView_->setContentOffset(QPointF(to, 0));
    };
    // A larger offset than the closed one uncovers the right side, a smaller one the left. With 90
    // pt on the left, an offset of 120 is 30 pt into the right side; if that side has no buttons,
    // the content goes back to 90.
    if (x > leftWidth) {
        if (rightUtilityButtonsWidth() > 0) {
            if (d && !d->canSwipeToState(*this, SWCellState::Right)) pin(leftWidth);
        } else {
            pin(leftWidth);
            tap_->setEnabled(true);
        }
    } else {
        // This branch also takes an offset exactly at the closed position, where pin changes
        // nothing.
        if (leftWidth > 0) {
            if (d && !d->canSwipeToState(*this, SWCellState::Left)) pin(leftWidth);
        } else {
            pin(0);
            tap_->setEnabled(true);
        }
    }
    updateCellState();
}

// Picks the state a released drag settles in and writes its offset into the target, so the
// scroller comes to rest at one of the three positions.
void SWTableViewCell::scrollViewWillEndDragging(const QPointF& velocity,
                                                QPointF* targetContentOffset) {
    const auto keep = shared_from_this();
    const double v = velocity.x();
    const double leftWidth = leftUtilityButtonsWidth();
    const double rightWidth = rightUtilityButtonsWidth();
    SWCellState next = SWCellState::Center;
    // A fast flick decides by direction alone; a positive velocity moves towards the right
    // buttons. From the opposite open side it stops at Center, so one flick does not cross from
    // one side to the other.
    if (v >= kFlickVelocity) {
        const bool stays =
            cellState_ == SWCellState::Left || rightUtilityButtons().empty() || rightWidth == 0;
        next = stays ? SWCellState::Center : SWCellState::Right;
    } else if (v <= -kFlickVelocity) {
        const bool stays =
            cellState_ == SWCellState::Right || leftUtilityButtons().empty() || leftWidth == 0;
        next = stays ? SWCellState::Center : SWCellState::Left;
    } else {
        // A slow release decides by where the scroller would come to rest. With 90 and 180 pt of
        // buttons, a target above 270 - 90 = 180 opens the right side, one below 45 opens the
        // left, and 45 to 180 closes the row.
        const double x = targetContentOffset->x();
        if (x > contentOffsetForCellState(SWCellState::Right).x() - rightWidth * 0.5) {
            next = SWCellState::Right;
        } else if (x < contentOffsetForCellState(SWCellState::Left).x() + leftWidth * 0.5) {
            next = SWCellState::Left;
        } else {
            next = SWCellState::Center;
        }
    }
    // Stored before the delegate is told, so the cell already reports the new state during the
    // callback.
    cellState_ = next;
    const auto d = delegate();
    if (d) d->scrollingToState(*this, next);
    if (next != SWCellState::Center && d) {
        if (ui::TableView* table = containingTableView()) {
            for (const auto& visible : table->visibleCells()) {
                const auto other = std::dynamic_pointer_cast<SWTableViewCell>(visible);
                if (!other || other.get() == this) continue;
                // The question is put for the other cell, not this one, and no answer means it
                // stays open. A cell that is already closed returns at once from the hide call.
                if (d->swipeableTableViewCellShouldHideUtilityButtonsOnSwipe(*other).value_or(
                        false)) {
                    other->hideUtilityButtonsAnimated(true);
                }
            }
        }
    }
    *targetContentOffset = contentOffsetForCellState(next);
}

void SWTableViewCell::scrollViewDidEndDragging(bool willDecelerate) {
    // If the content still glides, scrollViewDidEndDecelerating finishes the work later.
    if (willDecelerate) return;
    tap_->setEnabled(true);
    updateCellState();
}

void SWTableViewCell::scrollViewDidEndScrolling() {
    const auto keep = shared_from_this();
    // Cleared first, so that from here on layoutSubviews restores the offset again. The delegate
    // is called last and sees the settled state.
    animatingToState_ = false;
    updateCellState();
    if (const auto d = delegate()) d->swipeableTableViewCellDidEndScrolling(*this);
}

// --- Showing and hiding in code -----------------------------------------------------------------

void SWTableViewCell::scrollToState(SWCellState state, bool animated) {
    const QPointF target = contentOffsetForCellState(state);
    if (animated) {
        // Set only when there is a distance to cover. Without movement there may be no end report
        // to clear the flag, and layoutSubviews would then stop restoring the offset.
        if (!sameOffset(target, cellScrollView_->contentOffset())) animatingToState_ = true;
        cellScrollView_->setContentOffset(target, true);
    } else {
        animatingToState_ = false;
        // cellState_ is not assigned here; updateCellState takes it from the offset.
        cellScrollView_->setContentOffset(target, false);
    }
}

void SWTableViewCell::hideUtilityButtonsAnimated(bool animated) {
    // A closed row returns here, so the delegate hears nothing when there is nothing to hide.
    if (cellState_ == SWCellState::Center) return;
    const auto keep = shared_from_this();
    scrollToState(SWCellState::Center, animated);
    // Tells the delegate where the row is heading, possibly while it still moves; the end of an
    // animation is reported by scrollViewDidEndScrolling.
    if (const auto d = delegate()) d->scrollingToState(*this, SWCellState::Center);
}

void SWTableViewCell::showLeftUtilityButtonsAnimated(bool animated) {
    if (cellState_ == SWCellState::Left) return;
    const auto keep = shared_from_this();
    scrollToState(SWCellState::Left, animated);
    if (const auto d = delegate()) d->scrollingToState(*this, SWCellState::Left);
}

void SWTableViewCell::showRightUtilityButtonsAnimated(bool animated) {
    if (cellState_ == SWCellState::Right) return;
    const auto keep = shared_from_this();
    scrollToState(SWCellState::Right, animated);
    if (const auto d = delegate()) d->scrollingToState(*this, SWCellState::Right);
}

// --- Touches on the content ---------------------------------------------------------------------

void SWTableViewCell::scrollViewTapped() {
    // On an open row a tap only closes it; the selection changes with the next tap.
    if (cellState_ != SWCellState::Center) {
        hideUtilityButtonsAnimated(true);
        return;
    }
    if (isSelected()) {
        deselectCell();
    } else if (shouldHighlight()) {
        selectCell();
    }
}

void SWTableViewCell::scrollViewPressed(ui::GestureRecognizer& press) {
    switch (press.state()) {
        case State::Began:
            if (!isHighlighted() && shouldHighlight()) setHighlighted(true, false);
            break;
        case State::Ended:
            setHighlighted(false, false);
            // A lifted finger after a press counts as a tap. It has to be handled here, because
            // Relay refuses the tap recognizer once the press was recognized.
            scrollViewTapped();
            break;
        // Reached when the finger moves during a recognized press: the highlight goes and nothing
        // is selected.
        case State::Cancelled:
            setHighlighted(false, false);
            break;
        default:
            break;
    }
}

bool SWTableViewCell::shouldHighlight() const {
    // The toolkit's table delegate has no say on highlighting: every row may light up.
    return true;
}

// Selects the row in the table and tells the table's delegate itself, since the scroller keeps the
// touches from the table. Does nothing for an open row, outside a table, or when the table has no
// index path for the cell.
void SWTableViewCell::selectCell() {
    if (cellState_ != SWCellState::Center) return;
    const auto keep = shared_from_this();
    // Holding the table by a shared pointer keeps it alive while its delegate runs.
    const auto table = std::dynamic_pointer_cast<ui::TableView>(containingTableView_.lock());
    if (!table) return;
    const auto path = table->indexPathForCell(this);
    if (!path) return;
    table->selectRowAtIndexPath(*path, false, ui::TableView::ScrollPosition::None);
    if (const auto d = table->delegate()) d->didSelectRowAtIndexPath(*table, *path);
}

// The counterpart of selectCell under the same conditions, reached when a selected row is tapped
// again.
void SWTableViewCell::deselectCell() {
    if (cellState_ != SWCellState::Center) return;
    const auto keep = shared_from_this();
    const auto table = std::dynamic_pointer_cast<ui::TableView>(containingTableView_.lock());
    if (!table) return;
    const auto path = table->indexPathForCell(this);
    if (!path) return;
    table->deselectRowAtIndexPath(*path, false);
    if (const auto d = table->delegate()) d->didDeselectRowAtIndexPath(*table, *path);
}

// --- Table cell ----------------------------------------------------------------------------------

void SWTableViewCell::setSelected(bool selected, bool animated) {
    // The push and pop calls must enclose the base call, so that the selected look it gives the
    // row does not stay on the buttons.
    leftButtonsView_->pushBackgroundColors();
    rightButtonsView_->pushBackgroundColors();
    ui::TableViewCell::setSelected(selected, animated);
    leftButtonsView_->popBackgroundColors();
    rightButtonsView_->popBackgroundColors();
}

void SWTableViewCell::prepareForReuse() {
    ui::TableViewCell::prepareForReuse();
    // A reused cell must start closed, and without animation, or the next row would appear with
    // its buttons still sliding away.
    hideUtilityButtonsAnimated(false);
}

}  // namespace user
