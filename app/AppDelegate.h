#pragma once
// The application delegate: start-up and life cycle, the root screen, and the router
// (common::Router) through which every page opens the pages of other subsystems; it installs
// itself as the router when it is made. It also handles remote notifications,
// universal links and returns from the payment applications, and runs the version check, the
// unread mark and the user refresh. It lives as long as the process.

#include "common/AppConfig.h"
#include "common/Router.h"
#include "platform/foundation/Dict.h"
#include "platform/foundation/Subscription.h"
#include "platform/kits/WeChat.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"

#include <QString>

#include <map>
#include <memory>

namespace news {
class ViewController;
}
namespace ui {
class NavigationController;
class Window;
}  // namespace ui

namespace app {

class KKNavigationController;
class MiuTabBarController;

/// The application's version, as the version check sends and compares it.
using common::kApplicationVersion;

class AppDelegate : public ui::ApplicationDelegate,
                    public common::Router,
                    public ui::AlertViewDelegate,
                    public kits::WeChatDelegate,
                    public std::enable_shared_from_this<AppDelegate> {
  public:
    AppDelegate();
    ~AppDelegate() override;

    /// The application's delegate, as every page reaches it.
    static AppDelegate* shared();

    // Start-up and life cycle -----------------------------------------------------------------
    bool didFinishLaunching(const QVariantMap& options) override;
    void initRootView();
    void didEnterBackground() override;
    void willEnterForeground() override;
    void startBackgroundTask();

    // Stored defaults and the city ------------------------------------------------------------
    void firstSetting();
    void configureAPIKey();
    /// Offers to switch the city channel to a located city.
    void showCityChange(const QString& city);

    // Router (common::Router) ----------------------------------------------------------------
    void push(const std::shared_ptr<ui::ViewController>& page) override;
    void presentModally(const std::shared_ptr<ui::ViewController>& page, bool swipeBack) override;
    void loginGate(std::function<void()> open, common::LoginGateOptions options = {}) override;
    void loginPreview() override;
    void presentLogin(ui::ViewController& presenter, std::function<void()> loggedIn = {}) override;
    void newsDetail(const foundation::Dict& target, ContentPage page) override;
    void picturePreview(const foundation::Dict& response) override;
    void videoPreview(const foundation::Dict& target, ContentPage page) override;
    void audioPreview(const foundation::Dict& target, ContentPage page) override;
    void liveDetailPreview(const QString& liveID, const QString& imageURL,
                           const foundation::Dict& shareData) override;
    void breakNewsView() override;
    void authorizationPreview() override;
    void myLivePreview() override;
    void showScanView() override;
    void showShakeView(const QString& rockid) override;
    void showNoStartShakeView(ShakeStatus status, const QString& timeStamp) override;

    // Notifications, links, returns -----------------------------------------------------------
    void didReceiveRemoteNotification(const QVariantMap& payload, const QString& state) override;
    /// The user opened a notification from the system (the notification centre's response).
    void didReceiveNotificationResponse(const QVariantMap& payload);
    bool continueUserActivity(const QUrl& webpageURL) override;
    bool openURL(const QUrl& url, const QString& sourceApplication) override;
    /// WeChat's answer to a payment.
    void onResp(const kits::PayResp& response) override;
    /// A payment went through: the order pages reload.
    void paymentSucceeded();

    // Version, unread mark, user refresh ------------------------------------------------------
    void checkVersion();
    void checkIsRead();
    void updateUserInfo();
    void networkDidReceiveMessage();
    void touchesBegan(const ui::Touches& touches) override;

    void didDismissWithButtonIndex(ui::AlertView& alert, int index) override;

    // State -----------------------------------------------------------------------------------
    [[nodiscard]] std::shared_ptr<ui::Window> window() const { return window_; }
    /// The outer navigation controller, made around the tab screen on first use.
    [[nodiscard]] std::shared_ptr<KKNavigationController> navigationController();
    [[nodiscard]] std::shared_ptr<MiuTabBarController> tabbarVC() const { return tabbarVC_; }
    [[nodiscard]] std::shared_ptr<news::ViewController> newsViewController() const {
        return newsViewController_;
    }
    [[nodiscard]] const foundation::Dict& pushData() const { return pushData_; }
    [[nodiscard]] bool isPushReady() const { return isPushReady_; }
    [[nodiscard]] int backgroundTask() const { return backgroundTask_; }

  private:
    /// Opens the route of `pushData_` (nothing for a message, or a payload that names none).
    void routeOpenedNotification();
    void fillPushData(const QVariantMap& payload);
    void cityAlertAnswered(int index);
    void notificationAlertAnswered(const ui::AlertView& alert, int index);
    void versionAlertAnswered(int index);

    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<KKNavigationController> navigationController_;
    std::shared_ptr<MiuTabBarController> tabbarVC_;
    std::shared_ptr<news::ViewController> newsViewController_;
    std::vector<std::shared_ptr<ui::ViewController>> tabRoots_;
    foundation::Dict pushData_;
    /// The route data and payload type of each open notification alert.
    std::map<const ui::AlertView*, std::pair<foundation::Dict, QString>> alertRoutes_;
    int backgroundTask_ = 0;
    bool isPushReady_ = false;
    foundation::Lifetime lifetime_;  ///< the page's observers end with it
};

}  // namespace app
