/*
 * Scales the picked picture to the crop rectangle once, in the constructor, and builds a cropping
 * view under a bar and two corner buttons when the page loads. From then on the cropping view
 * holds the editing state: rotate and reset are passed straight to it, and save asks it for the
 * cut picture. Close and save both end in a call to the weakly held delegate, so they do nothing
 * once the opener is gone.
 */
#include "live/VexaImageCropperViewController.h"

#include "common/Guard.h"
#include "common/Style.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageCropperView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <cmath>

namespace live {

namespace {

using Page = VexaImageCropperViewController;

constexpr double kBarHeight = 44;
constexpr double kBarButton = 45;
constexpr double kCornerButton = 55;
constexpr double kCornerButtonAlpha = 0.7;

QString sizeText(const QSize& size) {
    return QStringLiteral("{%1, %2}").arg(size.width()).arg(size.height());
}

}  // namespace

// The picture is scaled to the crop size whether it is larger or smaller: a 100 x 50 picture with
// a 320 x 180 crop grows to 320 x 160. The size check only writes to the log.
VexaImageCropperViewController::VexaImageCropperViewController(const QImage& image,
                                                               const QSizeF& frameSize,
                                                               const QSizeF& cropSize)
    : image_(image), frameSize_(frameSize), cropSize_(cropSize) {
    const QSize fitted = fittedSize(image.size(), cropSize);
    if (image.width() <= cropSize.width() || image.height() <= cropSize.height()) {
        foundation::logLine(QStringLiteral("Image Size is smaller than cropSize"));
        foundation::logLine(QStringLiteral("newImage Size %1").arg(sizeText(fitted)));
    }
    // A null picture has no fitted size, and a very thin one can have a side rounded down to 0. In
    // both cases the picture is kept as it came. The fitted size already has the right
    // proportions, so the scaling may ignore them and hit that size exactly.
    if (!image.isNull() && !fitted.isEmpty()) {
        image_ = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
}

VexaImageCropperViewController::~VexaImageCropperViewController() = default;

// The smaller of the two ratios wins, so neither side goes past the crop. 4000 x 3000 in 320 x 180
// gives the ratios 0.08 and 0.06, hence 240 x 180. With a quarter turn the crop counts as 180 x
// 320, the ratio is 0.045 and the result 180 x 135, which measures 135 x 180 once turned.
QSize VexaImageCropperViewController::fittedSize(const QSize& image, const QSizeF& cropSize,
                                                 bool quarterTurned) {
    if (image.isEmpty()) return {};
    const QSizeF crop = quarterTurned ? cropSize.transposed() : cropSize;
    const double scale = std::min(crop.width() / image.width(), crop.height() / image.height());
    // The tiny addition saves a side that should be whole from losing a pixel when the product
    // lands just below it, such as 179.9999999999 for 180.
    return QSize(static_cast<int>(std::floor(image.width() * scale + 1e-9)),
                 static_cast<int>(std::floor(image.height() * scale + 1e-9)));
}

void VexaImageCropperViewController::viewDidLoad() {
    view()->setBackgroundColor(Qt::black);
    // Added first, so that the bar and the corner buttons lie over it.
    cropperView_ = ui::make<ui::ImageCropperView>(image_, frameSize_, cropSize_);
    cropperView_->setAccessibilityIdentifier(QStringLiteral("cropper.view"));
    view()->addSubview(cropperView_);

    const double W = ui::Screen::main().width();
    auto bar = ui::make<ui::View>(QRectF(0, 0, W, kBarHeight));
    bar->setBackgroundColor(common::kDarkOverlay);
    auto title = ui::make<ui::Label>(QRectF(kBarButton, 0, W - 2 * kBarButton, kBarHeight));
    title->setText(QStringLiteral("封面裁剪"));
    title->setFont(common::titleFont(true));
    title->setTextColor(Qt::white);
    title->setTextAlignment(Qt::AlignCenter);
    bar->addSubview(title);
    auto close = ui::make<ui::Button>(QRectF(0, 0, kBarButton, kBarButton));
    close->setImage(QStringLiteral("zov_bt_close_a"));
    close->setAccessibilityIdentifier(QStringLiteral("cropper.close"));
    close->addTarget(common::guard(this, [](Page& page, ui::Control&) { page.cancelCropping(); }),
                     ui::Control::TouchUpInside);
    bar->addSubview(close);
    auto save = ui::make<ui::Button>(QRectF(W - kBarButton, 0, kBarButton, kBarButton));
    save->setImage(QStringLiteral("zov_bt_save_a"));
    save->setAccessibilityIdentifier(QStringLiteral("cropper.save"));
    save->addTarget(common::guard(this, [](Page& page, ui::Control&) { page.finishCropping(); }),
                    ui::Control::TouchUpInside);
    bar->addSubview(save);
    view()->addSubview(bar);

    // The corner buttons are placed by the frame size given to the constructor, not by the screen
    // as the bar is: in 320 x 568 rotate starts at (0, 513) and reset at (265, 513).
    const double w = frameSize_.width();
    const double h = frameSize_.height();
    auto rotate = ui::make<ui::Button>(QRectF(0, h - kCornerButton, kCornerButton, kCornerButton));
    rotate->setImage(QStringLiteral("photo_rotate"));
    rotate->setAlpha(kCornerButtonAlpha);
    rotate->setAccessibilityIdentifier(QStringLiteral("cropper.rotate"));
    rotate->addTarget(common::guard(this, [](Page& page, ui::Control&) { page.actionRotation(); }),
                      ui::Control::TouchUpInside);
    view()->addSubview(rotate);
    auto reset = ui::make<ui::Button>(
        QRectF(w - kCornerButton, h - kCornerButton, kCornerButton, kCornerButton));
    reset->setImage(QStringLiteral("photo_reset"));
    reset->setAlpha(kCornerButtonAlpha);
    reset->setAccessibilityIdentifier(QStringLiteral("cropper.reset"));
    reset->addTarget(common::guard(this, [](Page& page, ui::Control&) { page.actionRestore(); }),
                     ui::Control::TouchUpInside);
    view()->addSubview(reset);
}

void VexaImageCropperViewController::cancelCropping() {
    if (auto target = delegate.lock()) target->imageCropperDidCancel(*this);
}

// Before the page has loaded there is no cropping view and so nothing to report. The picture is
// cut only if the delegate is still there to take it.
void VexaImageCropperViewController::finishCropping() {
    if (!cropperView_) return;
    if (auto target = delegate.lock()) target->imageCropper(*this, cropperView_->croppedImage());
}

void VexaImageCropperViewController::actionRotation() {
    if (cropperView_) cropperView_->rotateQuarter();
}

void VexaImageCropperViewController::actionRestore() {
    if (cropperView_) cropperView_->restore();
}

}  // namespace live
