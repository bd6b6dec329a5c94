#pragma once
// A multi-line text view: text wrapped at the view's width inside small insets, or a grey
// placeholder when empty, with dots for secure entry and a caret at the end while editing;
// text taller than the view is clipped, and while editing its end stays in view. A tap makes
// it first responder and shows the keyboard; typed text goes in at the end after the delegate
// agrees (the return key types a line feed). Owned by its superview; its delegate is held
// weakly.

#include "platform/ui/TextInput.h"
#include "platform/ui/View.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <memory>

namespace ui {

class TextView;

/// What a page decides about its text views. Every call has a default.
class TextViewDelegate {
  public:
    virtual ~TextViewDelegate() = default;
    virtual bool shouldBeginEditing(TextView& textView) {
        (void)textView;
        return true;
    }
    virtual void didBeginEditing(TextView& textView) { (void)textView; }
    virtual void didEndEditing(TextView& textView) { (void)textView; }
    /// Whether the characters in `range` may be replaced by `text` (typing, deleting, return).
    virtual bool shouldChangeTextInRange(TextView& textView, TextRange range, const QString& text) {
        (void)textView;
        (void)range;
        (void)text;
        return true;
    }
    /// The text changed by typing or deleting.
    virtual void didChange(TextView& textView) { (void)textView; }
};

class TextView : public View, public TextInput {
  public:
    TextView();
    explicit TextView(const QRectF& frame);
    ~TextView() override;

    [[nodiscard]] const QString& text() const { return text_; }
    /// Replaces the text; tells the delegate nothing.
    void setText(const QString& text) { text_ = text; }
    [[nodiscard]] const QString& placeholder() const { return placeholder_; }
    void setPlaceholder(const QString& placeholder) { placeholder_ = placeholder; }
    [[nodiscard]] const QFont& font() const { return font_; }
    void setFont(const QFont& font) { font_ = font; }
    [[nodiscard]] const QColor& textColor() const { return textColor_; }
    void setTextColor(const QColor& color) { textColor_ = color; }
    /// Qt::AlignLeft (the default), Qt::AlignHCenter or Qt::AlignRight.
    [[nodiscard]] Qt::Alignment textAlignment() const { return alignment_; }
    void setTextAlignment(Qt::Alignment alignment) { alignment_ = alignment; }
    [[nodiscard]] bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool secure) { secure_ = secure; }
    [[nodiscard]] KeyboardType keyboardType() const override { return keyboardType_; }
    void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
    [[nodiscard]] ReturnKeyType returnKeyType() const override { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
    /// Space between the bounds and the text.
    [[nodiscard]] const EdgeInsets& textContainerInset() const { return inset_; }
    void setTextContainerInset(const EdgeInsets& inset) { inset_ = inset; }

    void setDelegate(std::weak_ptr<TextViewDelegate> delegate) { delegate_ = std::move(delegate); }
    [[nodiscard]] std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }

    void setInputView(std::shared_ptr<View> view) { inputView_ = std::move(view); }
    void setInputAccessoryView(std::shared_ptr<View> view) { accessoryView_ = std::move(view); }
    [[nodiscard]] std::shared_ptr<View> inputView() const override { return inputView_; }
    [[nodiscard]] std::shared_ptr<View> inputAccessoryView() const override {
        return accessoryView_;
    }
    /// Held weakly: the view belongs to the page, as the text view does.
    void setKeyboardCompanionView(std::weak_ptr<View> view) { companionView_ = std::move(view); }
    [[nodiscard]] std::shared_ptr<View> keyboardCompanionView() const override {
        return companionView_.lock();
    }

    [[nodiscard]] bool isEditing() const { return editing_; }

    // Responder -------------------------------------------------------------------------------
    [[nodiscard]] bool canBecomeFirstResponder() const override { return true; }
    /// Asks the delegate, then takes the keyboard (from another text input without hiding it).
    bool becomeFirstResponder() override;
    void becameFirstResponder() override;
    void resignedFirstResponder() override;
    /// Touches stay with the view; a tap that ends inside it makes it first responder.
    void touchesBegan(const Touches& touches) override;
    void touchesMoved(const Touches& touches) override;
    void touchesEnded(const Touches& touches) override;
    void touchesCancelled(const Touches& touches) override;

    // TextInput -------------------------------------------------------------------------------
    void insertText(const QString& text) override;
    void deleteBackward() override;
    void returnPressed() override;

    /// The text's size wrapped at the given width, plus the insets.
    [[nodiscard]] QSizeF sizeThatFits(const QSizeF& size) const override;
    /// What the view shows: dots for secure text, else the text; the placeholder when empty.
    [[nodiscard]] QString displayedText() const override;
    void draw(QPainter& painter, const QRectF& rect) override;
    UI_CLASS_NAME(TextView)

  protected:
    void didMoveToWindow() override;

  private:
    void replace(TextRange range, const QString& string);

    QString text_;
    QString placeholder_;
    QFont font_;
    QColor textColor_ = Qt::black;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    bool secure_ = false;
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    EdgeInsets inset_{8, 5, 8, 5};
    std::weak_ptr<TextViewDelegate> delegate_;
    std::shared_ptr<View> inputView_;
    std::shared_ptr<View> accessoryView_;
    std::weak_ptr<View> companionView_;
    bool editing_ = false;
};

}  // namespace ui
