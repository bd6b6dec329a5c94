#pragma once
// The full-screen video preview: one short video on black, the poster at once, playing by itself
// as soon as the video is ready, with play and pause, a draggable position with the elapsed and
// total time and a bar of the buffered part; videos of up to 11 s loop, longer ones stop at the
// start. A tap above the bottom bar closes it. Made for one video and presented modally by the
// live-event page (a remote video entry) or the upload page (the recorded file).

#include "platform/av/MoviePlayerBackend.h"
#include "platform/foundation/Dict.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "platform/ui/ViewController.h"

#include <QImage>
#include <QString>

#include <memory>

namespace live {

class VideoProviewViewController : public ui::ViewController {
  public:
    /// A video entry's poster is longer than this many seconds: no loop.
    static constexpr int kLoopLimit = 11;

    /// A remote video: its address, its poster's address and the entry ("width", "height").
    VideoProviewViewController(QString url, QString imageURL, const foundation::Dict& data);
    /// A local video file with its poster, whose size stands for the video's.
    VideoProviewViewController(const QString& path, const QImage& image);
    ~VideoProviewViewController() override;

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    void play();
    void pause();
    void playButtonChangeStatus();
    void handleSlider();
    void playProgress();
    void playbackFinished();
    void dismissView();
    /// Minutes and seconds as "mm:ss" (two digits at least each).
    [[nodiscard]] static QString getTime(int minutes, int seconds);
    /// The video box for a video of w x h pixels on a W x H screen (4:3 without a size).
    [[nodiscard]] static QRectF videoBox(int w, int h, double W, double H);

    // --- State, for tests ------------------------------------------------------------------------
    [[nodiscard]] int totalMovieDuration() const { return totalMovieDuration_; }
    [[nodiscard]] bool isLongTime() const { return isLongTime_; }
    [[nodiscard]] const std::shared_ptr<av::MoviePlayerBackend>& player() const { return player_; }
    [[nodiscard]] const std::shared_ptr<ui::View>& bottomView() const { return bottomView_; }
    [[nodiscard]] const std::shared_ptr<ui::Button>& playButton() const { return playButton_; }
    [[nodiscard]] const std::shared_ptr<ui::Slider>& slider() const { return slider_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& labelTime() const { return labelTime_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& totallabelTime() const {
        return totallabelTime_;
    }
    [[nodiscard]] const std::shared_ptr<ui::Label>& tipsLabel() const { return tipsLabel_; }
    /// The buffered part, 0 to 1, and the bar's fill that shows it.
    [[nodiscard]] double progress() const { return progress_; }
    [[nodiscard]] const std::shared_ptr<ui::View>& bufferFill() const { return progressFill_; }
    [[nodiscard]] bool isTimerRunning() const { return progressUpdateTimer_.isActive(); }
    UI_CLASS_NAME(VideoProviewViewController)

  private:
    void readyToPlay();
    void loadedTimeRangesChanged();
    void setProgress(double value);

    QUrl url_;
    QString imageURL_;
    QImage image_;
    int width_ = 0;
    int height_ = 0;

    std::shared_ptr<av::MoviePlayerBackend> player_;
    std::shared_ptr<ui::ImageView> poster_;
    std::shared_ptr<ui::View> bottomView_;
    std::shared_ptr<ui::Button> playButton_;
    std::shared_ptr<ui::Label> labelTime_;
    std::shared_ptr<ui::Label> totallabelTime_;
    std::shared_ptr<ui::View> progressTrack_;
    std::shared_ptr<ui::View> progressFill_;
    std::shared_ptr<ui::Slider> slider_;
    std::shared_ptr<ui::Label> tipsLabel_;
    foundation::Timer progressUpdateTimer_;
    double progress_ = 0;
    int totalMovieDuration_ = 0;
    bool isLongTime_ = false;
    bool ready_ = false;
};

}  // namespace live
