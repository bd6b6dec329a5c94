#pragma once
// The control overlay of the embedded video player: a top bar with the close button, a bottom
// bar with play and pause, the progress slider, the time label and the full-screen and shrink
// buttons, the loading overlay with the shape animation, and a background picture. It fades its
// bars out and in, hides them by itself 5 s after they show, and toggles them on a tap; it holds
// no playback logic. Owned by its player (KRVideoPlayerController), whose view it covers.

#include "components/ShapeLoadingView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"

#include <memory>

namespace components {

class KRVideoPlayerControlView : public ui::View {
  public:
    static constexpr double kBarHeight = 40;
    static constexpr double kButtonSize = 40;
    static constexpr double kAutoHideSeconds = 5;
    static constexpr double kLoadingWidth = 100;
    static constexpr double kLoadingHeight = 120;

    explicit KRVideoPlayerControlView(const QRectF& frame = {});

    /// Fades both bars out (only while they show).
    void animateHide();
    /// Fades both bars in (only while they are hidden), then schedules their hiding.
    void animateShow();
    /// Hides the bars 5 s from now, replacing an earlier schedule; only while they show.
    void autoFadeOutControlBar();
    void cancelAutoFadeOutControlBar();
    [[nodiscard]] bool isBarShowing() const { return isBarShowing_; }
    [[nodiscard]] bool isAutoHideScheduled() const { return autoHide_.isActive(); }

    [[nodiscard]] const std::shared_ptr<ui::View>& topBar() const { return topBar_; }
    [[nodiscard]] const std::shared_ptr<ui::View>& bottomBar() const { return bottomBar_; }
    [[nodiscard]] const std::shared_ptr<ui::Button>& playButton() const { return playButton_; }
    [[nodiscard]] const std::shared_ptr<ui::Button>& pauseButton() const { return pauseButton_; }
    [[nodiscard]] const std::shared_ptr<ui::Button>& fullScreenButton() const {
        return fullScreenButton_;
    }
    [[nodiscard]] const std::shared_ptr<ui::Button>& shrinkScreenButton() const {
        return shrinkScreenButton_;
    }
    [[nodiscard]] const std::shared_ptr<ui::Button>& closeButton() const { return closeButton_; }
    [[nodiscard]] const std::shared_ptr<ui::Slider>& progressSlider() const {
        return progressSlider_;
    }
    [[nodiscard]] const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }
    [[nodiscard]] const std::shared_ptr<ui::ActivityIndicatorView>& indicatorView() const {
        return indicatorView_;
    }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& bgImageView() const { return bgImageView_; }
    [[nodiscard]] const std::shared_ptr<ui::View>& loadingView() const { return loadingView_; }
    [[nodiscard]] const std::shared_ptr<ShapeLoadingView>& shapeView() const { return shapeView_; }

    void layoutSubviews() override;
    UI_CLASS_NAME(KRVideoPlayerControlView)

  protected:
    void didMoveToSuperview() override;

  private:
    void onTap();
    void fadeBars(double alpha, bool showing);

    std::shared_ptr<ui::View> topBar_;
    std::shared_ptr<ui::View> bottomBar_;
    std::shared_ptr<ui::Button> playButton_;
    std::shared_ptr<ui::Button> pauseButton_;
    std::shared_ptr<ui::Button> fullScreenButton_;
    std::shared_ptr<ui::Button> shrinkScreenButton_;
    std::shared_ptr<ui::Button> closeButton_;
    std::shared_ptr<ui::Slider> progressSlider_;
    std::shared_ptr<ui::Label> timeLabel_;
    std::shared_ptr<ui::ActivityIndicatorView> indicatorView_;
    std::shared_ptr<ui::ImageView> bgImageView_;
    std::shared_ptr<ui::View> loadingView_;
    std::shared_ptr<ShapeLoadingView> shapeView_;
    foundation::Timer autoHide_;
    bool isBarShowing_ = false;
};

}  // namespace components
