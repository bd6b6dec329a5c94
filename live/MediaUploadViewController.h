#pragma once
// The entry upload page: a reporter composes one new entry of a live event and sends it as one
// multipart upload, in one of four modes (`Mode`): photos with a caption, text, a voice
// recording made here with a caption, or a short video already recorded with a caption. Presented
// modally by the live-event page; it dismisses itself after a successful upload and then posts
// "refreshMediaData".
//
// The voice recording is "record.mp3" in the documents folder. It is removed when an audio page
// opens, when the microphone is refused and when the page closes, so that only what this page
// recorded is ever sent; "duration" is the encoder's length of the recording, in whole seconds
// (rounded), not the count of the clock's ticks.

#include "components/ISEmojiView.h"
#include "components/UnitView.h"
#include "components/YFInputBar.h"
#include "platform/av/AudioRecorder.h"
#include "platform/av/MoviePlayerBackend.h"
#include "platform/device/ImagePickerController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Subscription.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

#include <QImage>
#include <QString>

#include <memory>
#include <vector>

namespace live {

class MediaUploadViewController : public ui::ViewController,
                                  public ui::TextViewDelegate,
                                  public ui::AlertViewDelegate,
                                  public ui::ActionSheetDelegate,
                                  public device::ImagePickerControllerDelegate,
                                  public components::UnitViewDelegate,
                                  public components::YFInputBarDelegate,
                                  public components::ISEmojiViewDelegate {
  public:
    /// Recording limits of the writer.
    static constexpr double kMaxRecordSeconds = 300;
    static constexpr std::int64_t kMaxRecordBytes = std::int64_t{1} << 30;
    /// The most photos the album adds up to.
    static constexpr int kMaxPhotos = 4;
    static const QString kPlaceholder;

    /// What the page composes.
    enum class Mode {
        Photo,  ///< photos (the images given, more from the album) with a caption
        Text,   ///< text only
        Audio,  ///< a voice recording made on the page, with a caption
        Video,  ///< a recorded short video (its poster in the images) with a caption
    };

    /// `text` carries the recorded video's file path in `Mode::Video`.
    MediaUploadViewController(Mode mode, std::vector<QImage> imageArray, QString text,
                              QString liveID);
    ~MediaUploadViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // --- Actions ---------------------------------------------------------------------------------
    void closeView();
    void submit();
    void startRecond();
    void playAudio();
    void showMovie();
    /// The photo strip's add button: the photo source sheet.
    void addPhoto();
    /// Drops the photo of strip item k (1 for the first photo); the strip removes the item.
    void removePhoto(int index);

    // --- Callbacks -------------------------------------------------------------------------------
    void unitCellTouched(int index) override;
    void unitCellTouched_show(int index, const components::UnitImageViews& imageViews) override;
    void didChange(ui::TextView& textView) override;
    void didDismissWithButtonIndex(ui::AlertView& alert, int index) override;
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    void didFinishPickingMedia(device::ImagePickerController& picker,
                               const device::PickedMedia& media) override;
    void didCancel(device::ImagePickerController& picker) override;
    void sendBtnPress(components::YFInputBar& inputBar, ui::Button& button,
                      const QString& inputString) override;
    void didSelectEmoji(components::ISEmojiView& emojiView, const QString& emoji) override;
    void didPressDeleteButton(components::ISEmojiView& emojiView, ui::Button& button) override;
    void didSendButton(components::ISEmojiView& emojiView, ui::Button& button) override;

    /// "h:m:s" with two digits each at least (3725 seconds read 01:02:05).
    [[nodiscard]] static QString getTime(int hours, int minutes, int seconds);

    // --- State, for tests and the automation tree ------------------------------------------------
    [[nodiscard]] Mode mode() const { return mode_; }
    [[nodiscard]] const std::vector<QImage>& imagesArray() const { return imagesArray_; }
    [[nodiscard]] bool recording() const { return recording_; }
    [[nodiscard]] bool isRecordOnce() const { return isRecordOnce_; }
    [[nodiscard]] int timerCount() const { return timerCount_; }
    /// Whole seconds of the last recording, as the encoder counted them.
    [[nodiscard]] int recordedDuration() const { return recordedDuration_; }
    [[nodiscard]] const QString& filePath() const { return filePath_; }
    [[nodiscard]] const std::shared_ptr<ui::TextView>& contentText() const { return contentText_; }
    [[nodiscard]] const std::shared_ptr<ui::Button>& recordButton() const { return recordButton_; }
    [[nodiscard]] const std::shared_ptr<ui::Button>& playButton() const { return playButton_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }
    [[nodiscard]] av::AudioRecorder* audioRecorder() const { return audioRecorder_.get(); }
    /// The photo source sheet last shown.
    [[nodiscard]] const std::shared_ptr<ui::ActionSheet>& sheet() const { return sheet_; }
    [[nodiscard]] const std::shared_ptr<components::UnitView>& unitView() const {
        return unitView_;
    }
    UI_CLASS_NAME(MediaUploadViewController)

  private:
    void buildTopBar(double W);
    void buildAudio(double W, double H);
    void buildVideoTile(double W);
    void buildPhotoStrip(double W);
    void initPlayer();
    void changeWaitingTime();
    void cancelTimer();
    /// Stops the recorder and takes the encoder's length of what it wrote.
    void stopRecorder();
    void showRecorderError(const QString& message);
    void showAlert(const QString& title, const QString& message, const QString& cancel,
                   std::vector<QString> others, int tag);
    void movieFinishedCallback();
    void refreshPlaceholder();
    void removeRecording();
    void upload();

    Mode mode_;
    QString liveID_;
    QString videoURL_;
    std::vector<QImage> imagesArray_;

    std::shared_ptr<ui::View> bgView_;
    std::shared_ptr<ui::TextView> contentText_;
    std::shared_ptr<ui::Label> textViewPlaceHolder_;
    std::shared_ptr<components::UnitView> unitView_;
    std::shared_ptr<components::YFInputBar> inputBar_;
    std::shared_ptr<components::ISEmojiView> emojiView_;
    std::shared_ptr<ui::ActionSheet> sheet_;
    std::shared_ptr<ui::AlertView> alert_;
    std::shared_ptr<device::ImagePickerController> picker_;

    std::shared_ptr<av::MoviePlayerBackend> player_;
    std::unique_ptr<av::AudioRecorder> audioRecorder_;
    QString filePath_;
    std::shared_ptr<ui::Button> recordButton_;
    std::shared_ptr<ui::Button> playButton_;
    std::shared_ptr<ui::Label> timeLabel_;
    foundation::Timer timer_;
    int timerCount_ = 0;
    int recordedDuration_ = 0;
    bool recordedAudio_ = false;  ///< the last recording wrote audio to the file
    bool typingPending_ = false;  ///< the text field takes the keyboard once the page is shown
    bool isOpenVoice_ = false;
    bool recording_ = false;
    bool isRecordOnce_ = false;
    bool uploading_ = false;
    /// The request id of the entry last sent and a digest of what it held: sending the same
    /// entry again (after a failure) sends the same id.
    QString requestId_;
    QByteArray sentContent_;
};

}  // namespace live
