#pragma once
// The input bar that pages place just below the bottom edge of the screen: it rises with the
// keyboard so that it sits on the keyboard's top edge while the user types, and drops back when
// the keyboard goes. The comment form has a title, a close button, a send button and a text
// view; the accessory form is a 44-point accessory bar with a "完成" button and a
// face/keyboard toggle. The bar sends nothing itself: each button press goes to its delegate
// with the current text, after which the bar may empty the text and hide the keyboard. Owned by
// its superview; the delegate is held weakly and cleared by the owner, never by the bar.

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Subscription.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"

#include <QString>

#include <memory>

namespace components {

class YFInputBar;

/// What the bar's owner hears. Held weakly.
class YFInputBarDelegate {
  public:
    virtual ~YFInputBarDelegate() = default;
    /// A button of the bar was pressed (send: tag 10001, close: tag 10002) with the text view's
    /// text at that moment; the bar has not yet emptied the text or hidden the keyboard.
    virtual void sendBtnPress(YFInputBar& inputBar, ui::Button& button,
                              const QString& inputString) = 0;
};

class YFInputBar : public ui::View {
  public:
    static constexpr int kTextViewTag = 10000;
    static constexpr int kSendButtonTag = 10001;
    static constexpr int kCloseButtonTag = 10002;
    static constexpr int kTitleTag = 10003;
    /// The time the bar takes to rise or drop back.
    static constexpr double kMoveDuration = 0.3;

    /// The comment form: spans the screen's width from x 0 at the frame's y and height, with
    /// the text view, the two buttons and the title made now.
    explicit YFInputBar(const QRectF& frame);
    /// Selects the accessory form.
    struct AccessoryForm {};
    /// The accessory form: the same bar with a "完成" button and a face/keyboard toggle; the
    /// text view and the title are made when first read.
    YFInputBar(const QRectF& frame, AccessoryForm);
    ~YFInputBar() override;

    void setDelegate(std::weak_ptr<YFInputBarDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    [[nodiscard]] std::shared_ptr<YFInputBarDelegate> delegate() const { return delegate_.lock(); }
    /// Whether each button press empties the text view.
    void setClearInputWhenSend(bool clear) { clearInputWhenSend_ = clear; }
    [[nodiscard]] bool clearInputWhenSend() const { return clearInputWhenSend_; }
    /// Whether each button press hides the keyboard.
    void setResignFirstResponderWhenSend(bool resign) { resignFirstResponderWhenSend_ = resign; }
    [[nodiscard]] bool resignFirstResponderWhenSend() const {
        return resignFirstResponderWhenSend_;
    }
    /// Whether the bar is of the accessory form.
    [[nodiscard]] bool isTyped() const { return typed_; }

    // Parts, each made on first access ------------------------------------------------------
    [[nodiscard]] const std::shared_ptr<ui::TextView>& textView();
    [[nodiscard]] const std::shared_ptr<ui::Button>& sendBtn();
    [[nodiscard]] const std::shared_ptr<ui::Button>& closeBtn();
    /// The centred title, "写评论" until the owner changes it.
    [[nodiscard]] const std::shared_ptr<ui::Label>& title();

    // Resting place ---------------------------------------------------------------------------
    /// Sets the frame and records it as the resting place the bar drops back to. The bar moves
    /// only by its transform, so the frame keeps the resting place while it is raised.
    void setFrame(const QRectF& frame);
    [[nodiscard]] const QRectF& originalFrame() const { return originalFrame_; }
    /// Sets the frame to the rectangle's y and height across the whole screen width.
    void setOriginalFrame(const QRectF& frame);

    // Flows -----------------------------------------------------------------------------------
    /// A press of either button: the delegate hears it, then the text is emptied and the
    /// keyboard hidden as configured; in the typed form the close button flips its icon.
    void sendBtnPress(ui::Button& button);
    /// Raises the bar onto the keyboard's end frame (animated from rest, at once when already
    /// raised); a keyboard that starts below the bar's resting bottom edge leaves it alone.
    void keyboardWillShow(const foundation::Notification& notification);
    /// Drops the bar back to its resting place.
    void keyboardWillHide(const foundation::Notification& notification);
    /// The text view gives up the keyboard, then the bar itself resigns.
    bool resignFirstResponder() override;

    // Geometry against the application's window -----------------------------------------------
    /// The height of the application's window.
    [[nodiscard]] double getHeighOfWindow() const;
    /// The y of the point (0, y) of the bar's superview in the application's window.
    [[nodiscard]] double convertYToWindow(double y) const;
    /// The y of the point (0, y) of the application's window in the bar's superview.
    [[nodiscard]] double convertYFromWindow(double y) const;

    UI_CLASS_NAME(YFInputBar)

  private:
    void observeKeyboard();

    bool typed_ = false;
    std::weak_ptr<YFInputBarDelegate> delegate_;
    bool clearInputWhenSend_ = false;
    bool resignFirstResponderWhenSend_ = false;
    QRectF originalFrame_;
    std::shared_ptr<ui::TextView> textView_;
    std::shared_ptr<ui::Button> sendBtn_;
    std::shared_ptr<ui::Button> closeBtn_;
    std::shared_ptr<ui::Label> title_;
    foundation::Lifetime lifetime_;  ///< the page's observers end with it
};

}  // namespace components
