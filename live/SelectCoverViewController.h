#pragma once
// The cover picker of a live event, pushed by the create and edit page onto its stack: the
// server's default covers in a two-column grid, or a picture from the album or the camera cut to
// 16:9 on the crop page. It reports the choice with "imageSlected" ({"image", "type"}: a default
// cover's URL with "0", the cropped picture with "1") and pops itself.

#include "live/AddLiveViewController.h"
#include "live/VexaImageCropperViewController.h"
#include "platform/device/ImagePickerController.h"
#include "platform/foundation/Dict.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ViewController.h"

#include <QString>

#include <memory>

namespace ui {
class ImageView;
class Label;
class Button;
}  // namespace ui

namespace live {

class SelectCoverViewController : public ui::ViewController,
                                  public ui::CollectionViewDataSource,
                                  public ui::CollectionViewDelegate,
                                  public device::ImagePickerControllerDelegate,
                                  public VexaImageCropperDelegate {
  public:
    /// `mode`: whether the cover is for an event being created or edited, which places the
    /// page's content.
    explicit SelectCoverViewController(
        AddLiveViewController::Mode mode = AddLiveViewController::Mode::Create);
    ~SelectCoverViewController() override;

    void viewDidLoad() override;

    /// Asks the server for the default covers.
    void getInfo();
    void selectByLibrary();
    void selectByCamera();
    void back();

    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(
        ui::CollectionView& view, const ui::IndexPath& path) override;
    std::optional<QSizeF> sizeForItemAtIndexPath(ui::CollectionView&,
                                                 const ui::IndexPath&) override;
    void didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& path) override;

    void didFinishPickingMedia(device::ImagePickerController& picker,
                               const device::PickedMedia& media) override;
    void imageCropper(VexaImageCropperViewController& cropper, const QImage& image) override;
    void imageCropperDidCancel(VexaImageCropperViewController& cropper) override;

    [[nodiscard]] const foundation::Array& dataArray() const { return dataArray_; }
    [[nodiscard]] const std::shared_ptr<ui::CollectionView>& collectionView() const {
        return collectionView_;
    }
    [[nodiscard]] const std::shared_ptr<VexaImageCropperViewController>& imgCropperViewController()
        const {
        return imgCropperViewController_;
    }
    UI_CLASS_NAME(SelectCoverViewController)

  private:
    void openPicker(device::ImagePickerController::SourceType source);
    void layout();

    AddLiveViewController::Mode mode_;
    foundation::Array dataArray_;
    std::shared_ptr<ui::CollectionView> collectionView_;
    std::shared_ptr<ui::Label> coverLabel_;
    std::shared_ptr<ui::Label> defaultLabel_;
    std::shared_ptr<ui::ImageView> albumFrame_;
    std::shared_ptr<ui::Button> libraryButton_;
    std::shared_ptr<ui::Button> cameraButton_;
    std::shared_ptr<device::ImagePickerController> picker_;
    std::shared_ptr<VexaImageCropperViewController> imgCropperViewController_;
};

}  // namespace live
