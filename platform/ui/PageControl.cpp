/*
 * Lays out a centred row of dots and moves the current page on taps. Every change of the current
 * page goes through the clamp in setCurrentPage, and only a tap that really moves it sends an
 * event, so a tap past either end is silent.
 */
#include "platform/ui/PageControl.h"

#include <QPainter>

#include <algorithm>

namespace ui {

PageControl::PageControl() = default;

PageControl::PageControl(const QRectF& frame) : Control(frame) {}

void PageControl::setNumberOfPages(int pages) {
    pages_ = std::max(0, pages);
    // Clamps again for the new count: going from 5 pages to 3 while on page 4 leaves page 2.
    setCurrentPage(current_);
}

void PageControl::setCurrentPage(int page) {
    // The inner max keeps the upper limit at 0 when there are no pages, as clamp needs low <=
    // high.
    current_ = std::clamp(page, 0, std::max(0, pages_ - 1));
}

QSizeF PageControl::sizeForNumberOfPages(int pages) {
    if (pages <= 0) return {0, kHeight};
    // Gaps lie only between dots: 3 pages take 3 * 7 + 2 * 9 = 39.
    return {pages * kDotDiameter + (pages - 1) * kDotSpacing, kHeight};
}

QSizeF PageControl::sizeThatFits(const QSizeF&) const {
    return sizeForNumberOfPages(pages_);
}

void PageControl::endTracking(const Touch& touch) {
    if (!isTouchInside() || !showsDots()) return;
    const int step = touch.locationIn(this).x() < bounds().center().x() ? -1 : 1;
    const int before = current_;
    setCurrentPage(current_ + step);
    if (current_ != before) sendActionsForControlEvents(ValueChanged);
}

void PageControl::draw(QPainter& painter, const QRectF& rect) {
    if (!showsDots()) return;
    const double width = sizeForNumberOfPages(pages_).width();
    double x = rect.center().x() - width / 2;
    const double y = rect.center().y() - kDotDiameter / 2;
    painter.save();
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < pages_; ++i) {
        painter.setBrush(i == current_ ? currentTint_ : pageTint_);
        painter.drawEllipse(QRectF(x, y, kDotDiameter, kDotDiameter));
        x += kDotDiameter + kDotSpacing;
    }
    painter.restore();
}

}  // namespace ui
