/*
 * Measuring and painting take separate paths: sizeThatFits lays the text out for an offered width,
 * while draw and ownDrawingExtent share currentLayout, which also cuts the lines to the bounds'
 * height. Each path keeps one result beside the values that shaped it, so setters clear nothing: a
 * stale entry fails the comparison and is replaced. Colour and alignment are applied only in
 * painting, so neither is compared.
 */
#include "platform/ui/Label.h"

#include "platform/ui/Font.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace ui {

Label::Label() : Label(QRectF()) {}

Label::Label(const QRectF& frame) : View(frame), font_(systemFont(17)) {
    setUserInteractionEnabled(false);
}

std::shared_ptr<const TextLayout> Label::layout(double width, int lines) const {
    Cached& c = cached_;
    if (c.layout && c.width == width && c.lines == lines && c.mode == lineBreakMode_ &&
        c.text == text_ && c.font == font_) {
        return c.layout;
    }
    c = {text_, font_,          width,
         lines, lineBreakMode_, layoutText(text_, font_, width, lines, lineBreakMode_)};
    return c.layout;
}

std::shared_ptr<const TextLayout> Label::currentLayout() const {
    const QSizeF size = bounds().size();
    if (drawn_.layout && drawn_.size == size && drawn_.lines == numberOfLines_ &&
        drawn_.mode == lineBreakMode_ && drawn_.text == text_ && drawn_.font == font_) {
        return drawn_.layout;
    }
    // Only the lines that fit the height are shown (a line counts when half of it fits); the
    // last of them ends the text as the break mode says.
    int lines = numberOfLines_;
    const double lineHeight = QFontMetricsF(font_).height();
    if (lineHeight > 0 && size.height() > 0) {
        // With 20-point lines, a height of 50 gives 3 lines and 49 gives 2; a very low label still
        // gets one.
        const int fitting =
            std::max(1, static_cast<int>(std::floor(size.height() / lineHeight + 0.5)));
        if (lines == 0 || fitting < lines) lines = fitting;
    }
    // Keeps numberOfLines_, not the reduced count, because the check above compares before the
    // reduction.
    drawn_ = {text_,          font_,
              size,           numberOfLines_,
              lineBreakMode_, layoutText(text_, font_, size.width(), lines, lineBreakMode_)};
    return drawn_.layout;
}

QSizeF Label::sizeThatFits(const QSizeF& size) const {
    // Width 0 means unlimited here, so a one-line label may answer wider than it was offered. The
    // offered height is ignored.
    const double width = numberOfLines_ == 1 ? 0 : size.width();
    const QSizeF s = layout(width, numberOfLines_)->size();
    return {std::ceil(s.width()), std::ceil(s.height())};
}

QRectF Label::ownDrawingExtent() const {
    const QRectF rect = bounds();
    if (text_.isEmpty()) return rect;
    const auto text = currentLayout();
    const double height = text->size().height();
    // Glyphs may reach a little past their line (accents, italics).
    const double overhang = std::max(2.0, std::ceil(height / std::max(1, text->lineCount()) / 4));
    // Text 30 high in bounds 20 high reaches 5 past both the top and the bottom.
    const double top = std::min(rect.top(), rect.top() + (rect.height() - height) / 2);
    const double bottom = std::max(rect.bottom(), rect.top() + (rect.height() + height) / 2);
    return QRectF(rect.left() - overhang, top - overhang, rect.width() + 2 * overhang,
                  bottom - top + 2 * overhang);
}

void Label::draw(QPainter& painter, const QRectF& rect) {
    if (text_.isEmpty()) return;
    const auto text = currentLayout();
    const double height = text->size().height();
    painter.save();
    painter.setPen(textColor_);
    painter.setFont(font_);
    text->draw(painter,
               QRectF(rect.left(), rect.top() + (rect.height() - height) / 2, rect.width(), height),
               alignment_);
    painter.restore();
}

}  // namespace ui
