/*
 * Runs the ways a reader adds something to a live event: text typed into an input bar, and photos,
 * clips, sound or text handed to an upload page. build comes first and sets up the overlay, the
 * observers and the album picker; buildBars adds the bottom bars and the input bar, and until then
 * the input methods skip the missing bar. The add menu leads through menuItemSelected to a picker,
 * the recorder or straight to the upload page, and what the pickers and the recorder deliver ends
 * in presentUpload. presenting_ is raised before a picker or the recorder comes up, and the point
 * where it is lowered differs between them. The host is locked at each use and supplies the page
 * to present on.
 */
#include "live/LiveComposer.h"

#include "common/Guard.h"
#include "common/NotificationNames.h"
#include "common/Style.h"
#include "common/Toast.h"
#include "live/LittleVideoController.h"
#include "live/LiveStyle.h"
#include "live/MediaUploadViewController.h"
#include "live/PopMenu.h"
#include "platform/device/CaptureAccess.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

#include <algorithm>

namespace live {

using foundation::Dict;
using foundation::readString;

namespace {

// These titles are both the menu's labels and the keys menuItemSelected compares. Items can be
// reordered freely, but two equal titles would make the later branch unreachable.
const QString kPhotoTitle = QStringLiteral("照片拍摄");
const QString kAlbumTitle = QStringLiteral("图片相册");
const QString kVideoTitle = QStringLiteral("小视频");
const QString kVoiceTitle = QStringLiteral("录音");
const QString kTextTitle = QStringLiteral("文字");

std::vector<PopMenuItem> menuItems() {
    return {
        {kPhotoTitle, QStringLiteral("zov_live_photo"), kMenuPhotoGlow},
        {kAlbumTitle, QStringLiteral("zov_live_album"), kMenuAlbumGlow},
        {kVideoTitle, QStringLiteral("zov_live_vedio"), kMenuVideoGlow},
        {kVoiceTitle, QStringLiteral("zov_live_audio"), kMenuVoiceGlow},
        {kTextTitle, QStringLiteral("zov_live_word"), kMenuTextGlow},
    };
}

// The payload is a string, "0" from showInput and "1" from dismissInput. Closing the input by
// another way than dismissInput would leave observers with the "0".
void postGesture(const QString& enabled) {
    foundation::NotificationCenter::defaultCenter().post(common::notifications::kIsGesture,
                                                         enabled);
}

}  // namespace

// The delegates and the album picker need shared_from_this, which works only once a shared pointer
// owns the composer, so they wait for build and buildBars.
LiveComposer::LiveComposer(std::weak_ptr<LiveComposerHost> host, const QString& eventId)
    : host_(std::move(host)), eventId_(eventId) {}

LiveComposer::~LiveComposer() = default;

// --- Set-up --------------------------------------------------------------------------------------

void LiveComposer::build(ui::View& pageView) {
    // The answers are not used here: the recorders ask again when they start.
    using device::CaptureAccess;
    CaptureAccess::requestAccess(CaptureAccess::MediaType::Video, [](bool) {
        foundation::logLine(QStringLiteral("判断是否有相机权限"));
    });
    CaptureAccess::requestAccess(CaptureAccess::MediaType::Audio, [](bool) {
        foundation::logLine(QStringLiteral("判断是否有音频权限"));
    });

    overlay_ =
        ui::make<ui::View>(QRectF(0, 0, ui::Screen::main().width(), ui::Screen::main().height()));
    overlay_->setBackgroundColor(kKeyboardOverlay);
    overlay_->setUserInteractionEnabled(true);
    overlay_->setAlpha(0);
    overlay_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(common::guard(
        this, [](LiveComposer& composer, ui::GestureRecognizer&) { composer.dismissInput(); })));
    // Added before the bars: with both calls given the same page view, the input bar lies above
    // the overlay and stays usable while the overlay is up.
    pageView.addSubview(overlay_);

    auto& center = foundation::NotificationCenter::defaultCenter();
    lifetime_ += center.observe(
        common::notifications::kRefreshMediaData,
        common::guard(this, [](LiveComposer& composer, const foundation::Notification&) {
            // The host hears of the upload after a delay, not at once. The inner guard and the
            // late lock are there because composer and page may both have gone by the time the
            // timer fires.
            foundation::RunLoop::main().schedule(kReloadAfterUpload,
                                                 common::guard(&composer, [](LiveComposer& again) {
                                                     if (const auto host = again.host_.lock())
                                                         host->entryUploaded();
                                                 }));
        }));
    // The recorder is given only the event's id and no way back to the composer, so its clip
    // arrives through this notification.
    lifetime_ += center.observe(
        common::notifications::kVideoMediaUoload,
        common::guard(this, [](LiveComposer& composer, const foundation::Notification& clip) {
            composer.videoRecorded(clip);
        }));
    freshAlbumPicker();
}

double LiveComposer::barHeight() {
    // Keeps the proportion of 742 to 83 at any screen width: a width of 371 gives 371 / 742 * 83 =
    // 41.5.
    return ui::Screen::main().width() / 742 * 83;
}

bool LiveComposer::buildBars(ui::View& pageView, bool timelineShowing) {
    // addMediaView_ doubles as the mark that the bars exist. A second call adds nothing, ignores
    // timelineShowing and returns false; true means the bars were made by this call.
    if (addMediaView_) return false;
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    const double R = barHeight();
    // The reference captures serve only while buildBars runs. The button's handler outlives that,
    // so it takes just a copy of action, a plain function pointer, which means the lambdas passed
    // in cannot capture anything.
    const auto bar = [&](const QString& image, const QString& identifier,
                         const QString& buttonIdentifier, void (*action)(LiveComposer&)) {
        auto view = ui::make<ui::ImageView>(QRectF(0, H - R, W, R));
        view->setImageNamed(image);
        view->setContentMode(ui::ContentMode::ScaleAspectFit);
        // The button sits inside the picture, so touches have to be on for the picture or the
        // button could not be pressed.
        view->setUserInteractionEnabled(true);
        view->setAccessibilityIdentifier(identifier);
        auto button = ui::make<ui::Button>(QRectF(0, 0, W, R));
        button->setAccessibilityIdentifier(buttonIdentifier);
        button->addTarget(common::guard(this, [action](LiveComposer& composer,
                                                       ui::Control&) { action(composer); }),
                          ui::Control::TouchUpInside);
        view->addSubview(button);
        pageView.addSubview(view);
        return view;
    };
    // Each bar shows on its own tab: the load may land while "评论" is up.
    addMediaView_ =
        bar(QStringLiteral("zov_live_add"), QStringLiteral("live.addBar"),
            QStringLiteral("live.add"), [](LiveComposer& composer) { composer.showMenu(); });
    addCommView_ = bar(QStringLiteral("zov_live_entry"), QStringLiteral("live.commentBar"),
                       QStringLiteral("live.comment"),
                       [](LiveComposer& composer) { composer.showCommentInput(); });
    addCommView_->setBackgroundColor(Qt::transparent);
    // Both bars have the same frame, so one of them must be hidden. This runs after both are made,
    // because showTab skips a bar that is still null.
    showTab(timelineShowing);

    // The bar waits with its top edge on the screen's bottom edge and rises with the keyboard.
    inputBar_ = ui::make<components::YFInputBar>(QRectF(0, H, W, kInputBarHeight));
    inputBar_->setBackgroundColor(kListBackground);
    // The pointer shares the composer's own count. The cast picks the delegate base, whose address
    // can differ from the object's under multiple inheritance.
    inputBar_->setDelegate(std::shared_ptr<components::YFInputBarDelegate>(
        shared_from_this(), static_cast<components::YFInputBarDelegate*>(this)));
    inputBar_->setClearInputWhenSend(true);
    inputBar_->setResignFirstResponderWhenSend(true);
    inputBar_->setAccessibilityIdentifier(QStringLiteral("live.input"));
    inputBar_->sendBtn()->setAccessibilityIdentifier(QStringLiteral("live.send"));
    inputBar_->closeBtn()->setAccessibilityIdentifier(QStringLiteral("live.inputClose"));
    pageView.addSubview(inputBar_);
    return true;
}

// May be called before the bars exist; the tab then has to reach buildBars through
// timelineShowing.
void LiveComposer::showTab(bool timeline) {
    if (addMediaView_) addMediaView_->setHidden(!timeline);
    if (addCommView_) addCommView_->setHidden(timeline);
}

// --- The input -----------------------------------------------------------------------------------

void LiveComposer::showCommentInput() {
    if (!inputBar_) return;
    // Set at each opening, because editText may have left another title on the same bar.
    inputBar_->title()->setText(QStringLiteral("写评论"));
    showInput();
}

// Replaces whatever the field held, unlike restoreText, which gives way to text already there.
void LiveComposer::editText(const QString& title, const QString& text) {
    if (inputBar_) {
        inputBar_->title()->setText(title);
        inputBar_->textView()->setText(text);
    }
    showInput();
}

void LiveComposer::showInput() {
    // Leaves before posting "0", so that gestures are not switched off for an input that never
    // opens.
    if (!inputBar_) return;
    postGesture(QStringLiteral("0"));
    const auto overlay = overlay_;
    ui::Animation::animate(common::kFadeDuration, [overlay] { overlay->setAlpha(1); });
    // Taking the focus brings up the keyboard, and the bar with it.
    inputBar_->textView()->becomeFirstResponder();
}

// Undoes showInput step by step. The typed text is not cleared here, and a repeated call ends in
// the same state.
void LiveComposer::dismissInput() {
    postGesture(QStringLiteral("1"));
    const auto overlay = overlay_;
    ui::Animation::animate(common::kFadeDuration, [overlay] { overlay->setAlpha(0); });
    if (inputBar_) inputBar_->textView()->resignFirstResponder();
}

void LiveComposer::stepAside(bool aside) {
    if (!inputBar_) return;
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    // Both cases put the top edge back on the screen's bottom edge; only the height differs, 0
    // while aside and kInputBarHeight otherwise.
    inputBar_->setFrame(QRectF(0, H, W, aside ? 0 : kInputBarHeight));
}

void LiveComposer::restoreText(const QString& text) {
    if (!inputBar_) return;
    const auto& textView = inputBar_->textView();
    // Only an empty field is filled, so that something typed while the answer was under way is not
    // overwritten.
    if (textView->text().isEmpty()) textView->setText(text);
}

void LiveComposer::clearText() {
    if (inputBar_) inputBar_->textView()->setText(QString());
}

void LiveComposer::sendBtnPress(components::YFInputBar&, ui::Button& button,
                                const QString& inputString) {
    // The bar reports its buttons through one callback and the tag tells them apart; a button with
    // neither tag does nothing.
    if (button.tag() == components::YFInputBar::kCloseButtonTag) {
        dismissInput();
        return;
    }
    if (button.tag() != components::YFInputBar::kSendButtonTag) return;
    // The input closes before the host hears of the text, so overlay and gestures are restored
    // whether or not a host is left. The host decides what the text is for.
    dismissInput();
    if (const auto host = host_.lock()) host->inputSent(inputString);
}

// --- The add menu --------------------------------------------------------------------------------

void LiveComposer::showMenu() {
    const auto host = host_.lock();
    const auto page = host ? host->composerPage() : nullptr;
    if (!page) return;
    // The menu is made at its first use, with the page's bounds at that time, and kept for later
    // openings.
    if (!popMenu_) {
        popMenu_ = ui::make<PopMenu>(page->view()->bounds(), menuItems());
        popMenu_->didSelectedItemCompletion =
            common::guard(this, [](LiveComposer& composer, int, const PopMenuItem& item) {
                composer.menuItemSelected(item.title);
            });
    }
    // A second tap while the menu is up must not add it to the page again.
    if (popMenu_->isShowing()) return;
    popMenu_->showMenuAtView(*page->view());
}

void LiveComposer::menuItemSelected(const QString& title) {
    if (title == kPhotoTitle) {
        takePhoto();
    } else if (title == kAlbumTitle) {
        pickPhotos();
    } else if (title == kVideoTitle) {
        recordVideo();
    } else if (title == kVoiceTitle) {
        presentUpload(MediaUploadViewController::Mode::Audio, {}, QString());
    } else if (title == kTextTitle) {
        presentUpload(MediaUploadViewController::Mode::Text, {}, QString());
    }
}

// Without a host or page, nothing is shown and the completion does not run, so a completion must
// not carry work that is needed in that case too. dismissPresented follows the same rule.
void LiveComposer::present(const std::shared_ptr<ui::ViewController>& shown,
                           std::function<void()> completion) {
    const auto host = host_.lock();
    if (const auto page = host ? host->composerPage() : nullptr)
        page->presentViewController(shown, true, std::move(completion));
}

void LiveComposer::dismissPresented(std::function<void()> completion) {
    const auto host = host_.lock();
    if (const auto page = host ? host->composerPage() : nullptr)
        page->dismissViewController(true, std::move(completion));
}

// For a video, text carries the movie's path; the calls for the other modes pass it empty.
void LiveComposer::presentUpload(MediaUploadViewController::Mode mode, std::vector<QImage> images,
                                 const QString& text) {
    present(std::make_shared<MediaUploadViewController>(mode, std::move(images), text, eventId_));
}

// --- Camera, album, short video ------------------------------------------------------------------

void LiveComposer::takePhoto() {
    using Source = device::ImagePickerController::SourceType;
    // Tested before presenting_ is raised, so this early return leaves the flag as it was.
    if (!device::ImagePickerController::isSourceTypeAvailable(Source::Camera)) {
        common::Toast::showText(QStringLiteral("无法使用相机"));
        return;
    }
    presenting_ = true;
    auto picker = std::make_shared<device::ImagePickerController>(Source::Camera);
    picker->setVideoQuality(device::ImagePickerController::VideoQuality::Medium);
    picker->setDelegate(std::shared_ptr<device::ImagePickerControllerDelegate>(
        shared_from_this(), static_cast<device::ImagePickerControllerDelegate*>(this)));
    present(picker);
}

void LiveComposer::freshAlbumPicker() {
    albumPicker_ = std::make_shared<device::ImagePickerController>(
        device::ImagePickerController::SourceType::PhotoLibrary);
    albumPicker_->setDelegate(std::shared_ptr<device::ImagePickerControllerDelegate>(
        shared_from_this(), static_cast<device::ImagePickerControllerDelegate*>(this)));
}

void LiveComposer::pickPhotos() {
    // One picker serves repeated openings, since only a missing one is made anew; its limit and
    // picture size are set again each time.
    if (!albumPicker_) freshAlbumPicker();
    presenting_ = true;
    // Each picture comes at the size of the screen.
    const auto& screen = ui::Screen::main();
    albumPicker_->setMaximumNumberOfSelection(kMaxAlbumPhotos);
    // The longer side in pixels: a screen of 375 by 812 at scale 3 gives 812 * 3 = 2436. Taking
    // the larger of the two makes the result the same in portrait and landscape.
    albumPicker_->setPickedImageSide(
        static_cast<int>(std::max(screen.width(), screen.height()) * screen.scale()));
    // The flag drops as soon as the album is up, whereas the camera's stays raised until a photo
    // or a cancel.
    present(albumPicker_,
            common::guard(this, [](LiveComposer& composer) { composer.presenting_ = false; }));
}

void LiveComposer::recordVideo() {
    presenting_ = true;
    // videoRecorded lowers presenting_ when the clip's notification arrives.
    present(std::make_shared<LittleVideoController>(eventId_));
}

void LiveComposer::didFinishPickingMedia(device::ImagePickerController& picker,
                                         const device::PickedMedia& media) {
    // A single picture from the album takes the same way as several, as a list of one.
    if (picker.sourceType() != device::ImagePickerController::SourceType::Camera) {
        didFinishPickingMultipleMedia(picker, {media});
        return;
    }
    // The photo as it was taken; the upload page comes once the camera has gone.
    const QImage photo = media.originalImage;
    // The photo is captured by value, because this runs after the callback has returned and media
    // may be gone.
    dismissPresented(common::guard(this, [photo](LiveComposer& composer) {
        composer.presenting_ = false;
        composer.presentUpload(MediaUploadViewController::Mode::Photo, {photo}, QString());
    }));
}

void LiveComposer::didFinishPickingMultipleMedia(device::ImagePickerController&,
                                                 const std::vector<device::PickedMedia>& media) {
    std::vector<QImage> photos;
    for (const device::PickedMedia& one : media) {
        // Null pictures are left out, so the list can be shorter than the selection; the order is
        // kept.
        if (!one.originalImage.isNull()) photos.push_back(one.originalImage);
    }
    // presenting_ is not touched, because pickPhotos already lowered it once the album was up.
    dismissPresented(common::guard(this, [photos](LiveComposer& composer) {
        composer.presentUpload(MediaUploadViewController::Mode::Photo, photos, QString());
    }));
}

// Serves both pickers; for the album the flag is already down and lowering it again changes
// nothing.
void LiveComposer::didCancel(device::ImagePickerController&) {
    dismissPresented(
        common::guard(this, [](LiveComposer& composer) { composer.presenting_ = false; }));
}

// Presents the upload page without dismissing anything first, since the recorder dismisses itself
// before it posts.
void LiveComposer::videoRecorded(const foundation::Notification& notification) {
    presenting_ = false;
    const Dict clip = notification.object.toMap();
    std::vector<QImage> posters;
    for (const QVariant& image : foundation::readArray(clip, QStringLiteral("image"))) {
        // An entry of another type is skipped; value() would turn it into a null poster.
        if (image.canConvert<QImage>()) posters.push_back(image.value<QImage>());
    }
    presentUpload(MediaUploadViewController::Mode::Video, std::move(posters),
                  readString(clip, QStringLiteral("url")));
}

}  // namespace live
