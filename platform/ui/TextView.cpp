/*
 * Shows wrapped text and edits it only at its end: typing, return and backspace all become a range
 * passed to `replace`, which asks the delegate, changes the text and reports back. Gaining or
 * losing first responder status switches `editing_`, which tells the delegate and the keyboard,
 * and makes `draw` add a caret and keep the end of the text in view. Drawing and measuring use the
 * same word-wrapped layout settings, so the height from `sizeThatFits` matches what is drawn.
 */
#include "platform/ui/TextView.h"

#include "platform/ui/Font.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextLayout.h"

#include <QPainter>

#include <cmath>

namespace ui {

namespace {

const QColor kPlaceholderColor = rgb(199, 199, 205);
constexpr double kCaretWidth = 2;

}  // namespace

TextView::TextView() : TextView(QRectF()) {}

TextView::TextView(const QRectF& frame) : View(frame), font_(systemFont(12)) {
    // `draw` may start tall text above the top edge; clipping hides the lines that stick out.
    setClipsToBounds(true);
}

TextView::~TextView() {
    Keyboard::inputDestroyed(this);
}

bool TextView::becomeFirstResponder() {
    // Answering early keeps the delegate from being asked again while editing already goes on.
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder() || responderWindow() == nullptr) return false;
    if (const auto d = delegate_.lock(); d && !d->shouldBeginEditing(*this)) return false;
    const Keyboard::Handover handover;
    return View::becomeFirstResponder();
}

void TextView::becameFirstResponder() {
    editing_ = true;
    if (const auto d = delegate_.lock()) d->didBeginEditing(*this);
    // The delegate may have given up first responder status in `didBeginEditing`, so it is checked
    // again before the keyboard is told.
    if (isFirstResponder()) Keyboard::shared().inputBegan(*this);
}

void TextView::resignedFirstResponder() {
    if (!editing_) return;
    // Cleared before the delegate is called, so a nested or second call returns at the check above
    // and the end is reported once.
    editing_ = false;
    if (const auto d = delegate_.lock()) d->didEndEditing(*this);
    Keyboard::shared().inputEnded(*this);
}

void TextView::didMoveToWindow() {
    // Leaving the window while editing ends the editing.
    if (editing_ && window() == nullptr) {
        dropFirstResponder(this);
        resignedFirstResponder();
    }
}

void TextView::touchesBegan(const Touches&) {}

void TextView::touchesMoved(const Touches&) {}

void TextView::touchesCancelled(const Touches&) {}

void TextView::touchesEnded(const Touches& touches) {
    if (touches.empty() || isFirstResponder()) return;
    if (bounds().contains(touches.front()->locationIn(this))) becomeFirstResponder();
}

void TextView::replace(TextRange range, const QString& string) {
    if (const auto d = delegate_.lock(); d && !d->shouldChangeTextInRange(*this, range, string))
        return;
    // The delegate may have changed the text itself.
    if (range.location + range.length > text_.size()) return;
    text_.replace(range.location, range.length, string);
    if (const auto d = delegate_.lock()) d->didChange(*this);
}

void TextView::insertText(const QString& text) {
    if (text.isEmpty()) return;
    replace({static_cast<int>(text_.size()), 0}, text);
}

void TextView::deleteBackward() {
    // Counted in QString units: a last character of 2 units in a text of 5 gives the range {3, 2}.
    const int length = lastCharacterLength(text_);
    if (length == 0) return;
    replace({static_cast<int>(text_.size()) - length, length}, QString());
}

void TextView::returnPressed() {
    insertText(QStringLiteral("\n"));
}

QSizeF TextView::sizeThatFits(const QSizeF& size) const {
    // At least 1, because the layout takes a width of 0 or less as unlimited and would not wrap.
    const double width = std::max(1.0, size.width() - inset_.left - inset_.right);
    const QString shown = secure_ ? maskedText(text_) : text_;
    const QSizeF text = measureText(shown.isEmpty() ? placeholder_ : shown, font_, width, 0,
                                    LineBreakMode::WordWrap);
    return {size.width(), std::ceil(text.height() + inset_.top + inset_.bottom)};
}

QString TextView::displayedText() const {
    if (text_.isEmpty()) return placeholder_;
    return secure_ ? maskedText(text_) : text_;
}

void TextView::draw(QPainter& painter, const QRectF& rect) {
    const QRectF area = rect.adjusted(inset_.left, inset_.top, -inset_.right, -inset_.bottom);
    if (area.width() <= 0) return;
    const bool empty = text_.isEmpty();
    const QString shown = empty ? placeholder_ : (secure_ ? maskedText(text_) : text_);
    const auto layout = layoutText(shown, font_, area.width(), 0, LineBreakMode::WordWrap);
    // While editing, text taller than the view moves up so that its end stays in view.
    double top = area.top();
    if (editing_ && !empty && layout->size().height() > area.height()) {
        // With the area from 8 to 108 and text 130 high, the top becomes -22 and the last line
        // ends at 108.
        top = area.bottom() - layout->size().height();
    }
    painter.save();
    if (!shown.isEmpty()) {
        painter.setPen(empty ? kPlaceholderColor : textColor_);
        layout->draw(painter, QRectF(area.left(), top, area.width(), layout->size().height()),
                     alignment_);
    }
    if (editing_) {
        // With no text, the caret stands where typing will start, so an empty layout is measured
        // instead of the placeholder.
        const QRectF last =
            empty ? layoutText(QString(), font_, area.width(), 0, LineBreakMode::WordWrap)
                        ->lastLineRect(alignment_, area.width())
                  : layout->lastLineRect(alignment_, area.width());
        // A last line that fills the width would push the caret out; with the right edge at 100 it
        // stays at 98.
        const double x = std::min(area.left() + last.right(), area.right() - kCaretWidth);
        painter.fillRect(QRectF(x, top + last.top() + 1, kCaretWidth, last.height() - 2),
                         tintColor());
    }
    painter.restore();
}

}  // namespace ui
