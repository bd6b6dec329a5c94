/*
 * Runs the editing, touch handling and drawing of a single-line field. A tap ends in
 * `becomeFirstResponder`, which asks the delegate; `becameFirstResponder` then turns `editing_` on
 * and hands the field to the keyboard, and `resignedFirstResponder` undoes both. Typing, deleting
 * and the clear button all change the text through `replace`, where the delegate can refuse.
 * `draw` depends on the same `editing_` flag and button geometry as the touch code.
 */
#include "platform/ui/TextField.h"

#include "platform/ui/Font.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextLayout.h"

#include <QPainter>

namespace ui {

namespace {

constexpr double kCaretWidth = 2;
constexpr double kClearButtonSide = 19;  // the round button
constexpr double kClearButtonInset = 5;  // from the field's right edge

}  // namespace

TextField::TextField() : TextField(QRectF()) {}

TextField::TextField(const QRectF& frame) : Control(frame), font_(systemFont(17)) {}

TextField::~TextField() {
    Keyboard::inputDestroyed(this);
}

// A field that is already first responder answers true without asking the delegate again, and the
// delegate is not asked while there is no window to edit in.
bool TextField::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder() || responderWindow() == nullptr) return false;
    if (const auto d = delegate_.lock(); d && !d->shouldBeginEditing(*this)) return false;
    // Has to be a named local: it lives until the return and so spans the whole base call, where a
    // temporary would end before it.
    const Keyboard::Handover handover;
    return Control::becomeFirstResponder();
}

void TextField::becameFirstResponder() {
    editing_ = true;
    if (const auto d = delegate_.lock()) d->didBeginEditing(*this);
    sendActionsForControlEvents(EditingDidBegin);
    // The delegate or a target may have made the field resign in the calls above, so the keyboard
    // starts only if it is still first responder.
    if (isFirstResponder()) Keyboard::shared().inputBegan(*this);
}

void TextField::resignedFirstResponder() {
    // Makes a second call harmless, so the end of editing is reported once. The flag is cleared
    // before the callbacks for the same reason.
    if (!editing_) return;
    editing_ = false;
    if (const auto d = delegate_.lock()) d->didEndEditing(*this);
    sendActionsForControlEvents(EditingDidEnd);
    Keyboard::shared().inputEnded(*this);
}

void TextField::didMoveToWindow() {
    // Leaving the window while editing ends the editing.
    if (editing_ && window() == nullptr) {
        // This skips the resign calls, so the next line makes them by hand to tell the delegate,
        // the targets and the keyboard.
        dropFirstResponder(this);
        resignedFirstResponder();
    }
}

void TextField::endTracking(const Touch& touch) {
    if (!isTouchInside()) return;
    // The tap that starts editing stops here, so it cannot also clear the text.
    if (!isFirstResponder()) {
        becomeFirstResponder();
        return;
    }
    // The clear button takes a generous finger: the whole height of the field at its right end.
    const QRectF button = clearButtonRect();
    // In a field 200 wide the button starts at 200 - 5 - 19 = 176, and the target runs from 171 to
    // 200.
    const QRectF target(button.left() - kClearButtonInset, 0,
                        bounds().width() - button.left() + kClearButtonInset, bounds().height());
    if (isClearButtonShown() && target.contains(touch.locationIn(this)))
        replace({0, static_cast<int>(text_.size())}, QString());
}

bool TextField::isClearButtonShown() const {
    return clearButtonMode_ == ClearButtonMode::WhileEditing && editing_ && !text_.isEmpty();
}

QRectF TextField::clearButtonRect() const {
    const QRectF b = bounds();
    return {b.right() - kClearButtonInset - kClearButtonSide, b.center().y() - kClearButtonSide / 2,
            kClearButtonSide, kClearButtonSide};
}

// The delegate runs first, then the range is checked against the text it left behind; a range that
// no longer fits drops the edit without an event.
void TextField::replace(TextRange range, const QString& string) {
    if (const auto d = delegate_.lock();
        d && !d->shouldChangeCharactersInRange(*this, range, string))
        return;
    // The delegate may have changed the text itself.
    if (range.location + range.length > text_.size()) return;
    text_.replace(range.location, range.length, string);
    sendActionsForControlEvents(EditingChanged);
}

void TextField::insertText(const QString& text) {
    if (text.isEmpty()) return;
    replace({static_cast<int>(text_.size()), 0}, text);
}

void TextField::deleteBackward() {
    // Counted in UTF-16 units: for "a" and an emoji stored as a surrogate pair the length is 2, so
    // the range {1, 2} removes the emoji whole.
    const int length = lastCharacterLength(text_);
    if (length == 0) return;
    replace({static_cast<int>(text_.size()) - length, length}, QString());
}

void TextField::returnPressed() {
    // The delegate's answer is ignored; the field itself does nothing on return.
    if (const auto d = delegate_.lock()) (void)d->shouldReturn(*this);
}

QString TextField::displayedText() const {
    if (text_.isEmpty()) return placeholder_;
    return secure_ ? maskedText(text_) : text_;
}

void TextField::draw(QPainter& painter, const QRectF& bounds) {
    // The clear button takes the right end; the text keeps to the left of it.
    QRectF rect = bounds.adjusted(leftTextInset_, 0, 0, 0);
    if (isClearButtonShown()) {
        const QRectF button = clearButtonRect().translated(bounds.topLeft());
        rect.setRight(button.left() - kClearButtonInset);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(rgb(178, 178, 184));
        painter.drawEllipse(button);
        const double arm = kClearButtonSide * 0.16;
        painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = button.center();
        painter.drawLine(c + QPointF(-arm, -arm), c + QPointF(arm, arm));
        painter.drawLine(c + QPointF(-arm, arm), c + QPointF(arm, -arm));
        painter.restore();
    }
    const bool empty = text_.isEmpty();
    const bool dots = secure_ && !empty;
    const QString shown = empty ? placeholder_ : text_;
    // Secure text is laid out as an empty string, which still gives the line height and keeps the
    // text out of the layout cache's keys.
    const auto layout = layoutText(dots ? QString() : shown, font_, 0, 1, LineBreakMode::Clip);
    const double height = layout->lineHeight();
    // Secure text is a row of round dots, narrower than the font's bullet.
    const double em = font_.pixelSize() > 0 ? font_.pixelSize() : font_.pointSizeF();
    // A font set in points has no pixel size, hence the fallback above. At 17 the advance is 10.2
    // and a dot 6.8 wide.
    const double dotAdvance = em * 0.6;
    const int dotCount = dots ? static_cast<int>(maskedText(text_).size()) : 0;
    const double width = dots ? dotCount * dotAdvance : layout->size().width();
    // While editing, text wider than the field scrolls so that its end stays in view.
    double x = rect.left();
    if (editing_ && !empty && width + kCaretWidth > rect.width()) {
        // With an edge at 100 and text 150 wide, x is -52: the text ends at 98 and the caret fills
        // the last 2.
        x = rect.right() - kCaretWidth - width;
    } else if (alignment_ & Qt::AlignHCenter) {
        x = rect.center().x() - width / 2;
    } else if (alignment_ & Qt::AlignRight) {
        x = rect.right() - width - (editing_ ? kCaretWidth : 0);
    }
    const QRectF line(x, rect.center().y() - height / 2, width, height);
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    if (dots) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(textColor_);
        const double d = em * 0.4;
        for (int i = 0; i < dotCount; ++i) {
            const QPointF c(line.left() + dotAdvance * (i + 0.5), line.center().y());
            painter.drawEllipse(c, d / 2, d / 2);
        }
    } else if (!shown.isEmpty()) {
        painter.setPen(empty ? placeholderColor_ : textColor_);
        // Left, because x already includes the field's alignment.
        layout->draw(painter, line, Qt::AlignLeft);
    }
    if (editing_) {
        // In an empty field `line` measures the placeholder, so the caret goes where typed text
        // would start instead.
        const double caretX = empty ? (alignment_ & Qt::AlignHCenter ? rect.center().x()
                                       : alignment_ & Qt::AlignRight ? rect.right() - kCaretWidth
                                                                     : rect.left())
                                    : line.right();
        painter.fillRect(QRectF(caretX, line.top() + 1, kCaretWidth, height - 2), tintColor());
    }
    painter.restore();
}

}  // namespace ui
