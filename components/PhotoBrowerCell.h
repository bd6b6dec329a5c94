#pragma once
// One page of the photo browser: a zoom view holding one photo, with a placeholder picture that
// shows until the page's first photo has arrived. A double tap zooms in on the tapped point or
// back out; a single tap (once it is clear that no second tap follows) goes to the browser. The
// browser makes at most four, reuses them as the user pages, and owns them through its paging
// view.

#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <memory>

namespace ui {
class ImageView;
class TapGestureRecognizer;
}  // namespace ui

namespace components {

class PhotoBrowerViewController;

class PhotoBrowerCell : public ui::View, public ui::ScrollViewDelegate {
  public:
    /// Zoom limits of the page.
    static constexpr double kMinimumZoomScale = 1.0;
    static constexpr double kMaximumZoomScale = 3.0;

    /// A page set up for use (hidden placement is up to the browser).
    [[nodiscard]] static std::shared_ptr<PhotoBrowerCell> create();
    PhotoBrowerCell();

    /// Back to the unzoomed state; the browser calls it each time it gives the page a photo.
    void reset();
    /// The single tap: hands the overlay toggle to the browser.
    void oneTapped();
    /// The double tap at a point of the zoom view: twice the size around it, or back out.
    void doubleTapped(const QPointF& location);
    /// Zooms to the maximum scale, animated.
    void twoFingerPan();
    /// The rectangle to zoom to for a scale, centred on a point of the zoom view.
    [[nodiscard]] QRectF getRectWithScale(double scale, const QPointF& center) const;
    /// Zooms the zoom view so that a rectangle of the photo fills it.
    void zoomToRect(const QRectF& rect, bool animated);

    [[nodiscard]] int index() const { return index_; }
    void setIndex(int index) { index_ = index; }
    void setViewController(std::weak_ptr<PhotoBrowerViewController> browser) {
        viewController_ = std::move(browser);
    }

    [[nodiscard]] const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& imgView() const { return imgView_; }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& backgroundView() const {
        return backgroundView_;
    }
    [[nodiscard]] const std::shared_ptr<ui::TapGestureRecognizer>& doubleTapRecognizer() const {
        return doubleTap_;
    }

    ui::View* viewForZooming(ui::ScrollView& scrollView) override;
    UI_CLASS_NAME(PhotoBrowerCell)

  private:
    void awakeFromNib();

    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::ImageView> imgView_;
    std::shared_ptr<ui::ImageView> backgroundView_;
    std::shared_ptr<ui::TapGestureRecognizer> doubleTap_;
    std::shared_ptr<ui::TapGestureRecognizer> singleTap_;
    int index_ = 0;
    std::weak_ptr<PhotoBrowerViewController> viewController_;
};

}  // namespace components
