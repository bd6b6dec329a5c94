#pragma once
// The utility buttons of a swipe cell (user/SWTableViewCell.h): the builders that make them, the
// comparison that spares rebuilding an equal set, the holder that lays one side's buttons out
// side by side, and the tap on one button that carries its index.

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace user {

/// One side's buttons, laid out left to right in this order.
using UtilityButtons = std::vector<std::shared_ptr<ui::Button>>;

/// The width of each button unless the caller gives another.
inline constexpr double kDefaultUtilityButtonWidth = 90;

// Builders: each makes a button with the background colour and appends it to `buttons`. ---------
/// A white title for the normal state; the title shrinks to fit the button's width.
void sw_addUtilityButtonWithColor(UtilityButtons& buttons, const QColor& color,
                                  const QString& title);
/// An image for the normal state.
void sw_addUtilityButtonWithColor(UtilityButtons& buttons, const QColor& color, const QImage& icon);
/// `normalIcon` for the normal state, `selectedIcon` for the highlighted and the selected states.
void sw_addUtilityButtonWithColor(UtilityButtons& buttons, const QColor& color,
                                  const QImage& normalIcon, const QImage& selectedIcon);

// Comparison -------------------------------------------------------------------------------------
/// Whether two buttons look the same: equal background colours, normal-state titles, and images
/// of the normal and of the selected state (each equal, or both absent). False when either is
/// missing.
[[nodiscard]] bool sw_button_isEqualToButton(const ui::Button* a, const ui::Button* b);
/// Whether two lists are as long as each other and equal button by button.
[[nodiscard]] bool sw_isEqualToButtons(const UtilityButtons& a, const UtilityButtons& b);

/// A tap on one utility button; `buttonIndex` is the button's place in its side's list.
class SWUtilityButtonTapGestureRecognizer : public ui::TapGestureRecognizer {
  public:
    using ui::TapGestureRecognizer::TapGestureRecognizer;
    std::size_t buttonIndex = 0;
    [[nodiscard]] QString kind() const override {
        return QStringLiteral("SWUtilityButtonTapGestureRecognizer");
    }
};

/// Holds one side's buttons side by side, each as wide as the others and as high as the holder.
/// Its wanted width is the number of buttons times the button width; the cell caps it and places
/// it. A tap on a button runs the holder's handler with that button's recognizer.
class SWUtilityButtonView : public ui::View {
  public:
    using Handler = std::function<void(SWUtilityButtonTapGestureRecognizer&)>;

    SWUtilityButtonView(const UtilityButtons& buttons, Handler utilityButtonSelector);

    /// Replaces the buttons, each `buttonWidth` wide.
    void setUtilityButtons(const UtilityButtons& buttons,
                           double buttonWidth = kDefaultUtilityButtonWidth);
    [[nodiscard]] const UtilityButtons& utilityButtons() const { return buttons_; }
    /// The width the buttons ask for: their number times their width.
    [[nodiscard]] double wantedWidth() const { return wantedWidth_; }

    /// Keeps every button's background colour, in order, until `popBackgroundColors` puts them
    /// back (a selection must not change them).
    void pushBackgroundColors();
    void popBackgroundColors();

    void layoutSubviews() override;
    UI_CLASS_NAME(SWUtilityButtonView)

  private:
    UtilityButtons buttons_;
    Handler handler_;
    double wantedWidth_ = 0;
    std::vector<QColor> buttonBackgroundColors_;
};

}  // namespace user
