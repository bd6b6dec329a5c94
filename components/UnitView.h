#pragma once
// The photo strip: a row of square photo thumbnails, each with a small delete button in its
// top-right corner. A tap on an item asks the owner to preview it; its delete button tells the
// owner which item goes, then the item fades away and the gap closes. The strip keeps no photo
// list of its own: it reports by index and the owner keeps its images in step.
//
// A strip may have an add button (the live upload page's) that stands after the photos on screen
// but is item 0 of the list. Item side and gap are shared by every strip; each strip made sets
// them for all.

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <QImage>
#include <QString>

#include <memory>
#include <vector>

namespace components {

class UnitCell;
using UnitImageViews = std::vector<std::shared_ptr<ui::ImageView>>;

/// From an item to its strip.
class UnitCellDelegate {
  public:
    virtual ~UnitCellDelegate() = default;
    /// The item's delete button was tapped.
    virtual void unitCellTouched(UnitCell& item) = 0;
    /// The item itself was tapped.
    virtual void unitCellTouched_show(UnitCell& item, const UnitImageViews& imageViews) = 0;
};

/// From the strip to its owner; `index` is the item's place among the strip's items.
class UnitViewDelegate {
  public:
    virtual ~UnitViewDelegate() = default;
    /// The item at `index` is being deleted; the owner drops its photo now.
    virtual void unitCellTouched(int index) = 0;
    /// The item at `index` was tapped, to be previewed.
    virtual void unitCellTouched_show(int index, const UnitImageViews& imageViews) = 0;
};

/// One item of the strip: a button showing its image, with a delete button.
class UnitCell : public ui::Button {
  public:
    UnitCell(const QRectF& frame, const QImage& icon, const QString& name);

    [[nodiscard]] const QImage& image() const { return image_; }
    [[nodiscard]] const QString& name() const { return name_; }
    [[nodiscard]] const UnitImageViews& imagesViews() const { return imagesViews_; }
    [[nodiscard]] const std::shared_ptr<ui::Button>& deleteButton() const { return deleteButton_; }
    void setDelegate(std::weak_ptr<UnitCellDelegate> delegate) { delegate_ = std::move(delegate); }

    /// The targets of the item and of its delete button.
    void touched();
    void delImage();

    /// Set once the item's deletion has started; it then takes no more taps.
    [[nodiscard]] bool isGoing() const { return going_; }
    void setGoing() { going_ = true; }

    UI_CLASS_NAME(UnitCell)

  private:
    void setProperty();

    QImage image_;
    QString name_;
    std::shared_ptr<ui::ImageView> imageView_;
    UnitImageViews imagesViews_;
    std::shared_ptr<ui::Button> deleteButton_;
    std::weak_ptr<UnitCellDelegate> delegate_;
    bool going_ = false;
};

class UnitView : public ui::View, public UnitCellDelegate {
  public:
    /// How the strips size their items.
    enum class Sizing {
        ByScreen,  ///< side and gap by the screen width (the tip-off form)
        Quarters,  ///< side (W - 35) / 4, gap 5: four items to the width (the upload page)
    };
    /// What an added item is.
    enum class Item {
        Photo,      ///< a photo, after the last one (in front of the add button when there is one)
        AddButton,  ///< the add button, without a delete button; it stays after the photos
    };

    explicit UnitView(const QRectF& frame, Sizing sizing = Sizing::ByScreen);

    /// The side of an item and the gap before it, shared by every strip.
    [[nodiscard]] static int itemSide();
    [[nodiscard]] static int itemGap();

    /// Content size for `n` items: n steps wide, at least the scroll view's width.
    [[nodiscard]] QSizeF contentSizeForUIScrollView(int n) const;
    void scrollViewAbleScroll();

    void addNewUnit(const QImage& image, const QString& name, Item item = Item::Photo);

    void unitCellTouched(UnitCell& item) override;
    void unitCellTouched_show(UnitCell& item, const UnitImageViews& imageViews) override;
    /// Finishes a deletion that moved the items before it: all items back at their places.
    void isNeedResetFrame();

    void setDelegate(std::weak_ptr<UnitViewDelegate> delegate) { delegate_ = std::move(delegate); }
    [[nodiscard]] const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    /// The items in list order, those still fading out included.
    [[nodiscard]] const std::vector<std::shared_ptr<UnitCell>>& unitList() const {
        return unitList_;
    }
    [[nodiscard]] const std::shared_ptr<UnitCell>& currentCell() const { return currentCell_; }
    /// The items that are not being deleted, in list order.
    [[nodiscard]] int liveCount() const;

    UI_CLASS_NAME(UnitView)

  private:
    void setProperty();
    [[nodiscard]] static double step();
    [[nodiscard]] QRectF frameAt(int position) const;
    /// The item's place among the items not being deleted, or -1.
    [[nodiscard]] int indexOf(const UnitCell& item) const;
    /// Puts every remaining item at its place: photos in list order, the add button after them.
    void placeItems();
    std::shared_ptr<UnitView> self();

    std::shared_ptr<ui::ScrollView> scrollView_;
    std::vector<std::shared_ptr<UnitCell>> unitList_;
    std::weak_ptr<UnitViewDelegate> delegate_;
    std::shared_ptr<UnitCell> currentCell_;
    bool hasDelete_ = false;
    bool frontMove_ = false;
    int moveCount_ = 0;
};

}  // namespace components
