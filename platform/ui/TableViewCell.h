#pragma once
// A row of a table view: a content view for the page's subviews, a grey highlight while
// touched or selected (unless the selection style is none), an optional disclosure chevron,
// and the editing controls the table shows (delete control, reorder handle, delete
// confirmation button). Cells are reused by identifier: the table keeps cells that scrolled
// away and hands them out again through `dequeueReusableCellWithIdentifier`. The table owns
// the cells it shows and the ones waiting for reuse.

#include "platform/ui/View.h"

#include <QColor>
#include <QString>

#include <functional>
#include <memory>

namespace ui {

class PanGestureRecognizer;
class TableView;

class TableViewCell : public View {
  public:
    enum class SelectionStyle { None, Default };
    enum class AccessoryType { None, DisclosureIndicator };
    enum class EditingStyle { None, Delete, Insert };

    explicit TableViewCell(const QString& reuseIdentifier = {});
    ~TableViewCell() override;

    [[nodiscard]] const QString& reuseIdentifier() const { return reuseIdentifier_; }
    /// The view that holds the page's subviews; it fills the cell less the controls.
    [[nodiscard]] const std::shared_ptr<View>& contentView() const { return contentView_; }

    [[nodiscard]] SelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(SelectionStyle style);
    [[nodiscard]] AccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(AccessoryType type);
    /// The view shown behind the content while highlighted or selected (grey by default).
    [[nodiscard]] std::shared_ptr<View> selectedBackgroundView() const;
    void setSelectedBackgroundView(const std::shared_ptr<View>& view);

    [[nodiscard]] bool isSelected() const { return selected_; }
    /// Selects or deselects; animated, the highlight fades out.
    virtual void setSelected(bool selected, bool animated = false);
    [[nodiscard]] bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated = false);
    /// Whether the table is in editing mode.
    [[nodiscard]] bool isEditing() const { return editing_; }
    /// Called when the table hands the cell out again; the page resets its content here.
    virtual void prepareForReuse() {}

    /// The editing controls while shown, else null.
    [[nodiscard]] View* deleteControl() const;
    [[nodiscard]] View* reorderControl() const;
    [[nodiscard]] View* deleteConfirmationButton() const;
    /// Whether the highlight is showing (touched or selected with a selection style).
    [[nodiscard]] bool isShowingSelectionBackground() const;

    UI_CLASS_NAME(TableViewCell)
    void layoutSubviews() override;
    void drawOverlay(QPainter& painter, const QRectF& rect) override;
    [[nodiscard]] bool marksDisplayChanges() const override { return true; }

  protected:
    void boundsSizeChanged() override;

  private:
    friend class TableView;

    // The table's side.
    void setEditingControls(bool editing, bool deleteControl, bool reorderControl, bool animated);
    void showDeleteConfirmation(const QString& title, bool animated);
    void hideDeleteConfirmation(bool animated);
    [[nodiscard]] bool isShowingDeleteConfirmation() const { return confirmation_ != nullptr; }
    void setSeparator(bool visible, const QColor& color);
    void resetForReuse();

    void updateSelectionBackground(bool animated);
    void placeSubviews();

    QString reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    SelectionStyle selectionStyle_ = SelectionStyle::Default;
    AccessoryType accessoryType_ = AccessoryType::None;
    std::shared_ptr<View> selectedBackground_;
    bool selected_ = false;
    bool highlighted_ = false;
    bool editing_ = false;
    bool separatorVisible_ = false;
    QColor separatorColor_;
    std::shared_ptr<View> deleteControl_;
    std::shared_ptr<View> reorderControl_;
    std::shared_ptr<View> confirmation_;

    std::function<void()> onDeleteControl_;
    std::function<void()> onConfirmDelete_;
    std::function<void(PanGestureRecognizer&)> onReorder_;
};

}  // namespace ui
