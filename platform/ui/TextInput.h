#pragma once
// What the keyboard types into: a responder that takes inserted text, deletions and the return
// key, with an optional view shown in place of the keyboard and one above it. Text fields and
// text views implement it; the keyboard finds it as the key window's first responder.

#include <QString>

#include <memory>

namespace ui {

class Responder;
class View;

/// The kind of keys a text input asks for: the number kinds get a number pad, the others letters.
enum class KeyboardType {
    Default,
    ASCIICapable,
    NumbersAndPunctuation,
    URL,
    NumberPad,
    PhonePad,
    NamePhonePad,
    EmailAddress,
    DecimalPad,
};

/// What the return key says (its action is the input's own).
enum class ReturnKeyType { Default, Go, Join, Next, Route, Search, Send, Done, EmergencyCall };

/// A range of UTF-16 positions in a text.
struct TextRange {
    int location = 0;
    int length = 0;
    bool operator==(const TextRange&) const = default;
};

class TextInput {
  public:
    virtual ~TextInput() = default;
    /// Typed or pasted text, inserted at the end of the text.
    virtual void insertText(const QString& text) = 0;
    /// The delete key: removes the last character.
    virtual void deleteBackward() = 0;
    /// The return key.
    virtual void returnPressed() = 0;
    /// The keys the on-screen keyboard shows for this input.
    [[nodiscard]] virtual KeyboardType keyboardType() const { return KeyboardType::Default; }
    /// What the on-screen keyboard's return key says for this input.
    [[nodiscard]] virtual ReturnKeyType returnKeyType() const { return ReturnKeyType::Default; }
    /// A view the keyboard area shows instead of keys (its height sets the area's height).
    [[nodiscard]] virtual std::shared_ptr<View> inputView() const { return nullptr; }
    /// A view shown along the top of the keyboard area.
    [[nodiscard]] virtual std::shared_ptr<View> inputAccessoryView() const { return nullptr; }
    /// A view under the input that keyboard avoidance keeps above the keyboard with it (the
    /// button that sends the form); none by default.
    [[nodiscard]] virtual std::shared_ptr<View> keyboardCompanionView() const { return nullptr; }
};

/// The length in UTF-16 units of the last user-perceived character of `text` (0 when empty).
[[nodiscard]] int lastCharacterLength(const QString& text);
/// A dot for each user-perceived character, as secure entry shows text.
[[nodiscard]] QString maskedText(const QString& text);
/// Drops a responder from every window that has it as first responder, without the resign
/// calls (it left its window).
void dropFirstResponder(const Responder* responder);

}  // namespace ui
