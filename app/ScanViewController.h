#pragma once
// The QR scan page. The scanner itself comes with the web content; the page already carries the
// scan-frame style that the router gives it.

#include "platform/ui/ViewController.h"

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
    ScanViewController() = default;
    ScanFrameStyle style;
    void viewDidLoad() override;
    [[nodiscard]] QString className() const override { return QStringLiteral("ScanViewController"); }
};

}  // namespace app
