#pragma once
// The share card: a small white card on which the user picks where to share what is on screen
// (Sina Weibo, WeChat moments, a WeChat friend, a QQ friend) or cancels; one variant adds a
// collect button. The card only reports the tapped button's tag to its delegate, which it holds
// strongly while it exists; the owner closes the card (through the popup presenter) and acts.
// Made for one showing by the page that shows it.

#include "platform/ui/ViewController.h"

#include <memory>

namespace ui {
class Button;
}

namespace components {

/// What the share card's owner hears.
class SamplePopupViewDelegate {
  public:
    virtual ~SamplePopupViewDelegate() = default;
    /// A card button was tapped: 0 Sina Weibo, 1 WeChat moments, 2 WeChat friend, 3 QQ friend,
    /// 4 cancel, 5 collect.
    virtual void ButtonClick(int tag, ui::Button& button) = 0;
};

class SamplePopupViewController : public ui::ViewController {
  public:
    /// Button tags.
    enum Tag {
        kSinaWeibo = 0,
        kWeChatTimeline = 1,
        kWeChatSession = 2,
        kQQFriend = 3,
        kCancel = 4,
        kCollect = 5
    };

    /// The plain card, 280 x 200, without the collect button.
    SamplePopupViewController();
    /// The card with the collect button, 280 x 250; `isCollect` shows it in its collected look.
    /// The collect button is added whatever `hasConnetion` says.
    SamplePopupViewController(bool hasConnetion, bool isCollect);

    void setDelegate(std::shared_ptr<SamplePopupViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    [[nodiscard]] const std::shared_ptr<SamplePopupViewDelegate>& delegate() const {
        return delegate_;
    }
    [[nodiscard]] bool isHaveConnetion() const { return isHaveConnetion_; }
    [[nodiscard]] bool isCollect() const { return isCollect_; }

    /// The action of every button: tells the delegate the button's tag.
    void buttonClick(ui::Button& button);

    void loadView() override;
    void viewDidLoad() override;
    UI_CLASS_NAME(SamplePopupViewController)

  private:
    std::shared_ptr<ui::Button> addButton(const QRectF& frame, const QString& image, int tag);

    bool collectVariant_ = false;
    bool isHaveConnetion_ = false;
    bool isCollect_ = false;
    std::shared_ptr<SamplePopupViewDelegate> delegate_;
};

}  // namespace components
