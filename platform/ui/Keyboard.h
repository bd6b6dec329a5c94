#pragma once
// The on-screen keyboard: an area along the bottom of the screen, 216 points high (or as high
// as the text input's own input view, plus its accessory view), shown while a text input is
// first responder. It lives in a window of its own just below the status bar level, so it
// draws above the pages and shows in the trees of visible windows, or just above the window of
// an input that stands higher (an alert's text field), so that window does not hide the keys.
// Showing and hiding slide it over 0.25 s and post the keyboard notifications, whose user info
// carries "frameBegin" and "frameEnd" (QRectF, screen points), "duration" (0.25) and "curve" (7).
// Its keys (letters, or a number pad for the number keyboard types; identifiers "key-" and the
// key's text, or "key-space", "key-delete", "key-return", "key-shift", "key-symbols",
// "key-letters") type on a tap; text typed on the host's keys arrives through the same `typeText`,
// `deleteBackward` and `pressReturn`. One per process.

#include <QRectF>
#include <QString>

#include <memory>

namespace ui {

class TextInput;
class View;
class Window;

inline const QString kKeyboardWillShowNotification =
    QStringLiteral("UIKeyboardWillShowNotification");
inline const QString kKeyboardDidShowNotification = QStringLiteral("UIKeyboardDidShowNotification");
inline const QString kKeyboardWillHideNotification =
    QStringLiteral("UIKeyboardWillHideNotification");
inline const QString kKeyboardDidHideNotification = QStringLiteral("UIKeyboardDidHideNotification");
inline const QString kKeyboardWillChangeFrameNotification =
    QStringLiteral("UIKeyboardWillChangeFrameNotification");

class Keyboard {
  public:
    static constexpr double kHeight = 216;
    static constexpr double kAnimationDuration = 0.25;
    static constexpr int kAnimationCurve = 7;

    /// The keyboard, made on first use.
    static Keyboard& shared();

    // Keys from the host -----------------------------------------------------------------------
    /// Types text into the key window's first responder when it is a text input, one character
    /// at a time; a line feed presses return. Returns whether there was a text input.
    bool typeText(const QString& text);
    /// The delete key; returns whether there was a text input.
    bool deleteBackward();
    /// The return key; returns whether there was a text input.
    bool pressReturn();
    /// The text input that typing goes to now, if any.
    [[nodiscard]] static TextInput* currentInput();

    // State ----------------------------------------------------------------------------------
    /// Whether the keyboard is shown or sliding in (false from the moment it starts to hide).
    [[nodiscard]] bool isVisible() const { return visible_; }
    /// The keyboard's frame in screen points once its animation ends; below the screen while
    /// hidden.
    [[nodiscard]] QRectF frame() const;
    /// The top of what the keyboard covers once its animation ends, in screen points: its
    /// frame's top, or the top of a bar riding on it (a view placed above its frame, as the
    /// keyboard manager's toolbar); the screen's bottom while it is hidden or hiding.
    [[nodiscard]] static double coveredTop();
    /// The window that holds the keyboard view.
    [[nodiscard]] const std::shared_ptr<Window>& window() const { return window_; }
    /// The keyboard view (class "Keyboard") that holds the input and accessory views.
    [[nodiscard]] const std::shared_ptr<View>& view() const { return view_; }

    // Text inputs ----------------------------------------------------------------------------
    /// A text input became first responder: the keyboard shows (or changes its frame) for it.
    void inputBegan(TextInput& input);
    /// A text input stopped being first responder: the keyboard hides, unless a hand-over is
    /// under way and another input takes it.
    void inputEnded(TextInput& input);
    /// A text input is being destroyed: the keyboard hides at once if it was showing for it.
    static void inputDestroyed(const TextInput* input);

    /// Held while one text input takes over from another (around `becomeFirstResponder`), so
    /// the keyboard stays up instead of hiding and showing again.
    class Handover {
      public:
        Handover();
        ~Handover();
        Handover(const Handover&) = delete;
        Handover& operator=(const Handover&) = delete;
    };

  private:
    Keyboard();
    [[nodiscard]] QRectF shownFrame(const TextInput& input) const;
    [[nodiscard]] static QRectF belowScreen(const QRectF& frame);
    void attachViews(const TextInput* input);
    void show(const QRectF& end);
    void hide(bool animated);
    void post(const QString& name, const QRectF& begin, const QRectF& end) const;

    std::shared_ptr<Window> window_;
    std::shared_ptr<View> view_;
    std::shared_ptr<View> inputView_;
    std::shared_ptr<View> accessoryView_;
    const TextInput* client_ = nullptr;  // compared only, never called
    QRectF frame_;
    bool visible_ = false;
    int handovers_ = 0;
    bool hideAfterHandover_ = false;
    int generation_ = 0;  // the show or hide whose completion still counts
};

}  // namespace ui
