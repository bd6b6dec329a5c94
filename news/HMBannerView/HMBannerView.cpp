/*
 * Shows a ring of slides with three picture slots: the middle slot holds the current page, its
 * neighbours the pages before and after it. A swipe or the roll timer changes `curPage_`;
 * refreshScrollView() then refills the slots, puts the offset back on the middle one and updates
 * title, badge and dots, so scrolling never meets an end. startDownloadImage() connects the scroll
 * callbacks and fetches the pictures, so it has to run before the banner can react to swipes. When
 * the last awaited picture arrives the delegate is told, and it may then call startRolling().
 */
#include "news/HMBannerView/HMBannerView.h"

#include "news/NewsListCells.h"
#include "news/NewsStyle.h"

#include "common/Guard.h"
#include "common/ObjectCategory.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Screen.h"

#include <cmath>

namespace news {

using foundation::Dict;
using foundation::readString;

namespace {

constexpr int kFirstSlotTag = 1000;
// Shared by the slide animation and by the timer that turns the page after it; the two have to
// last equally long, or the page would turn before or after the slide ends.
constexpr double kAdvanceSeconds = 0.25;

}  // namespace

HMBannerView::HMBannerView(const QRectF& frame, int scrollDirection,
                           const foundation::Array& images)
    : ui::View(frame), imagesArray_(images), scrollDirection_(scrollDirection) {
    const double W = ui::Screen::main().width();
    const double w = frame.width();
    const double h = frame.height();
    // Pages count from 1, so page 1 is element 0 of the array. `totalCount_` is the number of
    // pictures still awaited, which imageArrived() counts down.
    totalPage_ = static_cast<int>(images.size());
    totalCount_ = totalPage_;
    curPage_ = 1;

    scrollView_ = ui::make<ui::ScrollView>(QRectF(0, 0, w, h));
    scrollView_->setBackgroundColor(Qt::white);
    scrollView_->showsHorizontalScrollIndicator = false;
    scrollView_->showsVerticalScrollIndicator = false;
    scrollView_->pagingEnabled = true;
    // Room for three pages along the scroll axis; any direction other than 0 is vertical. A 320 by
    // 180 banner gets 960 by 180 or 320 by 540.
    scrollView_->setContentSize(scrollDirection_ == 0 ? QSizeF(3 * w, h) : QSizeF(w, 3 * h));
    addSubview(scrollView_);
    for (int i = 0; i < 3; ++i) {
        auto slotView = ui::make<ui::ImageView>(scrollDirection_ == 0 ? QRectF(i * w, 0, w, h)
                                                                      : QRectF(0, i * h, w, h));
        slotView->setTag(kFirstSlotTag + i);
        slotView->setContentMode(ui::ContentMode::ScaleAspectFill);
        slotView->setClipsToBounds(true);
        slotView->setUserInteractionEnabled(true);
        slotView->setImageNamed(QStringLiteral("zov_pic_slide"));
        // The slot is the banner's own subview: its recognizer cannot outlive the banner.
        slotView->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
            [this](ui::GestureRecognizer&) { handleTap(); }));
        // The slots go in first and in order, because slot() finds them by their position among
        // the subviews.
        scrollView_->addSubview(slotView);
    }

    // Measured by the screen width: 27/64 down and 9/64 high, together 9/16. At 320 points the
    // strip runs from 135 to 180, the foot of a 16:9 banner.
    bottomStrip_ = ui::make<ui::ImageView>(QRectF(0, 27 * W / 64, W, 9 * W / 64));
    bottomStrip_->setImageNamed(QStringLiteral("zov_background_picture"));
    addSubview(bottomStrip_);

    // The width stays 0 until setPageControlStyle() gives the dots a frame 60 points wide.
    pageControl_ = ui::make<ui::PageControl>(QRectF(5, h - 22, 0, 15));
    pageControl_->setNumberOfPages(totalPage_);
    pageControl_->setCurrentPage(0);
    pageControl_->setPageIndicatorTintColor(kBannerDot);
    pageControl_->setCurrentPageIndicatorTintColor(Qt::white);
    pageControl_->setUserInteractionEnabled(false);
    addSubview(pageControl_);

    tipsImage_ = ui::make<ui::ImageView>(QRectF(13, h - 23, 18, 15));
    addSubview(tipsImage_);
    setBackgroundColor(Qt::transparent);

    // Ends 70 points before the screen's right edge: at 320 that is 250, clear of the dots that
    // style 2 starts at 255.
    titleLabel_ = ui::make<ui::Label>(QRectF(38, h - 30, W - 108, 30));
    titleLabel_->setTextColor(Qt::white);
    titleLabel_->setFont(common::subtitleFont());
    titleLabel_->setText(readString(slideOfPage(1), QStringLiteral("title")));
    addSubview(titleLabel_);
}

// The cast is unchecked, so the first three subviews of the scroll view have to stay image views.
std::shared_ptr<ui::ImageView> HMBannerView::slot(int index) const {
    return std::static_pointer_cast<ui::ImageView>(
        scrollView_->subviews().at(static_cast<std::size_t>(index)));
}

// A page outside the array gives an empty record, so callers need no range check. With no slides
// the ring yields page 0, which ends here too.
Dict HMBannerView::slideOfPage(int page) const {
    return page >= 1 && page <= imagesArray_.size() ? imagesArray_.at(page - 1).toMap() : Dict{};
}

double HMBannerView::pageSize() const {
    return scrollDirection_ == 0 ? frame().width() : frame().height();
}

// Fractions are allowed: with horizontal pages of 320 points, 1 is x = 320 and 1.99 is x = 636.8.
QPointF HMBannerView::offsetAt(double pages) const {
    return scrollDirection_ == 0 ? QPointF(pages * pageSize(), 0) : QPointF(0, pages * pageSize());
}

void HMBannerView::setSquare(int radius) {
    if (!scrollView_) return;
    scrollView_->layer().cornerRadius = radius;
    scrollView_->setClipsToBounds(radius != 0);
}

// Style 0 hides the dots without moving them, and an unknown style changes nothing. In a banner
// 320 points wide, styles 1, 2 and 3 start at x = 5, 255 and 130.
void HMBannerView::setPageControlStyle(int style) {
    const double w = frame().width();
    const double h = frame().height();
    switch (style) {
        case 0:
            pageControl_->setHidden(true);
            return;
        case 1:
            pageControl_->setFrame(QRectF(5, h - 22, 60, 15));
            break;
        case 2:
            pageControl_->setFrame(QRectF(w - 65, h - 22, 60, 15));
            break;
        case 3:
            pageControl_->setFrame(QRectF((w - 60) / 2, h - 22, 60, 15));
            break;
        default:
            return;
    }
    pageControl_->setHidden(false);
}

// The button is made on the first showing and kept afterwards, so its target is added once.
void HMBannerView::showClose(bool show) {
    if (!show) {
        if (closeButton_) closeButton_->setHidden(true);
        return;
    }
    if (!closeButton_) {
        closeButton_ = ui::make<ui::Button>(QRectF(frame().width() - 40, 0, 40, 40));
        closeButton_->setImage(QStringLiteral("banner_close"));
        closeButton_->addTarget(
            common::guard(this, [](HMBannerView& banner, ui::Control&) { banner.closeBanner(); }),
            ui::Control::TouchUpInside);
        addSubview(closeButton_);
    }
    closeButton_->setHidden(false);
}

// The banner stops its timers and reports, but stays in its superview.
void HMBannerView::closeBanner() {
    stopRolling();
    if (const auto delegate = delegate_.lock()) delegate->bannerViewdidClosed(*this);
}

void HMBannerView::startDownloadImage() {
    cancelAdvance();
    const auto self = common::strongOf(this);
    // Set here because a shared pointer to the banner cannot be had inside its constructor.
    scrollView_->setDelegate(self);
    // The downloads of the slides before end here, and these end with the banner.
    auto& cache = ui::ImageCache::shared();
    // Has to come before the loads below: ending the previous subscription cancels what waits
    // under this same receiver, which would take the new loads with it.
    downloads_ = foundation::Subscription(
        [receiver = static_cast<const void*>(this)] { ui::ImageCache::shared().cancel(receiver); });
    // Decoded at the size a slide is shown at: the slots find them in memory by that size.
    const QSize pixels = ui::pixelsShown(*slot(0));
    for (const QVariant& slide : imagesArray_) {
        const QString url = readString(slide.toMap(), QStringLiteral("img"));
        if (url.isEmpty()) continue;
        cache.loadImage(
            url, std::weak_ptr<HMBannerView>(self),
            [this](const QImage& image, bool, const QString&) {
                if (!image.isNull()) imageArrived();
            },
            pixels);
    }
    refreshScrollView();
}

// With three slides the count goes 3, 2, 1, 0 and the third call passes. The slots are refilled
// from memory before the delegate hears of it.
void HMBannerView::imageArrived() {
    if (--totalCount_ != 0) return;
    curPage_ = 1;
    refreshScrollView();
    if (const auto delegate = delegate_.lock()) delegate->imageCachedDidFinish(*this);
}

// With four slides 0 becomes 4 and 5 becomes 1. With one slide both neighbours are page 1, so all
// three slots stand for it. Pages further out are not folded.
int HMBannerView::getPageIndex(int page) const {
    if (page == 0) return totalPage_;
    if (page == totalPage_ + 1) return 1;
    return page;
}

void HMBannerView::refreshScrollView() {
    // On page 1 of 4 the slots take pages 4, 1 and 2.
    const int pages[] = {getPageIndex(curPage_ - 1), curPage_, getPageIndex(curPage_ + 1)};
    for (int i = 0; i < 3; ++i) {
        const auto view = slot(i);
        const foundation::Dict slide = slideOfPage(pages[i]);
        if (!common::isNotEmpty(slide.value(QStringLiteral("img")))) continue;
        const QString url = readString(slide, QStringLiteral("img"));
        const QImage cached = ui::ImageCache::shared().imageFromMemory(url, ui::pixelsShown(*view));
        if (!cached.isNull()) {
            // A load still pending for this slot could otherwise replace the picture set here.
            ui::ImageCache::shared().cancel(view.get());
            view->setImage(cached);
            view->setAlpha(1);
        } else {
            setRowPicture(view, url, QStringLiteral("zov_pic_slide"));
        }
    }
    // The flag makes scrollViewDidScroll() ignore this move. The slots are refilled first, so
    // after a forward swipe the picture just reached is already in the middle when the offset
    // jumps back.
    adjusting_ = true;
    scrollView_->setContentOffset(offsetAt(1));
    adjusting_ = false;

    pageControl_->setCurrentPage(curPage_ - 1);
    const Dict current = slideOfPage(curPage_);
    titleLabel_->setText(readString(current, QStringLiteral("title")));
    const QString type = readString(current, QStringLiteral("type"));
    if (type == QStringLiteral("article")) {
        tipsImage_->setImageNamed(readString(current, QStringLiteral("video")).isEmpty()
                                      ? QStringLiteral("zov_slider_news")
                                      : QStringLiteral("zov_slider_video"));
    } else if (type == QStringLiteral("url")) {
        tipsImage_->setImageNamed(QStringLiteral("zov_slider_news"));
    } else if (type == QStringLiteral("gallery")) {
        tipsImage_->setImageNamed(QStringLiteral("zov_slider_pic"));
    } else if (type == QStringLiteral("live")) {
        tipsImage_->setImageNamed(QStringLiteral("zov_slider_live"));
    }
}

void HMBannerView::scrollViewDidScroll(ui::ScrollView& scrollView) {
    if (adjusting_) return;
    // `advanceEnd_` is left running: the automatic slide moves the offset as well and needs that
    // timer to turn its page.
    if (enableRolling_) advance_.stop();
    const QPointF offset = scrollView.contentOffset();
    // Without the fraction, a page size of 320 turns forward from 640 and back as soon as less
    // than 1 point is left.
    const double o = std::trunc(scrollDirection_ == 0 ? offset.x() : offset.y());
    if (o >= 2 * pageSize()) {
        curPage_ = getPageIndex(curPage_ + 1);
        refreshScrollView();
    } else if (o <= 0) {
        curPage_ = getPageIndex(curPage_ - 1);
        refreshScrollView();
    }
}

// Restarts the wait that scrollViewDidScroll() stopped during the swipe.
void HMBannerView::scrollViewDidEndDecelerating(ui::ScrollView&) {
    adjusting_ = true;
    scrollView_->setContentOffset(offsetAt(1));
    adjusting_ = false;
    if (enableRolling_) scheduleAdvance();
}

// A single slide does not roll. Stopping first means a repeated call begins a fresh wait.
void HMBannerView::startRolling() {
    if (imagesArray_.size() <= 1) return;
    stopRolling();
    enableRolling_ = true;
    scheduleAdvance();
}

void HMBannerView::stopRolling() {
    enableRolling_ = false;
    cancelAdvance();
}

void HMBannerView::scheduleAdvance() {
    cancelAdvance();
    advance_.start(rollingDelayTime_, /*repeats=*/false, [this] { rollingScrollAction(); });
}

// Both timers have to go, or a slide already moving would still turn the page.
void HMBannerView::cancelAdvance() {
    advance_.stop();
    advanceEnd_.stop();
}

void HMBannerView::rollingScrollAction() {
    // 1.99 pages, not 2: the swipe rule must not turn the page while the slide moves.
    scrollView_->animateContentOffset(offsetAt(1.99), kAdvanceSeconds);
    // Fires when the animation rests at 1.99 pages, 636 of the 640 points a swipe would need. The
    // refresh then recentres the offset, and the next wait begins here, as the timers do not
    // repeat.
    advanceEnd_.start(kAdvanceSeconds, /*repeats=*/false, [this] {
        curPage_ = getPageIndex(curPage_ + 1);
        refreshScrollView();
        if (enableRolling_) scheduleAdvance();
    });
}

// The counts are reset before startDownloadImage() uses them. Rolling stays off until
// startRolling() is called again.
void HMBannerView::reloadBannerWithData(const foundation::Array& images) {
    if (enableRolling_) stopRolling();
    imagesArray_ = images;
    totalPage_ = totalCount_ = static_cast<int>(images.size());
    curPage_ = 1;
    pageControl_->setNumberOfPages(totalPage_);
    pageControl_->setCurrentPage(0);
    startDownloadImage();
}

// The delegate counts from 0: page 3 is reported as index 2.
void HMBannerView::handleTap() {
    if (const auto delegate = delegate_.lock())
        delegate->didSelectImageView(*this, curPage_ - 1, slideOfPage(curPage_));
}

}  // namespace news
