#pragma once
// A picture larger than its view that drifts slowly across it along one of four courses, easing
// out and then drifting back, again and again, with its size moving from a start to an end zoom.
// A restart also starts a one-second tick that counts down from 118; the tick that finds the
// count at 0 freezes the picture where it is and posts "LoginMotionChangeStatus". The motion is
// stepped by a timer on the run loop's clock a few times a second, which is smooth enough for
// the slow drift and lets the application count as idle in between. Owned by its superview.

#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

#include <QImage>
#include <QRectF>
#include <QString>

#include <memory>

namespace ui {
class ImageView;
}

namespace user {

class PanZoomImageView : public ui::View {
  public:
    /// Posted (no object) when the countdown of a restart has run out and the picture froze.
    /// The count a restart starts the one-second tick from.
    static constexpr int kCountdownStart = 118;
    /// Seconds between two steps of the drift.
    static constexpr double kStepSeconds = 0.2;

    /// Where the drift starts and ends on the picture.
    enum class Course {
        UpperLeftToLowerRight,
        UpperRightToLowerLeft,
        LowerLeftToUpperRight,
        LowerRightToUpperLeft
    };

    explicit PanZoomImageView(const QRectF& frame);
    ~PanZoomImageView() override;

    /// Sets the picture and its motion (one way in `seconds`, zoom rates relative to a picture
    /// that just covers the view) and starts it with `restartMotion`.
    void animateWithImage(const QImage& image, double seconds, double startZoom, double endZoom,
                          Course course);
    /// Starts the drift again from the course's start, and the tick with a full countdown (its
    /// first tick at once).
    void restartMotion();
    /// Stops the one-second tick; the drift goes on.
    void stopTicking();
    /// Stops the drift and keeps the picture where it is now.
    void freeze();

    [[nodiscard]] bool isMoving() const { return stepTimer_.isActive(); }
    [[nodiscard]] bool isTicking() const { return tickTimer_.isActive(); }
    [[nodiscard]] int countdown() const { return countdown_; }
    /// Where the picture lies in the view's bounds now.
    [[nodiscard]] QRectF pictureFrame() const;
    [[nodiscard]] const QImage& image() const { return image_; }
    UI_CLASS_NAME(PanZoomImageView)
    [[nodiscard]] QString displayedImageName() const override { return imageName_; }
    /// Names the picture for the automation tree (the resource it came from).
    void setImageName(const QString& name) { imageName_ = name; }

  private:
    void step();
    void tick();
    /// The picture's frame at a point of the course (0 start, 1 end).
    [[nodiscard]] QRectF frameAt(double progress) const;

    std::shared_ptr<ui::ImageView> pictureView_;
    QImage image_;
    QString imageName_;
    double seconds_ = 1;
    double startZoom_ = 1;
    double endZoom_ = 1;
    Course course_ = Course::UpperLeftToLowerRight;
    double startedAt_ = 0;
    int countdown_ = 0;
    foundation::Timer stepTimer_;
    foundation::Timer tickTimer_;
};

}  // namespace user
