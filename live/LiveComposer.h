#pragma once
// The live-event page's posting controls: the add-entry bar (on "直播", for those who may post)
// with its add menu (photo, album, short video, voice, text), the comment bar (on "评论"), and
// the input bar that rises over the keyboard with the page dimmed under it. The camera, the
// album and the short-video recorder lead to the entry upload page; once that has sent its
// entry, the host hears of it a moment later.
//
// Held by LiveDetailViewController, which places the bars and is its host.

#include "components/YFInputBar.h"
#include "live/MediaUploadViewController.h"
#include "platform/device/ImagePickerController.h"
#include "platform/foundation/Dict.h"
#include "platform/foundation/Subscription.h"

#include <QImage>
#include <QString>

#include <memory>
#include <vector>

namespace ui {
class ImageView;
class View;
class ViewController;
}  // namespace ui

namespace live {

class PopMenu;

/// What the posting controls ask of their page.
class LiveComposerHost {
  public:
    virtual ~LiveComposerHost() = default;
    /// The page the pickers and the upload page are presented over.
    [[nodiscard]] virtual std::shared_ptr<ui::ViewController> composerPage() = 0;
    /// The input bar's send button, with the bar's text (a comment or an entry's new text).
    virtual void inputSent(const QString& text) = 0;
    /// The upload page has sent an entry.
    virtual void entryUploaded() = 0;
};

class LiveComposer : public components::YFInputBarDelegate,
                     public device::ImagePickerControllerDelegate,
                     public std::enable_shared_from_this<LiveComposer> {
  public:
    /// The most photos the album hands to one entry.
    static constexpr int kMaxAlbumPhotos = 4;
    /// Seconds between the upload page's "refreshMediaData" and the host's `entryUploaded`.
    static constexpr double kReloadAfterUpload = 0.2;
    /// The input bar's height while it is up.
    static constexpr double kInputBarHeight = 150;

    /// The height of the add-entry and comment bars: their 742 × 83 picture at the screen's
    /// width.
    [[nodiscard]] static double barHeight();

    LiveComposer(std::weak_ptr<LiveComposerHost> host, const QString& eventId);
    ~LiveComposer() override;

    /// Adds the dimming overlay over `pageView` and starts listening for the upload page and the
    /// recorder (once the composer is owned by a shared pointer).
    void build(ui::View& pageView);
    /// Adds the bars and the input bar over `pageView` (once: false when they were there),
    /// the add-entry bar shown when `timelineShowing`, else the comment bar.
    bool buildBars(ui::View& pageView, bool timelineShowing);
    /// Shows the bar of the tab that shows.
    void showTab(bool timeline);

    /// The bars and the input bar (null before `buildBars`), the overlay, the add menu (made on
    /// its first use) and the album picker.
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& addMediaView() const {
        return addMediaView_;
    }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& addCommView() const { return addCommView_; }
    [[nodiscard]] const std::shared_ptr<components::YFInputBar>& inputBar() const {
        return inputBar_;
    }
    [[nodiscard]] const std::shared_ptr<ui::View>& overlay() const { return overlay_; }
    [[nodiscard]] const std::shared_ptr<PopMenu>& popMenu() const { return popMenu_; }
    [[nodiscard]] const std::shared_ptr<device::ImagePickerController>& albumPicker() const {
        return albumPicker_;
    }
    /// Set while the camera, the album or the recorder is presented: the page leaving the
    /// screen for them keeps its timer and keyboard setting.
    [[nodiscard]] bool isPresenting() const { return presenting_; }
    void setPresenting(bool presenting) { presenting_ = presenting; }

    /// The comment bar: the input bar titled "写评论", raised.
    void showCommentInput();
    /// The input bar titled `title` with `text` in it, raised (an entry's edit).
    void editText(const QString& title, const QString& text);
    /// Raises the input bar with the keyboard and dims the page under it.
    void showInput();
    /// Lowers the keyboard and the input bar; the dimming goes.
    void dismissInput();
    /// The input bar steps under the screen's bottom edge (true) or back (false).
    void stepAside(bool aside);
    /// Puts `text` back into an empty input bar (a comment that was not sent).
    void restoreText(const QString& text);
    void clearText();

    /// The add-entry bar: shows the add menu (once: a tap while it shows does nothing).
    void showMenu();
    /// The add menu's "照片拍摄", "图片相册" and "小视频".
    void takePhoto();
    void pickPhotos();
    void recordVideo();
    /// Makes a fresh album picker (nothing ticked), bound to the composer.
    void freshAlbumPicker();

    void sendBtnPress(components::YFInputBar& inputBar, ui::Button& button,
                      const QString& inputString) override;
    void didFinishPickingMedia(device::ImagePickerController& picker,
                               const device::PickedMedia& media) override;
    void didFinishPickingMultipleMedia(device::ImagePickerController& picker,
                                       const std::vector<device::PickedMedia>& media) override;
    void didCancel(device::ImagePickerController& picker) override;

  private:
    void menuItemSelected(const QString& title);
    void presentUpload(MediaUploadViewController::Mode mode, std::vector<QImage> images,
                       const QString& text);
    void videoRecorded(const foundation::Notification& notification);
    void present(const std::shared_ptr<ui::ViewController>& page,
                 std::function<void()> completion = {});
    void dismissPresented(std::function<void()> completion);

    std::weak_ptr<LiveComposerHost> host_;
    QString eventId_;
    bool presenting_ = false;

    std::shared_ptr<ui::View> overlay_;
    std::shared_ptr<ui::ImageView> addMediaView_;
    std::shared_ptr<ui::ImageView> addCommView_;
    std::shared_ptr<components::YFInputBar> inputBar_;
    std::shared_ptr<PopMenu> popMenu_;
    std::shared_ptr<device::ImagePickerController> albumPicker_;
    foundation::Lifetime lifetime_;
};

}  // namespace live
