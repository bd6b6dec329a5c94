#pragma once
// A segmented control: a row of equal segments with titles inside a rounded outline in the tint
// colour; the selected segment is filled with the tint and shows its title in white. A control
// whose layer has a border of its own takes that border as its outline: the selected segment is
// a fill of the layer's rounding (kept the indicator inset inside it), and no dividers are drawn. A
// tap on another segment selects it and sends ValueChanged. Each title is a label subview, so the
// tree shows the segments' texts. A segment may show an image before its title (one for the
// normal and one for the selected look), the two centred together. Owned by its superview.

#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <QImage>
#include <QStringList>

#include <memory>
#include <vector>

namespace ui {

class SegmentedControl : public Control {
  public:
    static constexpr int kNoSegment = -1;
    static constexpr double kHeight = 29;

    SegmentedControl();
    explicit SegmentedControl(const QStringList& items);

    /// Replaces the segments; the selection is cleared.
    void setItems(const QStringList& items);
    [[nodiscard]] const QStringList& items() const { return items_; }
    [[nodiscard]] int numberOfSegments() const { return static_cast<int>(items_.size()); }
    [[nodiscard]] QString titleForSegment(int index) const;
    void setTitle(const QString& title, int index);

    [[nodiscard]] int selectedSegmentIndex() const { return selected_; }
    /// Selects a segment (kNoSegment: none); sends nothing.
    void setSelectedSegmentIndex(int index);
    /// The segment under a point in bounds coordinates, or kNoSegment.
    [[nodiscard]] int segmentAt(const QPointF& point) const;
    /// A segment's rectangle in bounds coordinates.
    [[nodiscard]] QRectF segmentRect(int index) const;
    /// Where a segment's title is drawn, in bounds coordinates: as wide as its text when the
    /// segment has an image, else the segment less its padding.
    [[nodiscard]] QRectF titleRect(int index) const;

    /// Shows `image` before the segment's title, and `selectedImage` (when not null) instead
    /// while the segment is selected; null images take the image away.
    void setImage(const QImage& image, const QImage& selectedImage, int index);

    [[nodiscard]] const QFont& font() const { return font_; }
    void setFont(const QFont& font);
    /// The titles' colour (unset: the tint) and the selected title's (white unless set).
    void setTitleColor(const QColor& color);
    void setSelectedTitleColor(const QColor& color);
    /// How far the selected segment's fill keeps inside the outline.
    void setIndicatorInset(double inset);

    [[nodiscard]] QSizeF sizeThatFits(const QSizeF& size) const override;
    void layoutSubviews() override;
    void draw(QPainter& painter, const QRectF& rect) override;
    UI_CLASS_NAME(SegmentedControl)

  protected:
    void endTracking(const Touch& touch) override;

  private:
    void refresh();

    QStringList items_;
    int selected_ = kNoSegment;
    [[nodiscard]] QColor titleColor(int index) const;

    QFont font_;
    QColor titleColor_;  // invalid: the tint
    QColor selectedTitleColor_ = Qt::white;
    double indicatorInset_ = 0;
    std::vector<std::shared_ptr<Label>> labels_;
    struct SegmentImages {
        QImage normal;
        QImage selected;
        std::shared_ptr<ImageView> view;
    };
    std::vector<SegmentImages> images_;  // one per segment
};

}  // namespace ui
