#pragma once
// The picture carousel at the head of a channel list: slides in an endless ring of three slots,
// swiped by hand, advanced by itself every `rollingDelayTime` seconds once all its pictures have
// arrived, with a title, a badge by the slide's kind and page dots along the bottom. A tap
// reports the current slide. The list that creates it owns it and is its (unowned) delegate.

#include "platform/foundation/Dict.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Subscription.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"

#include <memory>
#include <optional>

namespace news {

class HMBannerView;

class HMBannerViewDelegate {
  public:
    virtual ~HMBannerViewDelegate() = default;
    /// Every slide picture has arrived.
    virtual void imageCachedDidFinish(HMBannerView& bannerView) = 0;
    /// A tap on the banner: the current slide's index (from 0) and record.
    virtual void didSelectImageView(HMBannerView& bannerView, qint64 index,
                                    const foundation::Dict& data) {
        (void)bannerView;
        (void)index;
        (void)data;
    }
    virtual void bannerViewdidClosed(HMBannerView& bannerView) { (void)bannerView; }
};

class HMBannerView : public ui::View, public ui::ScrollViewDelegate {
  public:
    /// A banner of at least one slide; direction 0 pages horizontally, 1 vertically.
    HMBannerView(const QRectF& frame, int scrollDirection, const foundation::Array& images);

    void setRollingDelayTime(double seconds) { rollingDelayTime_ = seconds; }
    void setDelegate(std::weak_ptr<HMBannerViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    /// Rounds the scroll view's corners by `radius` points.
    void setSquare(int radius);
    /// Places the page dots: 0 hidden, 1 bottom left, 2 bottom right, 3 bottom centre.
    void setPageControlStyle(int style);
    void showClose(bool show);
    void closeBanner();
    /// Starts fetching the slide pictures and shows the current slides.
    void startDownloadImage();
    void startRolling();
    void stopRolling();
    /// Replaces the slides and starts again from the first.
    void reloadBannerWithData(const foundation::Array& images);
    /// A tap on the current slide.
    void handleTap();

    /// The page that `page` stands for in the ring of `totalPage` slides (0 → N, N + 1 → 1).
    [[nodiscard]] int getPageIndex(int page) const;

    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

    // State, for tests and the automation tree.
    [[nodiscard]] int curPage() const { return curPage_; }
    [[nodiscard]] int totalPage() const { return totalPage_; }
    [[nodiscard]] int totalCount() const { return totalCount_; }
    [[nodiscard]] bool enableRolling() const { return enableRolling_; }
    [[nodiscard]] bool isAdvanceScheduled() const { return advance_.isActive(); }
    [[nodiscard]] const foundation::Array& imagesArray() const { return imagesArray_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& tipsImage() const { return tipsImage_; }
    [[nodiscard]] const std::shared_ptr<ui::PageControl>& pageControl() const {
        return pageControl_;
    }
    [[nodiscard]] const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    [[nodiscard]] std::shared_ptr<ui::ImageView> slot(int index) const;

    UI_CLASS_NAME(HMBannerView)

  private:
    void refreshScrollView();
    void rollingScrollAction();
    void scheduleAdvance();
    void cancelAdvance();
    void imageArrived();
    [[nodiscard]] double pageSize() const;
    [[nodiscard]] QPointF offsetAt(double pages) const;
    [[nodiscard]] foundation::Dict slideOfPage(int page) const;

    std::weak_ptr<HMBannerViewDelegate> delegate_;
    foundation::Array imagesArray_;
    int scrollDirection_ = 0;
    double rollingDelayTime_ = 0;
    bool enableRolling_ = false;
    int totalPage_ = 0;
    int curPage_ = 1;
    int totalCount_ = 0;
    bool adjusting_ = false;        // the banner itself puts the offset back on the middle page
    foundation::Timer advance_;     ///< the wait before the next slide
    foundation::Timer advanceEnd_;  ///< the slide to the next picture
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::PageControl> pageControl_;
    std::shared_ptr<ui::ImageView> tipsImage_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::ImageView> bottomStrip_;
    std::shared_ptr<ui::Button> closeButton_;
    foundation::Subscription downloads_;  ///< the slides' downloads
};

}  // namespace news
