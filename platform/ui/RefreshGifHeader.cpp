/*
 * Chooses which picture goes with the pull-to-refresh state: the base class reports state and pull
 * changes, and `showImages` answers both by setting a still picture or starting a cycle on the
 * picture view. Layout decides whether the pictures stand beside the labels or are centred in the
 * header alone. Pictures are kept per state, so they may be set in any order and at any time.
 */
#include "platform/ui/RefreshGifHeader.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>

namespace ui {

namespace {

constexpr double kImageGap = 20;  // between the pictures and the labels' text

// The pictures' view. Beside the labels it spans the header and draws its picture as a view
// ending where their text begins would (its right edge there): that place is measured when the
// picture is drawn, so a header that is never seen never lays its labels' text out.
class PictureView : public ImageView {
  public:
    explicit PictureView(std::function<double()> textLeft) : textLeft_(std::move(textLeft)) {}

    void setBesideText(bool beside) {
        besideText_ = beside;
        setNeedsDisplay();  // the text, and with it the picture's place, may have changed
    }
    void draw(QPainter& painter, const QRectF& rect) override {
        ImageView::draw(painter, placed(rect));
    }
    [[nodiscard]] QRectF ownDrawingExtent() const override {
        const QImage& image = displayedImage();
        if (image.isNull()) return bounds();
        // A picture wider than the room left of the text reaches past the view's left edge, so the
        // extent joins the bounds with the picture's own place.
        return bounds() |
               contentRect(placed(bounds()), image.deviceIndependentSize(), contentMode());
    }

  private:
    [[nodiscard]] QRectF placed(const QRectF& rect) const {
        if (!besideText_) return rect;
        // In a 375-point header with 100 points of text, the text starts at 137.5 and the
        // picture's space is 117.5 wide.
        return {rect.left(), rect.top(), std::max(0.0, textLeft_() - kImageGap), rect.height()};
    }

    std::function<double()> textLeft_;
    bool besideText_ = false;
};

}  // namespace

RefreshGifHeader::RefreshGifHeader() {
    gifView_ = make<PictureView>([this] { return textLeft(); });
    addSubview(gifView_);
}

RefreshGifHeader::RefreshGifHeader(Block refreshingBlock) : RefreshGifHeader() {
    setRefreshingBlock(std::move(refreshingBlock));
}

void RefreshGifHeader::setImages(std::vector<QImage> images, RefreshState state, double duration) {
    // The count is read before the pictures are moved away below; 12 pictures without a duration
    // cycle in 1.2 seconds.
    const double seconds =
        duration > 0 ? duration : kSecondsPerImage * static_cast<double>(images.size());
    frames_[state] = Frames{std::move(images), seconds};
    if (state == this->state()) showImages();
}

int RefreshGifHeader::currentImageIndex() const {
    return gifView_->isAnimating() ? gifView_->currentFrame() : stillIndex_;
}

void RefreshGifHeader::showImages() {
    const auto it = frames_.find(state());
    const bool have = it != frames_.end() && !it->second.images.empty();
    if (state() == RefreshState::Idle) {
        gifView_->stopAnimating();
        if (!have) {
            stillIndex_ = -1;
            gifView_->setImage(QImage());
            return;
        }
        const auto& images = it->second.images;
        const int count = static_cast<int>(images.size());
        // Ten pictures at 0.57 pulled give index 5; a full pull would give 10, which the clamp
        // turns into 9.
        stillIndex_ =
            std::clamp(static_cast<int>(std::floor(count * pullingPercent())), 0, count - 1);
        gifView_->setImage(images[static_cast<std::size_t>(stillIndex_)]);
        return;
    }
    if (state() != RefreshState::Pulling && state() != RefreshState::Refreshing) {
        gifView_->stopAnimating();
        return;
    }
    // Returning before `stopAnimating` also lets a cycle begun while pulling run on into
    // refreshing.
    if (!have) return;  // the last picture stays
    const auto& images = it->second.images;
    gifView_->stopAnimating();
    if (images.size() == 1) {
        stillIndex_ = 0;
        gifView_->setImage(images.front());
        return;
    }
    gifView_->setImage(images.front());
    gifView_->setAnimationImages(images);
    gifView_->setAnimationDuration(it->second.duration);
    gifView_->startAnimating();
}

void RefreshGifHeader::stateDidChange(RefreshState previous) {
    RefreshHeader::stateDidChange(previous);
    showImages();
}

void RefreshGifHeader::pullingPercentDidChange() {
    // A pull change also arrives as refreshing starts; showing again then would restart the cycle
    // from its first picture.
    if (state() == RefreshState::Idle) showImages();
}

void RefreshGifHeader::layoutSubviews() {
    RefreshHeader::layoutSubviews();
    const QRectF b = bounds();
    auto& picture = static_cast<PictureView&>(*gifView_);
    // One visible label is enough to move the pictures aside.
    const bool besideText = !stateLabel()->isHidden() || !lastUpdatedTimeLabel()->isHidden();
    gifView_->setContentMode(besideText ? ContentMode::Right : ContentMode::Center);
    gifView_->setFrame(besideText ? QRectF(0, 0, b.width(), b.height()) : b);
    picture.setBesideText(besideText);
}

}  // namespace ui
