#pragma once
// An item of a collection view: a content view for the page's subviews, selected and
// highlighted flags, and the reuse identifier it was registered under. The collection view
// makes cells through the factory registered for the identifier, owns the ones it shows and
// keeps the ones that scrolled away for reuse.

#include "platform/ui/View.h"

#include <QString>

#include <memory>

namespace ui {

class CollectionViewCell : public View {
  public:
    explicit CollectionViewCell(const QRectF& frame = QRectF(0, 0, 50, 50));
    ~CollectionViewCell() override;

    /// The identifier the cell's factory was registered under.
    [[nodiscard]] const QString& reuseIdentifier() const { return reuseIdentifier_; }
    /// The view that holds the page's subviews; it fills the cell.
    [[nodiscard]] const std::shared_ptr<View>& contentView() const { return contentView_; }
    [[nodiscard]] bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected) { selected_ = selected; }
    [[nodiscard]] bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
    /// Called when the collection view hands the cell out again.
    virtual void prepareForReuse() {}

    UI_CLASS_NAME(CollectionViewCell)
    void layoutSubviews() override;

  protected:
    void boundsSizeChanged() override;

  private:
    friend class CollectionView;

    QString reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    bool selected_ = false;
    bool highlighted_ = false;
};

}  // namespace ui
