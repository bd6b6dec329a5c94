#pragma once
// An image view: an image drawn as its content mode places it (clipped when the view clips), a
// highlighted image shown while highlighted, and frame animations stepped by a timer on the
// run loop's clock. Takes no touches unless interaction is turned on. Owned by its superview.

#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

#include <QImage>
#include <QString>

#include <vector>

namespace ui {

class ImageView : public View {
  public:
    ImageView();
    explicit ImageView(const QRectF& frame);
    /// A view of the image's size in points, at the origin.
    explicit ImageView(const QImage& image);

    [[nodiscard]] const QImage& image() const { return image_; }
    /// Shows an image that has no resource name.
    void setImage(const QImage& image);
    /// Shows the resource image of that name (no image when it does not exist).
    void setImageNamed(const QString& name);
    /// The resource name of the image, when it was set by name.
    [[nodiscard]] const QString& imageName() const { return imageName_; }

    [[nodiscard]] const QImage& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(const QImage& image) {
        highlightedImage_ = image;
        setNeedsDisplay();
    }
    [[nodiscard]] bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) {
        if (highlighted == highlighted_) return;
        highlighted_ = highlighted;
        setNeedsDisplay();
    }

    // Frame animation -------------------------------------------------------------------------
    [[nodiscard]] const std::vector<QImage>& animationImages() const { return animationImages_; }
    void setAnimationImages(std::vector<QImage> images);
    /// Seconds for one pass over the frames; 0 means 1/30 s per frame.
    [[nodiscard]] double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
    /// Passes before the animation stops by itself; 0 repeats until stopped.
    [[nodiscard]] int animationRepeatCount() const { return animationRepeatCount_; }
    void setAnimationRepeatCount(int count) { animationRepeatCount_ = count; }
    /// Starts showing the animation frames from the first; nothing happens without frames.
    void startAnimating();
    /// Stops the frames; the still image shows again.
    void stopAnimating();
    [[nodiscard]] bool isAnimating() const { return timer_.isActive(); }
    /// The frame shown now, or -1 when not animating.
    [[nodiscard]] int currentFrame() const { return isAnimating() ? frame_ : -1; }

    /// The image shown now (an animation frame, the highlighted or the plain image).
    [[nodiscard]] const QImage& displayedImage() const;

    /// The image's size in points (the view's own size without an image).
    [[nodiscard]] QSizeF sizeThatFits(const QSizeF& size) const override;
    void draw(QPainter& painter, const QRectF& rect) override;
    /// Setters and animation frames mark the view for display.
    [[nodiscard]] bool marksDisplayChanges() const override { return true; }
    /// Where the picture lies as the content mode places it (past the bounds when it fills).
    [[nodiscard]] QRectF ownDrawingExtent() const override;
    UI_CLASS_NAME(ImageView)
    [[nodiscard]] QString displayedImageName() const override;

  private:
    void step();

    QImage image_;
    QString imageName_;
    QImage highlightedImage_;
    bool highlighted_ = false;
    std::vector<QImage> animationImages_;
    double animationDuration_ = 0;
    int animationRepeatCount_ = 0;
    int frame_ = 0;
    int passes_ = 0;
    foundation::Timer timer_;
};

}  // namespace ui
