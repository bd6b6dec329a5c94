#include "app/BBLaunchAdMonitor.h"

#include "app/AppDelegate.h"
#include "app/ZFProgressView.h"
#include "common/ApiRequest.h"
#include "common/Guard.h"
#include "common/NotificationNames.h"
#include "common/Router.h"
#include "common/Style.h"
#include "common/WebBridge.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <QUrl>

namespace app {

using foundation::Dict;

namespace {

/// Seconds the countdown ring takes to fill.
constexpr double kRingDuration = 3;
using common::kAccentOrange;
const QColor kPlatformGray = common::kBarGrey;

std::shared_ptr<BBLaunchAdMonitor>& monitorSlot() {
    static std::shared_ptr<BBLaunchAdMonitor> monitor;
    return monitor;
}

void setKeyWindowLevel(double level) {
    if (ui::Window* window = ui::Window::keyWindow()) window->setWindowLevel(level);
}

/// The height of the screen's bottom part that the picture leaves free.
double pictureInset(double width, double height) {
    if (width == 320) return height == 480 ? 110 : 125;
    return width == 375 ? 140 : 150;
}

struct SkipLayout {
    QRectF ring;
    QRectF button;
    double radius;
    double fontSize;
};

SkipLayout skipLayout(double width, double height) {
    if (width == 320 && height == 480)
        return {{width - 41, 9, 32, 32}, {width - 40, 10, 30, 30}, 15, 11};
    if (width == 320) return {{width - 51, 19, 32, 32}, {width - 50, 20, 30, 30}, 15, 11};
    if (width == 375) return {{width - 61, 29, 42, 42}, {width - 60, 30, 40, 40}, 20, 13};
    return {{width - 71, 29, 42, 42}, {width - 70, 30, 40, 40}, 20, 13};
}

QString brandImageName(double height) {
    if (height == 667) return QStringLiteral("bgimage");
    if (height == 736) return QStringLiteral("bgimage-1242");
    if (height == 568) return QStringLiteral("bgimage-1136");
    if (height == 480) return QStringLiteral("bgimage-640");
    return {};
}

/// The end of the display time: it runs whatever happened meanwhile, and is the one moment of
/// the version check.
void endOfDisplayTime(const std::weak_ptr<BBLaunchAdMonitor>& weak) {
    setKeyWindowLevel(ui::kWindowLevelNormal);
    if (const auto monitor = weak.lock()) monitor->displayTimeEnded();
    foundation::RunLoop::main().schedule(BBLaunchAdMonitor::kFadeDuration.count(), [] {
        if (AppDelegate* delegate = AppDelegate::shared()) delegate->checkVersion();
    });
}

}  // namespace

BBLaunchAdMonitor::~BBLaunchAdMonitor() {
    if (conn_) conn_->cancel();
    if (cover_) cover_->removeFromSuperview();
    if (container_) container_->removeFromSuperview();
}

std::shared_ptr<BBLaunchAdMonitor> BBLaunchAdMonitor::defaultMonitor() {
    auto& monitor = monitorSlot();
    if (!monitor) monitor = std::make_shared<BBLaunchAdMonitor>();
    return monitor;
}

std::shared_ptr<BBLaunchAdMonitor> BBLaunchAdMonitor::current() {
    return monitorSlot();
}

void BBLaunchAdMonitor::showAdAtPath(const QString& path, const std::shared_ptr<ui::View>& view,
                                     double seconds, const Dict& parameters) {
    (void)path;  // the request address is fixed
    if (!view) return;
    defaultMonitor()->start(view, seconds, parameters);
}

void BBLaunchAdMonitor::start(const std::shared_ptr<ui::View>& view, double seconds,
                              const Dict& parameters) {
    view_ = view;
    seconds_ = seconds;
    detailParam_ = parameters;
    setKeyWindowLevel(ui::kWindowLevelStatusBar);

    // The root screen is not usable until the advertisement is decided.
    cover_ = ui::make<ui::View>(ui::Screen::main().bounds());
    cover_->setBackgroundColor(Qt::white);
    cover_->setAccessibilityIdentifier(QStringLiteral("launchad.cover"));
    view->addSubview(cover_);

    const auto noAd = [](BBLaunchAdMonitor& monitor, const auto&...) { monitor.endWithoutAd(); };
    common::ApiRequest(foundation::HttpMethod::Get, QStringLiteral("ads/launch"))
        .param(QStringLiteral("platform"), QStringLiteral("ios"))
        .timeout(kRequestTimeout)
        .failureForm(common::FailureForm::Silent)
        .onSuccess(common::guard(
            this,
            [](BBLaunchAdMonitor& monitor, const QVariant& data, const Dict& envelope) {
                monitor.answer_ = envelope;
                const QString img = foundation::readString(data.toMap(), QStringLiteral("img"));
                if (img.isEmpty()) {
                    monitor.endWithoutAd();
                    return;
                }
                monitor.loadImageAtPath(img);
            }))
        .onRefused(common::guard(this, noAd))
        .onFailure(common::guard(this, noAd))
        .send();
}

void BBLaunchAdMonitor::loadImageAtPath(const QString& address) {
    if (!common::isWebAddress(address)) {
        endWithoutAd();
        return;
    }
    foundation::HttpRequest request;
    request.url = address;
    request.timeout = kPictureTimeout;
    process_ = Process::Loading;
    conn_ = foundation::HttpClient::send(
        request,
        common::guard(this,
                      [](BBLaunchAdMonitor& monitor, const foundation::HttpResponse& response) {
                          if (response.statusCode != 200) {
                              monitor.process_ = Process::Failed;
                              monitor.endWithoutAd();
                              return;
                          }
                          monitor.pictureArrived(response.body);
                      }),
        common::guard(this, [](BBLaunchAdMonitor& monitor, const foundation::HttpError& error) {
            if (error.code == foundation::NetworkError::kCancelled) return;
            // An answer with another status is no failure of the transfer.
            if (error.statusCode == 0) foundation::logLine(QStringLiteral("图片数据获取失败"));
            monitor.process_ = Process::Failed;
            monitor.endWithoutAd();
        }));
}

void BBLaunchAdMonitor::pictureArrived(const QByteArray& bytes) {
    imgData_ = bytes;
    process_ = Process::Finished;
    if (view_.expired()) {
        endWithoutAd();
        return;
    }
    // Decoded on a worker at the size it is drawn, so that the first turns after the first frame
    // neither decode nor scale it.
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    const double scale = ui::Screen::main().scale();
    const QSize pixels(qRound(W * scale), qRound((H - pictureInset(W, H)) * scale));
    ui::ImageCache::shared().decodeLater(imgData_, pixels, weak_from_this(),
                                         [this](const QImage& image) {
                                             if (tornDown_) return;
                                             const auto view = view_.lock();
                                             if (!view) {
                                                 endWithoutAd();
                                                 return;
                                             }
                                             showImageOnView(view, seconds_, image);
                                         });
}

void BBLaunchAdMonitor::endWithoutAd() {
    const auto keep = shared_from_this();
    setKeyWindowLevel(ui::kWindowLevelNormal);
    tornDown_ = true;
    if (cover_) cover_->removeFromSuperview();
    cover_.reset();
    conn_.reset();
    answer_.clear();
    imgData_.clear();
    detailParam_.clear();
    if (monitorSlot().get() == this) monitorSlot().reset();
}

void BBLaunchAdMonitor::showImageOnView(const std::shared_ptr<ui::View>& view, double seconds,
                                        const QImage& image) {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();

    container_ = ui::make<ui::View>(QRectF(0, 0, W, H));
    container_->setBackgroundColor(Qt::white);
    view->addSubview(container_);
    view->bringSubviewToFront(container_.get());

    picture_ = ui::make<ui::ImageView>(QRectF(0, 0, W, H - pictureInset(W, H)));
    picture_->setImage(image);
    picture_->setContentMode(ui::ContentMode::ScaleAspectFill);
    picture_->setClipsToBounds(true);
    container_->addSubview(picture_);
    conn_.reset();
    imgData_.clear();

    auto tapArea = ui::make<ui::Button>(QRectF(0, 80, W, H - 80));
    tapArea->setAccessibilityIdentifier(QStringLiteral("launchad.picture"));
    tapArea->addTarget(
        common::guard(this, [](BBLaunchAdMonitor& monitor, ui::Control&) { monitor.gotoDetail(); }),
        ui::Control::TouchUpInside);
    container_->addSubview(tapArea);

    const SkipLayout layout = skipLayout(W, H);
    ring_ = ui::make<ZFProgressView>(layout.ring);
    ring_->setProgress(1.0, true);
    ring_->setProgressLineWidth(1);
    ring_->setBackgourndLineWidth(1);
    ring_->setTimeDuration(kRingDuration);
    ring_->setBackgroundStrokeColor(Qt::white);
    ring_->setProgressStrokeColor(kAccentOrange);
    container_->addSubview(ring_);

    skipButton_ = ui::make<ui::Button>(layout.button);
    skipButton_->setTitle(QStringLiteral("跳过"));
    skipButton_->setTitleColor(Qt::white);
    skipButton_->setTitleColor(kPlatformGray, ui::Control::Highlighted);
    skipButton_->titleLabel()->setFont(ui::systemFont(layout.fontSize));
    skipButton_->setBackgroundColor(common::kLightShade);
    skipButton_->layer().cornerRadius = layout.radius;
    skipButton_->setClipsToBounds(true);
    skipButton_->addTarget(common::guard(this, [](BBLaunchAdMonitor& monitor,
                                                  ui::Control&) { monitor.showAdDetail(); }),
                           ui::Control::TouchUpInside);
    container_->addSubview(skipButton_);

    auto brand = ui::make<ui::ImageView>(QRectF(0, 0, W, H));
    brand->setContentMode(ui::ContentMode::ScaleAspectFill);
    if (const QString name = brandImageName(H); !name.isEmpty()) brand->setImageNamed(name);
    container_->addSubview(brand);

    view->addSubview(container_);
    if (cover_) cover_->removeFromSuperview();
    cover_.reset();

    foundation::RunLoop::main().schedule(seconds,
                                         [weak = common::weakOf(this)] { endOfDisplayTime(weak); });
}

void BBLaunchAdMonitor::gotoDetail() {
    const Dict data = foundation::readDict(answer_, QStringLiteral("data"));
    const QString url = foundation::readString(data, QStringLiteral("url"));
    if (url.isEmpty() || closing_ || !common::isWebAddress(url)) return;
    Dict target{{QStringLiteral("type"), QStringLiteral("url")}, {QStringLiteral("con"), url}};
    for (const auto& [from, to] :
         {std::pair{QStringLiteral("title"), QStringLiteral("title")},
          std::pair{QStringLiteral("shareicon"), QStringLiteral("thumb")}}) {
        const QVariant value = data.value(from);
        if (value.isValid() && !value.isNull())
            target.insert(to, foundation::readString(data, from));
    }
    common::Router::instance().newsDetail(target, common::Router::ContentPage::Item);
    close(true);
}

void BBLaunchAdMonitor::showAdDetail() {
    setKeyWindowLevel(ui::kWindowLevelNormal);
    close(true);
}

void BBLaunchAdMonitor::displayTimeEnded() {
    close(false);
}

void BBLaunchAdMonitor::close(bool postDetail) {
    if (closing_ || tornDown_ || !container_) return;
    closing_ = true;
    container_->setUserInteractionEnabled(false);
    const auto container = container_;
    ui::Animation::animate(
        kFadeDuration, [container] { container->setAlpha(0); },
        common::guard(this, [postDetail](BBLaunchAdMonitor& monitor, bool) {
            monitor.teardown(postDetail);
        }));
}

void BBLaunchAdMonitor::teardown(bool postDetail) {
    if (tornDown_) return;
    tornDown_ = true;
    const auto keep = shared_from_this();
    if (container_) container_->removeFromSuperview();
    if (postDetail) {
        foundation::NotificationCenter::defaultCenter().post(
            common::notifications::kShowLaunchAdDetail, detailParam_);
    }
    detailParam_.clear();
    setKeyWindowLevel(ui::kWindowLevelNormal);
    if (conn_) conn_->cancel();
    conn_.reset();
    answer_.clear();
    imgData_.clear();
    if (monitorSlot().get() == this) monitorSlot().reset();
}

}  // namespace app
