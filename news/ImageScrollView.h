#pragma once
// The horizontal strip of video tiles in a video row: a picture with a duration badge and a
// title per video. A tap on a tile hands that video's record to the delegate. Owned by its row
// (VideoScrollTableViewCell); the delegate (the list) is not owned.

#include "platform/foundation/Dict.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <memory>

namespace news {

class ImageScrollViewDelegate {
  public:
    virtual ~ImageScrollViewDelegate() = default;
    /// Tile `index` (from 0) was tapped; `data` is its video record as given.
    virtual void showMaterial(qint64 index, const foundation::Dict& data) = 0;
};

class ImageScrollView : public ui::View {
  public:
    using ui::View::View;

    /// The tile width and picture height on a screen `width` points wide.
    [[nodiscard]] static double tileWidth(double width) { return (width - 30) / 3.3; }
    [[nodiscard]] static double pictureHeight(double width) { return tileWidth(width) * 0.25 * 3; }
    /// The scrollable width of `count` tiles: every tile with the 10 pt gap before it and a
    /// 10 pt margin after the last, so that the last tile can always be reached.
    [[nodiscard]] static double contentWidth(double width, int count);

    /// Takes the video records and builds the scroll view and its tiles.
    void initPageViewWithViewController(const foundation::Array& items);
    /// Takes other video records and builds the tiles again for them.
    void updateData(const foundation::Array& items);
    /// A tap on tile `index`.
    void buttonClick(int index);

    void setDelegate(std::weak_ptr<ImageScrollViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    [[nodiscard]] const foundation::Array& imagesArray() const { return imagesArray_; }
    [[nodiscard]] const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }

    UI_CLASS_NAME(ImageScrollView)

  private:
    void buildTiles();

    foundation::Array imagesArray_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::weak_ptr<ImageScrollViewDelegate> delegate_;
};

}  // namespace news
