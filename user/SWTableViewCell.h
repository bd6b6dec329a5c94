#pragma once
// A table row whose content can be dragged sideways to uncover a row of utility buttons under its
// right edge, its left edge, or both. The content sits in a horizontal scroll view inside the
// cell; the scroll position decides which side shows, and when the finger lifts the cell settles
// on one of three states (by the release velocity, else by how far it was dragged). It reports
// state changes and button taps to a weak delegate, hands taps on its content to the table as
// row selection (a press of 0.16 s highlights the row first), and leaves vertical drags to the
// table. It also carries the labels of a favourites row (title, date, kind label, and a column
// label with its separator), laid out for a row 100 points high.
//
// The table owns the cell; the cell owns its scroll view, the two button holders and their clip
// views. Handlers of its recognizers reach the cell only while it lives.

#include "platform/foundation/Subscription.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"
#include "user/SWUtilityButtons.h"

#include <QPointF>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace ui {
class TableView;
}

namespace user {

class SWTableViewCell;

/// Which buttons a swipe cell shows.
enum class SWCellState {
    Center = 0,  ///< none: the content covers the cell
    Left = 1,    ///< the left buttons
    Right = 2,   ///< the right buttons
};

/// What a swipe cell tells its owner. Held weakly; every call has a default.
class SWTableViewCellDelegate {
  public:
    virtual ~SWTableViewCellDelegate() = default;
    /// A left (right) button was tapped; `index` is its place in its side's list. The cell stays
    /// as it is.
    virtual void didTriggerLeftUtilityButtonWithIndex(SWTableViewCell& cell, std::size_t index) {
        (void)cell;
        (void)index;
    }
    virtual void didTriggerRightUtilityButtonWithIndex(SWTableViewCell& cell, std::size_t index) {
        (void)cell;
        (void)index;
    }
    /// The cell is about to settle on a state: the end of a drag, or a show or hide in code.
    virtual void scrollingToState(SWTableViewCell& cell, SWCellState state) {
        (void)cell;
        (void)state;
    }
    /// Whether `cell` should close when another cell opens or the table starts scrolling
    /// elsewhere; nothing (the default) takes no part in closing cells.
    virtual std::optional<bool> swipeableTableViewCellShouldHideUtilityButtonsOnSwipe(
        SWTableViewCell& cell) {
        (void)cell;
        return std::nullopt;
    }
    /// During a drag: whether the left (right) buttons may be uncovered; false keeps the content
    /// in the middle.
    virtual bool canSwipeToState(SWTableViewCell& cell, SWCellState state) {
        (void)cell;
        (void)state;
        return true;
    }
    /// The content came to rest after a deceleration or an animation.
    virtual void swipeableTableViewCellDidEndScrolling(SWTableViewCell& cell) { (void)cell; }
};

/// The cell's horizontal scroller. Its drag starts only for a mostly horizontal movement (and
/// only when the cell says it may: a drag to the right with nothing to uncover there is left to
/// the navigation's swipe-back); it runs beside the table's pan while that pan moves no faster
/// than 0.25 points a second vertically. Touches end here: they reach the cell's recognizers,
/// not the table's own row selection.
class SWCellScrollView : public ui::ScrollView {
  public:
    SWCellScrollView();
    ~SWCellScrollView() override;

    /// Whether a drag by `translation` may start; every mostly horizontal one when not set.
    std::function<bool(const QPointF& translation)> mayDrag;
    /// The table's pan, which may run beside this one.
    std::function<const ui::GestureRecognizer*()> tablePan;

    void touchesBegan(const ui::Touches& touches) override;
    void touchesMoved(const ui::Touches& touches) override;
    void touchesEnded(const ui::Touches& touches) override;
    void touchesCancelled(const ui::Touches& touches) override;
    UI_CLASS_NAME(SWCellScrollView)

  private:
    class Arbiter;
    std::shared_ptr<Arbiter> arbiter_;
};

/// The press on a cell's content: it holds for 0.16 s to highlight the row, and gives up as
/// soon as the finger moves.
class SWLongPressGestureRecognizer : public ui::LongPressGestureRecognizer {
  public:
    using ui::LongPressGestureRecognizer::LongPressGestureRecognizer;
    [[nodiscard]] QString kind() const override {
        return QStringLiteral("SWLongPressGestureRecognizer");
    }

  protected:
    void touchesMoved(const ui::Touches& touches) override;
};

class SWTableViewCell : public ui::TableViewCell {
  public:
    /// The time a press holds before it highlights the row.
    static constexpr double kPressDuration = 0.16;
    /// The release velocity (points per millisecond) that settles by direction alone.
    static constexpr double kFlickVelocity = 0.5;
    /// The identifier swipe rows are kept under for reuse.
    static inline const QString kIdentifier = QStringLiteral("Cell");

    explicit SWTableViewCell(const QString& reuseIdentifier = {});
    ~SWTableViewCell() override;

    // Buttons ---------------------------------------------------------------------------------
    [[nodiscard]] const UtilityButtons& leftUtilityButtons() const;
    [[nodiscard]] const UtilityButtons& rightUtilityButtons() const;
    /// Takes the buttons, 90 points wide each, unless they equal the current ones.
    void setLeftUtilityButtons(const UtilityButtons& buttons);
    void setRightUtilityButtons(const UtilityButtons& buttons);
    /// Always takes the buttons, each `buttonWidth` wide.
    void setLeftUtilityButtons(const UtilityButtons& buttons, double buttonWidth);
    void setRightUtilityButtons(const UtilityButtons& buttons, double buttonWidth);

    void setDelegate(std::weak_ptr<SWTableViewCellDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    [[nodiscard]] std::shared_ptr<SWTableViewCellDelegate> delegate() const {
        return delegate_.lock();
    }

    // State -----------------------------------------------------------------------------------
    [[nodiscard]] SWCellState cellState() const { return cellState_; }
    [[nodiscard]] bool isUtilityButtonsHidden() const { return cellState_ == SWCellState::Center; }
    /// Scrolls the content back over the buttons; nothing when no buttons show.
    void hideUtilityButtonsAnimated(bool animated);
    void showLeftUtilityButtonsAnimated(bool animated);
    void showRightUtilityButtonsAnimated(bool animated);

    // Sizes -----------------------------------------------------------------------------------
    /// The left holder's width, rounded.
    [[nodiscard]] double leftUtilityButtonsWidth() const;
    /// The right holder's width plus the section index padding, rounded.
    [[nodiscard]] double rightUtilityButtonsWidth() const;
    [[nodiscard]] double utilityButtonsPadding() const;
    /// The scroll offset at which a state shows (y is 0).
    [[nodiscard]] QPointF contentOffsetForCellState(SWCellState state) const;
    /// Added to the right side's width when the table shows a section index (never here: the
    /// toolkit's tables have none).
    [[nodiscard]] double additionalRightPadding() const { return additionalRightPadding_; }

    // Row content -----------------------------------------------------------------------------
    [[nodiscard]] const std::shared_ptr<ui::Label>& title() const { return title_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& date() const { return date_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& column() const { return column_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& tipsLabel() const { return tipsLabel_; }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& tipsImage() const { return tipsImage_; }

    // Parts, for tests ------------------------------------------------------------------------
    [[nodiscard]] ui::TableView* containingTableView() const;
    [[nodiscard]] const std::shared_ptr<SWCellScrollView>& cellScrollView() const {
        return cellScrollView_;
    }
    [[nodiscard]] const std::shared_ptr<ui::View>& contentCellView() const {
        return contentCellView_;
    }
    [[nodiscard]] const std::shared_ptr<SWUtilityButtonView>& leftUtilityButtonsView() const {
        return leftButtonsView_;
    }
    [[nodiscard]] const std::shared_ptr<SWUtilityButtonView>& rightUtilityButtonsView() const {
        return rightButtonsView_;
    }
    [[nodiscard]] const std::shared_ptr<ui::View>& leftUtilityClipView() const {
        return leftClipView_;
    }
    [[nodiscard]] const std::shared_ptr<ui::View>& rightUtilityClipView() const {
        return rightClipView_;
    }
    [[nodiscard]] const std::shared_ptr<ui::TapGestureRecognizer>& tapGestureRecognizer() const {
        return tap_;
    }
    [[nodiscard]] const std::shared_ptr<SWLongPressGestureRecognizer>& longPressGestureRecognizer()
        const {
        return longPress_;
    }

    // Table cell ------------------------------------------------------------------------------
    /// Keeps the buttons' colours through the selection's change.
    void setSelected(bool selected, bool animated = false) override;
    /// A reused cell closes without animation (the delegate hears state 0 when it was open).
    void prepareForReuse() override;
    void layoutSubviews() override;
    UI_CLASS_NAME(SWTableViewCell)

  protected:
    void didMoveToSuperview() override;
    void boundsSizeChanged() override;

  private:
    class Relay;
    friend class Relay;

    void initializer();
    void setContainingTableView(ui::TableView* table);
    void takeButtons(bool left, const UtilityButtons& buttons, double buttonWidth);
    void updateCellState();
    void placeClipViews(double leftConstant, double rightConstant);
    void scrollToState(SWCellState state, bool animated);
    [[nodiscard]] double holderWidth(const SWUtilityButtonView& holder) const;
    [[nodiscard]] bool mayDrag(const QPointF& translation) const;

    // The scroll view's delegate calls.
    void scrollViewDidScroll();
    void scrollViewWillEndDragging(const QPointF& velocity, QPointF* targetContentOffset);
    void scrollViewDidEndDragging(bool willDecelerate);
    void scrollViewDidEndScrolling();

    // Touches on the content and the buttons.
    void scrollViewTapped();
    void scrollViewPressed(ui::GestureRecognizer& press);
    void selectCell();
    void deselectCell();
    [[nodiscard]] bool shouldHighlight() const;
    void utilityButtonHandler(bool left, std::size_t index);
    void tablePanBegan();

    std::shared_ptr<Relay> relay_;
    std::weak_ptr<SWTableViewCellDelegate> delegate_;
    std::optional<UtilityButtons> leftButtons_;
    std::optional<UtilityButtons> rightButtons_;

    std::shared_ptr<ui::Label> title_;
    std::shared_ptr<ui::Label> date_;
    std::shared_ptr<ui::Label> column_;
    std::shared_ptr<ui::Label> tipsLabel_;
    std::shared_ptr<ui::ImageView> tipsImage_;

    std::weak_ptr<ui::View> containingTableView_;
    std::weak_ptr<ui::GestureRecognizer> tableViewPanGestureRecognizer_;
    foundation::Subscription tablePanObservation_;
    SWCellState cellState_ = SWCellState::Center;
    double additionalRightPadding_ = 0;
    std::shared_ptr<SWCellScrollView> cellScrollView_;
    std::shared_ptr<ui::View> contentCellView_;
    std::shared_ptr<SWUtilityButtonView> leftButtonsView_;
    std::shared_ptr<SWUtilityButtonView> rightButtonsView_;
    std::shared_ptr<ui::View> leftClipView_;
    std::shared_ptr<ui::View> rightClipView_;
    std::shared_ptr<SWLongPressGestureRecognizer> longPress_;
    std::shared_ptr<ui::TapGestureRecognizer> tap_;
    bool layoutUpdating_ = false;
    bool animatingToState_ = false;  // an animated show or hide is under way
    double laidOutWidth_ = -1;
};

}  // namespace user
