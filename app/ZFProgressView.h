#pragma once
// A circular progress ring: a track circle and a progress circle over it whose visible length
// is the progress, filled clockwise from the top over a set duration. Styles: 0 plain ring,
// 1 dotted with square dots, 2 dotted with round dots, 3 plain ring around a round picture.

#include "app/AppStyle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

#include <QImage>
#include <QPainterPath>

namespace app {

class ZFProgressView : public ui::View {
  public:
    explicit ZFProgressView(const QRectF& frame, int style = 0, const QImage& image = {});

    void setProgress(double progress, bool animated);
    void setPercentage(double percentage);
    void setGapWidth(double degrees);
    void setProgressLineWidth(double width);
    /// Sets the track's line width; its path (and radius) follows only at the next rebuild.
    void setBackgourndLineWidth(double width);
    void setLineWidth(double width);
    void setBackgroundStrokeColor(const QColor& color) { backgroundStrokeColor_ = color; }
    void setProgressStrokeColor(const QColor& color) { progressStrokeColor_ = color; }
    /// Stores the duration and starts a fill animation to 1.
    void setTimeDuration(double seconds);
    void setImage(const QImage& image);
    void setOffset(double offset) { offset_ = offset; }
    void setStep(double step) { step_ = step; }

    [[nodiscard]] int style() const { return style_; }
    [[nodiscard]] double Percentage() const { return percentage_; }
    [[nodiscard]] double timeDuration() const { return timeDuration_; }
    [[nodiscard]] double sumSteps() const { return sumSteps_; }
    [[nodiscard]] bool isCounting() const { return timer_.isActive(); }
    /// The progress circle's visible length (0..1) drawn now.
    [[nodiscard]] double presentedStrokeEnd() const;
    /// Radii of the built paths.
    [[nodiscard]] double trackRadius() const { return trackRadius_; }
    [[nodiscard]] double progressRadius() const { return progressRadius_; }
    /// Dots of the built paths (dotted styles).
    [[nodiscard]] int trackDots() const { return trackDots_; }
    [[nodiscard]] int progressDots() const { return progressDots_; }
    [[nodiscard]] int fillAnimations() const { return fillAnimations_; }
    /// The percentage text the count would show ("%.0f%%"); the view never displays it.
    [[nodiscard]] const QString& progressText() const { return progressText_; }

    void draw(QPainter& painter, const QRectF& rect) override;
    UI_CLASS_NAME(ZFProgressView)

  private:
    void layoutViews();
    void setBackgroundCircleLine();
    void setProgressCircleLine();
    void numberAnimation();
    [[nodiscard]] QPainterPath dots(double radius, int count) const;

    int style_ = 0;
    double percentage_ = 1;
    double gapWidth_ = 10;
    double progressLineWidth_ = 5;
    double backgourndLineWidth_ = 5;
    double offset_ = 0;
    QColor backgroundStrokeColor_ = kProgressTrack;
    QColor progressStrokeColor_ = Qt::white;
    double timeDuration_ = 5;
    double step_ = 0.1;
    double sumSteps_ = 0;
    QImage image_;
    QString progressText_;
    double trackRadius_ = 0;
    double progressRadius_ = 0;
    int trackDots_ = 0;
    int progressDots_ = 0;
    double strokeEnd_ = 0;
    // The fill animation: the stroke end goes from 0 to `animationTo_` from `animationStart_`.
    bool animating_ = false;
    double animationStart_ = 0;
    double animationTo_ = 0;
    int fillAnimations_ = 0;
    foundation::Timer timer_;
};

}  // namespace app
