/*
 * Shows the camera's frames and decodes them until one contains a code, then routes the first
 * result to the login confirmation, the browser or an alert. The scanning_ flag is the gate:
 * frames keep refreshing the picture while it is off, but they are not decoded. It is closed
 * before a result is handled and opened again when the alert is dismissed or the page reappears.
 * The camera runs from viewDidAppear to viewWillDisappear, and the frame, the moving line and
 * scanRect take their geometry from scanWindow.
 */
#include "app/ScanViewController.h"

#include "app/AppStyle.h"
#include "app/AuthorizationMemberViewController.h"
#include "app/ScanWebViewController.h"

#include "common/AppConfig.h"
#include "common/Guard.h"
#include "common/Router.h"
#include "common/Style.h"
#include "common/WebBridge.h"
#include "participation/LZAudioTool.h"
#include "platform/av/MediaEngine.h"
#include "platform/av/SoundPlayer.h"
#include "platform/foundation/Log.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QUrl>

namespace app {

namespace {

using common::kAccentOrange;
constexpr double kWindowInset = 60;  // the scan window's sides, in from the screen's edges
constexpr double kScanLineHeight = 12;
constexpr double kScanLineSweep = 2.0;  // seconds for the line to cross the window
const QString kCameraMessage = QStringLiteral("   请到设置隐私中开启本程序相机权限   ");
const QString kFoundSound = QStringLiteral("scanFound.mp3");  // a code was read

// A square centred across the width and raised by centerUpOffset. Bounds of 375 x 667 with the
// default offset 44 give a side of 375 - 120 = 255 and a centre at (187.5, 289.5), so the window
// starts at (60, 162).
QRectF scanWindow(const QRectF& bounds, const ScanFrameStyle& style) {
    const double side = bounds.width() - 2 * kWindowInset;
    const QPointF centre(bounds.center().x(), bounds.center().y() - style.centerUpOffset);
    return {centre.x() - side / 2, centre.y() - side / 2, side, side};
}

// The darkened surround of the scan window and its corner marks.
class ScanFrameView : public ui::View {
  public:
    ScanFrameView(const QRectF& frame, ScanFrameStyle style)
        : ui::View(frame), style_(std::move(style)) {
        // The view covers the whole page, so it must let touches through.
        setUserInteractionEnabled(false);
    }

    void draw(QPainter& painter, const QRectF&) override {
        const QRectF window = scanWindow(bounds(), style_);
        QPainterPath surround;
        surround.addRect(bounds());
        surround.addRect(window);
        // The window lies inside both rectangles, and the odd-even rule leaves such an area
        // unpainted; that cuts the hole through which the camera picture shows.
        surround.setFillRule(Qt::OddEvenFill);
        painter.fillPath(surround, kScanSurround);

        // Each mark's centre line lies half its thickness inside the window's edge.
        const double inset = style_.cornerLineWidth / 2;
        const QRectF inner = window.adjusted(inset, inset, -inset, -inset);
        // With thickness 3 and length 18 the inset is 1.5: each stroke starts 1.5 inside the edge
        // and runs 16.5, to 18 from the edge. The square cap adds 1.5 at both ends, which fills
        // the outer tip of the corner.
        const double w = style_.cornerWidth - inset;
        const double h = style_.cornerHeight - inset;
        QPen pen(kAccentOrange, style_.cornerLineWidth);
        pen.setCapStyle(Qt::SquareCap);
        painter.setPen(pen);
        // The signs of dx and dy point the two strokes inwards, so every corner needs its own
        // pair.
        const auto corner = [&](QPointF at, double dx, double dy) {
            painter.drawLine(at, at + QPointF(dx, 0));
            painter.drawLine(at, at + QPointF(0, dy));
        };
        corner(inner.topLeft(), w, h);
        corner(inner.topRight(), -w, h);
        corner(inner.bottomLeft(), w, -h);
        corner(inner.bottomRight(), -w, -h);
        if (style_.drawsRectangle) {
            painter.setPen(QPen(Qt::white, 1));
            painter.drawRect(window);
        }
    }

    UI_CLASS_NAME(ScanFrameView)

  private:
    ScanFrameStyle style_;
};

// The moving line: the style's picture, or a drawn orange glow where there is none.
class ScanLineView : public ui::ImageView {
  public:
    ScanLineView(const QRectF& frame, const QString& imageName) : ui::ImageView(frame) {
        // The picture is set only if it can be found; otherwise image() stays null and draw takes
        // the glow branch.
        if (!ui::namedImage(imageName).isNull()) setImageNamed(imageName);
        setContentMode(ui::ContentMode::ScaleToFill);
    }

    void draw(QPainter& painter, const QRectF& rect) override {
        if (!image().isNull()) {
            ui::ImageView::draw(painter, rect);
            return;
        }
        const QRectF line = bounds();
        // The glow gets stronger towards the bottom, the leading edge of the downward sweep, where
        // a solid 1.5-point line closes it.
        QLinearGradient glow(line.topLeft(), line.bottomLeft());
        glow.setColorAt(0, common::withAlpha(common::kAccentOrange, 0));
        glow.setColorAt(0.8, common::withAlpha(common::kAccentOrange, 0.35));
        glow.setColorAt(1, common::withAlpha(common::kAccentOrange, 0.9));
        painter.fillRect(line, glow);
        painter.fillRect(QRectF(line.left(), line.bottom() - 1.5, line.width(), 1.5),
                         kAccentOrange);
    }

    UI_CLASS_NAME(ScanLineView)
};

}  // namespace

ScanViewController::~ScanViewController() {
    // Covers a page that is destroyed without viewWillDisappear having stopped the camera.
    camera_.stop();
}

QString ScanViewController::loginPrefix() {
    return QStringLiteral("https://") + common::AppConfig::shared().webUserHost() +
           QStringLiteral("/auth/scaned/");
}

// The login prefix is tested before the general web address, because a login code is itself an
// https address and would otherwise open in the browser. After the prefix, "a1_B-2" gives Login
// with that value, while an empty rest or "a1?x=2" is refused outright and does not fall through
// to Browser. A default Decision means Refused.
ScanViewController::Decision ScanViewController::route(const kits::ScanResult& result) {
    if (result.type != kits::QRScanner::kQRCodeType || result.text.isNull()) return {};
    const QString prefix = loginPrefix();
    if (result.text.startsWith(prefix)) {
        static const QRegularExpression kCode(QStringLiteral("^[A-Za-z0-9_-]+$"));
        const QString code = result.text.mid(prefix.size());
        if (!kCode.match(code).hasMatch()) return {};
        return {Route::Login, code};
    }
    if (!common::isWebAddress(result.text)) return {};
    return {Route::Browser, result.text};
}

QRectF ScanViewController::scanRect() const {
    // Uses the screen's size, not the view's, so it works before the view is loaded; it equals the
    // drawn window as long as the view fills the screen.
    return scanWindow(QRectF(QPointF(0, 0), ui::Screen::main().bounds().size()), style);
}

void ScanViewController::viewDidLoad() {
    auto backButton = ui::make<ui::Button>(QRectF(0, 0, 45, 45));
    backButton->setImage(QStringLiteral("zov_bt_back1_a"));
    backButton->addTarget(
        common::guard(this, [](ScanViewController& page, ui::Control&) { page.back(); }),
        ui::Control::TouchUpInside);
    navigationItem().leftItems = {backButton};
    view()->setBackgroundColor(Qt::black);

    // The order of adding is the stacking order: picture, darkened frame, moving line. The frame
    // view takes its own copy of style here, so style has to be set before the view loads.
    const QRectF bounds = view()->bounds();
    preview_ = ui::make<ui::ImageView>(bounds);
    preview_->setContentMode(ui::ContentMode::ScaleAspectFill);
    preview_->setClipsToBounds(true);
    view()->addSubview(preview_);
    frameView_ = ui::make<ScanFrameView>(bounds, style);
    view()->addSubview(frameView_);
    const QRectF window = scanWindow(bounds, style);
    scanLine_ = ui::make<ScanLineView>(
        QRectF(window.left(), window.top(), window.width(), kScanLineHeight), style.animationImage);
    // The line stays hidden until startScanning finds the camera running.
    scanLine_->setHidden(true);
    view()->addSubview(scanLine_);
}

void ScanViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (auto* navigation = navigationController())
        navigation->setNavigationBarHidden(false, animated);
}

void ScanViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // The sound of a read code is loaded while the page shows, so that it plays at once.
    av::engine::loadAhead(common::guard(
        this, [](ScanViewController&) { participation::LZAudioTool::prepareMusic(kFoundSound); }));
    // A source that is already set wins; the configured one only fills an empty setting.
    if (device::CameraSource::source().isEmpty()) {
        device::CameraSource::setSource(
            common::AppConfig::shared().string(QStringLiteral("camera")));
    }
    const bool started = camera_.start(common::guard(
        this, [](ScanViewController& page, const QImage& frame) { page.frameArrived(frame); }));
    // Without a camera, scanning_ stays false and the line hidden; closing this alert does not try
    // again, only a new appearance of the page does.
    if (!started) {
        showError(kCameraMessage);
        return;
    }
    startScanning();
}

void ScanViewController::viewWillDisappear(bool animated) {
    // Undoes viewWillAppear, since the root screen on the same stack shows no navigation bar.
    if (auto* navigation = navigationController())
        navigation->setNavigationBarHidden(true, animated);
    stopScanning();
    camera_.stop();
    ViewController::viewWillDisappear(animated);
}

void ScanViewController::back() {
    if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void ScanViewController::startScanning() {
    // The flag is set even when the camera is stopped or the line is missing; decoding then begins
    // with the first frame that arrives, without a moving line.
    scanning_ = true;
    if (!scanLine_ || !camera_.isRunning()) return;
    const QRectF window = scanWindow(view()->bounds(), style);
    // An earlier repeating sweep has to go first, and the line has to be back at the top, because
    // the animation starts from the current frame.
    ui::Animation::removeAll(scanLine_.get());
    scanLine_->setHidden(false);
    scanLine_->setFrame(QRectF(window.left(), window.top(), window.width(), kScanLineHeight));
    const auto line = scanLine_;
    ui::Animation::animate(
        kScanLineSweep, 0, ui::Animation::CurveLinear | ui::Animation::Repeat, [line, window] {
            // The line's top ends one line height above the window's bottom: for a window from 162
            // to 417 it travels from 162 to 405, then the repeat starts again at the top.
            line->setFrame(QRectF(window.left(), window.bottom() - kScanLineHeight, window.width(),
                                  kScanLineHeight));
        });
}

void ScanViewController::stopScanning() {
    scanning_ = false;
    if (!scanLine_) return;
    ui::Animation::removeAll(scanLine_.get());
    scanLine_->setHidden(true);
}

void ScanViewController::frameArrived(const QImage& frame) {
    preview_->setImage(frame);
    if (!scanning_) return;
    auto results = kits::QRScanner::decode(frame);
    if (results.empty()) return;
    // Closing the gate before handling the result keeps the following frames, which probably show
    // the same code, from opening a second page or alert.
    stopScanning();
    scanResultWithArray(results);
}

void ScanViewController::scanResultWithArray(const std::vector<kits::ScanResult>& results) {
    if (results.empty()) {
        popAlertMsgWithScanResult();
        return;
    }
    // Only the first code counts when a frame contains several. Its picture is stored before the
    // text is checked, so scanImage() also changes for a code without text.
    const kits::ScanResult& result = results.front();
    scanImage_ = result.image;
    if (result.text.isNull()) {
        popAlertMsgWithScanResult();
        return;
    }
    // Vibration and sound confirm that a text was read, not that it is accepted: they come before
    // routing, so a refused address triggers them too.
    av::playSystemSound(av::kSystemSoundVibrate);
    participation::LZAudioTool::playMusic(kFoundSound);
    showNextVCWithScanResult(result);
}

void ScanViewController::showNextVCWithScanResult(const kits::ScanResult& result) {
    // Popping can release the stack's hold on this page; the local reference keeps it alive until
    // the method ends.
    const auto keep = shared_from_this();
    const Decision decision = route(result);
    switch (decision.route) {
        case Route::Login:
            // The page leaves the stack first, so closing the confirmation leads back to what was
            // beneath the scanner. The router presents it, hence this branch also works without a
            // navigation controller.
            if (auto* navigation = navigationController())
                navigation->popViewControllerAnimated(true);
            common::Router::instance().presentModally(
                std::make_shared<AuthorizationMemberViewController>(decision.value), false);
            return;
        case Route::Browser:
            if (navigationController() != nullptr) {
                // The scan page stays beneath the browser with scanning off; viewDidAppear starts
                // it again on return.
                common::Router::instance().push(
                    makeBrowser ? makeBrowser(decision.value)
                                : std::make_shared<ScanWebViewController>(decision.value));
                return;
            }
            foundation::logLine(QStringLiteral("scan: no in-app browser"));
            popAlertMsgWithScanResult();
            return;
        case Route::Refused:
            popAlertMsgWithScanResult();
            return;
    }
}

void ScanViewController::popAlertMsgWithScanResult() {
    auto alert = std::make_shared<ui::AlertView>(
        QStringLiteral("友情提示"), QStringLiteral("暂不支持此类型二维码"),
        std::weak_ptr<ui::AlertViewDelegate>(), QStringLiteral("知道了"));
    // Scanning resumes only on dismissal; resuming at once would read the same code again and
    // stack up alerts.
    alert->onDismiss =
        common::guard(this, [](ScanViewController& page, int) { page.startScanning(); });
    alert->show();
}

void ScanViewController::showError(const QString& message) {
    auto alert = std::make_shared<ui::AlertView>(QStringLiteral("提示"), message,
                                                 std::weak_ptr<ui::AlertViewDelegate>(),
                                                 QStringLiteral("知道了"));
    alert->show();
}

}  // namespace app
