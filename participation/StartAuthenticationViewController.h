#pragma once
// The reporter-verification form: full name, ID-card number and a photo taken with the front
// camera (with a guide laid over the camera until it is tapped away), sent in one multipart
// upload under the user's session. On success it pushes the status page "now". Pushed by the
// status page's "去认证" onto its stack, which owns it. The name, the number and the photo go
// to the server only, never into a log.

#include "platform/device/ImagePickerController.h"
#include "platform/ui/ViewController.h"

#include <QImage>
#include <QString>

#include <memory>
#include <vector>

namespace ui {
class ImageView;
class TextField;
class View;
}  // namespace ui

namespace participation {

class StartAuthenticationViewController : public ui::ViewController,
                                          public device::ImagePickerControllerDelegate {
  public:
    StartAuthenticationViewController();

    void viewDidLoad() override;
    void touchesBegan(const ui::Touches& touches) override;

    /// Opens the camera with the guide over it.
    void openCamera();
    /// Fades the guide out.
    void singleTap();
    /// Checks name, number and photo in that order and sends them.
    void submit();
    /// Pops the form, back to the status page.
    void back();

    void didFinishPickingMedia(device::ImagePickerController& picker,
                               const device::PickedMedia& media) override;
    void didCancel(device::ImagePickerController& picker) override;

    [[nodiscard]] const std::shared_ptr<ui::TextField>& realname() const { return realname_; }
    [[nodiscard]] const std::shared_ptr<ui::TextField>& cardNumber() const { return cardNumber_; }
    [[nodiscard]] const std::vector<QImage>& imageArray() const { return imageArray_; }
    [[nodiscard]] const std::shared_ptr<ui::View>& cameraTipsView() const {
        return cameraTipsView_;
    }
    UI_CLASS_NAME(StartAuthenticationViewController)

  private:
    void initCameraTipsImageView();

    std::shared_ptr<ui::TextField> realname_;
    std::shared_ptr<ui::TextField> cardNumber_;
    std::shared_ptr<ui::ImageView> photoView_;
    std::shared_ptr<ui::View> cameraTipsView_;
    std::vector<QImage> imageArray_;  ///< the photo taken: none or one
    std::shared_ptr<device::ImagePickerController> picker_;
};

}  // namespace participation
