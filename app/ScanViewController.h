#pragma once
// The QR scan page: the camera's picture under a darkened frame with orange corner marks and a
// moving scan line; the codes read in the frames decide where it goes. A web-login code of the
// broadcaster's web site opens the web-login confirmation, a web address opens the in-app
// browser, anything else is refused with an alert and scanning goes on. The router pushes it
// onto the outer navigation stack, which owns it.

#include "platform/device/CameraSource.h"
#include "platform/kits/QRScanner.h"
#include "platform/ui/ViewController.h"

#include <QImage>

#include <functional>
#include <vector>

namespace ui {
class ImageView;
class View;
}  // namespace ui

namespace app {

/// How the scanner draws its frame.
struct ScanFrameStyle {
    double centerUpOffset = 44;
    int cornerStyle = 0;
    double cornerLineWidth = 3;
    double cornerWidth = 18;
    double cornerHeight = 18;
    bool drawsRectangle = false;
    int animationStyle = 0;
    QString animationImage = QStringLiteral("qrcode_scan_light_orange");
};

class ScanViewController : public ui::ViewController {
  public:
    /// Where a scanned code leads.
    enum class Route { Refused, Login, Browser };
    struct Decision {
        Route route = Route::Refused;
        /// The login code (Login) or the address (Browser).
        QString value;
    };

    /// Makes the page for a scanned web address; the in-app browser when not set (tests set it).
    static inline std::function<std::shared_ptr<ui::ViewController>(const QString& url)>
        makeBrowser;

    ScanViewController() = default;
    ~ScanViewController() override;
    ScanFrameStyle style;

    /// "https://" + the web-user host + "/auth/scaned/": what starts a web-login code.
    [[nodiscard]] static QString loginPrefix();
    /// Where a result leads: only QR codes; a login code only as a leading prefix with a code of
    /// letters, digits, "_" and "-"; otherwise only http and https addresses.
    [[nodiscard]] static Decision route(const kits::ScanResult& result);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    UI_CLASS_NAME(ScanViewController)

    void back();
    /// What the scanner found in a frame.
    void scanResultWithArray(const std::vector<kits::ScanResult>& results);
    void showNextVCWithScanResult(const kits::ScanResult& result);
    /// The "not supported" alert; scanning starts again when it is closed.
    void popAlertMsgWithScanResult();
    /// An alert with the message, e.g. when the camera may not be used.
    void showError(const QString& message);

    [[nodiscard]] bool isScanning() const { return scanning_; }
    /// The picture of the last recognised code.
    [[nodiscard]] const QImage& scanImage() const { return scanImage_; }
    /// The scan window in the page's coordinates.
    [[nodiscard]] QRectF scanRect() const;

  private:
    void startScanning();
    void stopScanning();
    void frameArrived(const QImage& frame);

    device::CameraSource camera_;
    std::shared_ptr<ui::ImageView> preview_;
    std::shared_ptr<ui::View> frameView_;
    std::shared_ptr<ui::View> scanLine_;
    QImage scanImage_;
    bool scanning_ = false;
};

}  // namespace app
