#pragma once
// A circular picture that turns steadily (one turn per `rotationDuration`, 8 s) while audio
// plays and stands still, at the angle it has reached, while it does not. The rotation keeps a
// layer-style clock: local time = (now − beginTime) × speed + timeOffset; stopping freezes the
// local time in the time offset, starting runs it on from there. A dark ring drawn once lies
// over the picture along the edge. Owned by its superview.

#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"

#include <memory>

namespace media {

class LumoRoundView;

class LumoRoundViewDelegate {
  public:
    virtual ~LumoRoundViewDelegate() = default;
};

class LumoRoundView : public ui::View {
  public:
    explicit LumoRoundView(const QRectF& frame);

    std::shared_ptr<ui::ImageView> playStateView;  ///< optional badge; never made here
    std::weak_ptr<LumoRoundViewDelegate> delegate;
    /// Seconds per turn; read once, when the view is built.
    float rotationDuration = 0;

    [[nodiscard]] const std::shared_ptr<ui::ImageView>& roundImageView() const {
        return roundImageView_;
    }
    [[nodiscard]] bool isPlay() const { return isPlay_; }
    void setIsPlay(bool play);
    /// Does nothing: callers give the picture to `roundImageView`.
    void setRoundImage(const QImage& image) { (void)image; }
    void startRotation();
    void pauseRotation();
    void play() { setIsPlay(true); }
    void pause() { setIsPlay(false); }

    /// The picture's angle now, in radians in [0, 2π).
    [[nodiscard]] double angle() const;
    [[nodiscard]] bool isTurning() const { return speed_ != 0; }

    void touchesBegan(const ui::Touches& touches) override { (void)touches; }
    UI_CLASS_NAME(LumoRoundView)

  private:
    void initLumoRound();
    [[nodiscard]] double localTime() const;
    void applyAngle();

    std::shared_ptr<ui::ImageView> roundImageView_;
    std::shared_ptr<ui::ImageView> ringView_;
    bool isPlay_ = false;
    double duration_ = 8.0;  // the animation's duration, fixed at build time
    double speed_ = 0;
    double beginTime_ = 0;
    double timeOffset_ = 0;
    foundation::Timer frameTimer_;  // redraws while turning, 60 times a second
};

}  // namespace media
