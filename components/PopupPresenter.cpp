/*
 * Adds a page's view as a card, with a dimming view under it, to another page's view, and later
 * fades both out. The only state is a static map from an owner's address to what it shows, and
 * each public call first drops the entries whose owner has gone. Presenting stores an entry.
 * Dismissing takes it out before the fade starts, so an owner whose card is fading out already
 * counts as showing none.
 */
#include "components/PopupPresenter.h"

#include "platform/ui/Animation.h"
#include "platform/ui/ViewController.h"

#include <QTransform>

#include <map>

namespace components {

namespace {

constexpr double kDimAlpha = 0.4;
constexpr double kStartScale = 0.9;

// The owner is held weakly so that a shown card does not keep its page alive through this map. The
// card's page and the backdrop are held strongly, as they are needed for removal.
struct Shown {
    std::weak_ptr<ui::ViewController> owner;
    std::shared_ptr<ui::ViewController> popup;
    std::shared_ptr<ui::View> backdrop;
};

// One card per owner, by address; entries of owners that went away are dropped on the next use.
std::map<const ui::ViewController*, Shown>& shownPopups() {
    static std::map<const ui::ViewController*, Shown> shown;
    return shown;
}

// Must run before a lookup: a new page can be created at the address of a destroyed one and would
// otherwise find that page's card.
void prune() {
    auto& shown = shownPopups();
    for (auto it = shown.begin(); it != shown.end();) {
        it = it->second.owner.expired() ? shown.erase(it) : std::next(it);
    }
}

void removeViews(const Shown& entry) {
    entry.backdrop->removeFromSuperview();
    entry.popup->view()->removeFromSuperview();
}

}  // namespace

void PopupPresenter::presentPopup(ui::ViewController& owner,
                                  const std::shared_ptr<ui::ViewController>& popup, bool animated,
                                  std::function<void()> appeared) {
    prune();
    // Without a popup a card already shown stays, and `appeared` does not run.
    if (!popup) return;
    auto& shown = shownPopups();
    if (const auto it = shown.find(&owner); it != shown.end()) {
        // The replaced card goes without a fade.
        removeViews(it->second);
        shown.erase(it);
    }
    const auto page = owner.view();
    auto backdrop = ui::make<ui::View>(page->bounds());
    backdrop->setBackgroundColor(ui::rgb(0, 0, 0, kDimAlpha));
    backdrop->setUserInteractionEnabled(false);
    page->addSubview(backdrop);

    const auto card = popup->view();
    // Only the centre is set; the card keeps its own size. On a page of 375 by 667 a card of 280
    // by 200 covers x 47.5 to 327.5 and y 233.5 to 433.5.
    card->setCenter(page->bounds().center());
    card->layer().shadowOpacity = 0.3;
    card->layer().shadowRadius = 6;
    card->layer().shadowOffset = QPointF(0, 2);
    page->addSubview(card);
    // The owner must be held by a shared pointer, or this weak pointer is empty and the next call
    // drops the entry.
    shown[&owner] = Shown{owner.weak_from_this(), popup, backdrop};

    if (!animated) {
        if (appeared) appeared();
        return;
    }
    // The start state has to be set before the animation. The scale makes a 280 wide card begin at
    // 252.
    backdrop->setAlpha(0);
    card->setAlpha(0);
    card->setTransform(QTransform::fromScale(kStartScale, kStartScale));
    ui::Animation::animate(
        kAnimationSeconds,
        [backdrop, card] {
            backdrop->setAlpha(1);
            card->setAlpha(1);
            card->setTransform(QTransform());
        },
        [appeared = std::move(appeared)](bool) {
            if (appeared) appeared();
        });
}

void PopupPresenter::dismissPopup(ui::ViewController& owner, bool animated,
                                  std::function<void()> completion) {
    prune();
    auto& shown = shownPopups();
    const auto it = shown.find(&owner);
    if (it == shown.end()) {
        if (completion) completion();
        return;
    }
    // Taken out of the map first, so a second dismissal during the fade finds nothing and runs its
    // own completion at once.
    Shown entry = std::move(it->second);
    shown.erase(it);
    if (!animated) {
        removeViews(entry);
        if (completion) completion();
        return;
    }
    const auto backdrop = entry.backdrop;
    // Copied here because `entry` is moved into the completion in the same call.
    const auto card = entry.popup->view();
    ui::Animation::animate(
        kAnimationSeconds,
        [backdrop, card] {
            backdrop->setAlpha(0);
            card->setAlpha(0);
            card->setTransform(QTransform::fromScale(kStartScale, kStartScale));
        },
        // The card's page (and the delegate it holds) lives until the card is gone.
        [entry = std::move(entry), completion = std::move(completion)](bool) {
            removeViews(entry);
            if (completion) completion();
        });
}

std::shared_ptr<ui::ViewController> PopupPresenter::presentedPopup(
    const ui::ViewController& owner) {
    prune();
    const auto& shown = shownPopups();
    const auto it = shown.find(&owner);
    return it == shown.end() ? nullptr : it->second.popup;
}

}  // namespace components
