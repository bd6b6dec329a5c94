/*
 * Shows photos side by side in a paging scroll view, moving a small set of page views along with
 * the user. It has two modes: the list, made from a record, has a title, captions and an action
 * bar and sits on a navigation stack, while a bare photo array shows just the counter and closes
 * on a tap. viewDidLoad builds the fixed views and the first viewWillAppear the pages; from then
 * on scrollViewDidScroll keeps the current page and its neighbours filled. currentPage_ drives the
 * counter, the caption, the prefetching and the choice of picture to zoom from or to. In-memory
 * photos with known source frames open and close with a zoom.
 */
#include "components/PhotoBrowerViewController.h"

#include "common/Guard.h"
#include "components/ComponentStyle.h"
#include "components/PhotoBrowerCell.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cmath>

namespace components {

using foundation::Dict;
using foundation::readString;

namespace {

constexpr double kBottomHeight = 151;
/// The zoom between the opener's picture and the browser.
constexpr common::Seconds kZoomDuration{0.3};
constexpr double kEdgeStripWidth = 30;
/// The content of "list" mode is shorter than the screen, so it never scrolls vertically.
constexpr double kListContentShortening = 70;

double screenWidth() {
    return ui::Screen::main().width();
}
double screenHeight() {
    return ui::Screen::main().height();
}

std::shared_ptr<ui::Label> makeLabel(const QRectF& frame, const QFont& font,
                                     Qt::Alignment alignment, const QColor& color = Qt::white) {
    auto label = ui::make<ui::Label>(frame);
    label->setFont(font);
    label->setTextAlignment(alignment);
    label->setTextColor(color);
    return label;
}

}  // namespace

PhotoBrowerViewController::PhotoBrowerViewController(const Dict& data, const QString& title)
    : record_(data),
      photoArray_(foundation::readArray(data, QStringLiteral("gallery"))),
      galleryTitle_(title),
      isList_(true) {}

PhotoBrowerViewController::PhotoBrowerViewController(const foundation::Array& photos)
    : photoArray_(photos), isList_(false) {}

PhotoBrowerViewController::~PhotoBrowerViewController() = default;

std::shared_ptr<PhotoBrowerViewController> PhotoBrowerViewController::createWithData(
    const Dict& data, const QString& title) {
    return std::make_shared<PhotoBrowerViewController>(data, title);
}

std::shared_ptr<PhotoBrowerViewController> PhotoBrowerViewController::createWithPhotos(
    const foundation::Array& photos) {
    return std::make_shared<PhotoBrowerViewController>(photos);
}

std::shared_ptr<PhotoBrowerViewController> PhotoBrowerViewController::self() {
    // Works only while a shared_ptr owns the browser, so it can't be used in the constructors; the
    // create functions provide that owner.
    return std::static_pointer_cast<PhotoBrowerViewController>(shared_from_this());
}

// --- View ------------------------------------------------------------------------------------

void PhotoBrowerViewController::viewDidLoad() {
    const double W = screenWidth();
    const double H = screenHeight();
    const auto page = view();
    page->setFrame(ui::Screen::main().bounds());
    page->setBackgroundColor(Qt::black);
    // Added first, so the title, panel, edge strip and counter added later lie above the pages.
    scrollView_ = ui::make<ui::ScrollView>(page->bounds());
    scrollView_->setDelegate(std::shared_ptr<ui::ScrollViewDelegate>(
        self(), static_cast<ui::ScrollViewDelegate*>(this)));
    page->addSubview(scrollView_);

    titleView_ = makeLabel(QRectF(10, 20, W - 20, 80), common::largeTitleFont(true), Qt::AlignLeft);
    titleView_->setNumberOfLines(2);
    titleView_->setText(galleryTitle_);
    page->addSubview(titleView_);

    bottomView_ = ui::make<ui::View>(QRectF(0, H - kBottomHeight, W, kBottomHeight));
    bottomView_->setBackgroundColor(kPhotoPanel);
    page->addSubview(bottomView_);

    // Drags that start at the left edge belong to the swipe-back gesture, not to the pages.
    edgeStrip_ = ui::make<ui::View>(QRectF(0, 0, kEdgeStripWidth, H));
    page->addSubview(edgeStrip_);

    descriptionInfor_ = ui::make<ui::TextView>(QRectF(20, 0, W - 90, 85));
    descriptionInfor_->setTextColor(kCaptionText);
    descriptionInfor_->setFont(common::subtitleFont());
    descriptionInfor_->setDelegate(
        std::shared_ptr<ui::TextViewDelegate>(self(), static_cast<ui::TextViewDelegate*>(this)));
    bottomView_->addSubview(descriptionInfor_);
    if (isList()) updateCaption();

    // In the list the counter is a child of the bottom panel and fades with it. Outside the list
    // that panel is hidden, so the counter goes straight onto the page.
    const auto counterParent = isList() ? bottomView_ : page;
    // The number is right-aligned and its frame ends at W - 40, where the left-aligned total
    // begins, so that the two labels read as one, such as "3/12".
    titleLabel_ = makeLabel(isList() ? QRectF(W - 120, 5, 80, 30) : QRectF(W - 120, H - 90, 80, 30),
                            photoPageFont(), Qt::AlignRight);
    counterParent->addSubview(titleLabel_);
    showPageNumber();
    countLabel_ = makeLabel(isList() ? QRectF(W - 40, 10, 40, 30) : QRectF(W - 40, H - 85, 40, 30),
                            common::bodyFont(), Qt::AlignLeft);
    countLabel_->setText(QStringLiteral("/%1").arg(photoCount()));
    counterParent->addSubview(countLabel_);

    buildBottomBar();

    // While the share card is up, a tap beside it closes it.
    overView_ = ui::make<ui::View>(page->bounds());
    overView_->setHidden(true);
    overView_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        common::guard(this, [](PhotoBrowerViewController& browser, ui::GestureRecognizer&) {
            browser.actionBar_->dismissPopup();
        })));
    page->addSubview(overView_);

    // The title and panel are built in both modes and just hidden here, so their pointers, and
    // those of the views in the panel, are set in either mode once the view has loaded.
    if (!isList()) {
        titleView_->setHidden(true);
        bottomView_->setHidden(true);
    }
}

void PhotoBrowerViewController::buildBottomBar() {
    ArticleActionBarOptions options = ArticleActionBarOptions::dark();
    options.idPrefix = QStringLiteral("photo");
    options.commentKind = common::notifications::CommentCount::Photo;
    options.shareFor = [](int tag, const Dict& record) {
        return recordShareFor(tag, record, QStringLiteral("description"));
    };
    // Has to run after bottomView_ exists, and with the browser already owned, since it is passed
    // as both controller and host. Outside the list record_ is empty and the bar stays in the
    // hidden panel.
    actionBar_ =
        ArticleActionBar::create(self(), std::static_pointer_cast<ArticleActionBarHost>(self()),
                                 std::move(options), record_);
    const auto& bar = actionBar_->view();
    // Keeps the bar's own size and puts it on the panel's lower edge: a bar 49 points high would
    // start at y = 102 of the 151.
    bar->setFrame(QRectF(QPointF(0, kBottomHeight - bar->frame().height()), bar->frame().size()));
    bottomView_->addSubview(bar);
}

void PhotoBrowerViewController::sharePopupChanged(SharePopupState state) {
    if (state == SharePopupState::Open) overView_->setHidden(false);
    // The tap catcher goes as soon as the card starts to close, so a second tap during the closing
    // doesn't reach it. Other states leave it as it is.
    if (state == SharePopupState::Closing) overView_->setHidden(true);
}

void PhotoBrowerViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (auto* stack = navigationController()) stack->setNavigationBarHidden(true, animated);
    // Despite its name the flag is false until preparePages has run, so the pages and the opening
    // zoom happen on the first appearance and not when the user comes back to this screen.
    if (isFirstInit_) return;
    preparePages();
    QRectF source;
    QImage image;
    // Comes after preparePages, which brings currentPage_ into range; zoomSource picks the frame
    // and picture by that index.
    if (zoomSource(source, image)) zoom(true, source, image, {});
}

// --- Pages -----------------------------------------------------------------------------------

void PhotoBrowerViewController::preparePages() {
    const double W = screenWidth();
    const double H = screenHeight();
    scrollView_->setFrame(QRectF(0, 0, W, H));
    scrollView_->showsHorizontalScrollIndicator = false;
    scrollView_->showsVerticalScrollIndicator = false;
    scrollView_->bounces = true;
    scrollView_->pagingEnabled = true;

    // One frame for each photo, by index: on a screen 390 points wide, photo 2 lies at x = 780.
    positionArray_.clear();
    for (int i = 0; i < photoCount(); ++i) {
        positionArray_.emplace_back(i * scrollView_->bounds().width(), 0, W, H);
    }
    // With fewer photos than kMaxCells each photo has its own page view; with more, the views are
    // reused.
    const int cells = std::min(photoCount(), kMaxCells);
    for (int i = 0; i < cells; ++i) {
        auto cell = PhotoBrowerCell::create();
        cell->setHidden(true);
        scrollView_->addSubview(cell);
        photoCellArray_.push_back(cell);
    }
    // True means that the next tap fades the overlays out, which matches their being visible now.
    overlayToggle_ = true;
    layoutPages();
    // Set last: until then scrollViewDidScroll returns early, so the offset change made by
    // layoutPages can't recycle pages halfway through the setup.
    isFirstInit_ = true;
}

void PhotoBrowerViewController::layoutPages() {
    const double W = screenWidth();
    const double H = screenHeight();
    // Both records of what is shown are cleared together: the list of indexes and the hidden flags
    // that mark page views as free.
    showingArray_.clear();
    for (const auto& cell : photoCellArray_) cell->setHidden(true);
    // The content size comes before the offset below, so that the starting page is within the
    // scrollable range.
    scrollView_->setContentSize(
        QSizeF(W * photoCount(), isList() ? H - kListContentShortening : H));
    // A starting page outside the list shows its nearest photo.
    currentPage_ = photoCount() == 0 ? 0 : std::clamp(currentPage_, 0, photoCount() - 1);

    // The current page and its neighbours need at most three page views, and never more than there
    // are photos, so a free one is found for each. Indexes outside the gallery are ignored.
    updateCellViewAtIndex(currentPage_ - 1);
    updateCellViewAtIndex(currentPage_ + 1);
    updateCellViewAtIndex(currentPage_);
    scrollView_->setContentOffset(QPointF(currentPage_ * W, 0), false);
    prefetchAround(currentPage_);
    showPageNumber();
    if (isList()) updateCaption();
}

bool PhotoBrowerViewController::isShowing(int index) const {
    return std::find(showingArray_.begin(), showingArray_.end(), index) != showingArray_.end();
}

void PhotoBrowerViewController::updateCellViewAtIndex(int index) {
    // Asking for a page that already shows does nothing, so callers can request all three pages
    // after each move without reloading a photo or losing its zoom.
    if (index < 0 || index >= photoCount() || isShowing(index)) return;
    // A hidden page view is a free one; there is no separate list of free views. With none free
    // the page is left unfilled.
    const auto free = std::find_if(photoCellArray_.begin(), photoCellArray_.end(),
                                   [](const auto& cell) { return cell->isHidden(); });
    if (free == photoCellArray_.end()) return;
    const auto cell = *free;
    cell->setHidden(false);
    cell->setFrame(positionArray_[static_cast<std::size_t>(index)]);
    // The inner frames follow from the outside in, as each takes its size from the bounds of the
    // view around it.
    cell->scrollView()->setFrame(cell->bounds());
    cell->imgView()->setFrame(cell->scrollView()->bounds());
    // Index list, hidden flag and the page's own index change together here; recycleAtIndex relies
    // on all three to find the page again.
    showingArray_.push_back(index);
    cell->setIndex(index);

    const QVariant& element = photoArray_.at(index);
    const auto imgView = cell->imgView();
    // Photos held in memory are QImage values and show at once. Otherwise a source starting with
    // "http" is loaded asynchronously, and any other is read as a file path on the spot.
    if (photoIsData_) {
        imgView->setImage(element.value<QImage>());
        cell->backgroundView()->setHidden(true);
    } else {
        const QString source = photoSource(index);
        if (source.startsWith(QStringLiteral("http"))) {
            imgView->stopAnimating();
            // The callbacks are bound to the image view and the page rather than to the browser.
            // The placeholder is hidden only for a picture that isn't null, so after a failed
            // first load it stays.
            ui::loadInto(
                imgView, source, QImage(),
                common::guard(imgView.get(), [](ui::ImageView& view,
                                                const QImage& image) { view.setImage(image); }),
                common::guard(cell.get(),
                              [](PhotoBrowerCell& page, const QImage& image, bool, const QString&) {
                                  if (!image.isNull()) page.backgroundView()->setHidden(true);
                              }),
                ui::LoadSize::Full);  // the user zooms into it
        } else {
            imgView->setImage(QImage(source));
            cell->backgroundView()->setHidden(true);
        }
    }
    cell->setViewController(
        std::static_pointer_cast<PhotoBrowerViewController>(shared_from_this()));
    // Comes last, because it works on the frames set above and drops the zoom and offset left by
    // the photo that used this page view before.
    cell->reset();
}

QString PhotoBrowerViewController::photoSource(int index) const {
    // In-memory photos and indexes out of range give an empty string, which lets prefetchAround
    // ask for pages beyond either end without a check of its own.
    if (photoIsData_ || index < 0 || index >= photoCount()) return {};
    const QVariant& element = photoArray_.at(index);
    // A gallery element is either a dictionary with the address under "img" or the address itself.
    return foundation::isDict(element) ? readString(element.toMap(), QStringLiteral("img"))
                                       : foundation::stringValue(element);
}

void PhotoBrowerViewController::prefetchAround(int page) {
    // The pages next to the neighbours, which already have page views: a picture read from
    // the disk cache is then in memory before the user pages there.
    for (const int index : {page + 2, page - 2}) {
        // On page 0 of 5, page 2 is fetched and page -2 yields an empty source, which the prefix
        // test drops. File paths are dropped by the same test.
        const QString source = photoSource(index);
        if (source.startsWith(QStringLiteral("http"))) ui::ImageCache::shared().prefetch(source);
    }
}

void PhotoBrowerViewController::recycleAtIndex(int index) {
    if (index < 0 || index >= photoCount() || !isShowing(index)) return;
    for (const auto& cell : photoCellArray_) {
        // Hidden views keep their old index, so the index alone could match a free view; the
        // hidden flag has to be tested too.
        if (!cell->isHidden() && cell->index() == index) {
            cell->setHidden(true);
            break;
        }
    }
    // The index must leave the list as well, or updateCellViewAtIndex would take the page for
    // shown and leave it blank when the user returns.
    showingArray_.erase(std::remove(showingArray_.begin(), showingArray_.end(), index),
                        showingArray_.end());
}

void PhotoBrowerViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    if (&scrollView != scrollView_.get() || !isFirstInit_ || photoCount() == 0) return;
    const double width = scrollView.bounds().width();
    if (width <= 0) return;
    // An overscroll past either end counts as the photo at that end.
    const int page = std::clamp(
        static_cast<int>(std::trunc((scrollView.contentOffset().x() + 0.5 * width) / width)), 0,
        photoCount() - 1);
    // Scrolling reports many offsets within one page; the work below is done once for each change
    // of page.
    if (page == currentPage_) return;
    currentPage_ = page;
    showPageNumber();
    if (isList()) updateCaption();
    // Freeing comes before filling, so that the views let go can be used at once. A step from page
    // 2 to 3 frees page 1 and fills page 4, while 2 and 3 keep their views and photos.
    recycleAtIndex(page - 2);
    recycleAtIndex(page + 2);
    updateCellViewAtIndex(page - 1);
    updateCellViewAtIndex(page);
    updateCellViewAtIndex(page + 1);
    prefetchAround(page);
}

void PhotoBrowerViewController::updateCaption() {
    // Stays empty for a plain address or an empty gallery, so the caption of the previous photo
    // doesn't remain.
    QString caption;
    if (currentPage_ >= 0 && currentPage_ < photoCount()) {
        const QVariant& element = photoArray_.at(currentPage_);
        if (foundation::isDict(element))
            caption = readString(element.toMap(), QStringLiteral("text"));
    }
    descriptionInfor_->setText(caption);
}

void PhotoBrowerViewController::showPageNumber() {
    titleLabel_->setText(QString::number(currentPage_ + 1));
}

// --- Overlays and closing --------------------------------------------------------------------

void PhotoBrowerViewController::overlayTapped() {
    // The flag is turned before the call, so taps alternate: the first passes true, which fades
    // the overlays out, and the second passes false, which brings them back.
    const bool show = overlayToggle_;
    overlayToggle_ = !overlayToggle_;
    showStatusBar(show, true);
}

void PhotoBrowerViewController::showStatusBar(bool show, bool) {
    // Without overlays to toggle, a single tap closes the browser.
    if (!isList()) {
        back();
        return;
    }
    const auto title = titleView_;
    const auto bottom = bottomView_;
    // Here true means transparent: the argument asks for the photo alone. The counter and action
    // bar fade too, as children of the panel.
    const double alpha = show ? 0 : 1;
    ui::Animation::animate(common::kFadeDuration, [title, bottom, alpha] {
        title->setAlpha(alpha);
        bottom->setAlpha(alpha);
    });
}

void PhotoBrowerViewController::back() {
    if (isList()) {
        if (auto* stack = navigationController()) stack->popViewControllerAnimated(true);
        return;
    }
    // A tap during the opening or closing zoom is ignored; it would start a second zoom over the
    // first and replace zoomView_.
    if (zooming_) return;
    QRectF source;
    QImage image;
    // Uses the page shown now, not the one it opened on, so after paging the photo shrinks into
    // its own source frame. Without a usable frame or picture the ordinary animated dismissal
    // takes over.
    if (!zoomSource(source, image)) {
        dismissViewController(true);
        return;
    }
    // The zoom is itself the closing animation, so the dismissal that follows is not animated.
    zoom(false, source, image, common::guard(this, [](PhotoBrowerViewController& browser) {
             browser.dismissViewController(false);
         }));
}

// --- Zooming from and to the opener's picture ---------------------------------------------------

bool PhotoBrowerViewController::zoomSource(QRectF& frame, QImage& image) const {
    // sourceFrames_ may be shorter than the gallery; photos beyond its end simply don't zoom.
    if (isList() || !photoIsData_ || currentPage_ < 0 || currentPage_ >= photoCount() ||
        currentPage_ >= static_cast<int>(sourceFrames_.size()))
        return false;
    frame = sourceFrames_[static_cast<std::size_t>(currentPage_)];
    image = photoArray_.at(currentPage_).value<QImage>();
    // Both outputs may already have been written when this gives false, so callers use them only
    // after true.
    return !frame.isEmpty() && !image.isNull();
}

void PhotoBrowerViewController::zoom(bool opening, const QRectF& source, const QImage& image,
                                     std::function<void()> done) {
    // The page covers the window, so the source frame is already in the page's points. The copy
    // fills its source frame as the opener's picture does, and on the page sits where the page
    // view shows the photo whole.
    const auto page = view();
    // The largest centred rectangle with the photo's proportions: an 800 by 600 picture on a 390
    // by 844 page becomes 390 by 292.5, starting at y = 275.75.
    const QRectF fitted = [&] {
        const QSizeF size =
            image.deviceIndependentSize().scaled(page->bounds().size(), Qt::KeepAspectRatio);
        QRectF rect(QPointF(), size);
        rect.moveCenter(page->bounds().center());
        return rect;
    }();
    zooming_ = true;
    zoomView_ = ui::make<ui::ImageView>(opening ? source : fitted);
    // In the fitted frame, which has the photo's own proportions, filling crops nothing. In a
    // source frame of another shape the picture overflows, and clipping cuts it to that shape.
    zoomView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    zoomView_->setClipsToBounds(true);
    zoomView_->setImage(image);
    page->addSubview(zoomView_);
    // The real page is hidden while the copy moves, or the photo would be seen twice.
    scrollView_->setHidden(true);
    const QColor dark(Qt::black);
    // Black with zero alpha rather than another transparent colour, so that the fade changes the
    // opacity and not the hue.
    QColor clear = dark;
    clear.setAlphaF(0);
    // The background and counter get their starting values outside the animation block; the block
    // then sets the end values to animate towards.
    page->setBackgroundColor(opening ? clear : dark);
    for (const auto& label : {titleLabel_, countLabel_}) label->setAlpha(opening ? 0 : 1);
    const auto zoomView = zoomView_;
    ui::Animation::animate(
        kZoomDuration.count(), 0.0, ui::Animation::CurveEaseInOut,
        [&] {
            zoomView->setFrame(opening ? fitted : source);
            page->setBackgroundColor(opening ? dark : clear);
            for (const auto& label : {titleLabel_, countLabel_}) label->setAlpha(opening ? 1 : 0);
        },
        common::guard(this,
                      [opening, done = std::move(done)](PhotoBrowerViewController& browser, bool) {
                          // Cleared before done runs, so that the browser no longer counts as
                          // zooming when the dismissal starts.
                          browser.zooming_ = false;
                          // After opening, the real page is shown before the copy is removed, so
                          // there is no moment without a photo. After closing, the copy stays and
                          // the pages remain hidden until the dismissal, which keeps the full-size
                          // photo from flashing up again.
                          if (opening) {
                              browser.scrollView_->setHidden(false);
                              browser.zoomView_->removeFromSuperview();
                              browser.zoomView_.reset();
                          }
                          // Empty for the opening zoom, which has nothing to do afterwards.
                          if (done) done();
                      }));
}

}  // namespace components
