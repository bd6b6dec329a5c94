/*
 * Builds one page from a placeholder image, a zooming scroll view above it and the photo's image
 * view inside that. Both zoom directions of the double tap go through zoomToRect, which turns a
 * rectangle of the photo into a scale and an offset. The browser calls reset after it has set the
 * page's frames, so that a reused page starts unzoomed.
 */
#include "components/PhotoBrowerCell.h"

#include "common/Guard.h"
#include "components/PhotoBrowerViewController.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"

#include <algorithm>

namespace components {

namespace {
constexpr double kPlaceholderWidth = 86;
constexpr double kPlaceholderHeight = 122;
constexpr double kDoubleTapScale = 2;
}  // namespace

// Setup is a second step because it calls shared_from_this, which works only once a shared_ptr
// owns the page; the constructor would be too early.
std::shared_ptr<PhotoBrowerCell> PhotoBrowerCell::create() {
    auto cell = ui::make<PhotoBrowerCell>();
    cell->awakeFromNib();
    return cell;
}

PhotoBrowerCell::PhotoBrowerCell() : ui::View(ui::Screen::main().bounds()) {}

void PhotoBrowerCell::awakeFromNib() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();

    // Centred across, and 35 points above the middle: on a 390 by 844 screen it starts at (152,
    // 326).
    backgroundView_ = ui::make<ui::ImageView>(QRectF((W - kPlaceholderWidth) / 2,
                                                     (H - 50 - 20 - kPlaceholderHeight) / 2,
                                                     kPlaceholderWidth, kPlaceholderHeight));
    backgroundView_->setImageNamed(QStringLiteral("zov_live_photo"));
    backgroundView_->setContentMode(ui::ContentMode::Center);
    addSubview(backgroundView_);

    scrollView_ = ui::make<ui::ScrollView>(bounds());
    scrollView_->showsHorizontalScrollIndicator = false;
    scrollView_->showsVerticalScrollIndicator = false;
    scrollView_->minimumZoomScale = kMinimumZoomScale;
    scrollView_->maximumZoomScale = kMaximumZoomScale;
    scrollView_->setDelegate(std::shared_ptr<ui::ScrollViewDelegate>(shared_from_this(), this));
    addSubview(scrollView_);

    imgView_ = ui::make<ui::ImageView>(scrollView_->bounds());
    imgView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    scrollView_->addSubview(imgView_);

    // The recognizers' actions reach the page weakly: the page owns its zoom view.
    doubleTap_ = std::make_shared<ui::TapGestureRecognizer>(
        common::guard(this, [](PhotoBrowerCell& cell, ui::GestureRecognizer& r) {
            cell.doubleTapped(r.locationInView(cell.scrollView_.get()));
        }));
    doubleTap_->numberOfTapsRequired = 2;
    scrollView_->addGestureRecognizer(doubleTap_);
    singleTap_ = std::make_shared<ui::TapGestureRecognizer>(common::guard(
        this, [](PhotoBrowerCell& cell, ui::GestureRecognizer&) { cell.oneTapped(); }));
    singleTap_->requireGestureRecognizerToFail(doubleTap_);
    scrollView_->addGestureRecognizer(singleTap_);
}

void PhotoBrowerCell::reset() {
    // The scale goes first, so that the frame and content size below are set in unzoomed points.
    scrollView_->setZoomScale(1, false);
    imgView_->setFrame(QRectF(0, 0, ui::Screen::main().width(), ui::Screen::main().height()));
    scrollView_->setContentSize(imgView_->frame().size());
    zoomToRect(scrollView_->bounds(), true);
}

void PhotoBrowerCell::oneTapped() {
    if (const auto browser = viewController_.lock()) browser->overlayTapped();
}

void PhotoBrowerCell::doubleTapped(const QPointF& location) {
    // At the minimum scale of 1 a point of the scroll view is also a point of the photo, so it
    // needs no conversion. From a larger scale, the full bounds give scale 1 again.
    if (scrollView_->zoomScale() == scrollView_->minimumZoomScale) {
        zoomToRect(getRectWithScale(kDoubleTapScale, location), true);
    } else {
        zoomToRect(scrollView_->bounds(), true);
    }
}

void PhotoBrowerCell::twoFingerPan() {
    scrollView_->setZoomScale(scrollView_->maximumZoomScale, true);
}

QRectF PhotoBrowerCell::getRectWithScale(double scale, const QPointF& center) const {
    // A 390 by 844 view at scale 2 gives 195 by 422; around (100, 200) that starts at (2.5, -11).
    // It may stick out of the photo, as zoomToRect limits the offset.
    const QSizeF size(scrollView_->frame().width() / scale, scrollView_->frame().height() / scale);
    return QRectF(center.x() - size.width() / 2, center.y() - size.height() / 2, size.width(),
                  size.height());
}

void PhotoBrowerCell::zoomToRect(const QRectF& rect, bool animated) {
    if (rect.width() <= 0 || rect.height() <= 0) return;
    // The rectangle is taken in the photo's coordinates.
    const QRectF& target = rect;
    const QSizeF visible = scrollView_->bounds().size();
    // The smaller ratio keeps the whole rectangle visible.
    const double scale =
        std::clamp(std::min(visible.width() / target.width(), visible.height() / target.height()),
                   scrollView_->minimumZoomScale, scrollView_->maximumZoomScale);
    scrollView_->setZoomScale(scale, animated);
    // The limits are read after the scale is set, because the scrollable range depends on it.
    const QPointF lowest = scrollView_->minimumContentOffset();
    const QPointF highest = scrollView_->maximumContentOffset();
    const QPointF wanted =
        target.center() * scale - QPointF(visible.width() / 2, visible.height() / 2);
    // For that tap the wanted offset is (5, -22), and y is raised to the lower limit. The inner
    // max keeps the bounds in order when the content is smaller than the view, as std::clamp is
    // undefined for a low bound above the high one.
    scrollView_->setContentOffset(
        QPointF(std::clamp(wanted.x(), lowest.x(), std::max(lowest.x(), highest.x())),
                std::clamp(wanted.y(), lowest.y(), std::max(lowest.y(), highest.y()))),
        animated);
}

ui::View* PhotoBrowerCell::viewForZooming(ui::ScrollView&) {
    return imgView_.get();
}

}  // namespace components
