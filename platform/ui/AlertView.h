#pragma once
// Alerts and action sheets. Each is shown in a window of its own above the pages (alert level),
// dims what is under it, and tells its delegate which button closed it. An alert carries a tag
// so that one delegate can tell its alerts apart.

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
    virtual void clickedButtonAtIndex(AlertView& alert, int index) { (void)alert; (void)index; }
    virtual void willDismissWithButtonIndex(AlertView& alert, int index) { (void)alert; (void)index; }
    virtual void didDismissWithButtonIndex(AlertView& alert, int index) { (void)alert; (void)index; }
};

/// A centred box with a title, a message and buttons (the cancel button first, index 0).
class AlertView : public View {
public:
    AlertView(QString title, QString message, std::weak_ptr<AlertViewDelegate> delegate,
              QString cancelButtonTitle, std::vector<QString> otherButtonTitles = {});

    /// Shows the alert in its own window above everything.
    void show();
    /// Closes the alert as if the button had been tapped (delegate told, window gone).
    void dismissWithClickedButtonIndex(int index, bool animated);
    [[nodiscard]] bool isVisible() const { return window_ != nullptr; }
    [[nodiscard]] const QString& title() const { return title_; }
    [[nodiscard]] const QString& message() const { return message_; }
    [[nodiscard]] const std::vector<QString>& buttonTitles() const { return buttons_; }
    [[nodiscard]] int cancelButtonIndex() const { return cancelIndex_; }
    /// Every alert on screen, oldest first.
    [[nodiscard]] static std::vector<std::shared_ptr<AlertView>> visibleAlerts();
    /// An extra view placed under the message (a check box, a text field).
    void setAccessoryView(const std::shared_ptr<View>& view);
    /// Called with the index instead of (as well as) a delegate.
    std::function<void(int)> onDismiss;

    [[nodiscard]] QString className() const override { return QStringLiteral("AlertView"); }
    [[nodiscard]] QString displayedText() const override { return title_; }
    void layoutSubviews() override;
    void draw(QPainter& painter, const QRectF& rect) override;

private:
    QString title_;
    QString message_;
    std::weak_ptr<AlertViewDelegate> delegate_;
    std::vector<QString> buttons_;
    int cancelIndex_ = -1;
    std::shared_ptr<View> accessory_;
    std::shared_ptr<Window> window_;
    QRectF box_;
};

/// What an action sheet tells its owner. Held weakly.
class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void clickedButtonAtIndex(ActionSheet& sheet, int index) { (void)sheet; (void)index; }
};

/// A list of choices rising from the bottom; the cancel button is the last index.
class ActionSheet : public View {
public:
    ActionSheet(QString title, std::weak_ptr<ActionSheetDelegate> delegate, QString cancelButtonTitle,
                QString destructiveButtonTitle, std::vector<QString> otherButtonTitles);
    /// Shows the sheet in its own window above everything.
    void show();
    void dismissWithClickedButtonIndex(int index, bool animated);
    [[nodiscard]] bool isVisible() const { return window_ != nullptr; }
    [[nodiscard]] const std::vector<QString>& buttonTitles() const { return buttons_; }
    [[nodiscard]] int cancelButtonIndex() const { return cancelIndex_; }
    [[nodiscard]] int destructiveButtonIndex() const { return destructiveIndex_; }
    std::function<void(int)> onClick;

    [[nodiscard]] QString className() const override { return QStringLiteral("ActionSheet"); }
    [[nodiscard]] QString displayedText() const override { return title_; }
    void layoutSubviews() override;
    void draw(QPainter& painter, const QRectF& rect) override;

private:
    QString title_;
    std::weak_ptr<ActionSheetDelegate> delegate_;
    std::vector<QString> buttons_;
    int cancelIndex_ = -1;
    int destructiveIndex_ = -1;
    std::shared_ptr<Window> window_;
    QRectF sheet_;
};

}  // namespace ui
