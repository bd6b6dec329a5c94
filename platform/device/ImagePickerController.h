#pragma once
// The picture picker: the photo album or the camera, presented modally by the page that wants a
// picture, which it tells through its delegate. The album is a folder on this machine (the
// application names it with `setAlbumDirectory`; unset: "album" in the data folder) whose
// pictures and movies it offers in name order; the camera is the camera stand-in
// (CameraSource), from which the shutter takes the frame shown. The delegate dismisses the
// picker.

#include "platform/device/CameraSource.h"
#include "platform/ui/ViewController.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace ui {
class ImageView;
class ScrollView;
}  // namespace ui

namespace device {

class ImagePickerController;

/// What was picked: a picture, or a movie by its file.
struct PickedMedia {
    enum class Type { Image, Movie };
    Type type = Type::Image;
    QImage originalImage;  ///< the picture as it was taken or stored, upright
    QString mediaURL;      ///< the movie's file
};

/// What the picker tells its owner. Held weakly.
class ImagePickerControllerDelegate {
  public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void didFinishPickingMedia(ImagePickerController& picker, const PickedMedia& media) = 0;
    /// The user closed the picker without a choice; the default dismisses it.
    virtual void didCancel(ImagePickerController& picker);
    /// The pictures chosen in a picker that lets several be chosen, in the order they were
    /// ticked; the default hands each to `didFinishPickingMedia`.
    virtual void didFinishPickingMultipleMedia(ImagePickerController& picker,
                                               const std::vector<PickedMedia>& media);
};

class ImagePickerController : public ui::ViewController {
  public:
    enum class SourceType { PhotoLibrary, SavedPhotosAlbum, Camera };
    enum MediaTypes : unsigned { Images = 1, Movies = 2 };
    enum class VideoQuality { High, Medium, Low };

    explicit ImagePickerController(SourceType source = SourceType::PhotoLibrary);
    ~ImagePickerController() override;

    /// Whether the source can be used here: the album always, the camera when the camera
    /// stand-in has a readable file.
    [[nodiscard]] static bool isSourceTypeAvailable(SourceType source);
    /// The album's folder (empty: "album" in the data folder).
    static void setAlbumDirectory(const QString& directory);
    [[nodiscard]] static QString albumDirectory();

    void setDelegate(std::weak_ptr<ImagePickerControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    /// What the album offers (pictures unless set).
    void setMediaTypes(unsigned types) { mediaTypes_ = types; }
    void setVideoQuality(VideoQuality quality) { videoQuality_ = quality; }
    [[nodiscard]] SourceType sourceType() const { return source_; }
    [[nodiscard]] VideoQuality videoQuality() const { return videoQuality_; }

    /// The album's files that the picker offers, in the order shown.
    [[nodiscard]] QStringList albumItems() const;
    /// Picks the album's item at the index, as a tap on it does.
    void pickItem(int index);
    /// Takes the camera's frame shown now, as the shutter does.
    void takePicture();
    /// Closes without a choice, as "取消" does.
    void cancel();

    /// Lets the album's pictures be ticked, up to `maximum` of them, and delivered together by
    /// "完成" (0: one picture, picked by a tap). Set before the picker shows.
    void setMaximumNumberOfSelection(int maximum) { maximumSelection_ = maximum; }
    [[nodiscard]] int maximumNumberOfSelection() const { return maximumSelection_; }
    /// Delivered pictures are decoded to fit within this many pixels on their longer side (0:
    /// as stored).
    void setPickedImageSide(int pixels) { pickedSide_ = pixels; }
    /// The album items ticked so far, in order.
    [[nodiscard]] const std::vector<int>& selectedItems() const { return selected_; }
    /// Delivers the ticked pictures, as "完成" does.
    void finishSelection();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    UI_CLASS_NAME(ImagePickerController)

  private:
    void buildAlbum(ui::View& root, double top);
    void buildCamera(ui::View& root, double top);

    SourceType source_;
    unsigned mediaTypes_ = Images;
    VideoQuality videoQuality_ = VideoQuality::High;
    std::weak_ptr<ImagePickerControllerDelegate> delegate_;
    QStringList items_;
    CameraSource camera_;
    QImage frame_;
    std::shared_ptr<ui::ImageView> preview_;
    std::shared_ptr<ui::ScrollView> grid_;
    int maximumSelection_ = 0;
    int pickedSide_ = 0;
    std::vector<int> selected_;
    std::vector<std::shared_ptr<ui::View>> tiles_;
};

}  // namespace device
