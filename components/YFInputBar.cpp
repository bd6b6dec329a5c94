/*
 * Builds an input bar and lifts it above the keyboard. The getters create their part on first use
 * and add it to the bar, so the constructors decide what exists from the start by which getters
 * they call. Both buttons end in sendBtnPress, which informs the delegate and then applies the
 * clear and resign settings. Keyboard notifications shift the bar with a transform measured from
 * originalFrame_, its resting place, and hiding the keyboard removes that transform.
 */
#include "components/YFInputBar.h"

#include "common/Style.h"
#include "components/ComponentStyle.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Font.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace components {

namespace {

using common::kBarGrey;
const QColor kTitleColor = common::kDarkText;

/// The application's window; the key window while none was set (tests).
ui::Window* applicationWindow() {
    return ui::Application::shared().window();
}

double screenWidth() {
    return ui::Screen::main().width();
}

}  // namespace

YFInputBar::YFInputBar(const QRectF& frame) : ui::View(frame) {
    setBackgroundColor(kBarGrey);
    // Keeps only the height and y of the given frame and stretches the bar over the screen. It
    // also records originalFrame_, which the base constructor does not do.
    setFrame(QRectF(0, frame.y(), screenWidth(), frame.height()));
    textView()->setTag(kTextViewTag);
    sendBtn()->setTag(kSendButtonTag);
    closeBtn()->setTag(kCloseButtonTag);
    title()->setTag(kTitleTag);
    observeKeyboard();
}

// Makes only the two buttons here. The text view comes into being when textView() is first called,
// at the latest by a button press, which reads its text.
YFInputBar::YFInputBar(const QRectF& frame, AccessoryForm) : ui::View(frame), typed_(true) {
    setBackgroundColor(kBarGrey);
    setFrame(QRectF(0, frame.y(), screenWidth(), frame.height()));
    observeKeyboard();
    sendBtn()->setTag(kSendButtonTag);
    closeBtn()->setTag(kCloseButtonTag);
}

YFInputBar::~YFInputBar() = default;

void YFInputBar::observeKeyboard() {
    auto& center = foundation::NotificationCenter::defaultCenter();
    // The observers end with the bar.
    lifetime_ += center.observe(ui::kKeyboardWillShowNotification,
                                [this](const foundation::Notification& n) { keyboardWillShow(n); });
    lifetime_ += center.observe(ui::kKeyboardWillHideNotification,
                                [this](const foundation::Notification& n) { keyboardWillHide(n); });
}

const std::shared_ptr<ui::TextView>& YFInputBar::textView() {
    if (!textView_) {
        // Starts at 45, right below the 45 high send button, with a margin of 20 on both sides:
        // 335 wide on a 375 screen.
        textView_ = ui::make<ui::TextView>(QRectF(20, 45, screenWidth() - 40, 90));
        textView_->setFont(common::titleFont(/*bold=*/true));
        textView_->setBackgroundColor(Qt::white);
        addSubview(textView_);
    }
    return textView_;
}

const std::shared_ptr<ui::Button>& YFInputBar::sendBtn() {
    if (!sendBtn_) {
        sendBtn_ = ui::make<ui::Button>(QRectF(screenWidth() - 60, 0, 60, 45));
        if (isTyped()) {
            sendBtn_->setTitle(QStringLiteral("完成"));
            sendBtn_->titleLabel()->setFont(common::titleFont());
            sendBtn_->setTitleColor(Qt::black);
        } else {
            sendBtn_->setImage(QStringLiteral("zov_bt_save_a"));
            sendBtn_->titleLabel()->setFont(common::largeFont());
        }
        sendBtn_->addTarget([this](ui::Control& c) { sendBtnPress(static_cast<ui::Button&>(c)); },
                            ui::Control::TouchUpInside);
        sendBtn_->layer().cornerRadius = 5;
        addSubview(sendBtn_);
    }
    return sendBtn_;
}

const std::shared_ptr<ui::Button>& YFInputBar::closeBtn() {
    if (!closeBtn_) {
        closeBtn_ = ui::make<ui::Button>(QRectF(15, 2, 40, 40));
        if (isTyped()) {
            closeBtn_->setImage(QStringLiteral("bt_chat_face_a"));
            closeBtn_->setImage(QStringLiteral("bt_chat_face_b"), ui::Control::Highlighted);
        } else {
            closeBtn_->setImage(QStringLiteral("zov_bt_close_a"));
        }
        closeBtn_->titleLabel()->setFont(common::largeFont());
        // Closing runs the same handler as sending, so the delegate gets the text here too and has
        // to tell the two apart by the button it is passed.
        closeBtn_->addTarget([this](ui::Control& c) { sendBtnPress(static_cast<ui::Button&>(c)); },
                             ui::Control::TouchUpInside);
        closeBtn_->layer().cornerRadius = 5;
        addSubview(closeBtn_);
    }
    return closeBtn_;
}

const std::shared_ptr<ui::Label>& YFInputBar::title() {
    if (!title_) {
        title_ = ui::make<ui::Label>(QRectF((screenWidth() - 100) / 2, 8, 100, 30));
        title_->setFont(common::largeFont());
        title_->setTextColor(kTitleColor);
        title_->setText(QStringLiteral("写评论"));
        title_->setTextAlignment(Qt::AlignHCenter);
        addSubview(title_);
    }
    return title_;
}

void YFInputBar::setFrame(const QRectF& frame) {
    ui::View::setFrame(frame);
    // Each frame set from outside becomes the new resting place. Raising the bar goes through
    // setTransform instead, so the place to return to is kept.
    originalFrame_ = frame;
}

void YFInputBar::setOriginalFrame(const QRectF& frame) {
    // The x and width passed in are ignored: the bar starts at 0 and spans the screen.
    setFrame(QRectF(0, frame.y(), screenWidth(), frame.height()));
}

void YFInputBar::sendBtnPress(ui::Button& button) {
    // The delegate may drop the last other reference to the bar during its call, and the lines
    // after it still use members.
    const auto keepAlive = shared_from_this();
    if (const auto delegate = delegate_.lock())
        delegate->sendBtnPress(*this, button, textView()->text());
    // Comes after the delegate call, which has to receive the text before it is emptied.
    if (clearInputWhenSend_) textView()->setText(QString());
    if (resignFirstResponderWhenSend_) resignFirstResponder();
    if (isTyped() && button.tag() == kCloseButtonTag) {
        // Toggled after the delegate call, so the delegate still sees the state from before the
        // tap. The first tap selects the button and shows the keyboard image, the second brings
        // back the face.
        button.setSelected(!button.isSelected());
        const bool keyboard = button.isSelected();
        button.setImage(keyboard ? QStringLiteral("bt_chat_keyboard_a")
                                 : QStringLiteral("bt_chat_face_a"));
        button.setImage(
            keyboard ? QStringLiteral("bt_chat_keyboard_b") : QStringLiteral("bt_chat_face_b"),
            ui::Control::Highlighted);
    }
}

void YFInputBar::keyboardWillShow(const foundation::Notification& notification) {
    const QRectF end = notification.userInfo.value(QStringLiteral("frameEnd")).toRectF();
    const double keyboardTop = end.top();
    const double keyboardHeight = end.height();
    const QRectF current = frame();
    foundation::logLine(QString::asprintf("%f-%f-%f-%f", keyboardTop, keyboardHeight,
                                          getHeighOfWindow() - current.bottom(), current.top()));
    // A keyboard that starts below the resting bar covers none of it, so the bar stays. The bar's
    // bottom is converted first because the keyboard's frame is compared in window coordinates.
    if (keyboardTop > convertYToWindow(originalFrame_.bottom())) return;
    // Measured from the resting frame, not the current one, so repeated notifications do not add
    // up. In a window 667 high with the bar's bottom at 667, a keyboard of 258 gives -258, and one
    // that grows to 300 gives -300.
    const double ty = getHeighOfWindow() - keyboardHeight - originalFrame_.bottom();
    const QTransform raised = QTransform::fromTranslate(0, ty);
    // An unchanged top means the bar is still at rest, so this is the first rise and it is
    // animated.
    if (current.top() == originalFrame_.top()) {
        ui::Animation::animate(kMoveDuration, 0, ui::Animation::CurveEaseInOut,
                               [&] { setTransform(raised); });
    } else {
        // Already raised: the keyboard changed its height (another input view).
        ui::Animation::performWithoutAnimation([&] { setTransform(raised); });
    }
}

void YFInputBar::keyboardWillHide(const foundation::Notification&) {
    // The identity transform returns the bar to its resting frame; for a bar that was not raised
    // it changes nothing.
    ui::Animation::animate(kMoveDuration, 0, ui::Animation::CurveEaseInOut,
                           [&] { setTransform(QTransform()); });
}

bool YFInputBar::resignFirstResponder() {
    // The text view is what holds the input focus, so it has to give it up first; the result
    // returned is the bar's own.
    textView()->resignFirstResponder();
    return ui::View::resignFirstResponder();
}

double YFInputBar::getHeighOfWindow() const {
    const ui::Window* window = applicationWindow();
    // Without a window the screen's height stands in, so the shift can still be computed.
    return window != nullptr ? window->frame().height() : ui::Screen::main().height();
}

double YFInputBar::convertYToWindow(double y) const {
    const ui::Window* window = applicationWindow();
    // With no superview or no window there is nothing to convert between, and y comes back
    // unchanged.
    if (superview() == nullptr || window == nullptr) return y;
    return superview()->convertPointTo(QPointF(0, y), window).y();
}

double YFInputBar::convertYFromWindow(double y) const {
    const ui::Window* window = applicationWindow();
    if (superview() == nullptr || window == nullptr) return y;
    // The reverse of convertYToWindow: with a superview 64 below the window's top, 664 in the
    // window becomes 600 here.
    return superview()->convertPointFrom(QPointF(0, y), window).y();
}

}  // namespace components
