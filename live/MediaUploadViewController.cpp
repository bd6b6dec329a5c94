/*
 * Composes one entry for a live event as text, photos, a video or a voice recording, and sends it.
 * The mode given at construction picks which parts `viewDidLoad` builds and which checks and
 * request the sending uses. "发送" goes through `submit`, which checks the entry, to `upload`, which
 * gathers the bytes, gives them a request id and handles the answer. In voice mode the recorder,
 * the player and the upload share one file, so each is stopped before the next step touches it.
 * Alerts about a running recording come back through `didDismissWithButtonIndex`, which ends the
 * recording and then repeats the send or the close.
 */
#include "live/MediaUploadViewController.h"

#include "common/ApiRequest.h"
#include "common/Guard.h"
#include "common/Helper.h"
#include "common/NotificationNames.h"
#include "common/Toast.h"
#include "components/PhotoBrowerViewController.h"
#include "live/LiveRequests.h"
#include "live/LiveStyle.h"
#include "live/VideoProviewViewController.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/KeyboardManager.h"
#include "platform/ui/Screen.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextBoundaryFinder>
#include <QUuid>

#include <cmath>
#include <utility>

namespace live {

namespace {

using Page = MediaUploadViewController;

using Mode = MediaUploadViewController::Mode;
const QString kUploading = QStringLiteral("努力上传中");
const QString kSendingFailed = QStringLiteral("发送失败，请重新发送");
const QString kMicrophoneMessage =
    QStringLiteral("app需要访问您的麦克风。\n请启用麦克风-设置/隐私/麦克风");
constexpr int kJpegQuality = 50;  // 0.5
// These tags tell `didDismissWithButtonIndex` which question was answered. They differ from 0, the
// tag of the alerts that only inform and need no follow-up.
constexpr int kUploadWhileRecordingTag = 1;
constexpr int kCloseWhileRecordingTag = 2;

// Local time to the second, used for the names of uploaded files. The content hash in `upload`
// leaves names out, so a later resend under new names still counts as the same entry.
QString timeStamp() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
}

// Encodes in memory, with no temporary file. A null image cannot be saved, so it gives an empty
// array.
QByteArray jpeg(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", kJpegQuality);
    return bytes;
}

}  // namespace

const QString MediaUploadViewController::kPlaceholder = QStringLiteral("这一刻的想法...");

// `text` is kept as the path of the movie, which the preview opens and `upload` reads; it is not
// the text of the entry. In video mode the first image of `imageArray` is the cover, in photo mode
// the images are the photos to send.
MediaUploadViewController::MediaUploadViewController(Mode mode, std::vector<QImage> imageArray,
                                                     QString text, QString liveID)
    : mode_(mode),
      liveID_(std::move(liveID)),
      videoURL_(std::move(text)),
      imagesArray_(std::move(imageArray)) {}

MediaUploadViewController::~MediaUploadViewController() = default;

// Pads each part below 10 with one zero: (1, 5, 30) gives "01:05:30". Parts above 9 are written as
// they are, so hours past 99 just make the text longer.
QString MediaUploadViewController::getTime(int hours, int minutes, int seconds) {
    const auto part = [](int value) {
        return value > 9 ? QString::number(value) : QStringLiteral("0%1").arg(value);
    };
    return QStringLiteral("%1:%2:%3").arg(part(hours), part(minutes), part(seconds));
}

// --- Building ------------------------------------------------------------------------------------

void MediaUploadViewController::viewDidLoad() {
    // `shared_from_this` needs a page that a shared_ptr already owns, so this set-up cannot move
    // into the constructor.
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    const auto page = std::static_pointer_cast<MediaUploadViewController>(shared_from_this());
    view()->setBackgroundColor(kPaperBackground);
    buildTopBar(W);

    // The voice panel ends 20 above the black recorder area that `buildAudio` places. On a 320
    // wide screen that is 64 + 150 = 214 against 234, on others 64 + 200 = 264 against 284. Change
    // the heights here and the `top` there together.
    const bool narrow = W == 320;
    double panelHeight = 250;
    double textHeight = 130;
    if (mode_ == Mode::Text) {
        panelHeight = 200;
        textHeight = 200;
    } else if (mode_ == Mode::Audio) {
        panelHeight = narrow ? 150 : 200;
        textHeight = narrow ? 150 : 130;
    }
    bgView_ = ui::make<ui::View>(QRectF(0, 64, W, panelHeight));
    bgView_->setBackgroundColor(Qt::white);
    view()->addSubview(bgView_);

    contentText_ = ui::make<ui::TextView>(QRectF(10, 0, W - 20, textHeight));
    contentText_->setBackgroundColor(Qt::transparent);
    contentText_->setFont(common::subtitleFont());
    // The pointer shares ownership with `page` but points at the delegate part of this object; the
    // other delegates of the page are passed the same way.
    contentText_->setDelegate(std::shared_ptr<ui::TextViewDelegate>(page, this));
    contentText_->setAccessibilityIdentifier(QStringLiteral("upload.text"));
    bgView_->addSubview(contentText_);
    textViewPlaceHolder_ = ui::make<ui::Label>(QRectF(7, 3, 200, 30));
    textViewPlaceHolder_->setText(kPlaceholder);
    textViewPlaceHolder_->setTextColor(kFaintText);
    textViewPlaceHolder_->setFont(common::subtitleFont());
    textViewPlaceHolder_->setBackgroundColor(Qt::transparent);
    textViewPlaceHolder_->setUserInteractionEnabled(false);
    contentText_->addSubview(textViewPlaceHolder_);

    // These builders come after `bgView_` because the photo strip and the video tile are added to
    // it. A video without a cover gets no tile, and so no preview, but its movie is still sent.
    if (mode_ == Mode::Photo) buildPhotoStrip(W);
    if (mode_ == Mode::Video && !imagesArray_.empty()) buildVideoTile(W);
    if (mode_ == Mode::Audio) buildAudio(W, H);

    // The bar starts with its top at the lower edge of the screen, so it is out of sight at first.
    inputBar_ = ui::make<components::YFInputBar>(QRectF(0, H, W, 44),
                                                 components::YFInputBar::AccessoryForm{});
    inputBar_->setBackgroundColor(kListBackground);
    inputBar_->setDelegate(std::shared_ptr<components::YFInputBarDelegate>(page, this));
    inputBar_->setClearInputWhenSend(true);
    inputBar_->setResignFirstResponderWhenSend(true);
    view()->addSubview(inputBar_);
    // The emoji view is not added to the page. It is handed to the text field as its input view
    // when the user switches keyboards.
    emojiView_ = ui::make<components::ISEmojiView>(QRectF(0, 0, W, 216));
    emojiView_->setDelegate(std::shared_ptr<components::ISEmojiViewDelegate>(page, this));

    // The page is not in a window yet: the field becomes first responder as the page shows.
    typingPending_ = mode_ == Mode::Text;
}

void MediaUploadViewController::buildTopBar(double W) {
    auto bar = ui::make<ui::View>(QRectF(0, 0, W, 64));
    bar->setBackgroundColor(kPaperBackground);
    view()->addSubview(bar);
    // Gives both top buttons one look. They are added to the page view, over the bar, so their
    // frames are in page coordinates.
    const auto button = [this](const QRectF& frame, const QString& title, const QColor& colour,
                               const QString& id, std::function<void()> action) {
        auto b = ui::make<ui::Button>(frame);
        b->setTitle(title);
        b->titleLabel()->setFont(common::bodyFont());
        b->setTitleColor(Qt::white);
        b->setBackgroundColor(colour);
        b->layer().cornerRadius = 5;
        b->setClipsToBounds(true);
        b->setAccessibilityIdentifier(id);
        b->addTarget([action = std::move(action)](ui::Control&) { action(); },
                     ui::Control::TouchUpInside);
        view()->addSubview(b);
    };
    button(QRectF(10, 27, 60, 30), QStringLiteral("取消"), kCancelButton,
           QStringLiteral("upload.cancel"),
           common::guard(this, [](Page& page) { page.closeView(); }));
    button(QRectF(W - 70, 27, 60, 30), QStringLiteral("发送"), kSendButton,
           QStringLiteral("upload.send"), common::guard(this, [](Page& page) { page.submit(); }));
}

// The add button must go in first: it shifts the photos by one, so strip item i is `imagesArray_[i
// - 1]`. `removePhoto` and `unitCellTouched_show` count on that.
void MediaUploadViewController::buildPhotoStrip(double W) {
    const auto page = std::static_pointer_cast<MediaUploadViewController>(shared_from_this());
    unitView_ = ui::make<components::UnitView>(QRectF(5, 140, W - 10, 100),
                                               components::UnitView::Sizing::Quarters);
    unitView_->setDelegate(std::shared_ptr<components::UnitViewDelegate>(page, this));
    unitView_->setAccessibilityIdentifier(QStringLiteral("upload.photos"));
    bgView_->addSubview(unitView_);
    // Item 0 is the add button; the photos follow in the order of `imagesArray`.
    unitView_->addNewUnit(ui::namedImage(QStringLiteral("zov_live_photoadd")), QString(),
                          components::UnitView::Item::AddButton);
    for (const QImage& photo : imagesArray_) unitView_->addNewUnit(photo, QString());
}

void MediaUploadViewController::buildVideoTile(double W) {
    // A quarter of the width after 35 for margins and gaps: a 375 wide screen gives 85.
    const double side = (W - 35) / 4;
    auto tile = ui::make<ui::ImageView>(QRectF(5, 140, side, side));
    tile->setImage(imagesArray_.front());
    tile->setContentMode(ui::ContentMode::ScaleAspectFill);
    tile->setClipsToBounds(true);
    // The button that opens the preview lies inside this image view, so the view has to take part
    // in touches.
    tile->setUserInteractionEnabled(true);
    auto mark = ui::make<ui::ImageView>(QRectF(0, 0, side, side));
    mark->setImageNamed(QStringLiteral("zov_live_vedioadd"));
    tile->addSubview(mark);
    auto button = ui::make<ui::Button>(QRectF(0, 0, side, side));
    button->setAccessibilityIdentifier(QStringLiteral("upload.video"));
    button->addTarget(common::guard(this, [](Page& page, ui::Control&) { page.showMovie(); }),
                      ui::Control::TouchUpInside);
    tile->addSubview(button);
    bgView_->addSubview(tile);
}

// `initPlayer` comes first so that the file path and the recorder exist before the record button
// can be tapped. The microphone permission is asked for once here, and `startRecond` goes by the
// stored answer.
void MediaUploadViewController::buildAudio(double W, double H) {
    initPlayer();
    isOpenVoice_ = common::Helper::canRecord();
    const bool narrow = W == 320;
    const double top = narrow ? 234 : 284;
    auto area = ui::make<ui::View>(QRectF(0, top, W, H - top));
    area->setBackgroundColor(Qt::black);
    view()->addSubview(area);
    // A 320 by 480 screen leaves out the background picture. Elsewhere its height keeps the 750 to
    // 201 shape: 100.5 at a width of 375.
    if (!narrow || H != 480) {
        auto background = ui::make<ui::ImageView>(QRectF(0, 0, W, W * 201 / 750));
        background->setImageNamed(QStringLiteral("zov_voicerecordingbackground"));
        background->setBackgroundColor(Qt::transparent);
        area->addSubview(background);
    }
    // Both positions are measured from the bottom of the screen. At a width of 375 the label ends
    // at H - 188, 30 above the record button; at 320 it ends at H - 168, 10 above it. Other widths
    // move both up by 30.
    double labelY = H - 258;
    double recordY = H - 158;
    if (narrow) {
        labelY = H - 238;
    } else if (W != 375) {
        labelY = H - 288;
        recordY = H - 188;
    }
    timeLabel_ = ui::make<ui::Label>(QRectF(0, labelY, W, 70));
    timeLabel_->setText(getTime(0, 0, 0));
    timeLabel_->setTextColor(Qt::white);
    timeLabel_->setFont(recorderClockFont());
    timeLabel_->setTextAlignment(Qt::AlignHCenter);
    timeLabel_->setBackgroundColor(Qt::transparent);
    timeLabel_->setAccessibilityIdentifier(QStringLiteral("upload.time"));
    view()->addSubview(timeLabel_);

    const double R = (W - 108) / 2;
    recordButton_ = ui::make<ui::Button>(QRectF(R, recordY, 108, 108));
    recordButton_->setImage(QStringLiteral("zov_live_tapestart"));
    recordButton_->setAccessibilityIdentifier(QStringLiteral("upload.record"));
    recordButton_->addTarget(
        common::guard(this, [](Page& page, ui::Control&) { page.startRecond(); }),
        ui::Control::TouchUpInside);
    view()->addSubview(recordButton_);
    // Centres the play button in the space to the right of the record button. At W = 375, R is
    // 133.5 and the record button ends at 241.5; of the 133.5 left, 58 is the button, so x is
    // 241.5 + 37.75 = 279.25.
    playButton_ =
        ui::make<ui::Button>(QRectF(R + 108 + (W - R - 108 - 58) / 2, recordY + 30, 58, 58));
    playButton_->setImage(QStringLiteral("zov_luyin_begin"));
    // Nothing can be played yet. The button appears when a recording is stopped.
    playButton_->setHidden(true);
    playButton_->setAccessibilityIdentifier(QStringLiteral("upload.play"));
    playButton_->addTarget(common::guard(this, [](Page& page, ui::Control&) { page.playAudio(); }),
                           ui::Control::TouchUpInside);
    view()->addSubview(playButton_);
}

// Every voice page uses the same file name in the documents directory. The path has to be set
// before `removeRecording`, which does nothing to the disk while it is empty, and the old file
// goes before the recorder is made for that path.
void MediaUploadViewController::initPlayer() {
    const QString documents = foundation::Paths::documentsDir();
    QDir().mkpath(documents);
    filePath_ = QDir(documents).filePath(QStringLiteral("record.mp3"));
    // A recording left by an earlier page is never this page's to send.
    removeRecording();
    audioRecorder_ =
        std::make_unique<av::AudioRecorder>(filePath_, kMaxRecordSeconds, kMaxRecordBytes);
    audioRecorder_->onError = common::guard(
        this, [](Page& page, const QString& message) { page.showRecorderError(message); });
    audioRecorder_->onStop = common::guard(this, [](Page& page) {
        // A limit ended the recording: the file holds what was written up to it.
        const double seconds = page.audioRecorder_->recordedSeconds();
        // The length is rounded for the server while the flag looks at the exact value: 0.3
        // seconds gives a length of 0 but still counts as a recording.
        page.recordedDuration_ = static_cast<int>(std::lround(seconds));
        page.recordedAudio_ = seconds > 0;
    });
}

// The keyboard manager is shared by the whole app. It is switched off while this page shows, and
// `viewWillDisappear` switches it on again; without that pair other pages would lose it.
void MediaUploadViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    ui::KeyboardManager::shared().setEnabled(false);
    ui::KeyboardManager::shared().setEnableAutoToolbar(false);
}

void MediaUploadViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    // The flag is read and cleared in one step, so the keyboard opens by itself on the first
    // appearance and not again when a page presented over this one closes.
    if (std::exchange(typingPending_, false)) contentText_->becomeFirstResponder();
}

void MediaUploadViewController::viewWillDisappear(bool animated) {
    ui::KeyboardManager::shared().setEnabled(true);
    ui::KeyboardManager::shared().setEnableAutoToolbar(true);
    if (mode_ == Mode::Audio) cancelTimer();
    ui::ViewController::viewWillDisappear(animated);
}

// --- Text and emoji ------------------------------------------------------------------------------

void MediaUploadViewController::refreshPlaceholder() {
    // The placeholder is a label inside the text field that is emptied rather than hidden, so code
    // that sets the text itself has to update the label too.
    textViewPlaceHolder_->setText(contentText_->text().isEmpty() ? kPlaceholder : QString());
}

void MediaUploadViewController::didChange(ui::TextView&) {
    refreshPlaceholder();
}

// The bar's own text is ignored, since the entry lives in `contentText_`. The send button here
// just puts the keyboard away; the close button switches between the emoji view and the normal
// keyboard.
void MediaUploadViewController::sendBtnPress(components::YFInputBar&, ui::Button& button,
                                             const QString&) {
    if (button.tag() == components::YFInputBar::kSendButtonTag) {
        contentText_->resignFirstResponder();
    } else if (button.tag() == components::YFInputBar::kCloseButtonTag) {
        const bool emoji = contentText_->inputView() != nullptr;
        contentText_->setInputView(emoji ? nullptr : std::shared_ptr<ui::View>(emojiView_));
        // Focus is given up and taken back so that the field comes up again with the input view
        // that was just set.
        contentText_->resignFirstResponder();
        contentText_->becomeFirstResponder();
    }
}

void MediaUploadViewController::didSelectEmoji(components::ISEmojiView&, const QString& emoji) {
    // The emoji goes to the end of the text, wherever the cursor is.
    contentText_->setText(contentText_->text() + emoji);
    textViewPlaceHolder_->setText(QString());
}

void MediaUploadViewController::didPressDeleteButton(components::ISEmojiView&, ui::Button&) {
    const QString text = contentText_->text();
    if (text.isEmpty()) {
        textViewPlaceHolder_->setText(kPlaceholder);
        return;
    }
    // A whole emoji (one grapheme) goes at once.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    // Positions count UTF-16 units. For "ab👍", 4 units long, the previous boundary is 2, which
    // leaves "ab"; cutting a single unit would leave half a surrogate pair. The lower bound of 0
    // covers the -1 the finder gives when it has no earlier boundary.
    const qsizetype cut = finder.toPreviousBoundary();
    contentText_->setText(text.left(std::max<qsizetype>(0, cut)));
}

void MediaUploadViewController::didSendButton(components::ISEmojiView&, ui::Button&) {
    // The emoji view stays the input view, so if `submit` turns the entry down, the field opens
    // with it again.
    contentText_->setInputView(emojiView_);
    submit();
}

// --- Photos --------------------------------------------------------------------------------------

void MediaUploadViewController::addPhoto() {
    contentText_->resignFirstResponder();
    const auto page = std::static_pointer_cast<MediaUploadViewController>(shared_from_this());
    // The order of the two choices matters: `clickedButtonAtIndex` takes 0 as the camera and 1 as
    // the album.
    sheet_ = ui::make<ui::ActionSheet>(
        QStringLiteral("照片选择"), std::shared_ptr<ui::ActionSheetDelegate>(page, this),
        QStringLiteral("取消"), QString(),
        std::vector<QString>{QStringLiteral("拍照"), QStringLiteral("从手机相册选取")});
    sheet_->show();
}

void MediaUploadViewController::clickedButtonAtIndex(ui::ActionSheet&, int index) {
    using Source = device::ImagePickerController::SourceType;
    // Any other index, such as that of the cancel button, opens nothing.
    if (index != 0 && index != 1) return;
    // The album adds up to four photos in all; the camera always adds one.
    if (index == 1 && static_cast<int>(imagesArray_.size()) >= kMaxPhotos) return;
    const Source source = index == 0 ? Source::Camera : Source::PhotoLibrary;
    if (!device::ImagePickerController::isSourceTypeAvailable(source)) {
        common::Toast::showText(QStringLiteral("无法使用相机"));
        return;
    }
    const auto page = std::static_pointer_cast<MediaUploadViewController>(shared_from_this());
    picker_ = std::make_shared<device::ImagePickerController>(source);
    picker_->setDelegate(std::shared_ptr<device::ImagePickerControllerDelegate>(page, this));
    picker_->setVideoQuality(device::ImagePickerController::VideoQuality::Medium);
    presentViewController(picker_, true);
}

// The picker closes whether or not it brought an image. A photo is added to the array and to the
// strip together, since the index rules of this page need both in the same order; outside photo
// mode there is no strip.
void MediaUploadViewController::didFinishPickingMedia(device::ImagePickerController&,
                                                      const device::PickedMedia& media) {
    dismissViewController(true);
    if (media.originalImage.isNull()) return;
    imagesArray_.push_back(media.originalImage);
    if (unitView_) unitView_->addNewUnit(media.originalImage, QString());
}

void MediaUploadViewController::didCancel(device::ImagePickerController&) {
    dismissViewController(true);
}

// `index` counts strip items. With three photos, item 2 removes `imagesArray_[1]`, while 0 (the
// add button) and 4 are ignored.
void MediaUploadViewController::removePhoto(int index) {
    if (index < 1 || index > static_cast<int>(imagesArray_.size())) return;
    imagesArray_.erase(imagesArray_.begin() + (index - 1));
}

void MediaUploadViewController::unitCellTouched(int index) {
    // The strip takes its own item away.
    removePhoto(index);
}

// Item 0 asks for a new photo. Any other item opens the browser on all photos, starting at the
// tapped one: item 3 becomes page 2, as pages count from 0.
void MediaUploadViewController::unitCellTouched_show(int index, const components::UnitImageViews&) {
    if (index == 0) {
        addPhoto();
        return;
    }
    if (index > static_cast<int>(imagesArray_.size())) return;
    foundation::Array photos;
    for (const QImage& photo : imagesArray_) photos.append(photo);
    auto browser = components::PhotoBrowerViewController::createWithPhotos(photos);
    browser->setCurrentPage(index - 1);
    browser->setPhotoIsData(true);
    presentViewController(browser, true);
}

// --- Video ---------------------------------------------------------------------------------------

void MediaUploadViewController::showMovie() {
    contentText_->resignFirstResponder();
    auto preview = std::make_shared<VideoProviewViewController>(
        videoURL_, imagesArray_.empty() ? QImage() : imagesArray_.front());
    presentViewController(preview, true);
}

// --- Voice ---------------------------------------------------------------------------------------

void MediaUploadViewController::removeRecording() {
    if (!filePath_.isEmpty()) QFile::remove(filePath_);
    recordedAudio_ = false;
    recordedDuration_ = 0;
}

// One button both starts and stops, and its selected state decides which. Stopping goes through
// `stopRecorder`, which sets the length and the flag that `submit` checks.
void MediaUploadViewController::startRecond() {
    if (recordButton_->isSelected()) {
        recording_ = false;
        playButton_->setHidden(false);
        recordButton_->setImage(QStringLiteral("zov_live_tapestart"));
        recordButton_->setSelected(false);
        stopRecorder();
        cancelTimer();
        return;
    }
    recording_ = true;
    isRecordOnce_ = true;
    playButton_->setHidden(true);
    playButton_->setSelected(false);
    playButton_->setImage(QStringLiteral("zov_luyin_begin"));
    // Playback has to end first, because the player reads the same file the recorder is about to
    // write.
    if (player_) player_->stop();
    recordButton_->setSelected(true);
    recordButton_->setImage(QStringLiteral("zov_live_tapeend"));
    // Without the permission the recorder is not even started, as the second test is then skipped.
    if (isOpenVoice_ && audioRecorder_->record()) {
        // Until the recording is stopped nothing counts as ready to send, not even an earlier
        // take.
        recordedAudio_ = false;
        timerCount_ = 0;
        timer_.start(1, true, common::guard(this, [](Page& page) { page.changeWaitingTime(); }));
        // Counts to 1 at once, so the clock shows "00:00:01" without waiting for the first tick.
        // The clock is for display: the length that is sent comes from the recorder.
        changeWaitingTime();
        return;
    }
    // No recording: refused, or the recorder could not start (its alert says why). The earlier
    // recording is gone, so that nothing stale is sent.
    removeRecording();
    recordButton_->setImage(QStringLiteral("zov_live_tapestart"));
    if (!isOpenVoice_) {
        // The alert is left to the main run loop instead of being shown from inside the button's
        // action.
        foundation::RunLoop::main().schedule(
            0, common::guard(this, [](MediaUploadViewController& self) {
                self.showAlert(QString(), kMicrophoneMessage, QStringLiteral("关闭"), {}, 0);
            }));
    }
}

// Does nothing when there is no recorder, as in the other modes, or when it is not recording. In
// the second case the length and flag that `onStop` stored at a limit stay as they are.
void MediaUploadViewController::stopRecorder() {
    if (!audioRecorder_ || !audioRecorder_->isRecording()) return;
    audioRecorder_->stop();
    const double seconds = audioRecorder_->recordedSeconds();
    recordedDuration_ = static_cast<int>(std::lround(seconds));
    // A recording counts if the recorder measured some time and the file holds bytes; a missing
    // file has size 0.
    recordedAudio_ = seconds > 0 && QFile(filePath_).size() > 0;
}

// Splits the count of seconds. For 3725, hours is 1, minutes is (3725 - 3600) / 60 = 2 and seconds
// is 3725 - 3600 - 120 = 5, shown as "01:02:05".
void MediaUploadViewController::changeWaitingTime() {
    ++timerCount_;
    const int n = timerCount_;
    const int hours = n / 3600;
    const int minutes = (n - 3600 * hours) / 60;
    const int seconds = n - 3600 * hours - 60 * minutes;
    timeLabel_->setText(getTime(hours, minutes, seconds));
}

void MediaUploadViewController::cancelTimer() {
    timer_.stop();
}

void MediaUploadViewController::showRecorderError(const QString& message) {
    showAlert(QStringLiteral("错误"), message, QStringLiteral("知道了"), {}, 0);
}

// The selected state of the button means "playing", so a second tap stops. The player is made on
// the first tap and then reused, with its finish handler set once.
void MediaUploadViewController::playAudio() {
    if (!playButton_->isSelected()) {
        playButton_->setSelected(true);
        playButton_->setImage(QStringLiteral("zov_luyin_end"));
        if (!player_) {
            player_ = av::MoviePlayerBackend::create();
            player_->onFinish = common::guard(
                this,
                [](MediaUploadViewController& self, av::FinishReason,
                   const std::optional<av::MoviePlayerError>&) { self.movieFinishedCallback(); });
        }
        player_->stop();
        // The file is set again for each playback, because a new take is written under the same
        // path.
        player_->setContentURL(QUrl::fromLocalFile(filePath_));
        player_->play();
    } else {
        playButton_->setSelected(false);
        playButton_->setImage(QStringLiteral("zov_luyin_begin"));
        if (player_) player_->stop();
    }
}

// Runs for whatever reason playback finished, an error included, so the button goes back to its
// start state in each case.
void MediaUploadViewController::movieFinishedCallback() {
    playButton_->setSelected(false);
    playButton_->setImage(QStringLiteral("zov_luyin_begin"));
    if (player_) player_->stop();
}

// --- Alerts --------------------------------------------------------------------------------------

void MediaUploadViewController::showAlert(const QString& title, const QString& message,
                                          const QString& cancel, std::vector<QString> others,
                                          int tag) {
    // `alert_` holds the latest alert. Its tag is what links the answer to an action, so an alert
    // that needs a follow-up must pass a tag of its own.
    const auto page = std::static_pointer_cast<MediaUploadViewController>(shared_from_this());
    alert_ =
        ui::make<ui::AlertView>(title, message, std::shared_ptr<ui::AlertViewDelegate>(page, this),
                                cancel, std::move(others));
    alert_->setTag(tag);
    alert_->show();
}

void MediaUploadViewController::didDismissWithButtonIndex(ui::AlertView& alert, int index) {
    // Index 1 is the confirming button, the first after cancel. Other answers leave the recording
    // running.
    if (index != 1) return;
    if (alert.tag() != kUploadWhileRecordingTag && alert.tag() != kCloseWhileRecordingTag) return;
    // The flag must be cleared before `submit` or `closeView` runs below, or they would ask the
    // same question again. The recorder must be stopped first as well, since that is what marks
    // the recording as ready to send.
    recording_ = false;
    stopRecorder();
    // The clock and the record button end with the recording.
    cancelTimer();
    if (recordButton_) {
        recordButton_->setSelected(false);
        recordButton_->setImage(QStringLiteral("zov_live_tapestart"));
        playButton_->setHidden(false);
    }
    if (alert.tag() == kUploadWhileRecordingTag) {
        submit();
    } else {
        closeView();
    }
}

// --- Sending and closing -------------------------------------------------------------------------

void MediaUploadViewController::closeView() {
    contentText_->resignFirstResponder();
    // Only asks here. A confirmed answer calls this method again with `recording_` cleared, and
    // that second call closes the page.
    if (recording_) {
        showAlert(QStringLiteral("提示"), QStringLiteral("录音还没有结束，确定取消？"),
                  QStringLiteral("取消"), {QStringLiteral("确认")}, kCloseWhileRecordingTag);
        return;
    }
    if (mode_ == Mode::Audio) {
        if (player_) player_->stop();
        // The recorder is stopped before the file is removed: the other way round, `stopRecorder`
        // would set the length again after it was cleared.
        stopRecorder();
        removeRecording();
    }
    dismissViewController(true);
}

// The HUD goes up before the checks, so each early exit has to take it down again; after `upload`
// the answer does that. `uploading_` blocks a second send while one is under way, and a refused
// entry leaves it unset so the user can correct it and try again.
void MediaUploadViewController::submit() {
    if (uploading_) return;
    contentText_->resignFirstResponder();
    common::Helper::showHUD(kUploading);
    const auto refuse = [](const QString& text) {
        common::Helper::removeHUD();
        common::Toast::showText(text);
    };
    if (mode_ == Mode::Photo && imagesArray_.empty())
        return refuse(QStringLiteral("请添加至少一张图片后上传"));
    if (mode_ == Mode::Text && contentText_->text().isEmpty())
        return refuse(QStringLiteral("编辑内容不能为空"));
    if (mode_ == Mode::Audio) {
        if (!isRecordOnce_) return refuse(QStringLiteral("请录制后上传"));
        if (recording_) {
            common::Helper::removeHUD();
            showAlert(QStringLiteral("提示"), QStringLiteral("录音还没有结束，确定上传？"),
                      QStringLiteral("取消"), {QStringLiteral("上传")}, kUploadWhileRecordingTag);
            return;
        }
        // Only a recording this page made, and that wrote audio, is sent.
        if (!recordedAudio_) return refuse(QStringLiteral("请录制后上传"));
        if (player_) player_->stop();
    }
    upload();
}

void MediaUploadViewController::upload() {
    const QString text = contentText_->text();
    std::vector<foundation::FilePart> files;
    if (mode_ == Mode::Photo) {
        // Photos are scaled to a width of twice the screen width less 80: 590 on a 375 wide
        // screen. A 3000 by 2000 photo then gets a height of 590 * 2000 / 3000, about 393. The
        // `double` width keeps the division from being cut to whole numbers, and an image of width
        // 0 gets a square instead of a division by zero.
        const double width = (ui::Screen::main().width() - 80) * 2;
        for (const QImage& photo : imagesArray_) {
            const double height =
                photo.width() > 0 ? width * photo.height() / photo.width() : width;
            const QImage scaled =
                common::Helper::imageCompressForSize(photo, QSizeF(width, height));
            files.push_back({QStringLiteral("filedata[]"), timeStamp() + QStringLiteral(".jpg"),
                             QStringLiteral("image/jpg"), jpeg(scaled)});
        }
    } else if (mode_ == Mode::Video) {
        // One stamp for both parts, so the cover and its movie share a name and differ in the
        // extension. The cover goes first.
        const QString stamp = timeStamp();
        if (!imagesArray_.empty()) {
            files.push_back({QStringLiteral("filedata[]"), stamp + QStringLiteral(".jpg"),
                             QStringLiteral("image/jpg"), jpeg(imagesArray_.front())});
        }
        QFile movie(videoURL_);
        const QByteArray bytes = movie.open(QIODevice::ReadOnly) ? movie.readAll() : QByteArray();
        files.push_back({QStringLiteral("filedata[]"), stamp + QStringLiteral(".mp4"),
                         QStringLiteral("video/mp4"), bytes});
    } else if (mode_ == Mode::Audio) {
        QFile recording(filePath_);
        const QByteArray bytes =
            recording.open(QIODevice::ReadOnly) ? recording.readAll() : QByteArray();
        // A voice entry has exactly one part, under the field name without brackets. The request
        // below takes `files.front()`, which relies on this part being there.
        files.push_back({QStringLiteral("filedata"), timeStamp() + QStringLiteral(".mp3"),
                         QStringLiteral("audio/mpeg"), bytes});
    }

    // What is sent, file names aside: the same entry sent again keeps its request id, so that
    // the server stores it once however often an answer is lost.
    QCryptographicHash content(QCryptographicHash::Sha1);
    for (const auto& file : files) {
        // The size before each part keeps the borders between files in the hash. Parts "ab" and
        // "c" hash as "2:ab1:c", parts "a" and "bc" as "1:a2:bc"; without sizes both would be
        // "abc".
        content.addData(QByteArray::number(file.data.size()) + ':');
        content.addData(file.data);
    }
    const int seconds = mode_ == Mode::Audio ? recordedDuration_ : 0;
    // All four values are filled in by one call, so a "%1" typed by the user stays as it is and is
    // not replaced. Mode, event and length are included so that equal text in another kind of
    // entry gets its own id.
    content.addData(
        QStringLiteral("%1\n%2\n%3\n%4\n")
            .arg(QString::number(static_cast<int>(mode_)), liveID_, QString::number(seconds), text)
            .toUtf8());
    // A new id is made when something in the entry changed. After a failure the user can send
    // again unchanged and the id stays; one edited letter gives a new one.
    if (const QByteArray sent = content.result(); sent != sentContent_) {
        sentContent_ = sent;
        requestId_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    common::ApiRequest request =
        mode_ == Mode::Text    ? uploadTextRequest(liveID_, requestId_, text)
        : mode_ == Mode::Photo ? uploadPicturesRequest(liveID_, requestId_, text, files)
        : mode_ == Mode::Video
            ? uploadVideoRequest(liveID_, requestId_, text, files)
            : uploadVoiceRequest(liveID_, requestId_, seconds, text, files.front());
    // Set before the request goes out and cleared in each of the three outcomes below; an outcome
    // that left it set would block all further sends from this page.
    uploading_ = true;
    // Any content type is taken: an answer that says the entry was stored is a success, whatever
    // its label. A failure says so: whether the entry was stored is not known, and sending it
    // again stores it once.
    const auto failed = [](MediaUploadViewController& self) {
        self.uploading_ = false;
        common::Helper::removeHUD();
        common::Toast::showText(kSendingFailed);
    };
    request.failureForm(common::FailureForm::Silent)
        .onSuccess(common::keep(
            this,
            [](MediaUploadViewController& self, const QVariant&, const foundation::Dict&) {
                self.uploading_ = false;
                common::Helper::removeHUD();
                self.contentText_->resignFirstResponder();
                // The recording is deleted only once the server has accepted it. After a refusal
                // or a failure it stays, so it can be played or sent again.
                if (self.mode_ == Mode::Audio) self.removeRecording();
                // The refresh is posted when the dismissal has completed, so listeners reload
                // after this page has gone.
                self.dismissViewController(true, [] {
                    foundation::NotificationCenter::defaultCenter().post(
                        common::notifications::kRefreshMediaData);
                });
            }))
        .onRefused(common::keep(this,
                                [failed](MediaUploadViewController& self, const QVariant& data,
                                         const foundation::Dict&) {
                                    // An answer that is no envelope tells nothing: not sent.
                                    const QString message = data.toString();
                                    // A refusal that carries text shows the server's own words,
                                    // and the page stays open with the entry intact.
                                    if (message.isEmpty()) return failed(self);
                                    self.uploading_ = false;
                                    common::Helper::removeHUD();
                                    common::Toast::showText(message);
                                }))
        .onFailure(common::keep(this, [failed](MediaUploadViewController& self,
                                               const foundation::HttpError&) { failed(self); }))
        .send();
}

}  // namespace live
