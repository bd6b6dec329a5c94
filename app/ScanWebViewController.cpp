/*
 * Loads one address in a web view under a bar of its own and connects the page's bridge calls to
 * login, payment and leaving. Navigations pass through the delegate methods, where the bridge
 * decides whether a load may start and the progress line follows its state. The pay order id is
 * shared by all browser pages: openPayView hands it to the helper, and refreshUrl builds the
 * result page's address from it. With an empty address no web view exists, so methods that can run
 * in that state check for it.
 */
#include "app/ScanWebViewController.h"

#include "app/AppStyle.h"
#include "common/Guard.h"
#include "common/Helper.h"
#include "common/NotificationNames.h"
#include "common/Router.h"
#include "common/Style.h"
#include "common/Toast.h"
#include "common/WebBridge.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace app {

namespace {

const QColor kBarLineColor = common::kBarGrey;
const QColor kProgressColor = common::kAccentOrange;
constexpr double kBarHeight = 64;
constexpr double kProgressHeight = 2;

// The pay order of the latest pay action of any browser page.
QString& payOrderId() {
    static QString id = QStringLiteral("");
    return id;
}

}  // namespace

ScanWebViewController::ScanWebViewController(const QString& url) : webURL_(url) {}

ScanWebViewController::~ScanWebViewController() = default;

QString ScanWebViewController::currentPayOrderId() {
    return payOrderId();
}

void ScanWebViewController::resetPayOrderId() {
    payOrderId() = QStringLiteral("");
}

QString ScanWebViewController::addressToLoad(const QString& webURL) {
    return common::addressWithWebIdentity(webURL);
}

void ScanWebViewController::viewDidLoad() {
    const double width = ui::Screen::main().width();
    const double height = ui::Screen::main().height();
    // The page is opaque: while it slides in, nothing of the page beneath (the scan page's
    // camera picture) shows through the clear web view.
    view()->setBackgroundColor(Qt::white);

    auto bar = ui::make<ui::View>(QRectF(0, 0, width, kBarHeight));
    bar->setBackgroundColor(kScanBarBackground);
    auto line = ui::make<ui::View>(QRectF(0, kBarHeight - 0.5, width, 0.5));
    line->setBackgroundColor(kBarLineColor);
    bar->addSubview(line);
    view()->addSubview(bar);

    backButton_ = ui::make<ui::Button>(QRectF(15, 15, 45, 45));
    backButton_->setImage(QStringLiteral("zov_bt_back1_a"));
    backButton_->setAccessibilityIdentifier(QStringLiteral("browser.back"));
    backButton_->addTarget(
        common::guard(this, [](ScanWebViewController& self, ui::Control&) { self.back(); }),
        ui::Control::TouchUpInside);
    view()->addSubview(backButton_);

    // The bridge, the observer and the back button are set up before the empty-address check, so a
    // page that has nothing to load can still be left.
    bridge_.on(QStringLiteral("openLoginView"), this, &ScanWebViewController::openLoginView);
    bridge_.on(QStringLiteral("openPayView"), this, &ScanWebViewController::openPayView);
    bridge_.on(QStringLiteral("back"), this, &ScanWebViewController::back);

    // The callback holds a plain this, so the subscription must not outlive the page; keeping it
    // in lifetime_ ties the two together.
    lifetime_ += foundation::NotificationCenter::defaultCenter().observe(
        common::notifications::kRefreshScanURLtype,
        [this](const foundation::Notification&) { refreshUrl(); });

    if (webURL_.isEmpty()) {
        common::Toast::showText(QStringLiteral("链接失效，加载失败"));
        return;
    }
    // Keeps the address without any identity added, so that a reload after login derives it afresh
    // for the new user.
    dataDic_ = {{QStringLiteral("url"), webURL_}};

    webView_ = ui::make<ui::WebView>(QRectF(0, kBarHeight, width, height - kBarHeight));
    webView_->setBackgroundColor(QColor());
    // shared_from_this requires the page to be owned by a shared pointer before its view loads.
    webView_->setDelegate(std::static_pointer_cast<ScanWebViewController>(shared_from_this()));
    view()->addSubview(webView_);

    // Starts with no width at the bar's lower edge and is added after the web view, so it lies on
    // top of it.
    progressBar_ = ui::make<ui::View>(QRectF(0, kBarHeight, 0, kProgressHeight));
    progressBar_->setBackgroundColor(kProgressColor);
    progressBar_->setHidden(true);
    view()->addSubview(progressBar_);
    webView_->onProgress = common::guard(
        this, [](ScanWebViewController& self, double progress) { self.showProgress(progress); });

    // Pages see the application in the user agent; the engine's own agent is what the page's
    // navigator reports before it is changed.
    common::addApplicationToUserAgent(*webView_);

    // Loading comes last, when delegate, progress callback and user agent are in place for the
    // first request.
    webView_->load(QUrl(addressToLoad(webURL_)));
}

void ScanWebViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (ui::NavigationController* navigation = navigationController()) {
        navigation->setNavigationBarHidden(true, animated);
    }
}

void ScanWebViewController::showProgress(double progress) {
    if (!progressBar_) return;
    // A late progress report can arrive after loading has ended; isLoading() then still hides the
    // line. While loading, 0.4 on a screen 375 wide gives a width of 150; when done, the width
    // returns to 0 for the next load.
    const bool done = progress >= 1.0 || !webView_ || !webView_->isLoading();
    progressBar_->setHidden(done);
    QRectF frame = progressBar_->frame();
    frame.setWidth(done ? 0 : ui::Screen::main().width() * progress);
    progressBar_->setFrame(frame);
}

bool ScanWebViewController::shouldStartLoad(ui::WebView&, const ui::WebNavigation& navigation) {
    return bridge_.shouldStartLoad(navigation);
}

void ScanWebViewController::didStartLoad(ui::WebView&) {
    showProgress(webView_ ? webView_->estimatedProgress() : 0);
}

void ScanWebViewController::didFinishLoad(ui::WebView&) {
    showProgress(1.0);
}

void ScanWebViewController::didFailLoad(ui::WebView&, const QString&) {
    // A failed load ends the progress line just as a finished one does.
    showProgress(1.0);
}

void ScanWebViewController::openLoginView(const QString&) {
    // After the login the page reloads for the user.
    auto reload = [webView = std::weak_ptr<void>(webView_), data = dataDic_] {
        webLoginBack(webView, data);
    };
    if (ui::NavigationController* navigation = navigationController()) {
        common::Router::instance().presentLogin(*navigation, std::move(reload));
    } else {
        common::Router::instance().presentLogin(*this, std::move(reload));
    }
}

void ScanWebViewController::openPayView(const QString& bridgeText) {
    common::Helper::openPayView(bridgeText, payOrderId());
}

// Serves both the bar's button and the bridge. It returns to the root of the stack, so the scan
// page beneath is left as well.
void ScanWebViewController::back(const QString&) {
    if (ui::NavigationController* navigation = navigationController()) {
        (void)navigation->popToRootViewControllerAnimated(true);
    }
}

void ScanWebViewController::refreshUrl() {
    if (!webView_) return;
    // dataDic_ keeps the scanned address, so a later login reload returns there and not to the
    // order page.
    webView_->load(QUrl(common::Helper::paidOrderPageURL(payOrderId())));
}

void ScanWebViewController::webLoginBack(const std::weak_ptr<void>& webView,
                                         const foundation::Dict& data) {
    // The cast back from void is valid only because openLoginView made the pointer from a
    // ui::WebView; other callers must do the same.
    const auto target = std::static_pointer_cast<ui::WebView>(webView.lock());
    if (!target) return;
    target->load(
        QUrl(common::addressWithWebIdentity(foundation::readString(data, QStringLiteral("url")))));
}

}  // namespace app
