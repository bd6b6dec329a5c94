/*
 * Runs the application's start-up and its moves to and from the background, and builds the root
 * screen. Start-up makes the window, sets up the kits from configured keys, writes the stored
 * defaults, builds five tab pages and then lays the launch advertisement over them, so each step
 * can rely on what earlier ones left. The window, the tab controller and the outer navigation
 * controller are shared with the delegate's other methods, which push and present pages on them.
 * Answers to alerts come back through one method that tells them apart by tag.
 */
#include "app/AppDelegate.h"

#include "app/BBLaunchAdMonitor.h"
#include "app/KKNavigationController.h"
#include "app/MiuTabBarController.h"
#include "common/AppConfig.h"
#include "common/NotificationNames.h"
#include "common/Style.h"
#include "live/LiveViewController.h"
#include "media/WatchTVViewController.h"
#include "news/ViewController.h"
#include "participation/BreakNewsTopViewController.h"
#include "platform/device/CameraSource.h"
#include "platform/device/DeviceInfo.h"
#include "platform/device/ImagePickerController.h"
#include "platform/device/MicrophoneSource.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/Analytics.h"
#include "platform/kits/PushClient.h"
#include "platform/kits/ShareKit.h"
#include "platform/kits/SmsKit.h"
#include "platform/kits/WeChat.h"
#include "platform/ui/KeyboardManager.h"
#include "platform/ui/Window.h"
#include "subscriptions/PersonalTailorViewController.h"
#include "user/MyCenterViewController.h"

#include <QUrl>

namespace app {

namespace {

// The pointer lives inside the function, so it is ready on the first call no matter which static
// object asks first. Returning a reference lets the constructor and the destructor write the same
// slot that shared() reads.
AppDelegate*& sharedDelegate() {
    static AppDelegate* delegate = nullptr;
    return delegate;
}

// The alert tags of the delegate's alerts.
constexpr int kCityAlertTag = 0;
// The files that raise the city and notification alerts define these tags again for themselves.
// The values must stay equal in both places: the compiler does not compare them, and a mismatch
// would send an answer to the wrong handler.
constexpr int kNotificationAlertTag = 1;

// The key is converted as Latin-1, so it has to be a plain ASCII name.
QString config(const char* key) {
    return common::AppConfig::shared().string(QString::fromLatin1(key));
}

}  // namespace

// Both registrations hold a bare pointer and own nothing, so whoever makes the delegate has to
// keep it alive. Making a second delegate would take over both slots.
AppDelegate::AppDelegate() {
    sharedDelegate() = this;
    common::Router::set(this);
}

// Each slot is cleared only while it still points at this object. If a newer delegate has already
// registered itself, destroying the older one leaves the newer registration in place.
AppDelegate::~AppDelegate() {
    if (sharedDelegate() == this) sharedDelegate() = nullptr;
    if (&common::Router::instance() == this) common::Router::set(nullptr);
}

// Gives null before a delegate is made and again after the registered one is destroyed.
AppDelegate* AppDelegate::shared() {
    return sharedDelegate();
}

bool AppDelegate::didFinishLaunching(const QVariantMap& options) {
    // The window comes before everything else because showCityChange, initRootView and the launch
    // advertisement all work on it.
    window_ = std::make_shared<ui::Window>();
    ui::Application::shared().setWindow(window_);

    // 1-2. Remote notifications and the push client.
    auto& push = kits::PushClient::shared();
    if (device::DeviceInfo::systemVersion().toDouble() >= 8.0)
        push.registerForRemoteNotifications(7);
    push.setup(options, config("pushAppKey"), QString(), true);

    // 3. Analytics.
    kits::Analytics::shared().start(config("analyticsAppKey"), kApplicationVersion, true);

    // 4. Stored defaults, location key and the city lookup.
    firstSetting();

    // 5. Sharing kit and WeChat.
    auto& share = kits::ShareKit::shared();
    // The three numbers are the platform ids configured just below: 998 receives the QQ keys, 997
    // the WeChat keys and 1 the Weibo keys. A platform added to this list needs its own
    // configurePlatform call.
    share.registerApp(config("shareAppKey"), {1, 997, 998});
    share.configurePlatform(998, {{QStringLiteral("appId"), config("qqAppId")},
                                  {QStringLiteral("appKey"), config("qqAppKey")},
                                  {QStringLiteral("authType"), QStringLiteral("both")}});
    share.configurePlatform(997, {{QStringLiteral("appId"), config("wechatAppId")},
                                  {QStringLiteral("appSecret"), config("wechatAppSecret")}});
    share.configurePlatform(1, {{QStringLiteral("appKey"), config("weiboAppKey")},
                                {QStringLiteral("appSecret"), config("weiboAppSecret")},
                                {QStringLiteral("redirectUri"), config("weiboRedirectURL")},
                                {QStringLiteral("authType"), QStringLiteral("both")}});
    // The stand-in platforms live on the content server.
    share.setStandInAuthorizer(QUrl(config("apiBaseURL"))
                                   .resolved(QUrl(QStringLiteral("/dev/social/authorize")))
                                   .toString());
    // Uses the same wechatAppId as share platform 997. The result is only logged, so a failed
    // registration does not stop the start.
    const bool wechat =
        kits::WeChat::shared().registerApp(config("wechatAppId"), QStringLiteral("zov"));
    foundation::logLine(wechat ? QStringLiteral("微信支付注册成功")
                               : QStringLiteral("微信支付注册失败"));

    // 6. SMS codes.
    kits::SmsKit::shared().registerApp(config("shareAppKey"), config("smsAppSecret"));
    // The stand-in has the content server issue the codes.
    kits::SmsKit::shared().setServiceURL(common::AppConfig::shared().apiBaseURL() +
                                         QStringLiteral("sms/send"));

    // The album and the camera of the picture pickers are folders and files of this machine.
    device::ImagePickerController::setAlbumDirectory(
        common::AppConfig::shared().string(QStringLiteral("album")));
    // A source that was set before start-up wins; the configured one fills in only when there is
    // none. The microphone below follows the same rule.
    if (device::CameraSource::source().isEmpty()) {
        device::CameraSource::setSource(
            common::AppConfig::shared().string(QStringLiteral("camera")));
    }
    // The microphone is a WAV file read as if spoken.
    if (device::MicrophoneSource::source().isEmpty()) {
        device::MicrophoneSource::setSource(
            common::AppConfig::shared().string(QStringLiteral("microphone")));
    }

    // 7. The root screen, with keyboard avoidance for the text inputs of every page.
    ui::KeyboardManager::shared();
    // Must run before the advertisement, which takes the view of the window's root view controller
    // and would have none to cover otherwise.
    initRootView();

    // 8. The launch advertisement over the root screen; it hands over to the version check
    //    when it has been shown. It runs on without blocking, so 9 and 10 follow at once.
    BBLaunchAdMonitor::showAdAtPath(QString(), window_->rootViewController()->view(), 3.0, {});

    // 9. The unread mark.
    checkIsRead();

    // 10. The push client's login.
    lifetime_ += foundation::NotificationCenter::defaultCenter().observe(
        kits::PushClient::kLoginNotification,
        [this](const foundation::Notification&) { networkDidReceiveMessage(); });
    return true;
}

// Builds from the inside out: pages, one navigation stack per page, the tab controller holding the
// stacks, the outer navigation controller around that, and finally the window.
void AppDelegate::initRootView() {
    // Each entry maps a tab's title to its image name. The order has to match `roots` below: the
    // third entry, 直播, belongs to the LiveViewController in third place.
    const QVariantList items = {
        QVariantMap{{QStringLiteral("新闻"), QStringLiteral("tabbar_news")}},
        QVariantMap{{QStringLiteral("看电视"), QStringLiteral("tabbar_seetv")}},
        QVariantMap{{QStringLiteral("直播"), QStringLiteral("tabbar_Live")}},
        QVariantMap{{QStringLiteral("爆料"), QStringLiteral("tabbar_tipoff")}},
        QVariantMap{{QStringLiteral("我的"), QStringLiteral("tabbar_me")}},
    };
    tabbarVC_ = MiuTabBarController::initWithControllerItme(items);
    tabbarVC_->Miutabbar().setTitleColorSeleted(common::kAccentOrange);
    tabbarVC_->Miutabbar().setTitleColor(common::kInactiveTitle);

    // The news page receives a function instead of a finished subscriptions page, and each call of
    // it makes a new one.
    newsViewController_ = std::make_shared<news::ViewController>(
        [] { return std::make_shared<subscriptions::PersonalTailorViewController>(); });
    auto me = std::make_shared<user::MyCenterViewController>();
    // Brings the unread mark up to date each time this page reports that it appeared. The bare
    // `this` relies on the delegate outliving the page.
    me->onAppear = [this] { checkIsRead(); };
    const std::vector<std::shared_ptr<ui::ViewController>> roots = {
        newsViewController_, std::make_shared<media::WatchTVViewController>(),
        std::make_shared<live::LiveViewController>(),
        std::make_shared<participation::BreakNewsTopViewController>(), me};
    // Keeps the bare pages, since the tab controller is handed only the navigation controllers
    // around them.
    tabRoots_ = roots;
    std::vector<std::shared_ptr<ui::ViewController>> stacks;
    // With a stack of its own, each tab keeps its own history of pushed pages.
    for (const auto& root : roots) stacks.push_back(std::make_shared<KKNavigationController>(root));
    tabbarVC_->setViewControllers(stacks);

    // The first call to navigationController() has to come after tabbarVC_ is set, because the
    // controller is built around it once and then kept.
    window_->setRootViewController(navigationController());
    window_->makeKeyAndVisible();
}

// Built on the first call and reused afterwards. Calling it before initRootView has made tabbarVC_
// would wrap a null page and keep that wrapper for good.
std::shared_ptr<KKNavigationController> AppDelegate::navigationController() {
    if (!navigationController_)
        navigationController_ = std::make_shared<KKNavigationController>(tabbarVC_);
    return navigationController_;
}

// A task id of 0 is taken as a refusal. It is only logged, and didEnterBackground carries on with
// its remaining steps.
void AppDelegate::startBackgroundTask() {
    backgroundTask_ = ui::Application::shared().beginBackgroundTask();
    if (backgroundTask_ == 0) foundation::logLine(QStringLiteral("beginground error"));
}

// The background task is requested first, so the request is already made when kCancelTimer goes
// out to its observers.
void AppDelegate::didEnterBackground() {
    startBackgroundTask();
    ui::Application::shared().setApplicationIconBadgeNumber(0);
    foundation::logLine(QStringLiteral("background: post cancelTimer"));
    foundation::NotificationCenter::defaultCenter().post(common::notifications::kCancelTimer);
}

// Repeats the checks whose answers may have changed while the application was away: the badge is
// cleared again, then the unread mark and the user data are refreshed before the pages are
// notified.
void AppDelegate::willEnterForeground() {
    ui::Application::shared().setApplicationIconBadgeNumber(0);
    checkIsRead();
    updateUserInfo();
    auto& center = foundation::NotificationCenter::defaultCenter();
    foundation::logLine(QStringLiteral("foreground: post addLuckDraw"));
    center.post(common::notifications::kAddLuckDraw);
    // The second notification goes out only while LoginRestart holds a non-empty string. The key
    // is not cleared here, so it is posted on every return for as long as the value stays stored.
    if (!foundation::UserDefaults::standard()
             .stringForKey(QStringLiteral("LoginRestart"))
             .isEmpty()) {
        foundation::logLine(QStringLiteral("foreground: post ChangeLoginMotion"));
        center.post(common::notifications::kChangeLoginMotion);
    }
}

// One handler serves all the delegate's alerts. The notification handler also needs the alert
// itself, because its address is the key to the route kept for it.
void AppDelegate::didDismissWithButtonIndex(ui::AlertView& alert, int index) {
    switch (alert.tag()) {
        case kCityAlertTag:
            cityAlertAnswered(index);
            break;
        case kNotificationAlertTag:
            notificationAlertAnswered(alert, index);
            break;
        // Any tag other than 0 and 1 counts as the version alert, so a new kind of alert needs a
        // case of its own above.
        default:
            versionAlertAnswered(index);
            break;
    }
}

}  // namespace app
