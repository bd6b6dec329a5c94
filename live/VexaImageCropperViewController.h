#pragma once
// The crop page of a live event's cover: the picked picture under a crop rectangle of the cover's
// size, a bar titled "封面裁剪" with close and save, and rotate and reset buttons in the bottom
// corners. It tells its delegate and never dismisses itself: the page that presented it does.

#include "platform/ui/ViewController.h"

#include <QImage>
#include <QSize>
#include <QSizeF>

#include <memory>

namespace ui {
class ImageCropperView;
}

namespace live {

class VexaImageCropperViewController;

/// What the crop page tells the page that opened it. Held weakly.
class VexaImageCropperDelegate {
  public:
    virtual ~VexaImageCropperDelegate() = default;
    virtual void imageCropper(VexaImageCropperViewController& cropper, const QImage& image) = 0;
    virtual void imageCropperDidCancel(VexaImageCropperViewController& cropper) = 0;
};

class VexaImageCropperViewController : public ui::ViewController {
  public:
    /// The picture, the size of the page it lies in and the crop rectangle's size (points).
    VexaImageCropperViewController(const QImage& image, const QSizeF& frameSize,
                                   const QSizeF& cropSize);
    ~VexaImageCropperViewController() override;

    /// The largest size, keeping the picture's proportions, that fits inside the crop size, each
    /// side rounded down; a turned picture is fitted to the crop size turned.
    [[nodiscard]] static QSize fittedSize(const QSize& image, const QSizeF& cropSize,
                                          bool quarterTurned = false);

    std::weak_ptr<VexaImageCropperDelegate> delegate;

    void viewDidLoad() override;
    [[nodiscard]] bool prefersStatusBarHidden() const override { return true; }

    void cancelCropping();
    void finishCropping();
    void actionRotation();
    void actionRestore();

    [[nodiscard]] const std::shared_ptr<ui::ImageCropperView>& cropperView() const {
        return cropperView_;
    }
    UI_CLASS_NAME(VexaImageCropperViewController)

  private:
    QImage image_;
    QSizeF frameSize_;
    QSizeF cropSize_;
    std::shared_ptr<ui::ImageCropperView> cropperView_;
};

}  // namespace live
