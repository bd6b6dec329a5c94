/*
 * Builds the on-screen keyboard and slides it in and out as text inputs gain and lose focus. An
 * input reports to `inputBegan`, which attaches its own views or lays out keys and then calls
 * `show`; `inputEnded` leads to `hide`, at once or when the last `Handover` ends. A tapped key
 * goes through `pressed` to the shared `Keyboard`, which looks up the key window's first responder
 * for each piece of text instead of using the client that raised the keyboard. `visible_` and
 * `frame_` describe where the keyboard is heading, not how far a slide has got.
 */
#include "platform/ui/Keyboard.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/Window.h"

#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

namespace ui {

namespace {

// Set by the constructor and null until `shared` is first called, so the static `coveredTop` and
// `inputDestroyed` can answer without creating a keyboard.
Keyboard* instance = nullptr;

constexpr Animation::Options kSlide = Animation::CurveEaseInOut | Animation::BeginFromCurrentState;

// The keyboard's window level over the pages.
constexpr double kKeyboardWindowLevel = kWindowLevelStatusBar - 1;

// The keyboard's window: as large as the screen, but only the keyboard takes touches.
class KeyboardWindow : public Window {
  public:
    KeyboardWindow() { setWindowLevel(kKeyboardWindowLevel); }
    UI_CLASS_NAME(KeyboardWindow)
    [[nodiscard]] View* hitTest(const QPointF& point) override {
        // The window itself is the hit when no part of the keyboard lies under the point; null is
        // returned then, so the full-screen window does not claim touches meant for the pages.
        View* hit = Window::hitTest(point);
        return hit == this ? nullptr : hit;
    }
};

// What a key does.
enum class KeyAction { Type, Delete, Return, Shift, Letters, Symbols };

// An empty label marks a blank place in a row: `build` leaves room of its width but adds no
// button.
struct KeySpec {
    QString label;
    KeyAction action = KeyAction::Type;
    double width = 1;  // in widths of a letter key
    QString id;        // the key's identifier ("key-" and this)
};

using KeyRow = std::vector<KeySpec>;

bool wantsNumberPad(KeyboardType type) {
    return type == KeyboardType::NumberPad || type == KeyboardType::PhonePad ||
           type == KeyboardType::DecimalPad;
}

QString returnLabel(ReturnKeyType type) {
    switch (type) {
        case ReturnKeyType::Go:
            return QStringLiteral("前往");
        case ReturnKeyType::Join:
            return QStringLiteral("加入");
        case ReturnKeyType::Next:
            return QStringLiteral("下一项");
        case ReturnKeyType::Route:
            return QStringLiteral("路线");
        case ReturnKeyType::Search:
            return QStringLiteral("搜索");
        case ReturnKeyType::Send:
            return QStringLiteral("发送");
        case ReturnKeyType::Done:
            return QStringLiteral("完成");
        case ReturnKeyType::EmergencyCall:
            return QStringLiteral("紧急呼叫");
        case ReturnKeyType::Default:
            break;
    }
    return QStringLiteral("换行");
}

// The text serves as label, as typed text and as identifier, so the key for "q" is "key-q" and
// becomes "key-Q" while capitals are on.
KeySpec typed(const QString& text) {
    return {text, KeyAction::Type, 1, text};
}

std::vector<KeyRow> letterRows(bool capitals, const QString& returnText) {
    std::vector<KeyRow> rows;
    for (const QString& letters :
         {QStringLiteral("qwertyuiop"), QStringLiteral("asdfghjkl"), QStringLiteral("zxcvbnm")}) {
        KeyRow row;
        for (const QChar letter : letters) {
            row.push_back(typed(capitals ? QString(letter.toUpper()) : QString(letter)));
        }
        rows.push_back(std::move(row));
    }
    // Shift and delete are wider than 1, which also makes `build` stretch this row over the full
    // width. The row then measures 1.3 + 7 + 1.3 = 9.6 letter widths.
    rows[2].insert(rows[2].begin(),
                   {QStringLiteral("⇧"), KeyAction::Shift, 1.3, QStringLiteral("shift")});
    rows[2].push_back({QStringLiteral("⌫"), KeyAction::Delete, 1.3, QStringLiteral("delete")});
    rows.push_back({{QStringLiteral("123"), KeyAction::Symbols, 2.4, QStringLiteral("symbols")},
                    {QStringLiteral("空格"), KeyAction::Type, 4.8, QStringLiteral("space")},
                    {returnText, KeyAction::Return, 2.4, QStringLiteral("return")}});
    return rows;
}

std::vector<KeyRow> symbolRows(const QString& returnText) {
    std::vector<KeyRow> rows;
    for (const QString& keys :
         {QStringLiteral("1234567890"), QStringLiteral("-/:;()@&\"'"), QStringLiteral(".,?!#")}) {
        KeyRow row;
        for (const QChar key : keys) row.push_back(typed(QString(key)));
        rows.push_back(std::move(row));
    }
    rows[2].push_back({QStringLiteral("⌫"), KeyAction::Delete, 1.3, QStringLiteral("delete")});
    rows.push_back({{QStringLiteral("ABC"), KeyAction::Letters, 2.4, QStringLiteral("letters")},
                    {QStringLiteral("空格"), KeyAction::Type, 4.8, QStringLiteral("space")},
                    {returnText, KeyAction::Return, 2.4, QStringLiteral("return")}});
    return rows;
}

// A phone's number pad: three columns of digits, the delete key at the foot (a decimal pad has
// a point beside the zero, a phone pad "+").
std::vector<KeyRow> numberRows(KeyboardType type) {
    std::vector<KeyRow> rows;
    for (const QString& keys :
         {QStringLiteral("123"), QStringLiteral("456"), QStringLiteral("789")}) {
        KeyRow row;
        for (const QChar key : keys) row.push_back(typed(QString(key)));
        rows.push_back(std::move(row));
    }
    // A plain number pad gets an empty spec here, which keeps the zero in the middle column and
    // delete in the right one.
    KeySpec extra = type == KeyboardType::DecimalPad ? typed(QStringLiteral("."))
                    : type == KeyboardType::PhonePad ? typed(QStringLiteral("+"))
                                                     : KeySpec{};
    rows.push_back({extra,
                    typed(QStringLiteral("0")),
                    {QStringLiteral("⌫"), KeyAction::Delete, 1, QStringLiteral("delete")}});
    return rows;
}

// The keyboard area: grey, with rows of keys below the accessory view unless an input view
// takes their place. Each key is a button that types into the first responder.
class KeyboardView : public View {
  public:
    UI_CLASS_NAME(Keyboard)
    void draw(QPainter& painter, const QRectF& rect) override {
        painter.fillRect(rect, rgb(209, 212, 217));
    }

    // Lays out the keys for an input (none: they go).
    void setKeys(const TextInput* input, double top) {
        // Null means that an input view takes the place of the keys or that the keyboard has gone.
        // The removed keys stay in `retired_`, since a key's own tap can lead here while its
        // handler is still running.
        if (input == nullptr) {
            for (const auto& key : keys_) key->removeFromSuperview();
            retired_ = std::move(keys_);
            keys_.clear();
            return;
        }
        // What `build` needs is copied from the input, so a later rebuild by shift or "123" does
        // not have to reach the input again. Each call starts with small letters.
        keyboardType_ = input->keyboardType();
        returnText_ = returnLabel(input->returnKeyType());
        top_ = top;
        capitals_ = false;
        symbols_ = false;
        build();
    }

  private:
    void build() {
        for (const auto& key : keys_) key->removeFromSuperview();
        // A key may be rebuilt by its own tap (shift, "123"): it lives on until the next build.
        retired_ = std::move(keys_);
        keys_.clear();
        const bool numbers = wantsNumberPad(keyboardType_);
        const std::vector<KeyRow> rows = numbers    ? numberRows(keyboardType_)
                                         : symbols_ ? symbolRows(returnText_)
                                                    : letterRows(capitals_, returnText_);
        const double width = Screen::main().width();
        const double gap = 6;
        const double height = Keyboard::kHeight;
        const auto count = static_cast<double>(rows.size());
        // Rows share the height left after one gap above each and one below the last. With a
        // height of 206 and four rows: (206 - 6) / 4 - 6 = 44, and 4 * 44 + 5 * 6 = 206.
        const double rowHeight = (height - gap) / count - gap;
        // Letter keys are a tenth of the width; the number pad's a third.
        const double unit = numbers ? (width - gap) / 3 - gap : (width - gap) / 10 - gap;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const KeyRow& row = rows[r];
            // Starts one gap short because the loop adds a gap after every key, while a row of n
            // keys has only n - 1. At a width of 320 a letter key is 25.4 wide, so ten make 254 +
            // 54 = 308, which leaves 6 on either side.
            double total = -gap;
            for (const KeySpec& key : row) total += key.width * unit + gap;
            const double y = top_ + gap + static_cast<double>(r) * (rowHeight + gap);
            // A row of letters stands in the middle; a row with wide keys spans the width.
            const bool spans = std::any_of(row.begin(), row.end(),
                                           [](const KeySpec& key) { return key.width > 1; });
            double stretch = 1;
            double x = (width - total) / 2;
            if (spans && !numbers) {
                // Only the keys stretch; the gaps stay at 6, so they are taken out of both sides
                // of the division. For the shift row (9 keys, 9.6 units) at a width of 320 that is
                // (320 - 12 - 48) / (9.6 * 25.4), about 1.07.
                stretch = (width - 2 * gap - gap * static_cast<double>(row.size() - 1)) /
                          (total - gap * static_cast<double>(row.size() - 1));
                x = gap;
            }
            for (const KeySpec& spec : row) {
                const double w = spec.width * unit * stretch;
                if (!spec.label.isEmpty()) addKey(spec, QRectF(x, y, w, rowHeight));
                // Moves on for a blank place too, or the keys after it would slide to the left.
                x += w + gap;
            }
        }
    }

    void addKey(const KeySpec& spec, const QRectF& frame) {
        auto key = make<Button>(frame);
        const bool plain = spec.action == KeyAction::Type;
        key->setBackgroundColor(plain ? QColor(Qt::white) : rgb(171, 177, 186));
        key->layer().cornerRadius = 5;
        key->setTitle(spec.label);
        key->setTitleColor(rgb(40, 40, 40));
        key->titleLabel()->setFont(systemFont(spec.label.size() > 1 ? 15 : 20));
        key->setAccessibilityIdentifier(QStringLiteral("key-") + spec.id);
        // The space key is the one typing key whose label differs from what it types.
        const QString text = spec.id == u"space" ? QStringLiteral(" ") : spec.label;
        const KeyAction action = spec.action;
        // Action and text are captured by value because `spec` belongs to the row list that is
        // gone once `build` returns.
        key->addTarget([this, action, text](Control&) { pressed(action, text); },
                       Control::TouchUpInside);
        addSubview(key);
        keys_.push_back(std::move(key));
    }

    void pressed(KeyAction action, const QString& text) {
        Keyboard& keyboard = Keyboard::shared();
        switch (action) {
            case KeyAction::Type:
                (void)keyboard.typeText(text);
                // Capitals last for one typed key. The flag is tested after typing because typing
                // may move the focus and so run `setKeys`, which clears it and has already rebuilt
                // the keys; a second build would drop the tapped key from `retired_` during its
                // own tap.
                if (capitals_) {
                    capitals_ = false;
                    build();
                }
                break;
            case KeyAction::Delete:
                (void)keyboard.deleteBackward();
                break;
            case KeyAction::Return:
                (void)keyboard.pressReturn();
                break;
            case KeyAction::Shift:
                capitals_ = !capitals_;
                build();
                break;
            case KeyAction::Letters:
            case KeyAction::Symbols:
                symbols_ = action == KeyAction::Symbols;
                build();
                break;
        }
    }

    std::vector<std::shared_ptr<Button>> keys_;
    std::vector<std::shared_ptr<Button>> retired_;
    KeyboardType keyboardType_ = KeyboardType::Default;
    QString returnText_;
    // Height of the accessory view above the keys, kept for rebuilds.
    double top_ = 0;
    bool capitals_ = false;
    bool symbols_ = false;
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

// Null when there is no key window, no first responder, or one that is not a `TextInput`.
TextInput* Keyboard::currentInput() {
    Window* key = Window::keyWindow();
    return key != nullptr ? dynamic_cast<TextInput*>(key->firstResponder()) : nullptr;
}

bool Keyboard::typeText(const QString& text) {
    // Nothing to type: the result just tells whether an input would take text.
    if (text.isEmpty()) return currentInput() != nullptr;
    // Splits by grapheme, so a letter with combining marks or a joined emoji arrives in one
    // `insertText`, and "\r\n" counts as one return. The finder gives -1 past the end, which ends
    // the loop.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0;
         start = end, end = finder.toNextBoundary()) {
        const QString piece = text.mid(start, end - start);
        if (piece == u"\n" || piece == u"\r" || piece == u"\r\n") {
            if (!pressReturn()) return false;
            continue;
        }
        // Looked up for every piece, since a return or an insertion may move the focus. In "a\nb"
        // the "b" goes to whichever input has the focus after the return; if none has, the result
        // is false although "a" was already entered.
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

// Uses the frame the keyboard is heading for, so during a slide in it already gives the final top,
// and during a slide out the screen's height. A visible subview that reaches above the keyboard
// counts as well: with the frame's top at 400 and a subview at y = -50 the result is 350.
double Keyboard::coveredTop() {
    if (instance == nullptr || !instance->visible_) return Screen::main().height();
    const QRectF frame = instance->frame_;
    double top = frame.top();
    for (const auto& riding : instance->view_->subviews()) {
        if (!riding->isHidden()) top = std::min(top, frame.top() + riding->frame().top());
    }
    return top;
}

QRectF Keyboard::belowScreen(const QRectF& frame) {
    return {frame.left(), Screen::main().height(), frame.width(), frame.height()};
}

// An input view replaces the key area's height and an accessory adds to it. On a screen 568 high,
// an input view of 200 and an accessory of 44 give a frame 244 high with its top at 324.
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
    // The old view is removed only if it is still in the keyboard; one that has meanwhile been
    // placed in another view is left there.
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
    // The cast holds because the constructor makes `view_` a `KeyboardView`. Keys start below the
    // accessory, at `top`.
    static_cast<KeyboardView*>(view_.get())->setKeys(inputView ? nullptr : input, top);
}

void Keyboard::inputBegan(TextInput& input) {
    client_ = &input;
    // Cancels a hide that an earlier `inputEnded` left waiting within a handover, so the keyboard
    // stays up when focus passes from one input to the next.
    hideAfterHandover_ = false;
    // Over the pages, and over the window of an input that stands higher (an alert's field),
    // whose dimmed backdrop would otherwise hide the keys and take their touches.
    const auto* inputView = dynamic_cast<const View*>(&input);
    // The cast goes across from `TextInput` to `View`; an input that is no view, or is in no
    // window, gets the default level. The level is set at each begin, so it comes down again after
    // an input in a higher window.
    const Window* inputWindow = inputView != nullptr ? inputView->window() : nullptr;
    window_->setWindowLevel(std::max(kKeyboardWindowLevel, inputWindow != nullptr
                                                               ? inputWindow->windowLevel() + 1
                                                               : kKeyboardWindowLevel));
    attachViews(&input);
    show(shownFrame(input));
}

void Keyboard::inputEnded(TextInput& input) {
    // An input that is no longer the client has been replaced by another, whose keyboard must
    // stay.
    if (client_ != &input) return;
    if (handovers_ > 0) {
        hideAfterHandover_ = true;
        return;
    }
    hide(true);
}

// The pointer is only compared, never followed, as the input is going away. The hide is not
// animated, so the input's views are detached before this returns.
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
    // Handovers may nest; only the end of the outermost one carries out a hide that is still
    // pending.
    if (--k.handovers_ > 0 || !k.hideAfterHandover_) return;
    k.hideAfterHandover_ = false;
    k.hide(true);
}

void Keyboard::show(const QRectF& end) {
    window_->setFrame(Screen::main().bounds());
    if (visible_ && end == frame_) return;
    const QRectF begin = visible_ ? frame_ : belowScreen(end);
    // Places the view below the screen at its new size before the slide in. When a hide is still
    // sliding the window is not hidden yet, and the view is left where it is.
    if (!visible_ && window_->isHidden()) {
        Animation::performWithoutAnimation([&] { view_->setFrame(begin); });
    }
    visible_ = true;
    frame_ = end;
    window_->setHidden(false);
    // Each show or hide takes a new number, and a completion with an older one does nothing. If a
    // hide takes 5 and a show then takes 6, the hide's `finish` sees 5 against 6 and leaves the
    // window on screen.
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
    // State changes before the notifications go out, so an observer that asks `coveredTop` already
    // gets the screen's full height.
    visible_ = false;
    client_ = nullptr;
    hideAfterHandover_ = false;
    const int generation = ++generation_;
    // Captures by value because it may run after `hide` has returned. The attached views and keys
    // are let go only here, so they remain in place while the keyboard slides out.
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
        // Clears slides still under way on the view first, so that none goes on moving it after it
        // is put below the screen. Their completions carry older numbers and have no effect.
        Animation::removeAll(view_.get());
        Animation::performWithoutAnimation(changes);
        finish(true);
    }
}

void Keyboard::post(const QString& name, const QRectF& begin, const QRectF& end) const {
    // Duration and curve are the same constants in every notification, also for a hide without
    // animation.
    const foundation::Dict info{
        {QStringLiteral("frameBegin"), QVariant(begin)},
        {QStringLiteral("frameEnd"), QVariant(end)},
        {QStringLiteral("duration"), kAnimationDuration},
        {QStringLiteral("curve"), kAnimationCurve},
    };
    foundation::NotificationCenter::defaultCenter().post(name, {}, info);
}

}  // namespace ui
