// The live-event page's posting side: the bottom bars, the input bar with its dimming, comments,
// saving an entry's edited text, the add menu and the roads from the camera, the album and the
// short-video recorder to the entry upload page, and the reload once an upload has finished.

#include "common/Guard.h"
#include "common/NotificationNames.h"
#include "common/Toast.h"
#include "live/LittleVideoController.h"
#include "live/LiveDetailViewController.h"
#include "live/LiveRequests.h"
#include "live/LiveStyle.h"
#include "live/MediaUploadViewController.h"
#include "live/PopMenu.h"
#include "platform/av/MoviePlayerBackend.h"
#include "platform/device/CaptureAccess.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Screen.h"

#include <algorithm>

namespace live {

using foundation::Array;
using foundation::Dict;
using foundation::readString;

namespace {

// Takes the user from the bottom bars to a post and back to a reloaded page. initKeyboard builds
// the bars and the input bar once, and sendBtnPress uses isDetail_ to tell an entry's edited text
// from a new comment. The add menu leads to presentUpload, straight away for voice and text, and
// through a picker or recorder callback for pictures and clips. isPhotoSelect_ is raised before a
// picker or the recorder is shown. Finished uploads return as a notification, and after a delay
// sendContent reloads the tab then showing.
const QString kPhotoTitle = QStringLiteral("照片拍摄");
const QString kAlbumTitle = QStringLiteral("图片相册");
const QString kVideoTitle = QStringLiteral("小视频");
const QString kVoiceTitle = QStringLiteral("录音");
const QString kTextTitle = QStringLiteral("文字");

// The title is also the key by which menuItemSelected finds the action. The rows can change order
// freely, but a new title without a branch there does nothing when tapped, and two equal titles
// would lead to the same action.
std::vector<PopMenuItem> menuItems() {
    return {
        {kPhotoTitle, QStringLiteral("zov_live_photo"), kMenuPhotoGlow},
        {kAlbumTitle, QStringLiteral("zov_live_album"), kMenuAlbumGlow},
        {kVideoTitle, QStringLiteral("zov_live_vedio"), kMenuVideoGlow},
        {kVoiceTitle, QStringLiteral("zov_live_audio"), kMenuVoiceGlow},
        {kTextTitle, QStringLiteral("zov_live_word"), kMenuTextGlow},
    };
}

// The flag travels as text: showKeyboard posts "0" while the input is up and dismissKeyBoard posts
// "1" when it goes, so the two calls have to stay paired.
void postGesture(const QString& enabled) {
    foundation::NotificationCenter::defaultCenter().post(common::notifications::kIsGesture,
                                                         enabled);
}

}  // namespace

// --- Set-up --------------------------------------------------------------------------------------

void LiveDetailViewController::requestDeviceAccess() {
    // The answers are not used here: the recorders ask again when they start.
    using device::CaptureAccess;
    // Both lines are logged whichever way the user answers; they mark that the question was
    // answered, not that access was given.
    CaptureAccess::requestAccess(CaptureAccess::MediaType::Video, [](bool) {
        foundation::logLine(QStringLiteral("判断是否有相机权限"));
    });
    CaptureAccess::requestAccess(CaptureAccess::MediaType::Audio, [](bool) {
        foundation::logLine(QStringLiteral("判断是否有音频权限"));
    });
}

// An index of -1 stands for no voice entry sounding. replaceTimeline relies on it: it moves the
// index along with new rows when it is 0 or more.
void LiveDetailViewController::initPlayer() {
    player_ = av::MoviePlayerBackend::create();
    currentIndex_ = -1;
}

// The observations are collected in lifetime_, and the callbacks hold the page weakly, so the
// notification center does not keep the page alive and a late notification finds nothing to call.
void LiveDetailViewController::observeUploads() {
    const std::weak_ptr<LiveDetailViewController> weak = common::weakOf(this);
    auto& center = foundation::NotificationCenter::defaultCenter();
    lifetime_ += center.observe(common::notifications::kRefreshMediaData,
                                [weak](const foundation::Notification&) {
                                    if (const auto page = weak.lock()) page->refreshMediaData();
                                });
    lifetime_ += center.observe(common::notifications::kVideoMediaUoload,
                                [weak](const foundation::Notification& notification) {
                                    if (const auto page = weak.lock())
                                        page->VideoMediaUoload(notification);
                                });
}

void LiveDetailViewController::initKeyboard() {
    // Made once; a later full load only applies the posting rights again.
    if (addMediaView_) {
        setKeyboard();
        return;
    }
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    // The bar's height follows the screen's width in the ratio 83 to 742: a width of 375 gives
    // about 42. H - R then puts its lower edge on the bottom of the screen.
    const double R = W / 742 * 83;
    const std::weak_ptr<LiveDetailViewController> weak = common::weakOf(this);

    // Each bar shows on its own tab: the load may land while "评论" is up.
    addMediaView_ = ui::make<ui::ImageView>(QRectF(0, H - R, W, R));
    addMediaView_->setImageNamed(QStringLiteral("zov_live_add"));
    addMediaView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    // The button lies inside the image view, so the view itself has to accept touches before a tap
    // can reach it.
    addMediaView_->setUserInteractionEnabled(true);
    addMediaView_->setHidden(!isDetail_);
    addMediaView_->setAccessibilityIdentifier(QStringLiteral("live.addBar"));
    addMediaButton_ = ui::make<ui::Button>(QRectF(0, 0, W, R));
    addMediaButton_->setAccessibilityIdentifier(QStringLiteral("live.add"));
    addMediaButton_->addTarget(
        [weak](ui::Control&) {
            if (const auto page = weak.lock()) page->showMenu();
        },
        ui::Control::TouchUpInside);
    addMediaView_->addSubview(addMediaButton_);
    view()->addSubview(addMediaView_);

    addCommView_ = ui::make<ui::ImageView>(QRectF(0, H - R, W, R));
    addCommView_->setImageNamed(QStringLiteral("zov_live_entry"));
    addCommView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    addCommView_->setBackgroundColor(Qt::transparent);
    addCommView_->setUserInteractionEnabled(true);
    // The opposite of addMediaView_'s test: both bars share one frame, so exactly one of them may
    // start out visible.
    addCommView_->setHidden(isDetail_);
    addCommView_->setAccessibilityIdentifier(QStringLiteral("live.commentBar"));
    addCommButton_ = ui::make<ui::Button>(QRectF(0, 0, W, R));
    addCommButton_->setAccessibilityIdentifier(QStringLiteral("live.comment"));
    addCommButton_->addTarget(
        [weak](ui::Control&) {
            if (const auto page = weak.lock()) page->showCommKeyboard();
        },
        ui::Control::TouchUpInside);
    addCommView_->addSubview(addCommButton_);
    view()->addSubview(addCommView_);

    // The bar waits with its top edge on the screen's bottom edge and rises with the keyboard.
    inputBar_ = ui::make<components::YFInputBar>(QRectF(0, H, W, 150));
    inputBar_->setBackgroundColor(kListBackground);
    // The pointer aims at the page's delegate base but shares the page's own reference count. A
    // shared_ptr made from the bare this would start a second count and destroy the page twice.
    inputBar_->setDelegate(std::shared_ptr<components::YFInputBarDelegate>(
        common::strongOf(this), static_cast<components::YFInputBarDelegate*>(this)));
    // sendBtnPress depends on this: its restore step takes an empty text view as the sign that
    // nothing new has been typed since the send.
    inputBar_->setClearInputWhenSend(true);
    inputBar_->setResignFirstResponderWhenSend(true);
    inputBar_->setAccessibilityIdentifier(QStringLiteral("live.input"));
    inputBar_->sendBtn()->setAccessibilityIdentifier(QStringLiteral("live.send"));
    inputBar_->closeBtn()->setAccessibilityIdentifier(QStringLiteral("live.inputClose"));
    view()->addSubview(inputBar_);

    // Comes last, once both bars and the input bar exist; the early return above makes the same
    // call for later loads.
    setKeyboard();
}

// --- The input -----------------------------------------------------------------------------------

void LiveDetailViewController::showCommKeyboard() {
    // There is no input bar until the first full load has run initKeyboard.
    if (!inputBar_) return;
    // The same bar also takes an entry's edited text, so the title is set anew each time it rises
    // for a comment.
    inputBar_->title()->setText(QStringLiteral("写评论"));
    showKeyboard();
}

void LiveDetailViewController::showKeyboard() {
    if (!inputBar_) return;
    postGesture(QStringLiteral("0"));
    // The animation captures the overlay itself, not the page, so the fade needs nothing else from
    // the page.
    const auto overlay = overView_;
    ui::Animation::animate(common::kFadeDuration, [overlay] { overlay->setAlpha(1); });
    inputBar_->textView()->becomeFirstResponder();
}

// Undoes showKeyboard step by step. The gesture flag and the overlay are reset even when there is
// no input bar; just the focus needs one.
void LiveDetailViewController::dismissKeyBoard() {
    postGesture(QStringLiteral("1"));
    const auto overlay = overView_;
    ui::Animation::animate(common::kFadeDuration, [overlay] { overlay->setAlpha(0); });
    if (inputBar_) inputBar_->textView()->resignFirstResponder();
}

// The button's tag decides: close puts the bar away, send goes on, and a tag of neither kind is
// ignored. On the timeline tab the text belongs to the entry being edited, on the other tab it is
// a new comment.
void LiveDetailViewController::sendBtnPress(components::YFInputBar&, ui::Button& button,
                                            const QString& inputString) {
    if (button.tag() == components::YFInputBar::kCloseButtonTag) {
        dismissKeyBoard();
        return;
    }
    if (button.tag() != components::YFInputBar::kSendButtonTag) return;
    dismissKeyBoard();
    if (isDetail_) {
        modifyDescription(inputString);
        return;
    }
    // The bar empties itself after this call. A comment the server did not take goes back into
    // it, so that nothing typed is lost; the user sends it again from the comment bar.
    const auto restore = [inputString](LiveDetailViewController& page) {
        const auto& textView = page.inputBar_->textView();
        // The answer may come after the user has begun another comment; text already in the bar
        // wins over the refused one.
        if (textView->text().isEmpty()) textView->setText(inputString);
    };
    // A refusal shows the server's words and puts the text back, while a failed request just puts
    // it back. After a success the bar is emptied and the list reloaded, since the new comment is
    // not added locally.
    postCommentRequest(liveID_, inputString)
        .onSuccess(common::keep(this,
                                [](LiveDetailViewController& page, const QVariant&, const Dict&) {
                                    page.inputBar_->textView()->setText(QString());
                                    page.loadNewData(QStringLiteral("sendtext"));
                                }))
        .onRefused(common::keep(
            this,
            [restore](LiveDetailViewController& page, const QVariant& data, const Dict&) {
                common::Toast::showText(foundation::stringValue(data));
                restore(page);
            }))
        .onFailure(common::keep(this, [restore](LiveDetailViewController& page,
                                                const foundation::HttpError&) { restore(page); }))
        .send();
}

// --- Editing an entry's text ---------------------------------------------------------------------

void LiveDetailViewController::modifyDescription(const QString& text) {
    // The id comes from currentModifyDic_, not from the text or the tab, so that record must be
    // set before the input bar is raised for an edit.
    const QString entryId = readString(currentModifyDic_, QStringLiteral("id"));
    if (entryId.isEmpty()) return;  // no entry is being edited
    editEntryRequest(entryId, text)
        .failureForm(common::FailureForm::Silent)
        .onSuccess(common::keep(this,
                                [](LiveDetailViewController& page, const QVariant&, const Dict&) {
                                    page.inputBar_->textView()->setText(QString());
                                    // The edited text is not written into dataArray_ here; the
                                    // list is fetched again and the server's version shown.
                                    page.updateDetail();
                                }))
        .send();
}

// Fetches the timeline after a saved edit, with a count worked out from the entries now held. The
// success message waits for this answer, not for the save itself, so it appears together with the
// new text.
void LiveDetailViewController::updateDetail() {
    timelineRequest(liveID_, perpageAfterCaptionEdit(dataArray_.size()), /*afterCaptionEdit=*/true)
        .onSuccess(common::keep(
            this,
            [](LiveDetailViewController& page, const QVariant& data, const Dict&) {
                common::Toast::showText(QStringLiteral("修改成功"));
                page.dataArray_ = foundation::readArray(data.toMap(), QStringLiteral("details"));
                page.tableView_detail_->reloadData();
                page.showTimelineEmptyState(true, false);
            }))
        .send();
}

// --- The add menu --------------------------------------------------------------------------------

void LiveDetailViewController::showMenu() {
    // The menu is built on the first tap and kept, with the frame the page's view had at that
    // moment.
    if (!popMenu_) {
        popMenu_ = ui::make<PopMenu>(view()->bounds(), menuItems());
        const std::weak_ptr<LiveDetailViewController> weak = common::weakOf(this);
        // The menu belongs to the page, so its callback holds the page weakly; a strong pointer
        // would make a circle in which neither is freed. The index is ignored in favour of the
        // title.
        popMenu_->didSelectedItemCompletion = [weak](int, const PopMenuItem& item) {
            if (const auto page = weak.lock()) page->menuItemSelected(item.title);
        };
    }
    // A second tap while the menu is up must not show it again.
    if (popMenu_->isShowing()) return;
    popMenu_->showMenuAtView(*view());
}

// Photo, album and video first need a camera, picker or recorder, and reach presentUpload later
// from a callback. Voice and text open the upload page at once, with no images and no text.
void LiveDetailViewController::menuItemSelected(const QString& title) {
    if (title == kPhotoTitle) {
        camera_photo();
    } else if (title == kAlbumTitle) {
        pickPhoto();
    } else if (title == kVideoTitle) {
        pickVideo();
    } else if (title == kVoiceTitle) {
        presentUpload(QStringLiteral("audio"), {}, QString());
    } else if (title == kTextTitle) {
        presentUpload(QStringLiteral("text"), {}, QString());
    }
}

// The one way to the upload page in this flow. The type is "photo", "video", "audio" or "text";
// for a video the images are its posters and the text carries the clip's url. The images are moved
// on, so a caller that moves its list in must not use it afterwards.
void LiveDetailViewController::presentUpload(const QString& type, std::vector<QImage> images,
                                             const QString& text) {
    presentViewController(
        std::make_shared<MediaUploadViewController>(type, std::move(images), text, liveID_), true);
}

// --- Camera, album, short video ------------------------------------------------------------------

void LiveDetailViewController::camera_photo() {
    using Source = device::ImagePickerController::SourceType;
    // Checked before isPhotoSelect_ is raised, so that a device without a camera does not leave
    // the flag up.
    if (!device::ImagePickerController::isSourceTypeAvailable(Source::Camera)) {
        common::Toast::showText(QStringLiteral("无法使用相机"));
        return;
    }
    // Stays up while the camera shows; didFinishPickingMedia or didCancel lowers it once the
    // camera has been dismissed.
    isPhotoSelect_ = true;
    auto picker = std::make_shared<device::ImagePickerController>(
        device::ImagePickerController::SourceType::Camera);
    picker->setVideoQuality(device::ImagePickerController::VideoQuality::Medium);
    picker->setDelegate(std::shared_ptr<device::ImagePickerControllerDelegate>(
        common::strongOf(this), static_cast<device::ImagePickerControllerDelegate*>(this)));
    presentViewController(picker, true);
}

void LiveDetailViewController::refreshDelegate() {
    // A fresh album picker each time the page comes back: it starts with nothing ticked.
    ipc_ = std::make_shared<device::ImagePickerController>(
        device::ImagePickerController::SourceType::PhotoLibrary);
    // The delegate belongs to the picker, not to the page's setup, so each new picker has to be
    // given it again or its callbacks would go nowhere.
    ipc_->setDelegate(std::shared_ptr<device::ImagePickerControllerDelegate>(
        common::strongOf(this), static_cast<device::ImagePickerControllerDelegate*>(this)));
}

// Uses the waiting picker, or makes one if there is none yet. The flag is up just while the picker
// is being presented: the completion lowers it as soon as the picker stands.
void LiveDetailViewController::pickPhoto() {
    if (!ipc_) refreshDelegate();
    isPhotoSelect_ = true;
    // Each picture comes at the size of the screen.
    const auto& screen = ui::Screen::main();
    ipc_->setMaximumNumberOfSelection(kMaxAlbumPhotos);
    // The longer side in pixels, not points: a screen of 375 by 812 at scale 3 asks for 2436. Any
    // fraction is cut off.
    ipc_->setPickedImageSide(
        static_cast<int>(std::max(screen.width(), screen.height()) * screen.scale()));
    presentViewController(ipc_, true, common::guard(this, [](LiveDetailViewController& page) {
                              page.isPhotoSelect_ = false;
                          }));
}

void LiveDetailViewController::pickVideo() {
    // Lowered again in VideoMediaUoload, when the recorder's clip arrives by notification.
    isPhotoSelect_ = true;
    presentViewController(std::make_shared<LittleVideoController>(liveID_), true);
}

// The camera's single photo is handled here; one from any other source is wrapped in a list of one
// and follows the path for several, so album pictures have one route.
void LiveDetailViewController::didFinishPickingMedia(device::ImagePickerController& picker,
                                                     const device::PickedMedia& media) {
    if (picker.sourceType() != device::ImagePickerController::SourceType::Camera) {
        didFinishPickingMultipleMedia(picker, {media});
        return;
    }
    // The photo as it was taken; the upload page comes once the camera has gone.
    const QImage photo = media.originalImage;
    // The photo is captured by value, because media is lent for this call alone and the completion
    // runs after the dismissal.
    dismissViewController(true, common::guard(this, [photo](LiveDetailViewController& page) {
                              page.isPhotoSelect_ = false;
                              page.presentUpload(QStringLiteral("photo"), {photo}, QString());
                          }));
}

void LiveDetailViewController::didFinishPickingMultipleMedia(
    device::ImagePickerController&, const std::vector<device::PickedMedia>& media) {
    std::vector<QImage> photos;
    for (const device::PickedMedia& one : media) {
        // An item without an image is left out, the others keep the order in which they were
        // picked.
        if (!one.originalImage.isNull()) photos.push_back(one.originalImage);
    }
    // The upload page is presented from the completion, after the picker has gone, as the page
    // would otherwise be asked to present while still dismissing.
    dismissViewController(true, common::guard(this, [photos](LiveDetailViewController& page) {
                              page.presentUpload(QStringLiteral("photo"), photos, QString());
                          }));
}

void LiveDetailViewController::didCancel(device::ImagePickerController&) {
    dismissViewController(true, common::guard(this, [](LiveDetailViewController& page) {
                              page.isPhotoSelect_ = false;
                          }));
}

// Receives the recorded clip as a dictionary in the notification's object: "image" holds a list of
// posters and "url" the place of the clip, which goes on as the upload page's text.
void LiveDetailViewController::VideoMediaUoload(const foundation::Notification& notification) {
    isPhotoSelect_ = false;
    const Dict clip = notification.object.toMap();
    std::vector<QImage> posters;
    for (const QVariant& image : foundation::readArray(clip, QStringLiteral("image"))) {
        // A value that is no image is skipped instead of becoming an empty poster.
        if (image.canConvert<QImage>()) posters.push_back(image.value<QImage>());
    }
    presentUpload(QStringLiteral("video"), std::move(posters),
                  readString(clip, QStringLiteral("url")));
}

// --- After an upload -----------------------------------------------------------------------------

void LiveDetailViewController::refreshMediaData() {
    // The reload waits for kReloadAfterUpload, and the guard drops it if the page has gone by
    // then.
    foundation::RunLoop::main().schedule(
        kReloadAfterUpload,
        common::guard(this, [](LiveDetailViewController& page) { page.sendContent(); }));
}

// The tab is read when this runs, not when the upload finished: a user who has switched to the
// comments in between gets those reloaded.
void LiveDetailViewController::sendContent() {
    loadNewData(QStringLiteral("sendtext"));
}

}  // namespace live
