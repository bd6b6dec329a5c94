/*
 * Shows either a grid of the album folder's files or a live camera preview, and hands what is
 * picked to a weakly held delegate. `viewDidLoad` builds one of the two under a common bar, so the
 * media types and selection maximum have to be set before the view loads. The album is listed once
 * into `items_`, and tiles, taps and ticks all refer to it by index. The camera runs from
 * `viewWillAppear` to `viewWillDisappear` and leaves its latest frame in `frame_` for the shutter.
 */
#include "platform/device/ImagePickerController.h"

#include "platform/device/CaptureAccess.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Types.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace device {

namespace {

constexpr double kBarHeight = 64;
constexpr double kGap = 4;
constexpr int kColumns = 4;
constexpr int kLargestSide = 8192;  // pixels; larger pictures are not offered

QString& albumSetting() {
    static QString directory;
    return directory;
}

const QStringList& pictureSuffixes() {
    static const QStringList suffixes{"jpg", "jpeg", "png", "bmp", "gif", "webp"};
    return suffixes;
}

const QStringList& movieSuffixes() {
    static const QStringList suffixes{"mp4", "mov", "m4v"};
    return suffixes;
}

bool isMovie(const QString& path) {
    // Only the name decides; the contents are not looked at.
    return movieSuffixes().contains(QFileInfo(path).suffix().toLower());
}

// The picture of a file, upright; null when it cannot be read or is too large.
QImage readPicture(const QString& path, int side = 0) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The size is asked for before decoding, so an oversized picture is refused without its pixels
    // being loaded. A format that cannot tell its size is refused too.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kLargestSide || size.height() > kLargestSide) return {};
    if (side > 0) reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

}  // namespace

void ImagePickerControllerDelegate::didCancel(ImagePickerController& picker) {
    picker.dismissViewController(true);
}

ImagePickerController::ImagePickerController(SourceType source) : source_(source) {}

ImagePickerController::~ImagePickerController() {
    // The frame handler writes to `frame_` and `preview_`, which are declared after `camera_` and
    // so destroyed before it. Stopping here ends the frames while both still exist.
    camera_.stop();
}

bool ImagePickerController::isSourceTypeAvailable(SourceType source) {
    // The album counts as available even when its folder is empty or missing.
    return source != SourceType::Camera ||
           CaptureAccess::hasDevice(CaptureAccess::MediaType::Video);
}

void ImagePickerControllerDelegate::didFinishPickingMultipleMedia(
    ImagePickerController& picker, const std::vector<PickedMedia>& media) {
    // An empty list leads to no call at all, so with this default, finishing with nothing ticked
    // tells the delegate nothing.
    for (const PickedMedia& one : media) didFinishPickingMedia(picker, one);
}

void ImagePickerController::setAlbumDirectory(const QString& directory) {
    albumSetting() = directory;
}

QString ImagePickerController::albumDirectory() {
    return albumSetting().isEmpty()
               ? QDir(foundation::Paths::dataDir()).filePath(QStringLiteral("album"))
               : albumSetting();
}

QStringList ImagePickerController::albumItems() const {
    QStringList items;
    const QDir folder(albumDirectory());
    // Subfolders are not searched, and a missing folder gives an empty list.
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Readable, QDir::Name)) {
        const QString suffix = file.suffix().toLower();
        // The media types are bits: a value of 3 offers both pictures and movies.
        if (((mediaTypes_ & Images) && pictureSuffixes().contains(suffix)) ||
            ((mediaTypes_ & Movies) && movieSuffixes().contains(suffix))) {
            items << file.absoluteFilePath();
        }
    }
    return items;
}

void ImagePickerController::viewDidLoad() {
    ui::View& root = *view();
    const double width = root.bounds().width();
    root.setBackgroundColor(source_ == SourceType::Camera ? QColor(Qt::black) : QColor(Qt::white));
    auto bar = ui::make<ui::View>(QRectF(0, 0, width, kBarHeight));
    bar->setBackgroundColor(ui::rgb(248, 248, 248));
    // The bar's contents begin 20 down and are 44 high, which together make up its height of 64.
    auto title = ui::make<ui::Label>(QRectF(0, 20, width, 44));
    title->setText(source_ == SourceType::Camera ? QStringLiteral("拍照") : QStringLiteral("相册"));
    title->setFont(ui::systemFont(17, true));
    title->setTextAlignment(Qt::AlignCenter);
    title->setBackgroundColor(QColor());
    bar->addSubview(title);
    auto cancelButton = ui::make<ui::Button>(QRectF(width - 70, 20, 60, 44));
    cancelButton->setTitle(QStringLiteral("取消"));
    cancelButton->setTitleColor(ui::rgb(255, 150, 0));
    cancelButton->titleLabel()->setFont(ui::systemFont(16));
    cancelButton->setAccessibilityIdentifier(QStringLiteral("picker.cancel"));
    cancelButton->addTarget([this](ui::Control&) { cancel(); }, ui::Control::TouchUpInside);
    bar->addSubview(cancelButton);
    // Checked only while the view is built. A maximum set later would let pictures be ticked with
    // no button to deliver them.
    if (maximumSelection_ > 0 && source_ != SourceType::Camera) {
        auto doneButton = ui::make<ui::Button>(QRectF(10, 20, 60, 44));
        doneButton->setTitle(QStringLiteral("完成"));
        doneButton->setTitleColor(ui::rgb(255, 150, 0));
        doneButton->titleLabel()->setFont(ui::systemFont(16));
        doneButton->setAccessibilityIdentifier(QStringLiteral("picker.done"));
        doneButton->addTarget([this](ui::Control&) { finishSelection(); },
                              ui::Control::TouchUpInside);
        bar->addSubview(doneButton);
    }
    root.addSubview(bar);
    if (source_ == SourceType::Camera) {
        buildCamera(root, kBarHeight);
    } else {
        buildAlbum(root, kBarHeight);
    }
}

void ImagePickerController::buildAlbum(ui::View& root, double top) {
    const double width = root.bounds().width();
    grid_ = ui::make<ui::ScrollView>(QRectF(0, top, width, root.bounds().height() - top));
    grid_->alwaysBounceVertical = true;
    root.addSubview(grid_);
    // The list is fixed from here on, so an index keeps its meaning even if files are added to the
    // folder while the picker is open.
    items_ = albumItems();
    if (items_.isEmpty()) {
        auto empty = ui::make<ui::Label>(QRectF(0, 120, width, 30));
        empty->setText(QStringLiteral("相册中没有照片"));
        empty->setTextAlignment(Qt::AlignCenter);
        empty->setTextColor(ui::rgb(153, 153, 153));
        grid_->addSubview(empty);
        return;
    }
    // Four columns have five gaps, counting both edges: a width of 320 gives (320 - 20) / 4 = 75.
    const double side = (width - kGap * (kColumns + 1)) / kColumns;
    for (int i = 0; i < items_.size(); ++i) {
        // Items fill the rows from left to right. With a side of 75, item 5 is in column 1 of row
        // 1, at 4 + 79 = 83 both across and down.
        const QRectF frame(kGap + (i % kColumns) * (side + kGap),
                           kGap + (i / kColumns) * (side + kGap), side, side);
        auto tile = ui::make<ui::Button>(frame);
        tile->setBackgroundColor(ui::rgb(230, 224, 216));
        tile->setClipsToBounds(true);
        tile->setAccessibilityIdentifier(QStringLiteral("album.item.%1").arg(i));
        if (isMovie(items_[i])) {
            tile->setTitle(QStringLiteral("▶ ") + QFileInfo(items_[i]).completeBaseName());
            tile->titleLabel()->setFont(ui::systemFont(12));
            tile->setTitleColor(Qt::white);
            tile->setBackgroundColor(ui::rgb(60, 60, 60));
        } else {
            auto thumbnail = ui::make<ui::ImageView>(QRectF(0, 0, side, side));
            thumbnail->setContentMode(ui::ContentMode::ScaleAspectFill);
            // Decoded at about twice the tile's side rather than in full, to save memory while
            // staying sharp on dense screens. A tile of 75 asks for 150 pixels, which the shorter
            // side of the picture meets, so filling the square needs no enlarging up to that
            // density.
            thumbnail->setImage(readPicture(items_[i], static_cast<int>(std::ceil(side * 2))));
            // The thumbnail covers the whole tile; without this it could take the touches meant
            // for the button.
            thumbnail->setUserInteractionEnabled(false);
            tile->addSubview(thumbnail);
        }
        tile->addTarget([this, i](ui::Control&) { pickItem(i); }, ui::Control::TouchUpInside);
        grid_->addSubview(tile);
        // One tile is added for each item, in the same order, so `tiles_[i]` shows `items_[i]`;
        // `pickItem` relies on this to mark ticks.
        tiles_.push_back(tile);
    }
    // Rounds up so that a partly filled row counts: 9 items give (9 + 3) / 4 = 3 rows, and with a
    // side of 75 a content height of 4 + 3 * 79 = 241.
    const int rows = (static_cast<int>(items_.size()) + kColumns - 1) / kColumns;
    grid_->setContentSize(QSizeF(width, kGap + rows * (side + kGap)));
}

void ImagePickerController::buildCamera(ui::View& root, double top) {
    const double width = root.bounds().width();
    const double height = root.bounds().height();
    // The lowest 110 are left for the shutter, which is 70 high and has 20 free above and below
    // it.
    preview_ = ui::make<ui::ImageView>(QRectF(0, top, width, height - top - 110));
    preview_->setContentMode(ui::ContentMode::ScaleAspectFill);
    preview_->setClipsToBounds(true);
    root.addSubview(preview_);
    auto shutter = ui::make<ui::Button>(QRectF((width - 70) / 2, height - 90, 70, 70));
    shutter->setBackgroundColor(Qt::white);
    // Half of the button's side of 70, which makes it round.
    shutter->layer().cornerRadius = 35;
    shutter->setTitle(QStringLiteral("拍照"));
    shutter->setTitleColor(Qt::black);
    shutter->setAccessibilityIdentifier(QStringLiteral("picker.shutter"));
    shutter->addTarget([this](ui::Control&) { takePicture(); }, ui::Control::TouchUpInside);
    root.addSubview(shutter);
}

void ImagePickerController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // A camera that is already running is left alone, since starting it again would stop it first.
    if (source_ != SourceType::Camera || camera_.isRunning()) return;
    // The result is not needed: if there is no camera, `frame_` stays null and `takePicture` does
    // nothing.
    camera_.start([this](const QImage& frame) {
        frame_ = frame;
        if (preview_) preview_->setImage(frame);
    });
}

void ImagePickerController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    camera_.stop();
}

void ImagePickerController::pickItem(int index) {
    // `items_` is filled only when the album is built, so before that, and in camera mode, every
    // index is turned away here.
    if (index < 0 || index >= items_.size()) return;
    if (maximumSelection_ > 0) {
        // A tap ticks a picture, or unticks a ticked one; no more than the maximum are ticked.
        const auto found = std::find(selected_.begin(), selected_.end(), index);
        const bool tick = found == selected_.end();
        // Movies cannot be ticked, because `finishSelection` reads each ticked file as a picture.
        // The maximum holds back new ticks only: with 2 of 2 ticked, a third tap is ignored but a
        // ticked picture can still be unticked.
        if (tick &&
            (isMovie(items_[index]) || static_cast<int>(selected_.size()) >= maximumSelection_))
            return;
        if (tick) {
            selected_.push_back(index);
        } else {
            // The others keep their order, which is the order of delivery.
            selected_.erase(found);
        }
        if (index < static_cast<int>(tiles_.size())) {
            ui::View& tile = *tiles_[static_cast<size_t>(index)];
            tile.layer().borderWidth = tick ? 3 : 0;
            tile.layer().borderColor = ui::rgb(255, 150, 0);
        }
        return;
    }
    // The locked pointer keeps the delegate alive until its callback has returned.
    const auto delegate = delegate_.lock();
    if (!delegate) return;
    PickedMedia media;
    if (isMovie(items_[index])) {
        media.type = PickedMedia::Type::Movie;
        media.mediaURL = items_[index];
    } else {
        media.originalImage = readPicture(items_[index]);
        // An unreadable picture is only logged; the delegate is not called and the picker stays
        // open for another choice.
        if (media.originalImage.isNull()) {
            foundation::logLine(
                QStringLiteral("album: cannot read %1").arg(QFileInfo(items_[index]).fileName()));
            return;
        }
    }
    delegate->didFinishPickingMedia(*this, media);
}

void ImagePickerController::finishSelection() {
    const auto delegate = delegate_.lock();
    // Returning before the ticks are cleared keeps the selection when nobody can receive it.
    if (!delegate) return;
    std::vector<PickedMedia> media;
    for (const int index : selected_) {
        PickedMedia one;
        one.originalImage = readPicture(items_[index], pickedSide_);
        if (one.originalImage.isNull()) {
            foundation::logLine(
                QStringLiteral("album: cannot read %1").arg(QFileInfo(items_[index]).fileName()));
            // One unreadable file does not hold back the others. If none can be read, the delegate
            // still gets a call, with an empty list.
            continue;
        }
        media.push_back(std::move(one));
    }
    // Cleared before the callback, so `selectedItems` is already empty when the delegate asks.
    selected_.clear();
    delegate->didFinishPickingMultipleMedia(*this, media);
}

void ImagePickerController::takePicture() {
    const auto delegate = delegate_.lock();
    // Until the camera has delivered its first frame there is nothing to take, and the shutter has
    // no effect.
    if (!delegate || frame_.isNull()) return;
    PickedMedia media;
    media.originalImage = frame_;
    delegate->didFinishPickingMedia(*this, media);
}

void ImagePickerController::cancel() {
    if (const auto delegate = delegate_.lock()) {
        delegate->didCancel(*this);
    } else {
        // With no delegate left to dismiss the picker, it closes itself, so the user is not stuck
        // in it.
        dismissViewController(true);
    }
}

}  // namespace device
