#pragma once
// A single-line text field: text or a grey placeholder, in a font, colour and alignment,
// dots instead of the text for secure entry, and a caret at the end while editing. A tap
// makes it first responder, which starts editing and shows the keyboard; typed text goes in at
// the end after the delegate agrees, and each change sends EditingChanged. Owned by its
// superview; its delegate is held weakly.

#include "platform/ui/Control.h"
#include "platform/ui/TextInput.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <memory>

namespace ui {

class TextField;

/// What a page decides about its text fields. Every call has a default.
class TextFieldDelegate {
  public:
    virtual ~TextFieldDelegate() = default;
    virtual bool shouldBeginEditing(TextField& textField) {
        (void)textField;
        return true;
    }
    virtual void didBeginEditing(TextField& textField) { (void)textField; }
    virtual void didEndEditing(TextField& textField) { (void)textField; }
    /// Whether the characters in `range` may be replaced by `string` (typing, deleting).
    virtual bool shouldChangeCharactersInRange(TextField& textField, TextRange range,
                                               const QString& string) {
        (void)textField;
        (void)range;
        (void)string;
        return true;
    }
    /// The return key was pressed.
    virtual bool shouldReturn(TextField& textField) {
        (void)textField;
        return true;
    }
};

class TextField : public Control, public TextInput {
  public:
    /// When the field shows its clear button (a round grey "×" at its right end that empties it).
    enum class ClearButtonMode { Never, WhileEditing };

    TextField();
    explicit TextField(const QRectF& frame);
    ~TextField() override;

    [[nodiscard]] const QString& text() const { return text_; }
    /// Replaces the text; tells neither the delegate nor the targets.
    void setText(const QString& text) { text_ = text; }
    [[nodiscard]] const QString& placeholder() const { return placeholder_; }
    void setPlaceholder(const QString& placeholder) { placeholder_ = placeholder; }
    /// The colour of the placeholder; a light grey unless set.
    [[nodiscard]] const QColor& placeholderColor() const { return placeholderColor_; }
    void setPlaceholderColor(const QColor& color) { placeholderColor_ = color; }
    [[nodiscard]] const QFont& font() const { return font_; }
    void setFont(const QFont& font) { font_ = font; }
    [[nodiscard]] const QColor& textColor() const { return textColor_; }
    void setTextColor(const QColor& color) { textColor_ = color; }
    /// Qt::AlignLeft (the default), Qt::AlignHCenter or Qt::AlignRight.
    [[nodiscard]] Qt::Alignment textAlignment() const { return alignment_; }
    void setTextAlignment(Qt::Alignment alignment) { alignment_ = alignment; }
    /// Points kept clear at the left end of the field before its text (its own drawing there).
    [[nodiscard]] double leftTextInset() const { return leftTextInset_; }
    void setLeftTextInset(double inset) { leftTextInset_ = inset; }
    [[nodiscard]] bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool secure) { secure_ = secure; }
    [[nodiscard]] KeyboardType keyboardType() const override { return keyboardType_; }
    void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
    [[nodiscard]] ReturnKeyType returnKeyType() const override { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
    [[nodiscard]] ClearButtonMode clearButtonMode() const { return clearButtonMode_; }
    void setClearButtonMode(ClearButtonMode mode) { clearButtonMode_ = mode; }
    /// Whether the clear button shows: while editing a field with text, when the mode says so.
    [[nodiscard]] bool isClearButtonShown() const;
    /// Where the clear button sits, in the field's coordinates.
    [[nodiscard]] QRectF clearButtonRect() const;

    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }
    [[nodiscard]] std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }

    void setInputView(std::shared_ptr<View> view) { inputView_ = std::move(view); }
    void setInputAccessoryView(std::shared_ptr<View> view) { accessoryView_ = std::move(view); }
    [[nodiscard]] std::shared_ptr<View> inputView() const override { return inputView_; }
    [[nodiscard]] std::shared_ptr<View> inputAccessoryView() const override {
        return accessoryView_;
    }

    /// Whether the field is first responder and being edited.
    [[nodiscard]] bool isEditing() const { return editing_; }

    // Responder -------------------------------------------------------------------------------
    [[nodiscard]] bool canBecomeFirstResponder() const override { return isEnabled(); }
    /// Asks the delegate, then takes the keyboard (from another text input without hiding it).
    bool becomeFirstResponder() override;
    void becameFirstResponder() override;
    void resignedFirstResponder() override;

    // TextInput -------------------------------------------------------------------------------
    void insertText(const QString& text) override;
    void deleteBackward() override;
    void returnPressed() override;

    /// What the field shows: dots for secure text, else the text; the placeholder when empty.
    [[nodiscard]] QString displayedText() const override;
    void draw(QPainter& painter, const QRectF& rect) override;
    UI_CLASS_NAME(TextField)

  protected:
    void endTracking(const Touch& touch) override;
    void didMoveToWindow() override;

  private:
    void replace(TextRange range, const QString& string);

    QString text_;
    QString placeholder_;
    QColor placeholderColor_ = rgb(199, 199, 205);
    QFont font_;
    QColor textColor_ = Qt::black;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    double leftTextInset_ = 0;
    bool secure_ = false;
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    ClearButtonMode clearButtonMode_ = ClearButtonMode::Never;
    std::weak_ptr<TextFieldDelegate> delegate_;
    std::shared_ptr<View> inputView_;
    std::shared_ptr<View> accessoryView_;
    bool editing_ = false;
};

}  // namespace ui
