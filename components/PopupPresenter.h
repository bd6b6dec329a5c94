#pragma once
// Shows a small page as a card centred over another page, above a dimmed backdrop, and takes it
// away again; both animated. The backdrop takes no touches, so the owner's own views below it
// decide what a tap beside the card does. While shown, the presenter keeps the card's page
// alive; closing it lets the page go. Main thread only.

#include <functional>
#include <memory>

namespace ui {
class ViewController;
}

namespace components {

class PopupPresenter {
  public:
    /// Seconds of the card's fade and scale in and out.
    static constexpr double kAnimationSeconds = 0.25;

    /// Shows `popup` over `owner` (replacing a card it already shows); `appeared` runs once the
    /// card is in place.
    static void presentPopup(ui::ViewController& owner,
                             const std::shared_ptr<ui::ViewController>& popup, bool animated,
                             std::function<void()> appeared = {});
    /// Takes the owner's card away; `completion` runs once it is gone (at once when none shows).
    static void dismissPopup(ui::ViewController& owner, bool animated,
                             std::function<void()> completion = {});
    /// The card the owner shows, if any.
    [[nodiscard]] static std::shared_ptr<ui::ViewController> presentedPopup(
        const ui::ViewController& owner);
};

}  // namespace components
