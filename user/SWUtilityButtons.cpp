/*
 * Builds coloured utility buttons, compares lists of them, and lays such a list out side by side
 * in a holder view. The add functions append to a list the caller owns; the holder then takes the
 * list, gives each button a tap recognizer carrying its index, and passes taps to one handler. Its
 * layout splits the holder's current width evenly and shrinks titles that don't fit. The push and
 * pop calls work as a pair around a change that could disturb the buttons' background colours.
 */
#include "user/SWUtilityButtons.h"

#include "platform/ui/Font.h"
#include "user/UserStyle.h"

#include <algorithm>

namespace user {

namespace {

constexpr double kTitlePoints = 15;
constexpr double kSmallestTitlePoints = 8;
constexpr double kTitleMargin = 6;

std::shared_ptr<ui::Button> utilityButton(const QColor& color) {
    auto button = ui::make<ui::Button>();
    button->setBackgroundColor(color);
    button->titleLabel()->setFont(common::bodyFont());
    return button;
}

bool sameColour(const QColor& a, const QColor& b) {
    // An invalid colour is no colour (clear); two of them are equal.
    if (!a.isValid() || !b.isValid()) return a.isValid() == b.isValid();
    // Compares 8 bits per channel, alpha included, so the same colour given in another colour
    // model still matches.
    return a.rgba() == b.rgba();
}

}  // namespace

void sw_addUtilityButtonWithColor(UtilityButtons& buttons, const QColor& color,
                                  const QString& title) {
    auto button = utilityButton(color);
    button->setTitle(title);
    button->setTitleColor(Qt::white);
    buttons.push_back(std::move(button));
}

void sw_addUtilityButtonWithColor(UtilityButtons& buttons, const QColor& color,
                                  const QImage& icon) {
    auto button = utilityButton(color);
    button->setImage(icon);
    buttons.push_back(std::move(button));
}

void sw_addUtilityButtonWithColor(UtilityButtons& buttons, const QColor& color,
                                  const QImage& normalIcon, const QImage& selectedIcon) {
    auto button = utilityButton(color);
    button->setImage(normalIcon);
    button->setImage(selectedIcon, ui::Control::Highlighted);
    button->setImage(selectedIcon, ui::Control::Selected);
    buttons.push_back(std::move(button));
}

bool sw_button_isEqualToButton(const ui::Button* a, const ui::Button* b) {
    // A null button equals nothing, not even another null, so a list holding one differs even from
    // itself.
    if (a == nullptr || b == nullptr) return false;
    return sameColour(a->backgroundColor(), b->backgroundColor()) &&
           a->titleForState(ui::Control::Normal) == b->titleForState(ui::Control::Normal) &&
           a->imageForState(ui::Control::Normal) == b->imageForState(ui::Control::Normal) &&
           a->imageForState(ui::Control::Selected) == b->imageForState(ui::Control::Selected);
}

// Order counts: the same buttons in another order are a different list. Two empty lists are equal.
bool sw_isEqualToButtons(const UtilityButtons& a, const UtilityButtons& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!sw_button_isEqualToButton(a[i].get(), b[i].get())) return false;
    }
    return true;
}

// --- Holder ---------------------------------------------------------------------------------

SWUtilityButtonView::SWUtilityButtonView(const UtilityButtons& buttons,
                                         Handler utilityButtonSelector)
    : handler_(std::move(utilityButtonSelector)) {
    // The handler must be stored by now, because each tap recognizer made here copies it.
    setUtilityButtons(buttons);
}

void SWUtilityButtonView::setUtilityButtons(const UtilityButtons& buttons, double buttonWidth) {
    for (const auto& old : buttons_) {
        // A button that has since moved to another view is left there.
        if (old && old->superview() == this) old->removeFromSuperview();
    }
    buttons_ = buttons;
    std::size_t index = 0;
    for (const auto& button : buttons_) {
        if (!button) continue;
        // A button handed over again (the same list set anew) takes only its new tap.
        for (const auto& recognizer : std::vector(button->gestureRecognizers())) {
            if (dynamic_cast<SWUtilityButtonTapGestureRecognizer*>(recognizer.get()) != nullptr) {
                // The loop walks a copy of the recognizer list, so removing from the button is
                // harmless to it. A recognizer left behind would keep its old index and handler.
                button->removeGestureRecognizer(recognizer.get());
            }
        }
        auto tap = std::make_shared<SWUtilityButtonTapGestureRecognizer>(
            [handler = handler_](ui::GestureRecognizer& r) {
                if (handler) handler(static_cast<SWUtilityButtonTapGestureRecognizer&>(r));
            });
        tap->buttonIndex = index++;
        button->addGestureRecognizer(tap);
        addSubview(button);
    }
    // Three buttons at 90 points want 270. Layout doesn't read this; it divides the actual bounds.
    wantedWidth_ = static_cast<double>(buttons_.size()) * buttonWidth;
    setNeedsLayout();
}

// Holds one set of colours, not a stack: a second push replaces the first. Null buttons get a
// placeholder so positions stay aligned.
void SWUtilityButtonView::pushBackgroundColors() {
    buttonBackgroundColors_.clear();
    for (const auto& button : buttons_) {
        buttonBackgroundColors_.push_back(button ? button->backgroundColor() : QColor());
    }
}

void SWUtilityButtonView::popBackgroundColors() {
    // Colours go back by position; the smaller count guards against a list that changed length
    // since the push.
    const std::size_t count = std::min(buttonBackgroundColors_.size(), buttons_.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (buttons_[i]) buttons_[i]->setBackgroundColor(buttonBackgroundColors_[i]);
    }
    buttonBackgroundColors_.clear();
}

void SWUtilityButtonView::layoutSubviews() {
    if (buttons_.empty()) return;
    const QSizeF size = bounds().size();
    const double width = size.width() / static_cast<double>(buttons_.size());
    double x = 0;
    for (const auto& button : buttons_) {
        if (!button) continue;
        button->setFrame(QRectF(x, 0, width, size.height()));
        x += width;
        // A title wider than its button gets a smaller font.
        const QString title = button->titleForState(ui::Control::Normal);
        if (title.isEmpty()) continue;
        const auto& label = button->titleLabel();
        QFont font = label->font();
        // Measuring starts from full size each time, so a title shrunk earlier grows back when the
        // button widens.
        font.setPixelSize(static_cast<int>(kTitlePoints));
        label->setFont(font);
        const double natural = label->sizeThatFits(QSizeF(1e6, size.height())).width();
        const double room = width - 2 * kTitleMargin;
        // At width 90 the room is 78: a title 104 wide gets 15 * 78 / 104 = 11.25, cut to 11
        // pixels, while one 200 wide would get 5.85 and stops at 8.
        if (natural > room && natural > 0) {
            font.setPixelSize(
                static_cast<int>(std::max(kSmallestTitlePoints, kTitlePoints * room / natural)));
            label->setFont(font);
        }
    }
}

}  // namespace user
