/*
 * Records a short clip while a finger is held on a label, exports it and hands the result on
 * through a notification. Camera frames go to the preview and to the recording output alike. A
 * hold runs through touchesBegan(), startAnimation(), startLink() and startRecord(); a release, a
 * cancelled touch or a bar that ran out ends in stopAnimation(). A flag shared with the
 * recording's callback decides whether the finished file is exported or deleted, so
 * recordComplete() must run before stopAnimation(). A successful export stops the camera,
 * dismisses the page and posts the poster and the file's path.
 */
#include "live/LittleVideoController.h"

#include "common/Guard.h"
#include "common/Helper.h"
#include "common/NotificationNames.h"
#include "common/Style.h"
#include "common/ViewFrame.h"
#include "live/LiveCreateStyle.h"
#include "platform/av/AudioSession.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

#include <QDir>
#include <QFile>

namespace live {

namespace {

using Page = LittleVideoController;

// Sets both the timer's period and the bar's step in refresh(). The two must agree, or the bar
// would not run out after kLongestClipSeconds.
constexpr double kRefreshesPerSecond = 60;
// The side of the hold label; half of it is the corner radius, which makes the outline a circle.
constexpr double kTargetSide = 150;
constexpr double kRecordingScale = 2;
constexpr double kBarHeight = 4;
// Only a condition in doubleTap(): 4 is above 1.5, so the double-tap zoom applies.
constexpr double kMostZoom = 4;
constexpr double kDoubleTapZoom = 1.5;
constexpr double kFocusSide = 100;
constexpr double kFocusSeconds = 0.5;
constexpr int kDeviceUnavailable = -11814;  // the capture platform's "device not available"

}  // namespace

LittleVideoController::LittleVideoController(const QString& liveID) : liveID_(liveID) {}

LittleVideoController::~LittleVideoController() = default;

// The name is fixed, so a new recording goes to the same path as the last one. That is why
// touchesBegan() must refuse a press while an export still reads the file.
QString LittleVideoController::outPutFilePath() {
    return QDir(foundation::Paths::temporaryDir()).filePath(QStringLiteral("outPut.mov"));
}

QString LittleVideoController::compressedFilePath() {
    return QDir(foundation::Paths::temporaryDir()).filePath(QStringLiteral("compressed.mp4"));
}

// The views come first: frames from the camera go straight to preview_, which initUI() makes.
void LittleVideoController::viewDidLoad() {
    initUI();
    setupAVCaptureInfo();
}

void LittleVideoController::viewWillAppear(bool animated) {
    if (ui::NavigationController* navigation = navigationController()) {
        navigation->setNavigationBarHidden(true, animated);
    }
}

void LittleVideoController::initUI() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    // The video area takes the top 0.75 W of the page, 281.25 points at a width of 375; the hold
    // label is centred in what is left below.
    const double V = 0.75 * W;
    view()->setBackgroundColor(Qt::black);

    // Starts 75 points left of the screen and ends at its right edge: at W = 375 it is 450 wide.
    // An x inside this view is therefore 75 more than the same x on the page.
    videoView_ = ui::make<ui::View>(QRectF(-75, 0, W + 75, V));
    videoView_->setClipsToBounds(true);
    videoView_->setAccessibilityIdentifier(QStringLiteral("recorder.video"));
    preview_ = ui::make<ui::ImageView>(videoView_->bounds());
    preview_->setContentMode(ui::ContentMode::ScaleAspectFill);
    videoView_->addSubview(preview_);
    view()->addSubview(videoView_);

    auto close = ui::make<ui::Button>(QRectF(W - 55, 10, 45, 45));
    close->setBackgroundColor(Qt::transparent);
    close->setImage(QStringLiteral("shortVideo_close"));
    close->setAccessibilityIdentifier(QStringLiteral("recorder.close"));
    close->addTarget(common::guard(this, [](Page& page, ui::Control&) { page.closeView(); }),
                     ui::Control::TouchUpInside);
    view()->addSubview(close);

    changeBtn_ = ui::make<ui::Button>(QRectF(10, 10, 45, 45));
    changeBtn_->setBackgroundColor(Qt::transparent);
    changeBtn_->setImage(QStringLiteral("shortVideo_photo"));
    changeBtn_->setAccessibilityIdentifier(QStringLiteral("recorder.camera"));
    changeBtn_->addTarget(
        common::guard(this, [](Page& page, ui::Control&) { page.changeCamera(); }),
        ui::Control::TouchUpInside);
    view()->addSubview(changeBtn_);

    flashModelBtn_ = ui::make<ui::Button>(QRectF((W - 45) / 2, 10, 45, 45));
    flashModelBtn_->setBackgroundColor(Qt::transparent);
    flashModelBtn_->setImage(QStringLiteral("shortVideo_flash"));
    flashModelBtn_->setImage(QStringLiteral("shortVideo_flash_on"), ui::Control::Selected);
    flashModelBtn_->setAccessibilityIdentifier(QStringLiteral("recorder.flash"));
    flashModelBtn_->addTarget(
        common::guard(this,
                      [](Page& page, ui::Control& sender) {
                          page.changeFlashlight(static_cast<ui::Button&>(sender));
                      }),
        ui::Control::TouchUpInside);
    view()->addSubview(flashModelBtn_);

    cancelTip_ = ui::make<ui::Label>(QRectF((W - 100) / 2, V - 40, 100, 21));
    cancelTip_->setFont(recordHintFont());
    cancelTip_->setBackgroundColor(Qt::transparent);
    cancelTip_->setTextAlignment(Qt::AlignCenter);
    cancelTip_->setAlpha(0);
    cancelTip_->setAccessibilityIdentifier(QStringLiteral("recorder.tip"));
    view()->addSubview(cancelTip_);

    // A plain label with no target: the controller's own touch methods follow the press, so a
    // release on the label can be told from one outside it. On 375 by 667 its y is 281.25 + (667 -
    // 281.25 - 150) / 2 = 399.125.
    tapBtn_ = ui::make<ui::Label>(
        QRectF((W - kTargetSide) / 2, V + (H - V - kTargetSide) / 2, kTargetSide, kTargetSide));
    tapBtn_->setText(QStringLiteral("按住拍"));
    tapBtn_->setTextAlignment(Qt::AlignCenter);
    tapBtn_->setFont(recordLabelFont());
    tapBtn_->setTextColor(common::kAccentOrange);
    tapBtn_->layer().borderColor = common::kAccentOrange;
    tapBtn_->layer().borderWidth = 1;
    tapBtn_->layer().cornerRadius = kTargetSide / 2;
    tapBtn_->setAccessibilityIdentifier(QStringLiteral("recorder.hold"));
    view()->addSubview(tapBtn_);

    progressWidth_ = W;
    progressView_ = ui::make<ui::View>(QRectF(0, V, W, kBarHeight));
    progressView_->setBackgroundColor(common::kAccentOrange);
    progressView_->setAlpha(0);
    progressView_->setAccessibilityIdentifier(QStringLiteral("recorder.bar"));
    view()->addSubview(progressView_);
    view()->bringSubviewToFront(progressView_.get());

    // A single tap focuses once a double tap has failed; a double tap zooms.
    auto doubleTap = std::make_shared<ui::TapGestureRecognizer>(
        common::guard(this, [](Page& page, ui::GestureRecognizer&) { page.doubleTap(); }));
    doubleTap->numberOfTapsRequired = 2;
    auto singleTap = std::make_shared<ui::TapGestureRecognizer>(
        common::guard(this, [](Page& page, ui::GestureRecognizer& recognizer) {
            // Taken in the coordinates of videoView_, as the focus circle is its subview; page
            // coordinates would be off by the 75-point overhang.
            page.singleTap(recognizer.locationInView(page.videoView_.get()));
        }));
    singleTap->requireGestureRecognizerToFail(doubleTap);
    videoView_->addGestureRecognizer(singleTap);
    videoView_->addGestureRecognizer(doubleTap);
}

void LittleVideoController::setupAVCaptureInfo() {
    // The result is kept because recording, the camera switch, the flash and the zoom each check
    // it later.
    hasCamera_ = camera_.start(
        common::guard(this, [](Page& page, const QImage& frame) { page.showFrame(frame); }));
    if (!hasCamera_) {
        // No camera on this machine (or its file cannot be read): said at once; a press then
        // records and sends nothing.
        foundation::logLine(QStringLiteral("---- 取得摄像头设备时出错 ------ %1")
                                .arg(QStringLiteral("Error Domain=AVFoundationErrorDomain "
                                                    "Code=%1 \"Cannot Open Camera\"")
                                         .arg(kDeviceUnavailable)));
        showMsg(QStringLiteral("出错了"), QStringLiteral("取得摄像头设备时出错"));
        return;
    }
    foundation::logLine(QStringLiteral("授权摄像头使用成功"));
}

void LittleVideoController::showFrame(const QImage& frame) {
    // The front camera shows its picture mirrored, as a mirror would.
    const QImage shown = position_ == Position::Front ? frame.mirrored(true, false) : frame;
    preview_->setImage(shown);
    // The output gets the picture as shown, so a clip from the front camera is mirrored too.
    // Frames are handed over whether or not a hold is in progress.
    output_.appendFrame(shown);
}

void LittleVideoController::showMsg(const QString& title, const QString& content) {
    alert_ = ui::make<ui::AlertView>(title, content, std::weak_ptr<ui::AlertViewDelegate>(),
                                     QStringLiteral("确定"));
    alert_->show();
}

// Covers the camera and flash buttons only; the close button stays in sight during a hold.
void LittleVideoController::setControlsHidden(bool hidden) {
    changeBtn_->setHidden(hidden);
    flashModelBtn_->setHidden(hidden);
}

// --- Hold, slide, release ------------------------------------------------------------------------

bool LittleVideoController::isInBtnRect(const QPointF& point) const {
    // The point must be in the coordinates of view(), as frame() is. The test is on the rectangle,
    // so the corners outside the drawn circle count as inside. The left and top edges are
    // excluded, the right and bottom ones included.
    const QRectF target = tapBtn_->frame();
    return target.left() < point.x() && point.x() <= target.right() && target.top() < point.y() &&
           point.y() <= target.bottom();
}

// Changes only the hint. Sliding off the label cancels nothing yet, since the position at release
// decides, and a finger that slides back gets the first hint again.
void LittleVideoController::isFitCondition(bool inside) {
    if (inside) {
        cancelTip_->setText(QStringLiteral("↑上移取消"));
        cancelTip_->setBackgroundColor(Qt::transparent);
        cancelTip_->setTextColor(common::kAccentOrange);
    } else {
        cancelTip_->setText(QStringLiteral("松手取消录制"));
        cancelTip_->setBackgroundColor(kWarningRed);
        cancelTip_->setTextColor(Qt::white);
    }
}

void LittleVideoController::touchesBegan(const ui::Touches& touches) {
    if (touches.empty()) return;
    const QPointF point = touches.front()->locationIn(view().get());
    if (!isInBtnRect(point)) return;
    // One clip at a time: a press while the last one is exported does nothing.
    if (exporting_) return;
    // Set before startAnimation(), whose completion starts the recording only if the press is
    // still held.
    pressDown_ = true;
    isFitCondition(true);
    startAnimation();
    setControlsHidden(true);
}

void LittleVideoController::touchesMoved(const ui::Touches& touches) {
    if (touches.empty() || !pressDown_) return;
    isFitCondition(isInBtnRect(touches.front()->locationIn(view().get())));
}

void LittleVideoController::touchesEnded(const ui::Touches& touches) {
    if (touches.empty() || !pressDown_) return;
    pressDown_ = false;
    const QPointF point = touches.front()->locationIn(view().get());
    // The bar starts at W and shrinks, so a clip is long enough once the bar is below its share of
    // W. If kShortestClipShare were 0.2, a 375-point bar would have to be under 300.
    const double W = ui::Screen::main().width();
    // Only a release while recording keeps the clip: one in the closing animation of a bar that
    // ran out marks nothing for the next clip.
    if (status_ == 1 && link_ && isInBtnRect(point) &&
        progressWidth_ < (1 - kShortestClipShare) * W) {
        // Must come before stopAnimation(), which ends the recording: the finish callback reads
        // the flag set here, and an unset flag deletes the file.
        recordComplete();
    }
    stopAnimation();
    setControlsHidden(false);
}

void LittleVideoController::touchesCancelled(const ui::Touches&) {
    // A touch the system takes away cancels the clip, as a release outside the label does.
    if (!pressDown_) return;
    // recordComplete() is not called on this path, so the flag stays false.
    pressDown_ = false;
    stopAnimation();
    setControlsHidden(false);
}

void LittleVideoController::startAnimation() {
    // status_ is 0 at rest and 1 during a hold. Leaving here at 1 keeps a second touch from
    // starting another hold.
    if (status_ != 0) return;
    status_ = 1;
    canSave_ = false;
    ui::Animation::animate(
        kRecordAnimation,
        [this] {
            cancelTip_->setAlpha(1);
            progressView_->setAlpha(1);
            tapBtn_->setAlpha(0);
            tapBtn_->setTransform(QTransform::fromScale(kRecordingScale, kRecordingScale));
        },
        common::guard(this, [](Page& page, bool) {
            // A press released before the opening ended starts nothing.
            if (page.status_ != 1 || !page.pressDown_) return;
            // Two quick presses can leave two completions that both pass the test above. Dropping
            // the timer first keeps a single one shrinking the bar.
            page.stopLink();
            page.startLink();
        }));
}

void LittleVideoController::stopAnimation() {
    // Makes a second call harmless: when the bar runs out, refresh() ends the hold while the
    // finger is still down, and the later touchesEnded() stops here.
    if (status_ != 1) return;
    status_ = 0;
    stopLink();
    stopRecord();
    ui::Animation::animate(
        kRecordAnimation,
        [this] {
            cancelTip_->setAlpha(0);
            progressView_->setAlpha(0);
            tapBtn_->setAlpha(1);
            tapBtn_->setTransform(QTransform());
        },
        common::guard(this, [](Page& page, bool) {
            // A new hold may have begun during the closing animation; resetting the bar then would
            // disturb the one already in use.
            if (page.status_ != 0) return;
            const double W = ui::Screen::main().width();
            page.progressWidth_ = W;
            common::setLeft(*page.progressView_, 0);
            common::setWidth(*page.progressView_, W);
        }));
}

void LittleVideoController::startLink() {
    // Set again here because the closing animation skips its reset when a new hold has already
    // begun.
    progressWidth_ = ui::Screen::main().width();
    link_ = foundation::Timer::scheduled(1 / kRefreshesPerSecond, true,
                                         common::guard(this, [](Page& page) { page.refresh(); }));
    startRecord();
}

void LittleVideoController::stopLink() {
    link_.reset();
}

void LittleVideoController::refresh() {
    const double W = ui::Screen::main().width();
    // The tick after the bar reached zero ends the clip as a kept one. recordComplete() goes
    // first, for the same reason as in touchesEnded().
    if (progressWidth_ <= 0) {
        progressWidth_ = 0;
        recordComplete();
        stopAnimation();
        setControlsHidden(false);
        return;
    }
    // One tick's share of the full width. If kLongestClipSeconds were 10, a 375-point bar would
    // lose 0.625 per tick and be gone after 600 ticks.
    progressWidth_ -= W / kLongestClipSeconds / kRefreshesPerSecond;
    // The last step can take progressWidth_ below zero, and a view's width must not be negative.
    const double width = std::max(0.0, progressWidth_);
    // The bar shrinks towards its middle.
    common::setLeft(*progressView_, (W - width) / 2);
    // With W = 375 and a width of 300, the left edge is at 37.5 and as much is free on the right.
    common::setWidth(*progressView_, width);
}

void LittleVideoController::startRecord() {
    // Each recording gets a flag of its own, shared with its callback. A clip that finishes after
    // the next hold began still reads its own decision, not the newer one.
    keepCurrent_ = std::make_shared<bool>(false);
    if (!hasCamera_) return;  // nothing to record: no file, nothing exported
    output_.startRecording(
        outPutFilePath(), common::guard(this, [keep = keepCurrent_](Page& page, const QString& path,
                                                                    const QString& error) {
            page.recordingFinished(path, error, *keep);
        }));
    foundation::logLine(QStringLiteral("---- 开始录制 ----"));
}

void LittleVideoController::stopRecord() {
    output_.stopRecording();
}

// Only marks the clip; the recording itself is ended by stopAnimation(). The pointer is null until
// the first startRecord().
void LittleVideoController::recordComplete() {
    canSave_ = true;
    if (keepCurrent_) *keepCurrent_ = true;
}

void LittleVideoController::recordingFinished(const QString& path, const QString& error,
                                              bool keep) {
    // Counts each finished recording, whether it was kept, cancelled or failed.
    ++finishedRecordings_;
    if (!keep) {
        // A cancelled clip is never exported; its file goes.
        if (!path.isEmpty()) QFile::remove(path);
        return;
    }
    canSave_ = false;
    // For a kept clip an empty path means that the recording failed, and error carries the reason
    // for the log.
    if (path.isEmpty()) {
        foundation::logLine(QStringLiteral("error:%1").arg(error));
        showMsg(QStringLiteral("出错了"), QStringLiteral("录制视频保存地址出错"));
        return;
    }
    pushToPlay(path);
}

void LittleVideoController::pushToPlay(const QString& path) {
    exporting_ = true;
    // With the microphone allowed the clip is cut to a landscape 4:3 frame; without, it is
    // exported as recorded.
    const bool crop = common::Helper::canRecord();
    av::exportMovie(
        path, compressedFilePath(), crop, kPosterSeconds, weak_from_this(),
        common::guard(this, [crop](LittleVideoController& self, const av::ExportResult& result) {
            // Cleared before the result is looked at, so that a failed export also lets the user
            // press again.
            self.exporting_ = false;
            if (!result.error.isEmpty()) {
                foundation::logLine(QStringLiteral("Export failed: %1").arg(result.error));
                return;
            }
            foundation::logLine(QStringLiteral("转换成功"));
            // The audio session is released here only when the microphone was allowed, the same
            // condition that chose the crop.
            if (crop) av::AudioSession::setActive(false);
            // The list holds one poster, or nothing when the export gave none; the clip is handed
            // on in both cases.
            foundation::Array images;
            if (!result.poster.isNull()) images.append(result.poster);
            self.dismiss(foundation::Dict{{QStringLiteral("image"), images},
                                          {QStringLiteral("url"), result.path}});
        }));
}

void LittleVideoController::dismiss(const foundation::Dict& payload) {
    camera_.stop();
    // The notification is posted after the page has gone. The payload is copied into the
    // completion, which therefore does not need the controller.
    dismissViewController(true, [payload] {
        foundation::NotificationCenter::defaultCenter().post(
            common::notifications::kVideoMediaUoload, payload);
    });
}

// Leaves without posting a clip, so the page that opened the recorder hears nothing from this
// path.
void LittleVideoController::closeView() {
    camera_.stop();
    dismissViewController(true, [] { av::AudioSession::setActive(false); });
}

// --- Camera controls -----------------------------------------------------------------------------

void LittleVideoController::changeCamera() {
    if (!hasCamera_) {
        foundation::logLine(
            QStringLiteral("切换前/后摄像头失败, error = %1").arg(QStringLiteral("no camera")));
        return;
    }
    // Only the position changes and the camera keeps running: showFrame() reads it for the next
    // frame and mirrors the picture or leaves it.
    position_ = position_ == Position::Back ? Position::Front : Position::Back;
}

void LittleVideoController::changeFlashlight(ui::Button& sender) {
    if (!hasCamera_) {
        foundation::logLine(QStringLiteral("不能切换闪光模式"));
        return;
    }
    // The torch flag follows the flash flag, and the button's selected look is flipped in the same
    // call, so the three change together.
    flashOn_ = !flashOn_;
    torchOn_ = flashOn_;
    foundation::logLine(QStringLiteral("现在的闪光模式是AVCaptureFlashModeOn么?是你就扣1, %1")
                            .arg(flashOn_ ? 1 : 0));
    sender.setSelected(!sender.isSelected());
}

void LittleVideoController::singleTap(const QPointF& point) {
    foundation::logLine(QStringLiteral("单击"));
    if (!focusCircle_) {
        focusCircle_ = ui::make<ui::View>(QRectF(0, 0, kFocusSide, kFocusSide));
        focusCircle_->layer().borderWidth = 2;
        focusCircle_->layer().borderColor = common::kAccentOrange;
        focusCircle_->layer().cornerRadius = kFocusSide / 2;
        focusCircle_->setClipsToBounds(true);
        // Otherwise the circle, which lies over the video, could take the next tap meant for
        // videoView_.
        focusCircle_->setUserInteractionEnabled(false);
        videoView_->addSubview(focusCircle_);
    }
    // The circle is made once and used again. A tap during the last animation must stop it and
    // restore size and opacity, or the new one would start from a half-shrunk, faded circle.
    ui::Animation::removeAll(focusCircle_.get());
    focusCircle_->setTransform(QTransform());
    focusCircle_->setCenter(point);
    focusCircle_->setAlpha(1);
    // The animation holds the circle by its own pointer and does not reach through the page. The
    // circle shrinks from 100 to 50 points while it fades.
    const auto circle = focusCircle_;
    ui::Animation::animate(kFocusSeconds, [circle] {
        circle->setTransform(QTransform::fromScale(0.5, 0.5));
        circle->setAlpha(0);
    });
    if (hasCamera_) foundation::logLine(QStringLiteral("聚焦模式修改为%1").arg(2));
}

void LittleVideoController::doubleTap() {
    foundation::logLine(QStringLiteral("双击"));
    if (!hasCamera_) return;
    // Switches between two values: 1 becomes 1.5, and 1.5 goes back to 1. The factor scales the
    // preview view alone; showFrame() passes frames to the output unscaled.
    zoomFactor_ = (zoomFactor_ == 1 && kMostZoom > kDoubleTapZoom) ? kDoubleTapZoom : 1.0;
    const auto preview = preview_;
    const double zoom = zoomFactor_;
    ui::Animation::animate(common::kFadeDuration, [preview, zoom] {
        preview->setTransform(QTransform::fromScale(zoom, zoom));
    });
}

}  // namespace live
