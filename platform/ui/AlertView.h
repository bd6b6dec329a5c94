#pragma once
// Alerts and action sheets. Each is shown in a window of its own above the pages (alert level),
// dims what is under it, and tells its delegate which button closed it. An alert carries a tag
// so that one delegate can tell its alerts apart, and stands in the middle of what the keyboard
// leaves of the screen, moving along as the keyboard comes and goes (so an alert's text field
// stays above the keys). As on the phone, one alert or sheet is on screen at a time: one shown
// while another is up waits, and comes when those before it have been dismissed. Their bodies
// are opaque; their texts are label views, so the automation tree reads them.

#include "platform/foundation/Subscription.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <functional>
#include <memory>

namespace ui {

class AlertView;
class ActionSheet;

/// What an alert tells its owner. Held weakly.
class AlertViewDelegate {
  public:
    virtual ~AlertViewDelegate() = default;
    virtual void clickedButtonAtIndex(AlertView& alert, int index) {
        (void)alert;
        (void)index;
    }
    virtual void willDismissWithButtonIndex(AlertView& alert, int index) {
        (void)alert;
        (void)index;
    }
    virtual void didDismissWithButtonIndex(AlertView& alert, int index) {
        (void)alert;
        (void)index;
    }
};

/// A centred box with a title, a message and buttons (the cancel button first, index 0).
class AlertView : public View {
  public:
    AlertView(QString title, QString message, std::weak_ptr<AlertViewDelegate> delegate,
              QString cancelButtonTitle, std::vector<QString> otherButtonTitles = {});

    /// Shows the alert in its own window above everything, or, while another alert or sheet is
    /// on screen, once those shown before it have gone.
    void show();
    /// Closes the alert as if the button had been tapped (delegate told, window gone); a waiting
    /// alert is taken out of the queue the same way.
    void dismissWithClickedButtonIndex(int index, bool animated);
    [[nodiscard]] bool isVisible() const { return window_ != nullptr; }
    /// Shown, but waiting for the alert or sheet on screen to go.
    [[nodiscard]] bool isWaiting() const;
    [[nodiscard]] const QString& title() const { return title_; }
    [[nodiscard]] const QString& message() const { return message_; }
    [[nodiscard]] const std::vector<QString>& buttonTitles() const { return buttons_; }
    [[nodiscard]] int cancelButtonIndex() const { return cancelIndex_; }
    /// The alert on screen (at most one).
    [[nodiscard]] static std::vector<std::shared_ptr<AlertView>> visibleAlerts();
    /// The alerts waiting for their turn, in the order they will come.
    [[nodiscard]] static std::vector<std::shared_ptr<AlertView>> waitingAlerts();
    /// An extra view placed under the message (a check box, a text field).
    void setAccessoryView(const std::shared_ptr<View>& view);
    /// Called with the index instead of (as well as) a delegate.
    std::function<void(int)> onDismiss;

    UI_CLASS_NAME(AlertView)
    void layoutSubviews() override;

  private:
    void present();

    QString title_;
    QString message_;
    std::weak_ptr<AlertViewDelegate> delegate_;
    std::vector<QString> buttons_;
    int cancelIndex_ = -1;
    std::shared_ptr<View> box_;
    std::shared_ptr<View> titleLabel_;
    std::shared_ptr<View> messageLabel_;
    std::vector<std::shared_ptr<View>> buttonViews_;
    std::shared_ptr<View> accessory_;
    std::shared_ptr<Window> window_;
    foundation::Lifetime keyboardWatch_;  ///< while on screen: the keyboard's comings and goings
};

/// What an action sheet tells its owner. Held weakly.
class ActionSheetDelegate {
  public:
    virtual ~ActionSheetDelegate() = default;
    virtual void clickedButtonAtIndex(ActionSheet& sheet, int index) {
        (void)sheet;
        (void)index;
    }
};

/// A list of choices rising from the bottom; the cancel button is the last index.
class ActionSheet : public View {
  public:
    ActionSheet(QString title, std::weak_ptr<ActionSheetDelegate> delegate,
                QString cancelButtonTitle, QString destructiveButtonTitle,
                std::vector<QString> otherButtonTitles);
    /// Shows the sheet in its own window above everything, or, while an alert or another sheet
    /// is on screen, once those shown before it have gone.
    void show();
    void dismissWithClickedButtonIndex(int index, bool animated);
    [[nodiscard]] bool isVisible() const { return window_ != nullptr; }
    [[nodiscard]] bool isWaiting() const;
    [[nodiscard]] const std::vector<QString>& buttonTitles() const { return buttons_; }
    [[nodiscard]] int cancelButtonIndex() const { return cancelIndex_; }
    [[nodiscard]] int destructiveButtonIndex() const { return destructiveIndex_; }
    std::function<void(int)> onClick;

    UI_CLASS_NAME(ActionSheet)
    void layoutSubviews() override;

  private:
    void present();

    QString title_;
    std::weak_ptr<ActionSheetDelegate> delegate_;
    std::vector<QString> buttons_;
    int cancelIndex_ = -1;
    int destructiveIndex_ = -1;
    std::shared_ptr<View> choices_;    ///< the title and every choice but cancel
    std::shared_ptr<View> cancelBox_;  ///< the cancel choice, apart
    std::shared_ptr<View> titleLabel_;
    std::vector<std::shared_ptr<View>> buttonViews_;
    std::shared_ptr<Window> window_;
};

}  // namespace ui
