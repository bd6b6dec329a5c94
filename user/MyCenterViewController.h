#pragma once
// The root of the "me" tab ("我的"), made once at start-up and kept by the tab bar for the life
// of the application. It shows the stored user (re-read on "RefreshMyView") and rows that open
// the user's pages through the router (common::Router). The application delegate sets
// `onAppear` to its unread-message check. The header and the real rows come
// with the user subsystem.

#include "platform/foundation/Dict.h"
#include "platform/foundation/Subscription.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>

namespace ui {
class Label;
}

namespace user {

class MyCenterViewController : public ui::ViewController {
  public:
    MyCenterViewController();
    ~MyCenterViewController() override;

    void viewDidLoad() override;
    /// Runs `onAppear` every time the tab comes on screen.
    void viewWillAppear(bool animated) override;

    /// Called whenever the page is about to appear; the application delegate's `checkIsRead`.
    std::function<void()> onAppear;

    /// The stored user record ("UserInfo") as last read; empty when none is stored.
    [[nodiscard]] const foundation::Dict& userInfo() const { return userInfo_; }
    UI_CLASS_NAME(MyCenterViewController)

  private:
    void refreshUser();

    foundation::Dict userInfo_;
    std::shared_ptr<ui::Label> nameLabel_;
    foundation::Lifetime lifetime_;  ///< the page's observers end with it
};

}  // namespace user
