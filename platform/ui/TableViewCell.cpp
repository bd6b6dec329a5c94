/*
 * Draws and lays out one table row: a content view with a selection background behind it, a delete
 * control and a reorder handle at its edges, and a red confirmation button that can be uncovered
 * at the right. The setters record state and then pass it to one of two shared steps:
 * updateSelectionBackground puts the background in or takes it out, and placeSubviews works out
 * the frames from the current flags. The accessory and separator are not views but are painted in
 * drawOverlay, so changes to them call setNeedsDisplay. Taps and drags on the controls are handed
 * on through callbacks, so the cell changes no data itself.
 */
#include "platform/ui/TableViewCell.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace ui {

namespace {

constexpr double kControlWidth = 38;  // delete control and reorder handle
// Taken from the content's right side outside editing mode, for an accessory type other than None.
constexpr double kAccessoryWidth = 33;
constexpr double kConfirmationMinimumWidth = 74;
constexpr double kSeparatorInset = 15;
constexpr double kSlideDuration = 0.25;
const QColor kSelectionGrey(217, 217, 217);
const QColor kDeleteRed(255, 59, 48);
const QColor kControlGrey(199, 199, 204);

// The round red control left of a row in editing mode.
class DeleteControl final : public View {
  public:
    UI_CLASS_NAME(TableViewCellDeleteControl)
    void draw(QPainter& painter, const QRectF& rect) override {
        const QPointF c = rect.center();
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(kDeleteRed);
        painter.drawEllipse(c, 11, 11);
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(c.x() - 6, c.y() - 1, 12, 2));
        painter.restore();
    }
};

// The three-line handle right of a movable row in editing mode.
class ReorderControl final : public View {
  public:
    UI_CLASS_NAME(TableViewCellReorderControl)
    void draw(QPainter& painter, const QRectF& rect) override {
        const QPointF c = rect.center();
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(kControlGrey);
        // Bars 2 high and 5 apart around the centre: with the centre at y 22 they start at 16, 21
        // and 26.
        for (int i = -1; i <= 1; ++i) painter.drawRect(QRectF(c.x() - 9, c.y() + i * 5 - 1, 18, 2));
        painter.restore();
    }
};

// The red button that deletes the row when tapped.
class ConfirmationButton final : public View {
  public:
    explicit ConfirmationButton(const QString& title) {
        setBackgroundColor(kDeleteRed);
        label_ = make<Label>();
        label_->setFont(systemFont(15));
        label_->setTextColor(Qt::white);
        label_->setTextAlignment(Qt::AlignHCenter);
        label_->setText(title);
        addSubview(label_);
    }
    [[nodiscard]] double preferredWidth() const {
        // Measured with practically unlimited room so the title is not wrapped or cut. The 30 is
        // padding: a title 60 wide gives 90, while one 40 wide gives 70 and is raised to 74.
        return std::max(kConfirmationMinimumWidth,
                        label_->sizeThatFits(QSizeF(1e6, 1e6)).width() + 30);
    }
    UI_CLASS_NAME(TableViewCellDeleteConfirmationButton)
    void layoutSubviews() override { label_->setFrame(QRectF(QPointF(0, 0), bounds().size())); }

  private:
    std::shared_ptr<Label> label_;
};

}  // namespace

TableViewCell::TableViewCell(const QString& reuseIdentifier)
    : View(QRectF(0, 0, 320, 44)), reuseIdentifier_(reuseIdentifier) {
    setBackgroundColor(Qt::white);
    // Made here because placeSubviews uses the content view without a null check.
    contentView_ = make<View>(bounds());
    addSubview(contentView_);
}

TableViewCell::~TableViewCell() = default;

void TableViewCell::setSelectionStyle(SelectionStyle style) {
    selectionStyle_ = style;
    updateSelectionBackground(false);
}

void TableViewCell::setAccessoryType(AccessoryType type) {
    accessoryType_ = type;
    setNeedsDisplay();
    placeSubviews();
}

// Makes the grey default on first request, even though the method is const. Code that must not
// create a background tests selectedBackground_ directly instead.
std::shared_ptr<View> TableViewCell::selectedBackgroundView() const {
    if (!selectedBackground_) {
        auto& background = const_cast<TableViewCell*>(this)->selectedBackground_;
        background = make<View>();
        background->setBackgroundColor(kSelectionGrey);
    }
    return selectedBackground_;
}

void TableViewCell::setSelectedBackgroundView(const std::shared_ptr<View>& view) {
    const bool shown = selectedBackground_ && selectedBackground_->superview() == this;
    if (shown) selectedBackground_->removeFromSuperview();
    selectedBackground_ = view;
    // Inserts the new view if the row is still selected or highlighted. After a null view, this
    // makes the grey default again.
    if (shown) updateSelectionBackground(false);
}

void TableViewCell::setSelected(bool selected, bool animated) {
    selected_ = selected;
    updateSelectionBackground(animated);
}

void TableViewCell::setHighlighted(bool highlighted, bool animated) {
    highlighted_ = highlighted;
    updateSelectionBackground(animated);
}

bool TableViewCell::isShowingSelectionBackground() const {
    // Being a subview is not enough: during a fade-out the background is still in place although
    // both flags are already false.
    return selectedBackground_ && selectedBackground_->superview() == this &&
           (selected_ || highlighted_);
}

void TableViewCell::updateSelectionBackground(bool animated) {
    const bool show = selectionStyle_ != SelectionStyle::None && (selected_ || highlighted_);
    if (show) {
        const auto background = selectedBackgroundView();
        if (!background) return;
        // A fade-out from an earlier deselection may still be running; it is stopped and the alpha
        // restored, or the row would be shown selected with a half-faded background.
        Animation::removeAll(background.get());
        background->setAlpha(1);
        background->setFrame(QRectF(QPointF(0, 0), bounds().size()));
        // Index 0 keeps the background behind the content view and the controls.
        if (background->superview() != this) insertSubview(background, 0);
        return;
    }
    if (!selectedBackground_ || selectedBackground_->superview() != this) return;
    if (!animated) {
        selectedBackground_->removeFromSuperview();
        return;
    }
    // Weak references, so a pending fade does not keep the cell or its background alive.
    const std::weak_ptr<View> weakBackground = selectedBackground_;
    const std::weak_ptr<View> weakSelf = weak_from_this();
    Animation::animate(
        kSlideDuration, [&] { selectedBackground_->setAlpha(0); },
        [weakBackground, weakSelf](bool finished) {
            const auto background = weakBackground.lock();
            const auto self = std::static_pointer_cast<TableViewCell>(weakSelf.lock());
            if (!finished || !background || !self) return;
            // The row may have been selected or highlighted again during the fade, in which case
            // the background stays. Alpha goes back to 1 so the next showing starts opaque.
            if (!self->selected_ && !self->highlighted_) background->removeFromSuperview();
            background->setAlpha(1);
        });
}

View* TableViewCell::deleteControl() const {
    // Controls are hidden rather than destroyed when editing ends, so a hidden one counts as
    // absent.
    return deleteControl_ && !deleteControl_->isHidden() ? deleteControl_.get() : nullptr;
}

View* TableViewCell::reorderControl() const {
    return reorderControl_ && !reorderControl_->isHidden() ? reorderControl_.get() : nullptr;
}

View* TableViewCell::deleteConfirmationButton() const {
    return confirmation_.get();
}

// --- Editing -------------------------------------------------------------------------------

void TableViewCell::setEditingControls(bool editing, bool deleteControl, bool reorderControl,
                                       bool animated) {
    editing_ = editing;
    setNeedsDisplay();
    // Outside editing neither control is wanted, whatever the other two arguments say.
    const bool wantDelete = editing && deleteControl;
    const bool wantReorder = editing && reorderControl;
    if (wantDelete && !deleteControl_) {
        deleteControl_ = make<DeleteControl>();
        deleteControl_->addGestureRecognizer(
            std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) {
                // The callback is looked up at the tap, so it can be set or replaced after the
                // control is made.
                if (onDeleteControl_) onDeleteControl_();
            }));
        addSubview(deleteControl_);
    }
    if (wantReorder && !reorderControl_) {
        reorderControl_ = make<ReorderControl>();
        reorderControl_->addGestureRecognizer(
            std::make_shared<PanGestureRecognizer>([this](GestureRecognizer& r) {
                if (onReorder_) onReorder_(static_cast<PanGestureRecognizer&>(r));
            }));
        addSubview(reorderControl_);
    }
    if (deleteControl_) deleteControl_->setHidden(!wantDelete);
    if (reorderControl_) reorderControl_->setHidden(!wantReorder);
    // Done before the placement below, so the content is laid out without room for the button.
    if (!editing && confirmation_) hideDeleteConfirmation(false);
    if (animated) {
        Animation::animate(kSlideDuration, [this] { placeSubviews(); });
    } else {
        placeSubviews();
    }
}

void TableViewCell::showDeleteConfirmation(const QString& title, bool animated) {
    // A second call replaces the button instead of stacking another on top.
    if (confirmation_) confirmation_->removeFromSuperview();
    auto button = make<ConfirmationButton>(title);
    button->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) {
        if (onConfirmDelete_) onConfirmDelete_();
    }));
    const double width = button->preferredWidth();
    // The frame must be set before placeSubviews runs, because that reads the button's width back
    // from its bounds.
    button->setFrame(QRectF(bounds().width() - width, 0, width, bounds().height()));
    confirmation_ = button;
    setNeedsDisplay();
    // Below the content view, so the button is uncovered as the content moves off it.
    insertSubviewBelow(confirmation_, contentView_.get());
    // The handle and the button share the right edge; setEditingControls decides the handle's
    // visibility anew.
    if (reorderControl_) reorderControl_->setHidden(true);
    if (animated) {
        Animation::animate(kSlideDuration, [this] { placeSubviews(); });
    } else {
        placeSubviews();
    }
}

void TableViewCell::hideDeleteConfirmation(bool animated) {
    if (!confirmation_) return;
    // Clearing the member first makes placeSubviews return the content to its full place, while
    // the local pointer keeps the button on screen until the slide ends.
    auto button = std::move(confirmation_);
    confirmation_.reset();
    setNeedsDisplay();
    if (animated) {
        Animation::animate(
            kSlideDuration, [this] { placeSubviews(); },
            [button](bool) { button->removeFromSuperview(); });
    } else {
        button->removeFromSuperview();
        placeSubviews();
    }
}

void TableViewCell::setSeparator(bool visible, const QColor& color) {
    separatorVisible_ = visible;
    setNeedsDisplay();
    separatorColor_ = color;
}

void TableViewCell::resetForReuse() {
    hideDeleteConfirmation(false);
    // Both flags are cleared before the update so that it takes the hiding path, and without
    // animation the background leaves at once. Editing controls, accessory and separator keep
    // their state.
    highlighted_ = false;
    selected_ = false;
    updateSelectionBackground(false);
    setAlpha(1);
}

// --- Layout and drawing --------------------------------------------------------------------

void TableViewCell::layoutSubviews() {
    placeSubviews();
}

void TableViewCell::boundsSizeChanged() {
    View::boundsSizeChanged();
    placeSubviews();
}

// Computes the frames from scratch on each call, so it can be repeated freely and run inside an
// animation block. For a cell 320 wide, editing with both controls gives the content left 38 and
// width 244; outside editing with an accessory it gets 0 and 287.
void TableViewCell::placeSubviews() {
    const QSizeF size = bounds().size();
    const bool showsDelete = deleteControl_ && !deleteControl_->isHidden();
    const bool showsReorder = reorderControl_ && !reorderControl_->isHidden();
    double left = showsDelete ? kControlWidth : 0;
    double width = size.width() - left;
    if (showsReorder) width -= kControlWidth;
    if (!editing_ && accessoryType_ != AccessoryType::None) width -= kAccessoryWidth;
    if (confirmation_) {
        const double shift = confirmation_->bounds().width();
        confirmation_->setFrame(QRectF(size.width() - shift, 0, shift, size.height()));
        // In editing mode the content makes room for the button; otherwise it slides aside.
        if (editing_) {
            width -= shift;
        } else {
            left -= shift;
        }
    }
    // Clamped because a narrow cell can go below zero: 60 wide with both controls would give -16.
    contentView_->setFrame(QRectF(left, 0, std::max(0.0, width), size.height()));
    // Hidden controls get their frames too, so they are already in place when shown.
    if (deleteControl_) deleteControl_->setFrame(QRectF(0, 0, kControlWidth, size.height()));
    if (reorderControl_)
        reorderControl_->setFrame(
            QRectF(size.width() - kControlWidth, 0, kControlWidth, size.height()));
    if (selectedBackground_ && selectedBackground_->superview() == this) {
        selectedBackground_->setFrame(QRectF(QPointF(0, 0), size));
    }
}

void TableViewCell::drawOverlay(QPainter& painter, const QRectF& rect) {
    painter.save();
    if (accessoryType_ == AccessoryType::DisclosureIndicator && !editing_ && !confirmation_) {
        // In a 320 by 44 cell the chevron runs from (300, 15.5) to its tip at (306.5, 22) and back
        // to (300, 28.5), inside the strip placeSubviews leaves free.
        const double x = rect.right() - 20;
        const double y = rect.center().y();
        QPen pen(kControlGrey, 2);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        QPainterPath chevron;
        chevron.moveTo(x, y - 6.5);
        chevron.lineTo(x + 6.5, y);
        chevron.lineTo(x, y + 6.5);
        painter.drawPath(chevron);
    }
    if (separatorVisible_) {
        // The chevron may have left its pen set, which would outline the thin bar.
        painter.setPen(Qt::NoPen);
        painter.setBrush(separatorColor_);
        // Half a unit high along the bottom edge: in a 320 by 44 cell it covers x 15 to 320 and y
        // 43.5 to 44.
        painter.drawRect(QRectF(rect.left() + kSeparatorInset, rect.bottom() - 0.5,
                                rect.width() - kSeparatorInset, 0.5));
    }
    painter.restore();
}

}  // namespace ui
