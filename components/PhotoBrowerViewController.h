#pragma once
// The full-screen photo browser: photos one screen width each, paged sideways, each zoomable on
// its own page. A gallery (an article made of photos, `createWithData`) shows its title, the
// current photo's caption, the page counter and a bar of actions on the gallery's record (back,
// favourite, comments, like, share); a bare list of images (`createWithPhotos`) shows the counter
// only, and one tap closes it. Made by a factory, configured (`setCurrentPage`,
// `setPhotoIsData`), then pushed (a gallery) or presented (a list of images); owned by the stack
// or the presenting page. At most four page views exist, reused as the user pages.
//
// The kind, the title and the gallery record belong to each browser, so a second browser opened
// over a first one does not change what the first one shows or acts on.

#include "components/ArticleActionBar.h"
#include "platform/foundation/Dict.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

#include <QImage>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

namespace components {

class PhotoBrowerCell;

class PhotoBrowerViewController : public ui::ViewController,
                                  public ui::ScrollViewDelegate,
                                  public ui::TextViewDelegate,
                                  public ArticleActionBarHost {
  public:
    /// At most this many page views exist.
    static constexpr int kMaxCells = 4;

    /// Use `createWithData`.
    PhotoBrowerViewController(const foundation::Dict& data, const QString& title);
    /// Use `createWithPhotos`.
    explicit PhotoBrowerViewController(const foundation::Array& photos);
    ~PhotoBrowerViewController() override;

    /// A browser on a gallery record (the "data" of an article): its photos are the record's
    /// "gallery" ({"img", "text"} each); the title is shown above them.
    [[nodiscard]] static std::shared_ptr<PhotoBrowerViewController> createWithData(
        const foundation::Dict& data, const QString& title);
    /// A browser on a plain list of photos ({"img": URL or file path} each, or images with
    /// `setPhotoIsData(true)`), without a title.
    [[nodiscard]] static std::shared_ptr<PhotoBrowerViewController> createWithPhotos(
        const foundation::Array& photos);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    /// The photo shown first; callers set it before the page shows.
    void setCurrentPage(int page) { currentPage_ = page; }
    [[nodiscard]] int currentPage() const { return currentPage_; }
    /// Whether the list holds images (QImage values) instead of photo dictionaries.
    void setPhotoIsData(bool photoIsData) { photoIsData_ = photoIsData; }
    [[nodiscard]] bool photoIsData() const { return photoIsData_; }
    /// Where each photo of an image list shows on the opener's screen (window points, one per
    /// photo; an empty frame for none). Presented without the modal slide, the browser then
    /// opens by zooming the current photo out of its frame over a darkening screen, and closes
    /// by zooming it back in.
    void setSourceFrames(std::vector<QRectF> frames) { sourceFrames_ = std::move(frames); }
    [[nodiscard]] const std::vector<QRectF>& sourceFrames() const { return sourceFrames_; }
    /// The picture that zooms while the browser opens or closes (null otherwise).
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& zoomView() const { return zoomView_; }

    /// The overlays of "list" mode: `show` true fades the title and the bottom panel out, false
    /// fades them in (0.3 s). In other modes the browser closes.
    void showStatusBar(bool show, bool animated);
    /// A page's single tap: passes the overlay toggle to `showStatusBar`, then flips it.
    void overlayTapped();
    /// Gives photo `index` a free page view (nothing when it has one, or is out of range).
    void updateCellViewAtIndex(int index);
    /// Takes photo `index`'s page view back.
    void recycleAtIndex(int index);
    /// Pops ("list") or dismisses the browser, animated (zooming back into the photo's source
    /// frame when it has one).
    void back() override;
    /// The share card of the bar: the cover that closes it shows while the card is up.
    void sharePopupChanged(SharePopupState state) override;

    // Delegates ----------------------------------------------------------------------------------
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    /// The caption can be read but not edited.
    bool shouldBeginEditing(ui::TextView&) override { return false; }

    // State, for tests and callers ------------------------------------------------------------
    [[nodiscard]] const foundation::Dict& record() const { return record_; }
    [[nodiscard]] const foundation::Array& photoArray() const { return photoArray_; }
    [[nodiscard]] const QString& galleryTitle() const { return galleryTitle_; }
    /// Whether the browser shows a gallery, rather than a bare list of images.
    [[nodiscard]] bool isList() const { return isList_; }
    [[nodiscard]] bool isFirstInit() const { return isFirstInit_; }
    [[nodiscard]] const std::vector<QRectF>& positionArray() const { return positionArray_; }
    [[nodiscard]] const std::vector<std::shared_ptr<PhotoBrowerCell>>& photoCellArray() const {
        return photoCellArray_;
    }
    [[nodiscard]] const std::vector<int>& showingArray() const { return showingArray_; }
    [[nodiscard]] const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& titleView() const { return titleView_; }
    [[nodiscard]] const std::shared_ptr<ui::View>& bottomView() const { return bottomView_; }
    [[nodiscard]] const std::shared_ptr<ui::TextView>& descriptionInfor() const {
        return descriptionInfor_;
    }
    [[nodiscard]] const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& countLabel() const { return countLabel_; }
    /// The bar of "list" mode with the gallery record's actions (made with the view).
    [[nodiscard]] const std::shared_ptr<ArticleActionBar>& actionBar() const { return actionBar_; }
    [[nodiscard]] const std::shared_ptr<ui::View>& overView() const { return overView_; }
    UI_CLASS_NAME(PhotoBrowerViewController)

  private:
    void buildBottomBar();
    void preparePages();
    void layoutPages();
    void updateCaption();
    void showPageNumber();
    /// Photo `index`'s URL or file path (empty out of range or for image lists).
    [[nodiscard]] QString photoSource(int index) const;
    /// Has the image cache read the photos two pages either side of `page` into memory.
    void prefetchAround(int page);
    [[nodiscard]] int photoCount() const { return static_cast<int>(photoArray_.size()); }
    /// The current photo's source frame and image, when it can zoom from or to it.
    [[nodiscard]] bool zoomSource(QRectF& frame, QImage& image) const;
    /// Moves a copy of the current photo between its source frame and its place on the page,
    /// with the page's dark background fading in (`opening`) or out; `done` runs at the end.
    void zoom(bool opening, const QRectF& source, const QImage& image, std::function<void()> done);
    [[nodiscard]] bool isShowing(int index) const;
    [[nodiscard]] std::shared_ptr<PhotoBrowerViewController> self();

    foundation::Dict record_;
    foundation::Array photoArray_;
    QString galleryTitle_;
    bool isList_;
    int currentPage_ = 0;
    bool photoIsData_ = false;
    bool isFirstInit_ = false;
    bool overlayToggle_ = true;
    std::vector<QRectF> positionArray_;
    std::vector<std::shared_ptr<PhotoBrowerCell>> photoCellArray_;
    std::vector<int> showingArray_;
    std::vector<QRectF> sourceFrames_;
    bool zooming_ = false;

    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::Label> titleView_;
    std::shared_ptr<ui::View> bottomView_;
    std::shared_ptr<ui::View> edgeStrip_;
    std::shared_ptr<ui::TextView> descriptionInfor_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> countLabel_;
    std::shared_ptr<ArticleActionBar> actionBar_;
    std::shared_ptr<ui::View> overView_;
    std::shared_ptr<ui::ImageView> zoomView_;
};

}  // namespace components
