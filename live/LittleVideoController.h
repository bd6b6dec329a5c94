#pragma once
// The short-video recorder, presented modally by a live event's page: the camera's picture, a
// round "按住拍" label to hold while recording (at most 10 s, shown by a shrinking bar), a slide
// off the label to cancel, the front and back camera, flash and torch, focus on a tap and zoom on
// a double tap. A kept clip is exported to an MP4 with its poster; the recorder then dismisses
// itself and posts "VideoMediaUoload" ({"image": [poster], "url": the MP4's path}).

#include "platform/av/MovieExport.h"
#include "platform/device/CameraSource.h"
#include "platform/foundation/Dict.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ViewController.h"

#include <QString>

#include <memory>

namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

namespace live {

class LittleVideoController : public ui::ViewController {
  public:
    /// The camera the recorder uses, as the capture device reports it.
    enum class Position { Back, Front };

    explicit LittleVideoController(const QString& liveID);
    ~LittleVideoController() override;

    /// The recording's file and the exported movie's, in the data folder's private temporary
    /// folder.
    [[nodiscard]] static QString outPutFilePath();
    [[nodiscard]] static QString compressedFilePath();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    [[nodiscard]] bool prefersStatusBarHidden() const override { return true; }

    void touchesBegan(const ui::Touches& touches) override;
    void touchesMoved(const ui::Touches& touches) override;
    void touchesEnded(const ui::Touches& touches) override;
    void touchesCancelled(const ui::Touches& touches) override;

    void closeView();
    void changeCamera();
    void changeFlashlight(ui::Button& sender);
    void singleTap(const QPointF& point);
    void doubleTap();

    /// Whether a point of the root view lies in the record target (the label as it stands).
    [[nodiscard]] bool isInBtnRect(const QPointF& point) const;
    /// Runs once a display refresh while recording: the bar shrinks by a 600th of the width.
    void refresh();

    [[nodiscard]] const QString& liveID() const { return liveID_; }
    [[nodiscard]] int status() const { return status_; }
    [[nodiscard]] bool canSave() const { return canSave_; }
    [[nodiscard]] bool isRecording() const { return output_.isRecording(); }
    [[nodiscard]] bool isExporting() const { return exporting_; }
    [[nodiscard]] bool hasCamera() const { return hasCamera_; }
    /// Recordings whose file work has ended (kept or dropped).
    [[nodiscard]] int finishedRecordings() const { return finishedRecordings_; }
    [[nodiscard]] double progressWidth() const { return progressWidth_; }
    [[nodiscard]] Position position() const { return position_; }
    [[nodiscard]] bool isTorchOn() const { return torchOn_; }
    [[nodiscard]] double zoomFactor() const { return zoomFactor_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& tapBtn() const { return tapBtn_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& cancelTip() const { return cancelTip_; }
    UI_CLASS_NAME(LittleVideoController)

  private:
    void initUI();
    void setupAVCaptureInfo();
    void isFitCondition(bool inside);
    void startAnimation();
    void stopAnimation();
    void startLink();
    void stopLink();
    void startRecord();
    void stopRecord();
    void recordComplete();
    void recordingFinished(const QString& path, const QString& error, bool keep);
    void pushToPlay(const QString& path);
    void dismiss(const foundation::Dict& payload);
    void showMsg(const QString& title, const QString& content);
    void showFrame(const QImage& frame);
    void setControlsHidden(bool hidden);

    QString liveID_;
    int status_ = 0;
    bool canSave_ = false;
    bool pressDown_ = false;
    bool exporting_ = false;
    bool hasCamera_ = false;
    int finishedRecordings_ = 0;
    bool flashOn_ = false;
    bool torchOn_ = false;
    Position position_ = Position::Back;
    double zoomFactor_ = 1;
    double progressWidth_ = 0;
    std::shared_ptr<bool> keepCurrent_;  // the kept mark of the recording under way
    device::CameraSource camera_;
    av::MovieFileOutput output_;
    std::unique_ptr<foundation::Timer> link_;
    std::shared_ptr<ui::View> videoView_;
    std::shared_ptr<ui::ImageView> preview_;
    std::shared_ptr<ui::Button> changeBtn_;
    std::shared_ptr<ui::Button> flashModelBtn_;
    std::shared_ptr<ui::Label> cancelTip_;
    std::shared_ptr<ui::Label> tapBtn_;
    std::shared_ptr<ui::View> progressView_;
    std::shared_ptr<ui::View> focusCircle_;
    std::shared_ptr<ui::AlertView> alert_;
};

}  // namespace live
