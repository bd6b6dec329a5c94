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
};

}  // namespace device
