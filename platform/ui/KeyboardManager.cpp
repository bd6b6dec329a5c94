#include "platform/ui/KeyboardManager.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/Window.h"

#include <QPainter>

#include <algorithm>

namespace ui {

namespace {

constexpr Animation::Options kMove = Animation::CurveEaseInOut | Animation::BeginFromCurrentState;

double durationOf(const foundation::Notification& n) {
    bool ok = false;
    const double seconds = n.userInfo.value(QStringLiteral("duration")).toDouble(&ok);
    return ok ? std::max(0.0, seconds) : Keyboard::kAnimationDuration;
}

// The bar over the keyboard: a hairline on top and "完成" at the right end.
class KeyboardToolbar : public View {
  public:
    static constexpr double kButtonWidth = 60;

    KeyboardToolbar() {
        setBackgroundColor(rgb(247, 247, 247));
        done_ = make<Button>();
        done_->setTitle(QStringLiteral("完成"));
        done_->setTitleColor(rgb(0, 122, 255));
        // Named as the keyboard's keys are, so that it is told apart from other "完成" buttons.
        done_->setAccessibilityIdentifier(QStringLiteral("key-done"));
        done_->addTarget(
            [](Control&) {
                Window* window = Window::keyWindow();
                if (Responder* responder = window != nullptr ? window->firstResponder() : nullptr) {
                    responder->resignFirstResponder();
                }
            },
            Control::TouchUpInside);
        addSubview(done_);
    }
    UI_CLASS_NAME(KeyboardToolbar)
    void layoutSubviews() override {
        const QRectF b = bounds();
        done_->setFrame(QRectF(b.right() - kButtonWidth, b.top(), kButtonWidth, b.height()));
    }
    void draw(QPainter& painter, const QRectF& rect) override {
        painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), 0.5), rgb(188, 190, 194));
    }

  private:
    std::shared_ptr<Button> done_;
};

/// The page of a navigation stack whose bar shows, that holds the view: it moves alone, so that
/// the bar stays in its place; null when the view lies in no such page.
View* pageUnderBar(View* view, double& barBottom) {
    for (; view != nullptr; view = view->superview()) {
        ViewController* page = view->viewController();
        auto* stack = page != nullptr
                          ? dynamic_cast<NavigationController*>(page->parentViewController())
                          : nullptr;
        if (stack == nullptr || stack->isNavigationBarHidden() || !stack->isViewLoaded()) continue;
        const View& bar = stack->navigationBar();
        barBottom = bar.convertRectTo(bar.bounds(), nullptr).bottom();
        return view;
    }
    return nullptr;
}

}  // namespace

KeyboardManager& KeyboardManager::shared() {
    // Never destroyed: the keyboard, which it watches, lives as long as the process.
    static KeyboardManager* manager = new KeyboardManager;
    return *manager;
}

KeyboardManager::KeyboardManager() : toolbar_(make<KeyboardToolbar>()) {
    auto& center = foundation::NotificationCenter::defaultCenter();
    center.addObserver(token_, kKeyboardWillShowNotification,
                       [this](const foundation::Notification& n) {
                           keyboardFrame_ = n.userInfo.value(QStringLiteral("frameEnd")).toRectF();
                           adjust(durationOf(n));
                       });
    center.addObserver(token_, kKeyboardWillHideNotification,
                       [this](const foundation::Notification& n) {
                           keyboardFrame_ = QRectF();
                           restore(durationOf(n));
                       });
    // One input taking over from another keeps the keyboard where it is, without a will-show.
    center.addObserver(token_, kFirstResponderDidChangeNotification,
                       [this](const foundation::Notification&) {
                           if (!keyboardFrame_.isNull() && Keyboard::shared().isVisible())
                               adjust(Keyboard::kAnimationDuration);
                       });
}

void KeyboardManager::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (enabled) return;
    showToolbar(false);
    restore(Keyboard::kAnimationDuration);
}

void KeyboardManager::setEnableAutoToolbar(bool enabled) {
    enableAutoToolbar_ = enabled;
    if (enabled || !toolbarShown()) return;
    showToolbar(false);
    adjust(Keyboard::kAnimationDuration);  // the input may now sit lower
}

bool KeyboardManager::toolbarShown() const {
    return toolbar_->superview() == Keyboard::shared().view().get();
}

void KeyboardManager::showToolbar(bool shown) {
    if (!shown) {
        toolbar_->removeFromSuperview();
        return;
    }
    Animation::performWithoutAnimation([&] {
        toolbar_->setFrame(QRectF(0, -kToolbarHeight, Screen::main().width(), kToolbarHeight));
        Keyboard::shared().view()->addSubview(toolbar_);
    });
}

void KeyboardManager::adjust(double duration) {
    if (!enabled_ || keyboardFrame_.isNull()) return;
    TextInput* input = Keyboard::currentInput();
    auto* inputView = dynamic_cast<View*>(input);
    // The input and the content it sits in are held for this step only; between steps the
    // lifted content is held weakly, so a page that goes is never touched again.
    const std::shared_ptr<View> field =
        inputView != nullptr ? inputView->weak_from_this().lock() : nullptr;
    Window* window = field ? field->window() : nullptr;
    if (window == nullptr || field.get() == window) {
        restore(duration);
        return;
    }
    const bool toolbar = enableAutoToolbar_ && !input->inputAccessoryView();
    showToolbar(toolbar);
    // Alerts above the pages keep clear of the keyboard by themselves.
    if (window->windowLevel() > kWindowLevelNormal) {
        restore(duration);
        return;
    }

    // The content that moves: the page under a navigation bar, which stays; otherwise the
    // window's subview that holds the input.
    double barBottom = 0;
    std::shared_ptr<View> content;
    if (View* page = pageUnderBar(field.get(), barBottom)) {
        content = page->weak_from_this().lock();
    } else {
        content = field;
        while (content && content->superview() != window)
            content = content->superview()->weak_from_this().lock();
    }
    if (!content) return;
    if (lifted_.lock() != content) restore(duration);

    // Where the input sits when its content is in place, in window points.
    const QRectF inWindow = field->convertRectTo(field->bounds(), nullptr).translated(0, lift_);
    const double coveredFrom =
        keyboardFrame_.top() - (toolbar ? kToolbarHeight : 0) - window->frame().top();
    // Just enough to clear the keyboard, but never so far that the input's top leaves the window
    // or goes under the bar.
    const double highest = std::max(0.0, inWindow.top() - barBottom);
    const auto liftFor = [&](double bottom) { return bottom + kKeyboardDistance - coveredFrom; };
    double lift = liftFor(inWindow.bottom());
    // The view that goes with the input clears the keyboard too where both fit above it;
    // otherwise the input alone is lifted, and the view waits under the keys till they go.
    if (const auto companion = input->keyboardCompanionView();
        companion && !companion->isHidden() && companion->isDescendantOf(content.get())) {
        const double withCompanion = liftFor(
            companion->convertRectTo(companion->bounds(), nullptr).translated(0, lift_).bottom());
        if (withCompanion <= highest) lift = std::max(lift, withCompanion);
    }
    lift = std::clamp(lift, 0.0, highest);
    if (lift == lift_) return;
    if (lift_ == 0) {
        lifted_ = content;
        liftedFrom_ = content->frame();
    }
    lift_ = lift;
    Animation::animate(duration, 0, kMove,
                       [&] { content->setFrame(liftedFrom_.translated(0, -lift)); });
    if (lift == 0) lifted_.reset();
}

void KeyboardManager::restore(double duration) {
    const auto content = lifted_.lock();
    lifted_.reset();
    const bool wasLifted = lift_ != 0;
    lift_ = 0;
    if (!content || !wasLifted) return;
    Animation::animate(duration, 0, kMove, [&] { content->setFrame(liftedFrom_); });
}

}  // namespace ui
