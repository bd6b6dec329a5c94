/*
 * Keeps a row of titles, optional images and one selection, and shows them through label and image
 * subviews over a painted outline. Setters store their value and mostly go through refresh(),
 * which copies the state into the subviews and asks for layout; layoutSubviews() then places them
 * from titleRect(). Titles, labels and image entries are parallel lists of the same length, and
 * the loops index one by another's position. A finished tap goes through segmentAt() to the
 * selection setter and then sends the event.
 */
#include "platform/ui/SegmentedControl.h"

#include "platform/ui/Font.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr double kCornerRadius = 4;
constexpr double kBorderWidth = 1;
// Half of this is kept at each side when a title is placed, but the whole at each side when the
// control's own size is worked out.
constexpr double kTitlePadding = 8;
constexpr double kImageGap = 4;  // between a segment's image and its title

}  // namespace

SegmentedControl::SegmentedControl() : font_(systemFont(13)) {}

SegmentedControl::SegmentedControl(const QStringList& items) : SegmentedControl() {
    setItems(items);
    // Needs the items in place, since the fitting size is measured from their titles.
    sizeToFit();
}

void SegmentedControl::setItems(const QStringList& items) {
    for (const auto& label : labels_) label->removeFromSuperview();
    labels_.clear();
    for (const SegmentImages& images : images_) {
        if (images.view) images.view->removeFromSuperview();
    }
    // Done before refresh(), which reads an image entry for each label. The old views have to
    // leave the tree first, as this drops the entries that point to them.
    images_.assign(static_cast<std::size_t>(items.size()), {});
    items_ = items;
    selected_ = kNoSegment;
    for (qsizetype i = 0; i < items_.size(); ++i) {
        auto label = make<Label>();
        label->setTextAlignment(Qt::AlignHCenter);
        addSubview(label);
        labels_.push_back(label);
    }
    refresh();
}

QString SegmentedControl::titleForSegment(int index) const {
    return index >= 0 && index < numberOfSegments() ? items_[index] : QString();
}

void SegmentedControl::setTitle(const QString& title, int index) {
    if (index < 0 || index >= numberOfSegments()) return;
    items_[index] = title;
    refresh();
}

void SegmentedControl::setImage(const QImage& image, const QImage& selectedImage, int index) {
    if (index < 0 || index >= numberOfSegments()) return;
    SegmentImages& images = images_[static_cast<std::size_t>(index)];
    images.normal = image;
    images.selected = selectedImage;
    // An image view exists just while the segment has at least one image; titleRect() takes its
    // presence as the sign to make room for one.
    if (image.isNull() && selectedImage.isNull()) {
        if (images.view) images.view->removeFromSuperview();
        images.view.reset();
    } else if (!images.view) {
        images.view = make<ImageView>();
        // Touches on the image are left to the control.
        images.view->setUserInteractionEnabled(false);
        addSubview(images.view);
    }
    refresh();
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
    // An index out of range clears the selection instead of being ignored, unlike in the title and
    // image setters.
    selected_ = index >= 0 && index < numberOfSegments() ? index : kNoSegment;
    refresh();
}

void SegmentedControl::setFont(const QFont& font) {
    font_ = font;
    refresh();
}

void SegmentedControl::setTitleColor(const QColor& color) {
    titleColor_ = color;
    refresh();
}

void SegmentedControl::setSelectedTitleColor(const QColor& color) {
    selectedTitleColor_ = color;
    refresh();
}

void SegmentedControl::setIndicatorInset(double inset) {
    indicatorInset_ = inset;
    // The inset affects the painted fill alone, so the labels need no refresh or layout.
    setNeedsDisplay();
}

QColor SegmentedControl::titleColor(int index) const {
    if (index == selected_) return selectedTitleColor_;
    return titleColor_.isValid() ? titleColor_ : tintColor();
}

QRectF SegmentedControl::segmentRect(int index) const {
    const QRectF b = bounds();
    // Counting at least one segment avoids a division by zero when there are no items. The index
    // is not checked here.
    const int n = std::max(1, numberOfSegments());
    const double w = b.width() / n;
    return {b.left() + w * index, b.top(), w, b.height()};
}

QRectF SegmentedControl::titleRect(int index) const {
    const QRectF segment = segmentRect(index);
    const auto i = static_cast<std::size_t>(index);
    if (index < 0 || i >= images_.size() || !images_[i].view) {
        return segment.adjusted(kTitlePadding / 2, 0, -kTitlePadding / 2, 0);
    }
    const double imageWidth = images_[i].view->frame().width();
    // Rounded up so that a fraction of a point does not cut the title short.
    const double textWidth =
        std::ceil(measureText(items_[index], font_, 0, 1, LineBreakMode::TruncateTail).width());
    const double available =
        std::max(0.0, segment.width() - kTitlePadding - imageWidth - kImageGap);
    const double width = std::min(textWidth, available);
    // Centres image, gap and title as one group. In a segment 100 wide with an image of 16 and a
    // text of 40, the group is 60 wide and starts at 20, so the title starts at 40. A text of 90
    // is cut to the available 72 and the group starts at 4.
    const double left = segment.center().x() - (imageWidth + kImageGap + width) / 2;
    return {left + imageWidth + kImageGap, segment.top(), width, segment.height()};
}

int SegmentedControl::segmentAt(const QPointF& point) const {
    const QRectF b = bounds();
    if (numberOfSegments() == 0 || b.width() <= 0) return kNoSegment;
    const int index =
        static_cast<int>(std::floor((point.x() - b.left()) / (b.width() / numberOfSegments())));
    // A point on or past an edge counts for the nearest segment: with three segments over 300
    // points, x = 300 gives 3, which becomes 2. The height of the point plays no part.
    return std::clamp(index, 0, numberOfSegments() - 1);
}

void SegmentedControl::refresh() {
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        const auto& label = labels_[i];
        label->setText(items_[static_cast<qsizetype>(i)]);
        label->setFont(font_);
        label->setTextColor(titleColor(static_cast<int>(i)));
        const SegmentImages& images = images_[i];
        if (!images.view) continue;
        // A selected segment without a selected image keeps showing its normal one.
        const bool selected = static_cast<int>(i) == selected_ && !images.selected.isNull();
        const QImage& image = selected ? images.selected : images.normal;
        images.view->setImage(image);
        const QSizeF size = image.deviceIndependentSize();
        // Sets the size alone; the position follows in layoutSubviews(). The size must be right by
        // then, because titleRect() reads the image's width from this frame.
        images.view->setFrame(QRectF(images.view->frame().topLeft(), size));
    }
    setNeedsLayout();
}

void SegmentedControl::layoutSubviews() {
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        const QRectF title = titleRect(static_cast<int>(i));
        labels_[i]->setFrame(title);
        if (const auto& view = images_[i].view) {
            const QSizeF size = view->frame().size();
            // Works back from the title to the image, undoing the sum in titleRect(): a title at
            // 40 with an image 16 wide puts the image at 40 - 4 - 16 = 20.
            view->setFrame(QRectF(QPointF(title.left() - kImageGap - size.width(),
                                          title.center().y() - size.height() / 2),
                                  size));
        }
    }
}

QSizeF SegmentedControl::sizeThatFits(const QSizeF&) const {
    double widest = 0;
    for (std::size_t i = 0; i < images_.size(); ++i) {
        double width =
            measureText(items_[static_cast<qsizetype>(i)], font_, 0, 1, LineBreakMode::TruncateTail)
                .width();
        if (images_[i].view) width += images_[i].view->frame().width() + kImageGap;
        widest = std::max(widest, width);
    }
    // Segments are equally wide, so the widest content sets the width of all: contents of 30 and
    // 41.5 give (41.5 + 16) * 2 = 115.
    return {std::ceil((widest + 2 * kTitlePadding) * numberOfSegments()), kHeight};
}

void SegmentedControl::endTracking(const Touch& touch) {
    if (!isTouchInside()) return;
    const int index = segmentAt(touch.locationIn(this));
    // A tap on the selected segment sends nothing.
    if (index == kNoSegment || index == selected_) return;
    // The selection changes before the event goes out, so a handler that asks for the index gets
    // the new one.
    setSelectedSegmentIndex(index);
    sendActionsForControlEvents(ValueChanged);
}

void SegmentedControl::draw(QPainter& painter, const QRectF& rect) {
    // The tint may come from a superview that changed it: keep the titles' colours with it.
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        labels_[i]->setTextColor(titleColor(static_cast<int>(i)));
    }
    const QColor tint = tintColor();
    if (layer().borderWidth > 0) {
        // The layer draws the outline; the selected segment is a fill of the same rounding.
        if (selected_ == kNoSegment) return;
        const double inset = indicatorInset_;
        // Less the inset, the fill's corners run parallel to the layer's: a corner of 6 with an
        // inset of 2 gives 4. An inset larger than the corner gives square corners.
        const double radius = std::max(0.0, layer().cornerRadius - inset);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(segmentRect(selected_).adjusted(inset, inset, -inset, -inset),
                                radius, radius);
        painter.restore();
        return;
    }
    // Moved in by half the line's width, so that the stroke, which is centred on its path, stays
    // inside the rectangle.
    const QRectF outline =
        rect.adjusted(kBorderWidth / 2, kBorderWidth / 2, -kBorderWidth / 2, -kBorderWidth / 2);
    QPainterPath shape;
    shape.addRoundedRect(outline, kCornerRadius, kCornerRadius);
    painter.save();
    if (selected_ != kNoSegment) {
        painter.save();
        // The clip rounds the outer corners of a selected first or last segment. The inner restore
        // lifts it before the outline is stroked, or the outer half of that line would be cut off.
        painter.setClipPath(shape, Qt::IntersectClip);
        painter.fillRect(segmentRect(selected_), tint);
        painter.restore();
    }
    painter.setPen(QPen(tint, kBorderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    // Starts at 1, since dividers stand between segments and the outline already closes both ends.
    for (int i = 1; i < numberOfSegments(); ++i) {
        const double x = segmentRect(i).left();
        painter.drawLine(QPointF(x, outline.top()), QPointF(x, outline.bottom()));
    }
    painter.restore();
}

}  // namespace ui
