/*
 * Keeps a row of image cells and passes their taps on to the owner as indexes. A cell calls the
 * strip, which turns the cell into its place among the cells that stay and calls its own delegate.
 * In a deletion the owner hears first, then the cell fades, and it leaves unitList_ only when the
 * animation ends; until then the counts and layout skip it by its going flag. The layout code
 * reads the file-wide side and gap, so these have to be set before any frame is computed.
 */
#include "components/UnitView.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Screen.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace components {

namespace {

constexpr double kMoveSeconds = 0.3;
constexpr double kDeleteSide = 30;
// Shared by every strip; each constructor sets both for all of them.
int gItemSide = 100;
int gItemGap = 8;

}  // namespace

// UnitCell -----------------------------------------------------------------------------------

UnitCell::UnitCell(const QRectF& frame, const QImage& icon, const QString& name)
    : ui::Button(frame), image_(icon), name_(name) {
    setProperty();
}

void UnitCell::setProperty() {
    imageView_ = std::make_shared<ui::ImageView>(bounds());
    imageView_->setImage(image_);
    imageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    imageView_->setClipsToBounds(true);
    addSubview(imageView_);
    imagesViews_.push_back(imageView_);
    addTarget([this](ui::Control&) { touched(); }, TouchUpInside);

    // Added after the image view, so it lies on top of it in the right corner and gets the taps
    // there.
    deleteButton_ = std::make_shared<ui::Button>(
        QRectF(frame().width() - kDeleteSide, 0, kDeleteSide, kDeleteSide));
    deleteButton_->setImage(QStringLiteral("zov_baoliao_del"));
    deleteButton_->setAccessibilityIdentifier(QStringLiteral("unitDelete"));
    deleteButton_->addTarget([this](ui::Control&) { delImage(); }, TouchUpInside);
    addSubview(deleteButton_);
}

void UnitCell::touched() {
    if (auto delegate = delegate_.lock()) delegate->unitCellTouched_show(*this, imagesViews_);
}

void UnitCell::delImage() {
    if (auto delegate = delegate_.lock()) delegate->unitCellTouched(*this);
}

// UnitView -----------------------------------------------------------------------------------

UnitView::UnitView(const QRectF& frame, Sizing sizing) : ui::View(frame) {
    const double w = ui::Screen::main().width();
    switch (sizing) {
        case Sizing::ByScreen:
            // Width 320 gives side 80 and gap 10, 375 gives 100 and 8, 414 gives 100 and 18.
            gItemSide = w >= 375 ? 100 : 80;
            gItemGap = w == 375 ? 8 : (w > 375 ? 18 : 10);
            break;
        case Sizing::Quarters:
            // The cast drops the fraction: width 375 gives 85, and 414 gives 94 from 94.75.
            gItemSide = static_cast<int>((w - 35) / 4);
            gItemGap = 5;
            break;
    }
    setBackgroundColor(Qt::transparent);
    // Has to follow the switch, since the scroll view's height comes from the item side.
    setProperty();
}

int UnitView::itemSide() {
    return gItemSide;
}

int UnitView::itemGap() {
    return gItemGap;
}

double UnitView::step() {
    return gItemSide + gItemGap;
}

QRectF UnitView::frameAt(int position) const {
    // With side 100 and gap 8, position 0 starts at 8 and position 2 at 2 * 108 + 8 = 224.
    return {position * step() + gItemGap, 0, static_cast<double>(gItemSide),
            static_cast<double>(gItemSide)};
}

void UnitView::setProperty() {
    unitList_.clear();
    hasDelete_ = false;
    moveCount_ = 0;
    const double side = gItemSide;
    scrollView_ = std::make_shared<ui::ScrollView>(
        QRectF(0, (frame().height() - side) / 2, frame().width(), side));
    scrollView_->setBackgroundColor(Qt::transparent);
    scrollView_->setScrollEnabled(false);
    scrollView_->directionalLockEnabled = true;
    scrollView_->showsHorizontalScrollIndicator = false;
    scrollView_->showsVerticalScrollIndicator = false;
    scrollView_->alwaysBounceHorizontal = true;
    scrollView_->setContentSize(contentSizeForUIScrollView(0));
    addSubview(scrollView_);
    scrollViewAbleScroll();
}

QSizeF UnitView::contentSizeForUIScrollView(int n) const {
    // n steps end exactly at the right edge of the last item, as each step includes the gap before
    // it. With a step of 108 and a view 375 wide, four items give 432, while two give 375 instead
    // of 216.
    const double width = std::max(n * step(), scrollView_->frame().width());
    return {width, static_cast<double>(gItemSide)};
}

void UnitView::scrollViewAbleScroll() {
    // Leaves room for one place more than the list holds; cells still fading out count too.
    scrollView_->setContentSize(contentSizeForUIScrollView(static_cast<int>(unitList_.size()) + 1));
}

std::shared_ptr<UnitView> UnitView::self() {
    // Needs a shared_ptr that already owns the strip, so it cannot be used from the constructor.
    return std::static_pointer_cast<UnitView>(shared_from_this());
}

int UnitView::liveCount() const {
    return static_cast<int>(std::count_if(unitList_.begin(), unitList_.end(),
                                          [](const auto& cell) { return !cell->isGoing(); }));
}

int UnitView::indexOf(const UnitCell& item) const {
    int index = 0;
    for (const auto& cell : unitList_) {
        // With A, B and C in the list and B going, C has index 1 and B has -1.
        if (cell.get() == &item) return item.isGoing() ? -1 : index;
        if (!cell->isGoing()) ++index;
    }
    return -1;
}

void UnitView::placeItems() {
    int position = 0;
    for (const auto& cell : unitList_) {
        // The add button is passed over here and placed last, whatever its place in the list. A
        // list of add button, P1, P2 puts P1 at 0, P2 at 1 and the add button at 2.
        if (cell->isGoing() || cell == currentCell_) continue;
        cell->setFrame(frameAt(position++));
    }
    if (currentCell_) currentCell_->setFrame(frameAt(position));
}

void UnitView::addNewUnit(const QImage& image, const QString& name, Item item) {
    const bool addButton = item == Item::AddButton;
    const bool inFront = !addButton && currentCell_ != nullptr;
    // The place after the items that stay: in front of the add button when there is one.
    const int position = liveCount() - (inFront ? 1 : 0);
    auto cell = std::make_shared<UnitCell>(frameAt(position), image, name);
    if (addButton) {
        cell->deleteButton()->setHidden(true);
        currentCell_ = cell;
    }
    cell->setAlpha(0.1);
    cell->setDelegate(std::weak_ptr<UnitCellDelegate>(self()));
    unitList_.push_back(cell);
    scrollView_->addSubview(cell);
    scrollViewAbleScroll();

    auto current = currentCell_;
    ui::Animation::animate(
        kMoveSeconds,
        [cell, current, inFront, this] {
            cell->setAlpha(0.8);
            if (inFront) {
                placeItems();
                current->setAlpha(1.0);
            }
        },
        [cell](bool) { cell->setAlpha(1.0); });
}

void UnitView::unitCellTouched_show(UnitCell& item, const UnitImageViews& imageViews) {
    // An item on its way out is no longer the owner's photo.
    const int index = indexOf(item);
    if (index < 0) return;
    if (auto delegate = delegate_.lock()) delegate->unitCellTouched_show(index, imageViews);
}

void UnitView::unitCellTouched(UnitCell& item) {
    // A second tap on the delete button of a fading item would report it twice; the index
    // counts only the items that stay, so it matches the owner's list after earlier deletions.
    const int index = indexOf(item);
    if (index < 0) return;
    const int count = liveCount();
    hasDelete_ = true;
    // Set after the index and count are taken, because indexOf answers -1 for a going item, and
    // before the delegate is called, so that an owner asking liveCount there gets the new number.
    item.setGoing();
    if (auto delegate = delegate_.lock()) delegate->unitCellTouched(index);

    item.setAlpha(0.8);
    // Near the end of a long row the items before the gap close it, otherwise those after it do.
    // With six items, index 2 has three after it and takes the front move; index 1 has four and
    // does not.
    frontMove_ = count >= 5 && count - 1 - index <= 3;
    std::shared_ptr<UnitCell> going;
    for (const auto& cell : unitList_) {
        // This shared hold keeps the cell alive for the completion, after the list has dropped it.
        if (cell.get() == &item) going = cell;
    }
    const bool front = frontMove_;
    auto strip = self();
    ui::Animation::animate(
        kMoveSeconds,
        [strip, going, front] {
            if (front) {
                // The items before it slide right; the add button, which also moves a step
                // left with every deletion, keeps its place.
                if (strip->currentCell_) {
                    QRectF frame = strip->currentCell_->frame();
                    // When the add button comes before the going item in the list, the loop below
                    // moves it right again and the two shifts cancel out.
                    frame.translate(-step(), 0);
                    strip->currentCell_->setFrame(frame);
                }
                for (const auto& cell : strip->unitList_) {
                    if (cell == going) break;
                    if (cell->isGoing()) continue;
                    QRectF frame = cell->frame();
                    frame.translate(step(), 0);
                    cell->setFrame(frame);
                }
                ++strip->moveCount_;
            } else {
                strip->placeItems();
            }
            going->setAlpha(0);
        },
        [strip, going, front](bool) {
            going->removeFromSuperview();
            std::erase(strip->unitList_, going);
            if (strip->unitList_.size() <= 3) strip->scrollView_->setContentOffset({0, 0}, true);
            if (front) {
                // Set again because another deletion begun during the animation may have cleared
                // it.
                strip->frontMove_ = true;
                strip->isNeedResetFrame();
            }
        });
}

void UnitView::isNeedResetFrame() {
    if (frontMove_ && moveCount_ > 0) {
        // A front move leaves the row one step too far right: with side 100 and gap 8 the first
        // photo stands at 116. This puts it back at 8 in one jump. The zeroed count keeps a second
        // front deletion that ends later from placing the items again.
        ui::Animation::performWithoutAnimation([this] { placeItems(); });
        frontMove_ = false;
        moveCount_ = 0;
    }
    if (hasDelete_) {
        // After a deletion the content shrinks to the cells in the list, without the spare place
        // that scrollViewAbleScroll adds.
        scrollView_->setContentSize(contentSizeForUIScrollView(static_cast<int>(unitList_.size())));
        hasDelete_ = false;
    }
}

}  // namespace components
