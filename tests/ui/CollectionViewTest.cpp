/*
 * Checks how a collection view places its items and how it makes, reuses and selects cells. The
 * layout tests call the flow layout directly with sizes and compare the frames it returns, with no
 * view involved. The view tests put a 375 by 667 view in the window, with one object as both data
 * source and delegate, and count cells as they are constructed to tell new ones from reused ones.
 * The fixture does not load the view: a test that needs cells calls reloadData itself, after
 * choosing where they come from.
 */
#include "tests/support/UITest.h"

#include "platform/ui/CollectionView.h"

using namespace ui;
using testing_support::EventGenerator;

namespace {

TEST(CollectionViewFlowLayoutTest, LinesFillTheWidthAndSpreadTheRestBetweenItems) {
    struct Case {
        const char* name;
        CollectionViewFlowLayout::ScrollDirection direction;
        int items;
        std::vector<QRectF> expectedFrames;  // the first ones
        QSizeF expectedContent;
    };
    // Two columns of (W-45)/2 with insets 0, 15, 15, 15 on a 375-point view.
    const double w = (375 - 45) / 2.0;
    // With w = 165 and h = 92.8125, two items leave 375 - 30 - 330 = 15 points, which all go
    // between them, so the second column starts at 195. Five items make three lines, and the lone
    // last one stays at the left inset. In the horizontal case a column has 300 - 15 = 285 points,
    // which holds two items but not three, so the third item starts a new column at 190.
    const double h = w * 9 / 16;
    const Case cases[] = {
        {"vertical grid",
         CollectionViewFlowLayout::ScrollDirection::Vertical,
         5,
         {{15, 0, w, h},
          {375 - 15 - w, 0, w, h},
          {15, h + 10, w, h},
          {375 - 15 - w, h + 10, w, h},
          {15, 2 * (h + 10), w, h}},
         {375, 3 * h + 2 * 10 + 15}},
        {"horizontal columns",
         CollectionViewFlowLayout::ScrollDirection::Horizontal,
         3,
         {{15, 0, w, h}, {15, 285 - h, w, h}, {15 + w + 10, 0, w, h}},
         {15 + w + 10 + w + 15, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CollectionViewFlowLayout layout;
        layout.itemSize = {w, h};
        layout.sectionInset = {0, 15, 15, 15};
        layout.scrollDirection = c.direction;
        const QSizeF view = c.direction == CollectionViewFlowLayout::ScrollDirection::Vertical
                                ? QSizeF(375, 667)
                                : QSizeF(375, 300);
        // The second argument holds one list of sizes for each section, so this is a single
        // section of equal items.
        const auto result =
            layout.layout(view, {std::vector<QSizeF>(static_cast<std::size_t>(c.items), {w, h})});
        for (std::size_t i = 0; i < c.expectedFrames.size(); ++i) {
            SCOPED_TRACE(i);
            const QRectF f = result.items[0][i];
            EXPECT_NEAR(f.x(), c.expectedFrames[i].x(), 1e-9);
            EXPECT_NEAR(f.y(), c.expectedFrames[i].y(), 1e-9);
        }
        EXPECT_NEAR(result.contentSize.width(), c.expectedContent.width(), 1e-9);
        EXPECT_NEAR(result.contentSize.height(), c.expectedContent.height(), 1e-9);
    }
}

// The first line is 100 tall below a 40-point header, so the 50-point item sits at 40 + (100 - 50)
// / 2 = 65. The header takes the view's width despite its reference width of 0. The second header
// follows at 140 with no gap, and its item at 180. The range 150 to 190 also crosses that header,
// but itemsIn lists only items.
TEST(CollectionViewFlowLayoutTest, ItemsOfALineAreCentredOnItsTallestAndHeadersComeFirst) {
    CollectionViewFlowLayout layout;
    layout.headerReferenceSize = {0, 40};
    const auto result = layout.layout({375, 667}, {{{100, 50}, {100, 100}}, {{100, 20}}});
    EXPECT_EQ(result.headers[0], QRectF(0, 0, 375, 40));
    EXPECT_EQ(result.items[0][0], QRectF(0, 65, 100, 50));
    EXPECT_EQ(result.items[0][1], QRectF(275, 40, 100, 100));
    EXPECT_EQ(result.headers[1], QRectF(0, 140, 375, 40));
    EXPECT_EQ(result.items[1][0], QRectF(0, 180, 100, 20));
    EXPECT_EQ(result.itemsIn(150, 190), (std::vector<IndexPath>{{1, 0}}));
}

// A cell dequeued by its class, without a registered factory.
class TypedTile : public CollectionViewCell {
  public:
    static inline const QString kIdentifier = QStringLiteral("typed");
    // The counter goes up only on construction, so a reused cell leaves it unchanged.
    explicit TypedTile(int& made) { ++made; }
};

class Items : public CollectionViewDataSource, public CollectionViewDelegate {
  public:
    int numberOfItemsInSection(CollectionView&, int) override { return count; }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& view,
                                                               const IndexPath& path) override {
        std::shared_ptr<CollectionViewCell> cell = typedMade
                                                       ? view.dequeue<TypedTile>(*typedMade)
                                                       : view.dequeueReusableCell("tile", path);
        // The tag is set on each request, so a reused cell carries its new item's number and the
        // tests can tell which item it shows. The check is needed because dequeueing an
        // unregistered identifier gives null.
        if (cell) cell->setTag(path.item());
        return cell;
    }
    void didSelectItemAtIndexPath(CollectionView&, const IndexPath& path) override {
        selected.push_back(path);
    }

    int count = 1000;
    std::vector<IndexPath> selected;
    int* typedMade = nullptr;  // counts TypedTile cells made; null: cells come from "tile"
};

class CollectionViewTest : public testing_support::UITest {
  protected:
    void SetUp() override {
        UITest::SetUp();
        CollectionViewFlowLayout layout;
        layout.itemSize = {100, 100};
        view_ = make<CollectionView>(QRectF(0, 0, 375, 667), layout);
        view_->registerCellFactory("tile", [this] {
            ++made_;
            return make<CollectionViewCell>();
        });
        view_->setDataSource(items_);
        view_->setDelegate(items_);
        window_->addSubview(view_);
    }

    std::shared_ptr<Items> items_ = std::make_shared<Items>();
    std::shared_ptr<CollectionView> view_;
    int made_ = 0;
};

TEST_F(CollectionViewTest, ReloadMakesCellsOnlyForVisibleItemsAndReusesThem) {
    view_->reloadData();
    // Three 100-point items per line, lines 110 apart: lines 0-6 reach into the 667 points.
    EXPECT_EQ(made_, 21);
    // 1000 items at three a line make 334 lines, the last holding item 999 alone; no gap follows
    // the last line.
    EXPECT_EQ(view_->contentSize(), QSizeF(375, 334 * 110 - 10));
    // A step of 53 is under half the 110-point line pitch, so no line is skipped on the way down.
    for (double y = 0; y <= view_->maximumContentOffset().y(); y += 53) {
        view_->setContentOffset({0, y});
        const auto paths = view_->indexPathsForVisibleItems();
        ASSERT_FALSE(paths.empty());
        EXPECT_EQ(paths.front().item(), static_cast<int>(std::max(0.0, (y - 100) / 110 + 1)) * 3);
    }
    // A line shows while its top is within a 767-point span of offsets, just under seven pitches,
    // so at most 21 items are visible at once. The limit leaves room for one more line of three.
    EXPECT_LE(made_, 24);
    EXPECT_EQ(view_->cellForItemAtIndexPath({0, 999})->tag(), 999);
    EXPECT_EQ(view_->cellForItemAtIndexPath({0, 0}), nullptr);
}

TEST_F(CollectionViewTest, TypedDequeueReusesCellsOfItsClass) {
    int typedMade = 0;
    // This must be set before reloadData, which already asks for the first cells.
    items_->typedMade = &typedMade;
    view_->reloadData();
    EXPECT_EQ(typedMade, 21);
    for (double y = 0; y <= view_->maximumContentOffset().y(); y += 53)
        view_->setContentOffset({0, y});
    EXPECT_LE(typedMade, 24);
    // The "tile" factory is still registered, so zero here shows that the typed cells did not come
    // from it.
    EXPECT_EQ(made_, 0);
    const auto last = view_->cellForItemAtIndexPath({0, 999});
    ASSERT_NE(std::dynamic_pointer_cast<TypedTile>(last), nullptr);
    EXPECT_EQ(last->reuseIdentifier(), TypedTile::kIdentifier);
    EXPECT_EQ(last->tag(), 999);
}

TEST_F(CollectionViewTest, TapOnAnItemTellsTheDelegate) {
    view_->reloadData();
    // Item 4 is the middle one of the second line: columns start at 0, 137.5 and 275, so its frame
    // begins at (137.5, 110).
    const QRectF second = view_->frameForItemAtIndexPath({0, 4});
    EventGenerator::tap(view_->convertPointTo(second.center(), nullptr));
    EXPECT_EQ(items_->selected, (std::vector<IndexPath>{{0, 4}}));
    // In the first line x = 120 falls in the gap from 100 to 137.5, so the selection list must not
    // grow.
    EventGenerator::tap({120, 50});  // between items
    EXPECT_EQ(items_->selected.size(), 1u);
}

TEST_F(CollectionViewTest, AnUnregisteredIdentifierGivesNoCell) {
    EXPECT_EQ(view_->dequeueReusableCell("unknown", {0, 0}), nullptr);
    EXPECT_TRUE(logged("unknown"));
}

}  // namespace
