#include "platform/ui/RefreshGifHeader.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr double kImageGap = 20;  // between the pictures and the labels' text

}  // namespace

RefreshGifHeader::RefreshGifHeader() {
    gifView_ = make<ImageView>();
    addSubview(gifView_);
}

RefreshGifHeader::RefreshGifHeader(Block refreshingBlock) : RefreshGifHeader() {
    setRefreshingBlock(std::move(refreshingBlock));
}

void RefreshGifHeader::setImages(std::vector<QImage> images, RefreshState state, double duration) {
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
        stillIndex_ =
            std::clamp(static_cast<int>(std::floor(count * pullingPercent())), 0, count - 1);
        gifView_->setImage(images[static_cast<std::size_t>(stillIndex_)]);
        return;
    }
    if (state() != RefreshState::Pulling && state() != RefreshState::Refreshing) {
        gifView_->stopAnimating();
        return;
    }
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
    if (state() == RefreshState::Idle) showImages();
}

void RefreshGifHeader::layoutSubviews() {
    RefreshHeader::layoutSubviews();
    const QRectF b = bounds();
    if (stateLabel()->isHidden() && lastUpdatedTimeLabel()->isHidden()) {
        gifView_->setContentMode(ContentMode::Center);
        gifView_->setFrame(b);
    } else {
        gifView_->setContentMode(ContentMode::Right);
        gifView_->setFrame(QRectF(0, 0, std::max(0.0, textLeft() - kImageGap), b.height()));
    }
}

}  // namespace ui
