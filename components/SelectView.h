#pragma once
// A panel of three large buttons with captions for choosing where a new media item comes from:
// the photo album ("照片相册"), the camera ("照片拍摄") or a short video ("小视频"). Each button
// only passes the choice on to the delegate. The content needs a panel 124 points high; where it
// is shown and how it goes are its owner's choice.

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

#include <memory>

namespace components {

/// Receives the panel's choice. Held weakly.
class ShareMoreDelegate {
  public:
    virtual ~ShareMoreDelegate() = default;
    virtual void pickPhoto() = 0;
    virtual void camera_photo() = 0;
    virtual void pickVideo() = 0;
    virtual void camera_video() = 0;
    virtual void location() = 0;
};

class SelectView : public ui::View {
  public:
    explicit SelectView(const QRectF& frame);

    void setDelegate(std::weak_ptr<ShareMoreDelegate> delegate) { delegate_ = std::move(delegate); }

    /// Each passes the operation of the same name to the delegate.
    void pickPhoto();
    void camera_photo();
    void pickVideo();
    void camera_video();
    void location();

    [[nodiscard]] const std::shared_ptr<ui::Button>& photoButton() const { return photoButton_; }
    [[nodiscard]] const std::shared_ptr<ui::Button>& cameraButton() const { return cameraButton_; }
    [[nodiscard]] const std::shared_ptr<ui::Button>& cameraChatButton() const {
        return cameraChatButton_;
    }

    UI_CLASS_NAME(SelectView)

  private:
    std::weak_ptr<ShareMoreDelegate> delegate_;
    std::shared_ptr<ui::Button> photoButton_;
    std::shared_ptr<ui::Button> cameraButton_;
    std::shared_ptr<ui::Button> cameraChatButton_;
};

}  // namespace components
