#pragma once
// Keyboard avoidance for the whole application. While enabled, when a text field or text view
// takes the keyboard and the keyboard would cover it, the manager moves the content of the
// input's window (the page that holds the input when it lies under a navigation bar that shows,
// which stays in its place; otherwise the window's subview that holds the input) up just far
// enough to leave the input's bottom (or that of the input's companion view, a form's button
// under it, where it has one and both fit above the keyboard) 10 points above the keyboard, over
// the keyboard's own duration (never so far that the input's top leaves the window or goes under
// the bar), and moves it back when the keyboard goes or the manager is switched off. Inputs in
// windows above the pages (an alert's text field) get the toolbar but are not moved: an alert
// keeps clear of the keyboard by itself. With the automatic toolbar on, a 44-point bar with a
// "完成" button (identifier "key-done") that ends the editing rides on top of the keyboard (not
// for inputs that bring their own accessory view). Pages with an input bar of their own switch
// both off while that bar is on screen. One per process, made at launch.

#include <QRectF>

#include <memory>

namespace ui {

class View;

class KeyboardManager {
  public:
    /// The gap left between the input's bottom and the keyboard (or its toolbar).
    static constexpr double kKeyboardDistance = 10;
    static constexpr double kToolbarHeight = 44;

    /// The manager, made on first use; it watches the keyboard from then on.
    static KeyboardManager& shared();

    [[nodiscard]] bool isEnabled() const { return enabled_; }
    /// Switched off, the manager puts lifted content back and takes its toolbar away at once,
    /// then does nothing until switched on; switched on, it acts from the next input that
    /// takes the keyboard.
    void setEnabled(bool enabled);
    [[nodiscard]] bool isEnableAutoToolbar() const { return enableAutoToolbar_; }
    /// Switched off, the toolbar goes at once; switched on, it comes with the next input.
    void setEnableAutoToolbar(bool enabled);

    /// How far the content is moved up now, in points (0 when it sits in its place).
    [[nodiscard]] double liftedBy() const { return lift_; }
    /// The toolbar; it is part of the keyboard view while shown.
    [[nodiscard]] const std::shared_ptr<View>& toolbar() const { return toolbar_; }

  private:
    KeyboardManager();
    /// Moves the content so that the current input clears the keyboard.
    void adjust(double duration);
    /// Puts the lifted content back in its place.
    void restore(double duration);
    void showToolbar(bool shown);
    [[nodiscard]] bool toolbarShown() const;

    std::shared_ptr<int> token_ = std::make_shared<int>(0);
    std::shared_ptr<View> toolbar_;
    std::weak_ptr<View> lifted_;
    QRectF liftedFrom_;  // the lifted content's frame in its place
    double lift_ = 0;
    QRectF keyboardFrame_;  // screen points; null while the keyboard is hidden or hiding
    bool enabled_ = true;
    bool enableAutoToolbar_ = true;
};

}  // namespace ui
