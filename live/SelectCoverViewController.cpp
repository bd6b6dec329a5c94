/*
 * Lets the user choose a cover picture, either from a grid of default covers fetched by request or
 * from the album or camera by way of a cropper. viewDidLoad() builds the views, places them with
 * layout() and then asks for the covers, whose answer fills dataArray_ and reloads the grid. Both
 * ways end alike: a kImageSlected notification carries the choice and the page pops itself. Its
 * "type" tells receivers what "image" holds: "0" for the thumb string of a default cover, "1" for
 * a cropped QImage.
 */
#include "live/SelectCoverViewController.h"

#include "common/ApiRequest.h"
#include "common/Guard.h"
#include "common/NotificationNames.h"
#include "common/PageBar.h"
#include "common/RowPicture.h"
#include "common/Style.h"
#include "common/Toast.h"
#include "live/CoverCollectionViewCell.h"
#include "live/LiveRequests.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace live {

namespace {

using Page = SelectCoverViewController;

// The y at which the first label starts, by mode; everything below it in layout() follows from
// this value.
constexpr double kCreateTop = 80;
constexpr double kEditTop = 16;
constexpr double kLabelHeight = 21;
constexpr double kGridMargin = 15;

std::shared_ptr<ui::Label> sectionLabel(const QString& text) {
    auto label = ui::make<ui::Label>();
    label->setBackgroundColor(Qt::transparent);
    label->setTextColor(common::kInactiveTitle);
    label->setFont(common::titleFont());
    label->setTextAlignment(Qt::AlignCenter);
    label->setText(text);
    return label;
}

}  // namespace

SelectCoverViewController::SelectCoverViewController(AddLiveViewController::Mode mode)
    : mode_(mode) {}

SelectCoverViewController::~SelectCoverViewController() = default;

// The order matters: layout() uses every view made here, and getInfo() comes last because its
// answer reloads collectionView_.
void SelectCoverViewController::viewDidLoad() {
    common::setTitleLabel(*this, QStringLiteral("封面选择"));
    common::setBackBarButton(*this, common::guard(this, [](Page& page) { page.back(); }));
    view()->setBackgroundColor(common::kPageBackground);

    coverLabel_ = sectionLabel(QStringLiteral("封 面"));
    view()->addSubview(coverLabel_);
    defaultLabel_ = sectionLabel(QStringLiteral("默认封面"));
    view()->addSubview(defaultLabel_);

    albumFrame_ = ui::make<ui::ImageView>();
    albumFrame_->setImageNamed(QStringLiteral("live_photo_album"));
    // The two buttons are subviews of this picture, so it has to accept touches for them to
    // receive any.
    albumFrame_->setUserInteractionEnabled(true);
    view()->addSubview(albumFrame_);
    // Neither button is given a title or an image here; they are touch areas laid over the two
    // halves of the album picture.
    libraryButton_ = ui::make<ui::Button>();
    libraryButton_->setAccessibilityIdentifier(QStringLiteral("cover.album"));
    libraryButton_->addTarget(
        common::guard(this, [](Page& page, ui::Control&) { page.selectByLibrary(); }),
        ui::Control::TouchUpInside);
    albumFrame_->addSubview(libraryButton_);
    cameraButton_ = ui::make<ui::Button>();
    cameraButton_->setAccessibilityIdentifier(QStringLiteral("cover.camera"));
    cameraButton_->addTarget(
        common::guard(this, [](Page& page, ui::Control&) { page.selectByCamera(); }),
        ui::Control::TouchUpInside);
    albumFrame_->addSubview(cameraButton_);

    collectionView_ = ui::make<ui::CollectionView>();
    collectionView_->setBackgroundColor(Qt::transparent);
    collectionView_->setAccessibilityIdentifier(QStringLiteral("cover.grid"));
    // The pointers made from this share ownership with the page but point at its data source and
    // delegate bases. shared_from_this() needs the page to be held by a shared_ptr already, so
    // this cannot move into the constructor.
    const auto page = std::static_pointer_cast<SelectCoverViewController>(shared_from_this());
    collectionView_->setDataSource(std::shared_ptr<ui::CollectionViewDataSource>(page, this));
    collectionView_->setDelegate(std::shared_ptr<ui::CollectionViewDelegate>(page, this));
    view()->addSubview(collectionView_);
    layout();
    getInfo();
}

void SelectCoverViewController::layout() {
    // The same formulas on every width; they scale with it.
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    const double y0 = mode_ == AddLiveViewController::Mode::Create ? kCreateTop : kEditTop;
    coverLabel_->setFrame(QRectF(0, y0, W, kLabelHeight));
    // The album picture keeps a ratio of 710 to 340 inside margins of 10. On a width of 375 it is
    // 355 wide and 355 / 710 * 340 = 170 high.
    const double A = (W - 20) / 710 * 340;
    albumFrame_->setFrame(QRectF(10, y0 + kLabelHeight + 10, W - 20, A));
    // On a width of 375 each button is 157.5 wide: the left one runs from 10 to 167.5 and the
    // right one from 187.5 to 345, in the picture's own coordinates, which leaves 20 between them.
    const double buttonWidth = (W - 60) / 2;
    libraryButton_->setFrame(QRectF(10, 20, buttonWidth, A - 40));
    cameraButton_->setFrame(QRectF((W - 20) - buttonWidth - 10, 20, buttonWidth, A - 40));
    const double labelY = albumFrame_->frame().bottom() + 18;
    defaultLabel_->setFrame(QRectF(0, labelY, W, kLabelHeight));
    collectionView_->setFrame(
        QRectF(0, defaultLabel_->frame().bottom() + kGridMargin, W, H - labelY - 30));
    auto& flow = collectionView_->collectionViewLayout();
    flow.itemSize = CoverCollectionViewCell::itemSize(W);
    flow.sectionInset = ui::EdgeInsets{0, kGridMargin, kGridMargin, kGridMargin};
}

// The answer replaces the whole list. A refused request meets an empty handler, so the grid stays
// as it was and the album and camera remain usable.
void SelectCoverViewController::getInfo() {
    // The hash goes as a query parameter; the answer's hash is not kept.
    defaultCoversRequest()
        .onSuccess(common::guard(
            this,
            [](SelectCoverViewController& self, const QVariant& data, const foundation::Dict&) {
                self.dataArray_ = data.toList();
                self.collectionView_->reloadData();
            }))
        .onRefused([](const QVariant&, const foundation::Dict&) {})
        .send();
}

void SelectCoverViewController::back() {
    // Without a navigation controller there is nothing to pop, and the page stays.
    if (ui::NavigationController* navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

int SelectCoverViewController::numberOfItemsInSection(ui::CollectionView&, int) {
    return static_cast<int>(dataArray_.size());
}

std::shared_ptr<ui::CollectionViewCell> SelectCoverViewController::cellForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& path) {
    const auto cell = view.dequeue<CoverCollectionViewCell>();
    // value() returns an invalid QVariant for an index past the end, and toMap() turns that into
    // an empty record, so such an index does not assert.
    const foundation::Dict record = dataArray_.value(path.item()).toMap();
    common::setRowPicture(cell->coverImageView(),
                          foundation::readString(record, QStringLiteral("thumb")),
                          QStringLiteral("zov_wm_140"));
    return cell;
}

std::optional<QSizeF> SelectCoverViewController::sizeForItemAtIndexPath(ui::CollectionView&,
                                                                        const ui::IndexPath&) {
    // This must stay the size that layout() gives the flow, as both are computed from the screen
    // width.
    return CoverCollectionViewCell::itemSize(ui::Screen::main().width());
}

void SelectCoverViewController::didSelectItemAtIndexPath(ui::CollectionView&,
                                                         const ui::IndexPath& path) {
    const foundation::Dict record = dataArray_.value(path.item()).toMap();
    // The notification is posted before the page pops, with the thumb string itself rather than a
    // loaded picture.
    foundation::NotificationCenter::defaultCenter().post(
        common::notifications::kImageSlected,
        foundation::Dict{{QStringLiteral("image"), foundation::readString(record, "thumb")},
                         {QStringLiteral("type"), QStringLiteral("0")}});
    back();
}

void SelectCoverViewController::selectByLibrary() {
    openPicker(device::ImagePickerController::SourceType::SavedPhotosAlbum);
}

void SelectCoverViewController::selectByCamera() {
    openPicker(device::ImagePickerController::SourceType::Camera);
}

void SelectCoverViewController::openPicker(device::ImagePickerController::SourceType source) {
    // Without a camera the picker has nothing to show: said, not opened.
    if (!device::ImagePickerController::isSourceTypeAvailable(source)) {
        common::Toast::showText(QStringLiteral("无法使用相机"));
        return;
    }
    const auto page = std::static_pointer_cast<SelectCoverViewController>(shared_from_this());
    // Each opening makes a new picker for its source, and picker_ is replaced by it.
    picker_ = std::make_shared<device::ImagePickerController>(source);
    picker_->setDelegate(std::shared_ptr<device::ImagePickerControllerDelegate>(page, this));
    picker_->setVideoQuality(device::ImagePickerController::VideoQuality::Medium);
    presentViewController(picker_, true);
}

void SelectCoverViewController::didFinishPickingMedia(device::ImagePickerController& picker,
                                                      const device::PickedMedia& media) {
    // Without an original image nothing happens and the picker stays open.
    if (media.originalImage.isNull()) return;
    const double W = ui::Screen::main().width();
    QSizeF frameSize = picker.view()->frame().size();
    // A picker view that has no size yet would give the cropper an empty frame, so the screen's
    // size is used instead.
    if (frameSize.isEmpty()) frameSize = QSizeF(W, ui::Screen::main().height());
    // The crop area spans the full width at 16 to 9, so a width of 375 gives a height of about
    // 211.
    imgCropperViewController_ = std::make_shared<VexaImageCropperViewController>(
        media.originalImage, frameSize, QSizeF(W, W * 9 / 16));
    const auto page = std::static_pointer_cast<SelectCoverViewController>(shared_from_this());
    imgCropperViewController_->delegate = std::shared_ptr<VexaImageCropperDelegate>(page, this);
    // The cropper is presented on the picker, not on the page, so the picker stays underneath
    // until the page dismisses them both.
    picker.presentViewController(imgCropperViewController_, false);
}

void SelectCoverViewController::imageCropper(VexaImageCropperViewController&, const QImage& image) {
    if (image.isNull()) return;
    // Dismissing from the page takes down the picker together with the cropper on top of it. The
    // notification and the pop wait for the completion, so that the page does not leave the
    // navigation stack while it is still presenting.
    dismissViewController(true, common::keep(this, [image](SelectCoverViewController& self) {
                              foundation::NotificationCenter::defaultCenter().post(
                                  common::notifications::kImageSlected,
                                  foundation::Dict{{QStringLiteral("image"), image},
                                                   {QStringLiteral("type"), QStringLiteral("1")}});
                              self.back();
                          }));
}

// Cancelling the crop closes the picker as well and returns to this page. Nothing is posted, so
// the user can choose again.
void SelectCoverViewController::imageCropperDidCancel(VexaImageCropperViewController&) {
    dismissViewController(true);
}

}  // namespace live
