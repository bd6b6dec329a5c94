#pragma once
// A collection view: a scroll view of items in sections placed by a flow layout, with cells
// from a weak data source. Cells are made by factories registered per reuse identifier and
// reused once they scroll away; only the items in view have cells. A tap on an item tells the
// delegate. Its superview owns it like any view.

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ui {

class CollectionView;

/// Where a collection view's items and cells come from. Held weakly.
class CollectionViewDataSource {
  public:
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfSections(CollectionView&) { return 1; }
    virtual int numberOfItemsInSection(CollectionView&, int section) = 0;
    /// A cell for the item, from `dequeueReusableCell`.
    virtual std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView&,
                                                                       const IndexPath&) = 0;
};

/// What a page decides about a collection view's items and hears of them. Held weakly.
class CollectionViewDelegate : public ScrollViewDelegate {
  public:
    /// The item's size; none means the layout's `itemSize`.
    virtual std::optional<QSizeF> sizeForItemAtIndexPath(CollectionView&, const IndexPath&) {
        return std::nullopt;
    }
    virtual void didSelectItemAtIndexPath(CollectionView&, const IndexPath&) {}
};

class CollectionView : public ScrollView {
  public:
    using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;

    explicit CollectionView(const QRectF& frame = {}, CollectionViewFlowLayout layout = {});
    ~CollectionView() override;

    UI_CLASS_NAME(CollectionView)

    /// The layout's settings; a reload applies changes.
    [[nodiscard]] CollectionViewFlowLayout& collectionViewLayout() { return layout_; }
    void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource);
    [[nodiscard]] std::shared_ptr<CollectionViewDataSource> dataSource() const {
        return dataSource_.lock();
    }
    /// The delegate; it also hears the scroll view's calls.
    void setDelegate(std::weak_ptr<CollectionViewDelegate> delegate);
    [[nodiscard]] std::shared_ptr<CollectionViewDelegate> delegate() const {
        return delegate_.lock();
    }

    /// Registers how cells of an identifier are made.
    void registerCellFactory(const QString& identifier, CellFactory factory);
    /// A cell waiting for reuse with the identifier (its `prepareForReuse` called), else a new
    /// one from the registered factory; null when no factory is registered.
    [[nodiscard]] std::shared_ptr<CollectionViewCell> dequeueReusableCell(const QString& identifier,
                                                                          const IndexPath& path);
    /// A cell of the class `Cell` waiting under `Cell::kIdentifier`, or a new one made from
    /// `args` and reused under that identifier; it needs no registered factory.
    template <class Cell, class... Args>
    [[nodiscard]] std::shared_ptr<Cell> dequeue(Args&&... args) {
        if (auto cell = std::dynamic_pointer_cast<Cell>(takeReusableCell(Cell::kIdentifier)))
            return cell;
        auto cell = make<Cell>(std::forward<Args>(args)...);
        cell->reuseIdentifier_ = Cell::kIdentifier;
        return cell;
    }
    /// Asks the data source and the delegate again for everything.
    void reloadData();
    [[nodiscard]] int numberOfSections() const { return static_cast<int>(placed_.items.size()); }
    [[nodiscard]] int numberOfItemsInSection(int section) const;

    /// The cell of an item in view, or null.
    [[nodiscard]] std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(
        const IndexPath& path) const;
    [[nodiscard]] std::optional<IndexPath> indexPathForCell(const CollectionViewCell* cell) const;
    /// The item at a point in content coordinates.
    [[nodiscard]] std::optional<IndexPath> indexPathForItemAtPoint(const QPointF& point) const;
    [[nodiscard]] std::vector<std::shared_ptr<CollectionViewCell>> visibleCells() const;
    [[nodiscard]] std::vector<IndexPath> indexPathsForVisibleItems() const;
    /// The item's frame in content coordinates (null for an item that does not exist).
    [[nodiscard]] QRectF frameForItemAtIndexPath(const IndexPath& path) const {
        return placed_.frameOf(path);
    }

    void layoutSubviews() override;
    void touchesBegan(const Touches& touches) override;
    void touchesMoved(const Touches& touches) override;
    void touchesEnded(const Touches& touches) override;
    void touchesCancelled(const Touches& touches) override;

  protected:
    void contentOffsetDidChange() override;

  private:
    /// A cell waiting for reuse with the identifier (its `prepareForReuse` called), or null.
    [[nodiscard]] std::shared_ptr<CollectionViewCell> takeReusableCell(const QString& identifier);
    void layoutItems();
    void enqueue(const std::shared_ptr<CollectionViewCell>& cell);

    CollectionViewFlowLayout layout_;
    std::weak_ptr<CollectionViewDataSource> dataSource_;
    std::weak_ptr<CollectionViewDelegate> delegate_;
    std::map<QString, CellFactory> factories_;
    std::map<QString, std::vector<std::shared_ptr<CollectionViewCell>>> reusePool_;
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> visible_;
    CollectionViewFlowLayout::Result placed_;
    QSizeF placedFor_;  // the view size the layout was made for
    bool needsReload_ = true;
    std::optional<IndexPath> touchedItem_;
};

}  // namespace ui
