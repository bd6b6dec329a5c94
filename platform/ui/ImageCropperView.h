#pragma once
// The image cropper: a picture under a fixed crop rectangle, centred in the view, that the user
// moves with one finger and zooms with two; the picture always covers the rectangle. It turns the
// picture a quarter turn and puts it back in its first placement on request, and gives the part
// inside the rectangle as an image. Owned by the page that crops.

#include "platform/ui/View.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>

#include <memory>

namespace ui {

class PanGestureRecognizer;
class PinchGestureRecognizer;

class ImageCropperView : public View {
  public:
    /// The picture, the view's size and the crop rectangle's size (points).
    ImageCropperView(const QImage& image, const QSizeF& frameSize, const QSizeF& cropSize);
    ~ImageCropperView() override;

    /// The crop rectangle in the view's coordinates.
    [[nodiscard]] QRectF cropRect() const;
    /// Where the (turned) picture lies now, in the view's coordinates.
    [[nodiscard]] QRectF imageRect() const;
    /// Quarter turns clockwise, 0 to 3.
    [[nodiscard]] int quarterTurns() const { return turns_; }

    /// Turns the picture a quarter turn clockwise and fits it to the rectangle again.
    void rotateQuarter();
    /// The first placement: no turn, the picture filling the rectangle, centred on it.
    void restore();
    /// Moves the picture by an offset (points), kept covering the rectangle.
    void moveBy(const QPointF& offset);
    /// Zooms by a factor around the rectangle's centre (at least filling the rectangle, at most
    /// eight times that).
    void zoomBy(double factor);
    /// The part of the picture inside the rectangle, at the picture's own resolution.
    [[nodiscard]] QImage croppedImage() const;

    void draw(QPainter& painter, const QRectF& rect) override;
    [[nodiscard]] bool marksDisplayChanges() const override { return true; }
    UI_CLASS_NAME(ImageCropperView)

  private:
    [[nodiscard]] QImage turned() const;
    [[nodiscard]] double fillScale() const;
    void keepCovering();

    QImage image_;
    QImage turned_;
    QSizeF cropSize_;
    int turns_ = 0;
    double scale_ = 1;  // points per pixel of the turned picture
    QPointF centre_;    // the picture's centre in the view's coordinates
    std::shared_ptr<PanGestureRecognizer> pan_;
    std::shared_ptr<PinchGestureRecognizer> pinch_;
    QPointF lastPan_;
    double lastPinch_ = 1;
};

}  // namespace ui
