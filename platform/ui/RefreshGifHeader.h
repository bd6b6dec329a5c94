#pragma once
// A refresh header with pictures: while idle it shows the still picture that matches how far
// the content is pulled; while pulling and refreshing it cycles the pictures of that state.
// The pictures sit left of the labels, or centred when the labels are hidden. Held by its
// scroll view like any refresh header.

#include "platform/ui/RefreshHeader.h"

#include <QImage>

#include <map>
#include <vector>

namespace ui {

class ImageView;

class RefreshGifHeader : public RefreshHeader {
  public:
    /// Seconds per picture when a state's pictures come without a cycle duration.
    static constexpr double kSecondsPerImage = 0.1;

    RefreshGifHeader();
    explicit RefreshGifHeader(Block refreshingBlock);

    /// The pictures of a state and the seconds of one cycle over them (0: 0.1 s per picture).
    void setImages(std::vector<QImage> images, RefreshState state, double duration = 0);
    /// The index of the picture shown now among its state's pictures, or -1 for none.
    [[nodiscard]] int currentImageIndex() const;
    [[nodiscard]] const std::shared_ptr<ImageView>& gifView() const { return gifView_; }

    UI_CLASS_NAME(RefreshGifHeader)
    void layoutSubviews() override;

  protected:
    void stateDidChange(RefreshState previous) override;
    void pullingPercentDidChange() override;

  private:
    struct Frames {
        std::vector<QImage> images;
        double duration = 0;
    };

    void showImages();

    std::map<RefreshState, Frames> frames_;
    std::shared_ptr<ImageView> gifView_;
    int stillIndex_ = -1;
};

}  // namespace ui
