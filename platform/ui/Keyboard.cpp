#include "platform/ui/Keyboard.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/Window.h"

#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>

namespace ui {

namespace {

Keyboard* instance = nullptr;

constexpr Animation::Options kSlide = Animation::CurveEaseInOut | Animation::BeginFromCurrentState;

// The keyboard's window: as large as the screen, but only the keyboard takes touches.
class KeyboardWindow : public Window {
  public:
    KeyboardWindow() { setWindowLevel(kWindowLevelStatusBar - 1); }
    UI_CLASS_NAME(KeyboardWindow)
    [[nodiscard]] View* hitTest(const QPointF& point) override {
        View* hit = Window::hitTest(point);
        return hit == this ? nullptr : hit;
    }
};

// The keyboard area: grey, with rows of keys below the accessory view unless an input view
// takes their place.
class KeyboardView : public View {
  public:
    UI_CLASS_NAME(Keyboard)
    void draw(QPainter& painter, const QRectF& rect) override {
        painter.fillRect(rect, rgb(209, 212, 217));
        if (!drawsKeys) return;
        const QRectF keys(rect.left(), rect.top() + keysTop, rect.width(), rect.height() - keysTop);
        const double gap = 6;
        const double rowHeight = (keys.height() - gap) / 4 - gap;
        const double keyWidth = (keys.width() - gap) / 10 - gap;
        // Rows of letters (10, 9, 7 between the shift and delete keys), then the space bar row.
        static const std::array<QString, 3> letters{
            QStringLiteral("qwertyuiop"), QStringLiteral("asdfghjkl"), QStringLiteral("zxcvbnm")};
        QFont font = painter.font();
        font.setPixelSize(std::max(1, static_cast<int>(rowHeight * 0.5)));
        const QColor labelColor = rgb(40, 40, 40);
        const auto label = [&](const QRectF& key, const QString& text) {
            painter.setPen(labelColor);
            painter.drawText(key, Qt::AlignCenter, text);
            painter.setPen(Qt::NoPen);
        };
        painter.save();
        painter.setFont(font);
        painter.setPen(Qt::NoPen);
        for (std::size_t row = 0; row < 4; ++row) {
            const double y = keys.top() + gap + static_cast<double>(row) * (rowHeight + gap);
            if (row < 3) {
                const auto n = static_cast<int>(letters[row].size());
                const double width = n * keyWidth + (n - 1) * gap;
                double x = keys.center().x() - width / 2;
                for (int i = 0; i < n; ++i, x += keyWidth + gap) {
                    const QRectF key(x, y, keyWidth, rowHeight);
                    painter.setBrush(Qt::white);
                    painter.drawRoundedRect(key, 5, 5);
                    label(key, letters[row].at(i));
                }
                if (row == 2) {
                    painter.setBrush(rgb(171, 177, 186));
                    const double side = keyWidth * 1.3;
                    painter.drawRoundedRect(QRectF(keys.left() + gap, y, side, rowHeight), 5, 5);
                    painter.drawRoundedRect(QRectF(keys.right() - gap - side, y, side, rowHeight),
                                            5, 5);
                }
            } else {
                const double side = keyWidth * 2.4;
                painter.setBrush(rgb(171, 177, 186));
                painter.drawRoundedRect(QRectF(keys.left() + gap, y, side, rowHeight), 5, 5);
                painter.drawRoundedRect(QRectF(keys.right() - gap - side, y, side, rowHeight), 5,
                                        5);
                label(QRectF(keys.left() + gap, y, side, rowHeight), QStringLiteral("123"));
                label(QRectF(keys.right() - gap - side, y, side, rowHeight),
                      QStringLiteral("换行"));
                painter.setBrush(Qt::white);
                const QRectF space(keys.left() + 2 * gap + side, y,
                                   keys.width() - 4 * gap - 2 * side, rowHeight);
                painter.drawRoundedRect(space, 5, 5);
                label(space, QStringLiteral("空格"));
            }
        }
        painter.restore();
    }

    bool drawsKeys = true;
    double keysTop = 0;
};

}  // namespace

Keyboard& Keyboard::shared() {
    // Never destroyed: text inputs may still report to it while the process ends.
    static Keyboard* keyboard = new Keyboard;
    return *keyboard;
}

Keyboard::Keyboard() : window_(make<KeyboardWindow>()), view_(make<KeyboardView>()) {
    instance = this;
    window_->addSubview(view_);
    view_->setFrame(frame());
}

TextInput* Keyboard::currentInput() {
    Window* key = Window::keyWindow();
    return key != nullptr ? dynamic_cast<TextInput*>(key->firstResponder()) : nullptr;
}

bool Keyboard::typeText(const QString& text) {
    if (text.isEmpty()) return currentInput() != nullptr;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0;
         start = end, end = finder.toNextBoundary()) {
        const QString piece = text.mid(start, end - start);
        if (piece == u"\n" || piece == u"\r" || piece == u"\r\n") {
            if (!pressReturn()) return false;
            continue;
        }
        TextInput* input = currentInput();
        if (input == nullptr) return false;
        input->insertText(piece);
    }
    return true;
}

bool Keyboard::deleteBackward() {
    TextInput* input = currentInput();
    if (input == nullptr) return false;
    input->deleteBackward();
    return true;
}

bool Keyboard::pressReturn() {
    TextInput* input = currentInput();
    if (input == nullptr) return false;
    input->returnPressed();
    return true;
}

QRectF Keyboard::frame() const {
    return visible_ ? frame_ : belowScreen(QRectF(0, 0, Screen::main().width(), kHeight));
}

QRectF Keyboard::belowScreen(const QRectF& frame) {
    return {frame.left(), Screen::main().height(), frame.width(), frame.height()};
}

QRectF Keyboard::shownFrame(const TextInput& input) const {
    const auto inputView = input.inputView();
    const auto accessory = input.inputAccessoryView();
    const double height = (inputView ? inputView->frame().height() : kHeight) +
                          (accessory ? accessory->frame().height() : 0);
    const Screen& screen = Screen::main();
    return {0, screen.height() - height, screen.width(), height};
}

void Keyboard::attachViews(const TextInput* input) {
    const auto inputView = input != nullptr ? input->inputView() : nullptr;
    const auto accessory = input != nullptr ? input->inputAccessoryView() : nullptr;
    if (inputView_ && inputView_ != inputView && inputView_->superview() == view_.get()) {
        inputView_->removeFromSuperview();
    }
    if (accessoryView_ && accessoryView_ != accessory &&
        accessoryView_->superview() == view_.get()) {
        accessoryView_->removeFromSuperview();
    }
    inputView_ = inputView;
    accessoryView_ = accessory;
    const double width = Screen::main().width();
    const double top = accessory ? accessory->frame().height() : 0;
    if (accessory) {
        accessory->setFrame(QRectF(0, 0, width, top));
        view_->addSubview(accessory);
    }
    if (inputView) {
        inputView->setFrame(QRectF(0, top, width, inputView->frame().height()));
        view_->addSubview(inputView);
    }
    auto* keys = static_cast<KeyboardView*>(view_.get());
    keys->drawsKeys = !inputView;
    keys->keysTop = top;
}

void Keyboard::inputBegan(TextInput& input) {
    client_ = &input;
    hideAfterHandover_ = false;
    attachViews(&input);
    show(shownFrame(input));
}

void Keyboard::inputEnded(TextInput& input) {
    if (client_ != &input) return;
    if (handovers_ > 0) {
        hideAfterHandover_ = true;
        return;
    }
    hide(true);
}

void Keyboard::inputDestroyed(const TextInput* input) {
    if (instance == nullptr || instance->client_ != input) return;
    instance->client_ = nullptr;
    instance->hide(false);
}

Keyboard::Handover::Handover() {
    ++shared().handovers_;
}

Keyboard::Handover::~Handover() {
    Keyboard& k = shared();
    if (--k.handovers_ > 0 || !k.hideAfterHandover_) return;
    k.hideAfterHandover_ = false;
    k.hide(true);
}

void Keyboard::show(const QRectF& end) {
    window_->setFrame(Screen::main().bounds());
    if (visible_ && end == frame_) return;
    const QRectF begin = visible_ ? frame_ : belowScreen(end);
    if (!visible_ && window_->isHidden()) {
        Animation::performWithoutAnimation([&] { view_->setFrame(begin); });
    }
    visible_ = true;
    frame_ = end;
    window_->setHidden(false);
    const int generation = ++generation_;
    // Observers that move views while told of the change move them along with the keyboard.
    Animation::animate(
        kAnimationDuration, 0, kSlide,
        [&] {
            view_->setFrame(end);
            post(kKeyboardWillChangeFrameNotification, begin, end);
            post(kKeyboardWillShowNotification, begin, end);
        },
        [this, generation, begin, end](bool) {
            if (generation == generation_) post(kKeyboardDidShowNotification, begin, end);
        });
}

void Keyboard::hide(bool animated) {
    if (!visible_) return;
    const QRectF begin = frame_;
    const QRectF end = belowScreen(begin);
    visible_ = false;
    client_ = nullptr;
    hideAfterHandover_ = false;
    const int generation = ++generation_;
    const auto finish = [this, generation, begin, end](bool) {
        if (generation != generation_) return;
        window_->setHidden(true);
        attachViews(nullptr);
        post(kKeyboardDidHideNotification, begin, end);
    };
    const auto changes = [&] {
        view_->setFrame(end);
        post(kKeyboardWillChangeFrameNotification, begin, end);
        post(kKeyboardWillHideNotification, begin, end);
    };
    if (animated) {
        Animation::animate(kAnimationDuration, 0, kSlide, changes, finish);
    } else {
        Animation::removeAll(view_.get());
        Animation::performWithoutAnimation(changes);
        finish(true);
    }
}

void Keyboard::post(const QString& name, const QRectF& begin, const QRectF& end) const {
    const foundation::Dict info{
        {QStringLiteral("frameBegin"), QVariant(begin)},
        {QStringLiteral("frameEnd"), QVariant(end)},
        {QStringLiteral("duration"), kAnimationDuration},
        {QStringLiteral("curve"), kAnimationCurve},
    };
    foundation::NotificationCenter::defaultCenter().post(name, {}, info);
}

}  // namespace ui
