/*
 * Builds alerts and action sheets and lets them take turns on screen through one shared queue.
 * show() asks for a turn, and present() then builds the buttons if needed and puts the view in a
 * window of its own. A tapped button reports its index to dismissWithClickedButtonIndex, which
 * closes the window, tells the delegate and the callback, and gives up the turn last, so that the
 * next in line appears after those calls. Both classes must be owned by a shared_ptr before
 * show(), because the queue and the dismissal take shared references to them.
 */
#include "platform/ui/AlertView.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <QPainter>

#include <algorithm>
#include <deque>

namespace ui {

namespace {

// Lengths are in the same units as view frames. The text column of an alert is 270 - 2 * 16 = 238
// wide.
constexpr double kAlertWidth = 270;
constexpr double kAlertInset = 16;
constexpr double kAlertCorner = 13;
constexpr double kButtonHeight = 44;
constexpr double kSheetRow = 57;
constexpr double kSheetTitleHeight = 44;
constexpr double kSheetGap = 8;
constexpr double kHairline = 0.5;
const QColor kBodyColor(248, 248, 248);
const QColor kDividerColor(0, 0, 0, 50);
const QColor kChoiceColor(0, 122, 255);
const QColor kDestructiveColor(255, 59, 48);
const QColor kSheetTitleColor(143, 143, 143);
const QColor kDimColor(0, 0, 0, 100);

QFont font(double points, bool bold = false) {
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    // The cast drops any fraction, so a size of 13.5 gives 13 pixels.
    f.setPixelSize(static_cast<int>(points));
    f.setBold(bold);
    return f;
}

// The alerts and sheets in their turns: the one on screen, and those shown meanwhile, which
// wait in order. Each entry holds its alert or sheet until it has been dismissed.
struct Turns {
    // It stays set while the dismissal callbacks run and is cleared in endTurn, so whatever those
    // callbacks show has to queue.
    std::shared_ptr<View> current;
    std::deque<std::pair<std::shared_ptr<View>, std::function<void()>>> waiting;
};

// Created on first use and shared by alerts and sheets, which therefore wait for each other.
Turns& turns() {
    static Turns t;
    return t;
}

// Presents at once when nothing is on screen, else when the turn comes.
void presentInTurn(const std::shared_ptr<View>& overlay, std::function<void()> present) {
    Turns& t = turns();
    // Showing an overlay that already has the turn, or is already queued, does nothing. An alert
    // shown again from its own dismissal callbacks falls under this too, as it still holds the
    // turn then.
    if (t.current == overlay) return;
    for (const auto& [waiting, ignored] : t.waiting) {
        if (waiting == overlay) return;
    }
    if (t.current) {
        t.waiting.emplace_back(overlay, std::move(present));
        return;
    }
    // The turn is taken before presenting, so that an overlay shown from within present() queues
    // instead of appearing on top.
    t.current = overlay;
    present();
}

bool isWaitingTurn(const View* overlay) {
    const auto& waiting = turns().waiting;
    return std::any_of(waiting.begin(), waiting.end(),
                       [&](const auto& entry) { return entry.first.get() == overlay; });
}

// Takes a waiting alert or sheet out of the queue; whether it was waiting.
bool withdraw(const View* overlay) {
    auto& waiting = turns().waiting;
    const auto it = std::find_if(waiting.begin(), waiting.end(),
                                 [&](const auto& entry) { return entry.first.get() == overlay; });
    if (it == waiting.end()) return false;
    // This drops the queue's references to the overlay, both the stored pointer and the one
    // captured in its present function. The caller must hold its own reference to go on using the
    // object.
    waiting.erase(it);
    return true;
}

// The alert or sheet on screen has gone: the next one comes.
void endTurn(const View* overlay) {
    Turns& t = turns();
    // An overlay dismissed while it was still waiting ends no turn, and the one on screen stays.
    if (t.current.get() != overlay) return;
    t.current.reset();
    if (t.waiting.empty()) return;
    // The entry is moved out and popped before it is presented, so the queue is already consistent
    // if presenting changes it. The local copy also keeps the present function alive during the
    // call.
    auto next = std::move(t.waiting.front());
    t.waiting.pop_front();
    t.current = next.first;
    next.second();
}

// The key window goes back to the topmost normal window.
void restoreKeyWindow() {
    // The loop goes on after a match, so the last window in the list at or below the normal level
    // is the last to be made key. Alert windows are passed over.
    for (Window* w : Window::visibleWindows()) {
        if (w->windowLevel() <= kWindowLevelNormal) w->makeKeyAndVisible();
    }
}

std::shared_ptr<Label> makeText(const QString& text, const QFont& f, const QColor& color) {
    auto label = make<Label>();
    label->setText(text);
    label->setFont(f);
    label->setTextColor(color);
    label->setTextAlignment(Qt::AlignHCenter);
    label->setNumberOfLines(0);
    label->setLineBreakMode(LineBreakMode::WordWrap);
    return label;
}

// Gives the height the view wants at this width, with 10000 standing in for an open height. A null
// view counts as 0.
double heightAt(const std::shared_ptr<View>& view, double width) {
    return view ? view->sizeThatFits(QSizeF(width, 10000)).height() : 0;
}

// The body of an alert or sheet: opaque, with rounded corners that clip what it holds.
std::shared_ptr<View> makeBody() {
    auto body = make<View>();
    body->setBackgroundColor(kBodyColor);
    body->layer().cornerRadius = kAlertCorner;
    // Without clipping, the square fill of a pressed button would show outside the rounded
    // corners.
    body->setClipsToBounds(true);
    return body;
}

// A tappable row of an alert or sheet: shows a title and reports its index. A hairline runs
// along its top and, for the right one of two side by side, down its left edge.
class ChoiceButton : public View {
  public:
    ChoiceButton(QString title, int index, std::function<void(int)> tapped, QColor color, bool bold)
        : title_(std::move(title)),
          index_(index),
          tapped_(std::move(tapped)),
          color_(color),
          bold_(bold) {}
    UI_CLASS_NAME(AlertButton)
    [[nodiscard]] QString displayedText() const override { return title_; }
    [[nodiscard]] bool isControl() const override { return true; }
    void touchesBegan(const Touches&) override { pressed_ = true; }
    void touchesCancelled(const Touches&) override { pressed_ = false; }
    void touchesEnded(const Touches& touches) override {
        // The tap counts only if the finger is lifted inside the button, judged by the first
        // touch. Sliding off before letting go cancels it.
        const bool inside =
            !touches.empty() && bounds().contains(touches.front()->locationIn(this));
        // The pressed state is cleared before the callback, since the callback may dismiss the
        // alert or sheet that holds this button.
        pressed_ = false;
        if (inside && tapped_) tapped_(index_);
    }
    void draw(QPainter& painter, const QRectF&) override {
        const QRectF area = bounds();
        painter.save();
        if (pressed_) painter.fillRect(area, QColor(0, 0, 0, 25));
        if (topDivider)
            painter.fillRect(QRectF(area.left(), area.top(), area.width(), kHairline),
                             kDividerColor);
        if (leftDivider)
            painter.fillRect(QRectF(area.left(), area.top(), kHairline, area.height()),
                             kDividerColor);
        painter.setPen(color_);
        painter.setFont(font(17, bold_));
        painter.drawText(area, Qt::AlignCenter, title_);
        painter.restore();
    }

    // The owner sets these before the first drawing. Alerts keep the top line on every button,
    // while sheets decide it row by row.
    bool topDivider = true;
    bool leftDivider = false;

  private:
    QString title_;
    int index_;
    std::function<void(int)> tapped_;
    QColor color_;
    bool bold_;
    bool pressed_ = false;
};

// The dimming is the window's own background, so it comes and goes with the window.
std::shared_ptr<Window> overlayWindow() {
    auto window = std::make_shared<Window>();
    window->setWindowLevel(kWindowLevelAlert);
    window->setBackgroundColor(kDimColor);
    return window;
}

}  // namespace

// --- AlertView -----------------------------------------------------------------------------

AlertView::AlertView(QString title, QString message, std::weak_ptr<AlertViewDelegate> delegate,
                     QString cancelButtonTitle, std::vector<QString> otherButtonTitles)
    : View(Screen::main().bounds()),
      title_(std::move(title)),
      message_(std::move(message)),
      delegate_(std::move(delegate)) {
    // The cancel button takes index 0 and the others follow: cancel "No" with "Yes" and "Later"
    // gives 0, 1 and 2. Without a cancel title cancelIndex_ stays -1 and the others start at 0.
    if (!cancelButtonTitle.isEmpty()) {
        cancelIndex_ = 0;
        buttons_.push_back(std::move(cancelButtonTitle));
    }
    for (auto& t : otherButtonTitles) buttons_.push_back(std::move(t));
    // The box exists from construction on, so an accessory view can be added before the alert is
    // shown. The buttons have to wait for present(), because shared_from_this() cannot be used in
    // a constructor.
    box_ = makeBody();
    addSubview(box_);
    if (!title_.isEmpty()) {
        titleLabel_ = makeText(title_, font(17, true), Qt::black);
        box_->addSubview(titleLabel_);
    }
    if (!message_.isEmpty()) {
        messageLabel_ = makeText(message_, font(13), Qt::black);
        box_->addSubview(messageLabel_);
    }
}

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts() {
    // The cast gives null when a sheet has the turn or nobody has, and the list is then empty. An
    // alert being dismissed is still listed until its callbacks have returned.
    if (const auto alert = std::dynamic_pointer_cast<AlertView>(turns().current)) return {alert};
    return {};
}

std::vector<std::shared_ptr<AlertView>> AlertView::waitingAlerts() {
    std::vector<std::shared_ptr<AlertView>> list;
    for (const auto& [overlay, present] : turns().waiting) {
        // Sheets share the queue and are skipped here, so a place in this list may be nearer the
        // front than the real place in the queue.
        if (auto alert = std::dynamic_pointer_cast<AlertView>(overlay))
            list.push_back(std::move(alert));
    }
    return list;
}

bool AlertView::isWaiting() const {
    return isWaitingTurn(this);
}

void AlertView::setAccessoryView(const std::shared_ptr<View>& view) {
    // The former accessory leaves the box first. Passing null just removes it. The box takes its
    // new height at the next layout.
    if (accessory_) accessory_->removeFromSuperview();
    accessory_ = view;
    if (accessory_) box_->addSubview(accessory_);
    setNeedsLayout();
}

void AlertView::show() {
    // This covers an alert that is on screen; presentInTurn covers one that is waiting.
    if (window_) return;
    const auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    // The strong capture keeps a queued alert alive even if the caller drops its pointer.
    presentInTurn(self, [self] { self->present(); });
}

void AlertView::present() {
    const auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    // The buttons are built at the first presentation and reused if the alert is shown again.
    if (buttonViews_.empty()) {
        for (std::size_t i = 0; i < buttons_.size(); ++i) {
            const bool cancel = static_cast<int>(i) == cancelIndex_;
            // The alert owns its buttons, so a strong pointer in the callback would form a cycle
            // and neither would be freed.
            const std::weak_ptr<AlertView> weak = self;
            auto button = make<ChoiceButton>(
                buttons_[i], static_cast<int>(i),
                [weak](int index) {
                    if (const auto a = weak.lock()) a->dismissWithClickedButtonIndex(index, true);
                },
                kChoiceColor, cancel);
            // With exactly two buttons layoutSubviews sets them side by side, and index 1 is the
            // right one. The two conditions must stay in step.
            button->leftDivider = buttons_.size() == 2 && i == 1;
            box_->addSubview(button);
            buttonViews_.push_back(std::move(button));
        }
    }
    window_ = overlayWindow();
    setFrame(window_->bounds());
    setNeedsLayout();
    window_->addSubview(self);
    window_->makeKeyAndVisible();
    // The keyboard tells of its moves inside its own animation: laid out then, the box moves
    // along with it (the manager's toolbar is on the keys by the will-show).
    auto& center = foundation::NotificationCenter::defaultCenter();
    for (const QString& name : {kKeyboardWillShowNotification, kKeyboardWillHideNotification}) {
        // The callback holds a bare this, so the subscription must not outlive the alert's time on
        // screen. Dismissal clears it before the window goes.
        keyboardWatch_ += center.observe(name, [this](const foundation::Notification&) {
            setNeedsLayout();
            layoutIfNeeded();
        });
    }
    // The starting values must not be collected, even when show() is called inside another
    // animation block. The block below then runs from scale 1.15 and alpha 0 to the normal state
    // in 0.2 seconds.
    Animation::performWithoutAnimation([this] {
        setTransform(QTransform::fromScale(1.15, 1.15));
        setAlpha(0);
    });
    Animation::animate(0.2, [this] {
        setTransform(QTransform());
        setAlpha(1);
    });
}

void AlertView::dismissWithClickedButtonIndex(int index, bool) {
    // withdraw and endTurn release the queue's references, which may be the last ones. This one
    // keeps the alert alive to the end of the function.
    const auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    const bool waiting = withdraw(this);
    // An alert that is neither on screen nor queued is left alone, and nobody is told.
    if (!window_ && !waiting) return;
    if (const auto d = delegate_.lock()) d->clickedButtonAtIndex(*this, index);
    // The delegate is locked afresh for each call, because an earlier call may have let it go.
    if (const auto d = delegate_.lock()) d->willDismissWithButtonIndex(*this, index);
    if (window_) {
        keyboardWatch_.clear();
        // A tap arrives here from a button inside this very window, so the window is handed over
        // for later closing rather than torn down during its own touch handling.
        Window::closeLater(std::move(window_));
        window_.reset();
        restoreKeyWindow();
    }
    if (const auto d = delegate_.lock()) d->didDismissWithButtonIndex(*this, index);
    if (onDismiss) onDismiss(index);
    // The turn ends after the callbacks, so an alert they show goes behind those already waiting.
    // For a withdrawn alert this does nothing.
    endTurn(this);
}

void AlertView::layoutSubviews() {
    const double inner = kAlertWidth - 2 * kAlertInset;
    // Positions run downwards in the box. A title 20 high and a message 32 high give 20 + 20 + 4 +
    // 32 + 20 = 96 for the top of the buttons, and one row of 44 makes the box 140 high.
    double y = 20;
    if (titleLabel_) {
        const double h = heightAt(titleLabel_, inner);
        titleLabel_->setFrame(QRectF(kAlertInset, y, inner, h));
        y += h;
    }
    if (messageLabel_) {
        if (titleLabel_) y += 4;
        const double h = heightAt(messageLabel_, inner);
        messageLabel_->setFrame(QRectF(kAlertInset, y, inner, h));
        y += h;
    }
    y += 20;
    if (accessory_) {
        // The accessory keeps the size it came with, so the caller has to size it beforehand. One
        // 200 wide is placed at x = 35.
        const QSizeF s = accessory_->bounds().size();
        accessory_->setFrame(QRectF((kAlertWidth - s.width()) / 2, y, s.width(), s.height()));
        y += s.height() + 8;
    }
    // Two buttons share a row, 135 each. Any other number is stacked in index order, which puts
    // the cancel button on top; three take 132 in height.
    const bool sideBySide = buttonViews_.size() == 2;
    for (std::size_t i = 0; i < buttonViews_.size(); ++i) {
        const auto n = static_cast<double>(i);
        if (sideBySide) {
            buttonViews_[i]->setFrame(
                QRectF(kAlertWidth / 2 * n, y, kAlertWidth / 2, kButtonHeight));
        } else {
            buttonViews_[i]->setFrame(QRectF(0, y + kButtonHeight * n, kAlertWidth, kButtonHeight));
        }
    }
    const double buttonsHeight =
        buttonViews_.empty()
            ? 0
            : (sideBySide ? kButtonHeight
                          : kButtonHeight * static_cast<double>(buttonViews_.size()));
    const double total = y + buttonsHeight;
    // In the middle of what the keyboard leaves of the screen.
    const double windowTop = window() != nullptr ? window()->frame().top() : 0;
    // The keyboard's top is brought into the window's coordinates by taking off the window's own
    // top. With 315 free and a box 140 high, the box starts at 87.5. A box taller than the free
    // space starts at 0, so its title stays visible.
    const double free = std::min(bounds().height(), Keyboard::coveredTop() - windowTop);
    box_->setFrame(QRectF((bounds().width() - kAlertWidth) / 2, std::max(0.0, (free - total) / 2),
                          kAlertWidth, total));
}

// --- ActionSheet ---------------------------------------------------------------------------

ActionSheet::ActionSheet(QString title, std::weak_ptr<ActionSheetDelegate> delegate,
                         QString cancelButtonTitle, QString destructiveButtonTitle,
                         std::vector<QString> otherButtonTitles)
    : View(Screen::main().bounds()), title_(std::move(title)), delegate_(std::move(delegate)) {
    // The order is destructive, others, cancel: "Delete", "Copy", "Move" and "Cancel" get 0 to 3.
    // A missing button leaves its index at -1 and takes no place in the list.
    if (!destructiveButtonTitle.isEmpty()) {
        destructiveIndex_ = 0;
        buttons_.push_back(std::move(destructiveButtonTitle));
    }
    for (auto& t : otherButtonTitles) buttons_.push_back(std::move(t));
    if (!cancelButtonTitle.isEmpty()) {
        // The index is read before the push, when the size equals the place the button is about to
        // take.
        cancelIndex_ = static_cast<int>(buttons_.size());
        buttons_.push_back(std::move(cancelButtonTitle));
    }
    choices_ = makeBody();
    addSubview(choices_);
    // cancelBox_ exists exactly when there is a cancel index. present() relies on this when it
    // puts the cancel button into that box.
    if (cancelIndex_ >= 0) {
        cancelBox_ = makeBody();
        addSubview(cancelBox_);
    }
    if (!title_.isEmpty()) {
        titleLabel_ = makeText(title_, font(13), kSheetTitleColor);
        choices_->addSubview(titleLabel_);
    }
}

bool ActionSheet::isWaiting() const {
    return isWaitingTurn(this);
}

void ActionSheet::show() {
    if (window_) return;
    const auto self = std::static_pointer_cast<ActionSheet>(shared_from_this());
    presentInTurn(self, [self] { self->present(); });
}

void ActionSheet::present() {
    const auto self = std::static_pointer_cast<ActionSheet>(shared_from_this());
    if (buttonViews_.empty()) {
        for (std::size_t i = 0; i < buttons_.size(); ++i) {
            const int index = static_cast<int>(i);
            const std::weak_ptr<ActionSheet> weak = self;
            auto button = make<ChoiceButton>(
                buttons_[i], index,
                [weak](int tapped) {
                    if (const auto s = weak.lock()) s->dismissWithClickedButtonIndex(tapped, true);
                },
                index == destructiveIndex_ ? kDestructiveColor : kChoiceColor,
                index == cancelIndex_);
            // Only rows that follow another row (or the title) in their box get a hairline.
            button->topDivider = index != cancelIndex_ && (index > 0 || titleLabel_ != nullptr);
            (index == cancelIndex_ ? cancelBox_ : choices_)->addSubview(button);
            buttonViews_.push_back(std::move(button));
        }
    }
    window_ = overlayWindow();
    setFrame(window_->bounds());
    setNeedsLayout();
    window_->addSubview(self);
    window_->makeKeyAndVisible();
}

void ActionSheet::dismissWithClickedButtonIndex(int index, bool) {
    // This keeps the sheet alive once the queue lets go of it.
    const auto keep = shared_from_this();
    const bool waiting = withdraw(this);
    if (!window_ && !waiting) return;
    if (window_) {
        // Unlike an alert, a sheet closes its window before telling its delegate, so isVisible()
        // is already false in the callbacks. The turn is still held until they return.
        Window::closeLater(std::move(window_));
        window_.reset();
        restoreKeyWindow();
    }
    if (const auto d = delegate_.lock()) d->clickedButtonAtIndex(*this, index);
    if (onClick) onClick(index);
    endTurn(this);
}

void ActionSheet::layoutSubviews() {
    const double width = bounds().width() - 2 * kSheetGap;
    const double titleHeight = titleLabel_ ? kSheetTitleHeight : 0;
    if (titleLabel_) titleLabel_->setFrame(QRectF(0, 0, width, kSheetTitleHeight));
    double y = titleHeight;
    for (std::size_t i = 0; i < buttonViews_.size(); ++i) {
        if (static_cast<int>(i) == cancelIndex_) {
            // The cancel row has a box to itself, so its frame starts at that box's origin and
            // does not move the other rows down.
            buttonViews_[i]->setFrame(QRectF(0, 0, width, kSheetRow));
            continue;
        }
        buttonViews_[i]->setFrame(QRectF(0, y, width, kSheetRow));
        y += kSheetRow;
    }
    // Everything is measured up from the bottom. In a height of 568, a title and two choices give
    // y = 44 + 2 * 57 = 158; bottom is 560 and the cancel part takes 65, so the choices span 337
    // to 495 and cancel 503 to 560.
    const double cancelHeight = cancelBox_ ? kSheetRow + kSheetGap : 0;
    const double bottom = bounds().height() - kSheetGap;
    choices_->setFrame(QRectF(kSheetGap, bottom - cancelHeight - y, width, y));
    // With no title and no choice but cancel, the upper box would be empty.
    choices_->setHidden(y <= 0);
    if (cancelBox_) cancelBox_->setFrame(QRectF(kSheetGap, bottom - kSheetRow, width, kSheetRow));
}

}  // namespace ui
