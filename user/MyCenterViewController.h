#pragma once
// The root of the "me" tab ("我的"), made once at start-up and kept by the tab bar for the life
// of the application. It shows the stored user (re-read on "RefreshMyView") and rows that open
// the user's pages through the router. The application delegate fills `routes` with its router
// operations and sets `onAppear` to its unread-message check. The header and the real rows come
// with the user subsystem.

#include "platform/foundation/Dict.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>

namespace ui {
class Label;
}

namespace user {

class MyCenterViewController : public ui::ViewController {
public:
    /// The router operations the rows call; an empty one does nothing.
    struct Routes {
        std::function<void()> collectionPreview;     ///< "me.favourites"
        std::function<void()> myMessagePreview;      ///< "me.messages"
        std::function<void()> breakNewsView;         ///< "me.breaknews"
        std::function<void()> myLivePreview;         ///< "me.live"
        std::function<void()> showScanView;          ///< "me.scan"
        std::function<void()> settingPreview;        ///< "me.settings"
        std::function<void()> mySettingView;         ///< "me.account"
        std::function<void()> loginPreview;          ///< "me.login"
        std::function<void()> authorizationPreview;  ///< "me.authorization"
    };

    MyCenterViewController();
    ~MyCenterViewController() override;

    void viewDidLoad() override;
    /// Runs `onAppear` every time the tab comes on screen.
    void viewWillAppear(bool animated) override;

    Routes routes;
    /// Called whenever the page is about to appear; the application delegate's `checkIsRead`.
    std::function<void()> onAppear;

    /// The stored user record ("UserInfo") as last read; empty when none is stored.
    [[nodiscard]] const foundation::Dict& userInfo() const { return userInfo_; }
    [[nodiscard]] QString className() const override { return QStringLiteral("MyCenterViewController"); }

private:
    void refreshUser();

    foundation::Dict userInfo_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<int> observerToken_ = std::make_shared<int>(0);
};

}  // namespace user
