/*
 * Drives refresh headers and load-more footers on a table view with simulated fingers, wheel steps
 * and offsets set in code, while advance() moves time on. The fixture puts a table of 30 rows in
 * the window; a test attaches a header or footer, usually with a block that counts its calls,
 * moves the table and then compares state, label text, insets and offset. State and block calls
 * are often checked at once, but a resting offset is read only after time has been advanced,
 * because the table moves there by animation. The numbers rest on rows of 44 points, a header of
 * 54 and a view of 375 by 667.
 */
#include "tests/support/UITest.h"

#include "platform/ui/Compositor.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/RefreshFooter.h"
#include "platform/ui/RefreshGifHeader.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextLayout.h"

using namespace ui;
using testing_support::EventGenerator;

namespace {

// Plain rows without content of their own. Tests that change count call reloadData() before they
// attach a footer, so that the footer is placed by the new number of rows.
class Rows : public TableViewDataSource {
  public:
    int numberOfRowsInSection(TableView&, int) override { return count; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table,
                                                         const IndexPath&) override {
        // A new cell is made only when none can be dequeued, and it carries the same identifier
        // the lookup uses.
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        return cell ? cell : make<TableViewCell>("row");
    }
    int count = 30;
};

// The pictures differ only in their red value, which is the index, so count must not exceed 256 if
// the colours are to stay valid.
std::vector<QImage> pictures(int count) {
    std::vector<QImage> images;
    for (int i = 0; i < count; ++i) {
        QImage image(20, 20, QImage::Format_ARGB32);
        image.fill(QColor(i, 0, 0));
        images.push_back(image);
    }
    return images;
}

class RefreshTest : public testing_support::UITest {
  protected:
    void SetUp() override {
        // The base set-up comes first, since window_, used below, belongs to the base fixture.
        UITest::SetUp();
        table_ = make<TableView>(QRectF(0, 0, 375, 667));
        table_->setDataSource(rows_);
        window_->addSubview(table_);
        table_->reloadData();
    }

    static double now() { return foundation::RunLoop::main().now(); }

    // Drags a finger down by `distance` from near the top; `beforeLift` runs while it is down.
    void pull(double distance, const std::function<void()>& beforeLift = {}) {
        // One id ties the press, the moves and the lift together as a single finger.
        const int id = 4242;
        const QPointF start(187, 150);
        window_->touchDown(id, start, now());
        // Ten moves 0.03 s apart make a drag of 0.3 s. A distance of 200 takes the finger from y
        // 150 to 350 in steps of 20; a negative distance drags up, and -200 ends at y -50.
        for (int i = 1; i <= 10; ++i) {
            advance(0.03);
            window_->touchMove(id, start + QPointF(0, distance * i / 10), now());
        }
        if (beforeLift) beforeLift();
        window_->touchUp(id, start + QPointF(0, distance), now());
    }

    std::shared_ptr<Rows> rows_ = std::make_shared<Rows>();
    std::shared_ptr<TableView> table_;
    // Raised by the header blocks through the fixture. Tests that attach several counting headers
    // set it back to 0 for each one.
    int refreshes_ = 0;
};

TEST_F(RefreshTest, PullingPastTheThresholdAndReleasingStartsRefreshingOnce) {
    struct Case {
        const char* name;
        double pull;
        RefreshState whileDown;
        int expectedRefreshes;
    };
    // Past the top edge the content moves less than the finger, so a pull of 60 does not uncover
    // the 54 points of the header, although 60 is more than 54. A pull of 200 does.
    const Case cases[] = {
        {"past the threshold", 200, RefreshState::Pulling, 1},
        {"short of it", 60, RefreshState::Idle, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        refreshes_ = 0;
        auto header = make<RefreshHeader>([this] { ++refreshes_; });
        // The header of the second case takes the place of the first one. The first case ends with
        // inset and offset back at 0, so both start from the same position.
        table_->setRefreshHeader(header);
        // The negative y puts the header above the first row, out of sight at offset 0 and taking
        // no room from the rows.
        EXPECT_EQ(header->frame(), QRectF(0, -54, 375, 54));
        pull(c.pull, [&] {
            EXPECT_EQ(header->state(), c.whileDown);
            EXPECT_EQ(header->stateLabel()->displayedText(),
                      c.whileDown == RefreshState::Pulling ? "释放更新" : "下拉刷新");
        });
        // The count is read after the table has settled, so a second call made on the way there
        // would be noticed.
        advance(1);
        EXPECT_EQ(refreshes_, c.expectedRefreshes);
        if (c.expectedRefreshes == 0) {
            EXPECT_EQ(header->state(), RefreshState::Idle);
            EXPECT_EQ(table_->contentOffset(), QPointF(0, 0));
            continue;
        }
        EXPECT_TRUE(header->isRefreshing());
        EXPECT_EQ(header->stateLabel()->displayedText(), "加载中...");
        // The inset makes -54 a valid resting offset while the refresh runs. Without it the table
        // would spring back to 0 and hide the header.
        EXPECT_EQ(table_->contentInset().top, 54);
        EXPECT_EQ(table_->contentOffset(), QPointF(0, -54));
        header->endRefreshing();
        advance(1);
        EXPECT_EQ(header->state(), RefreshState::Idle);
        EXPECT_EQ(table_->contentInset().top, 0);
        EXPECT_EQ(table_->contentOffset(), QPointF(0, 0));
        EXPECT_EQ(refreshes_, 1);
        EXPECT_TRUE(header->lastUpdatedTime().has_value());
    }
}

TEST_F(RefreshTest, BeginRefreshingShowsTheHeaderAndCallsTheBlockAtOnce) {
    for (const bool attachFirst : {true, false}) {
        SCOPED_TRACE(attachFirst ? "attached" : "attached later");
        // The second pass must not inherit an inset or offset from the first, or the -54 expected
        // below could already be there.
        table_->setContentInset({});
        table_->setContentOffset({0, 0});
        refreshes_ = 0;
        auto header = make<RefreshHeader>([this] { ++refreshes_; });
        if (attachFirst) table_->setRefreshHeader(header);
        header->beginRefreshing();
        if (!attachFirst) {
            // A header without a table has nothing to pull down, so the request is kept as
            // WillRefresh. Attaching the header then carries it out, block included.
            EXPECT_EQ(header->state(), RefreshState::WillRefresh);
            EXPECT_EQ(refreshes_, 0);
            table_->setRefreshHeader(header);
        }
        EXPECT_EQ(header->state(), RefreshState::Refreshing);
        EXPECT_EQ(refreshes_, 1);
        // State and block did not wait for the animation; only the offset needs this time to reach
        // -54.
        advance(0.3);
        EXPECT_EQ(table_->contentOffset(), QPointF(0, -54));
        header->beginRefreshing();  // already refreshing
        EXPECT_EQ(refreshes_, 1);
        header->endRefreshing();
        advance(0.3);
        EXPECT_EQ(table_->contentOffset(), QPointF(0, 0));
    }
}

TEST_F(RefreshTest, AnAnswerBeforeTheHeaderHasMovedDownStillClosesIt) {
    auto header = make<RefreshHeader>([this] { ++refreshes_; });
    table_->setRefreshHeader(header);
    header->beginRefreshing();
    // No time passes between begin and end, so an opening animation that ran on regardless would
    // leave the table at -54.
    header->endRefreshing();  // the answer came before the header had moved down
    advance(1);
    EXPECT_EQ(header->state(), RefreshState::Idle);
    EXPECT_EQ(table_->contentInset().top, 0);
    EXPECT_EQ(table_->contentOffset(), QPointF(0, 0));
}

TEST_F(RefreshTest, ReplacingARefreshingHeaderGivesItsInsetBack) {
    auto first = make<RefreshHeader>();
    table_->setRefreshHeader(first);
    first->beginRefreshing();
    EXPECT_EQ(table_->contentInset().top, 54);
    // The 54 points belong to the first header, so they must go when it goes; otherwise a gap
    // would stay above the rows. The test holds on to that header to ask for its superview
    // afterwards.
    table_->setRefreshHeader(make<RefreshHeader>());
    EXPECT_EQ(table_->contentInset().top, 0);
    EXPECT_EQ(first->superview(), nullptr);
}

TEST_F(RefreshTest, GifHeaderShowsThePictureMatchingThePull) {
    auto header = make<RefreshGifHeader>();
    header->setImages(pictures(60), RefreshState::Idle);
    header->setImages(pictures(4), RefreshState::Refreshing);
    table_->setRefreshHeader(header);
    struct Case {
        double offset;
        double percent;
        int index;
    };
    // The index is the pulled share of 54 points times 60 pictures, rounded down and held at the
    // last one. For -53 that is 53 / 54 * 60 = 58.9, so 58; for -100 the share is held at 1 and
    // the index at 59.
    const Case cases[] = {
        {0, 0, 0}, {-27, 0.5, 30}, {-53, 53 / 54.0, 58}, {-100, 1, 59}, {-13.5, 0.25, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        table_->setContentOffset({0, c.offset});
        EXPECT_DOUBLE_EQ(header->pullingPercent(), c.percent);
        EXPECT_EQ(header->currentImageIndex(), c.index);
        EXPECT_EQ(header->state(), RefreshState::Idle);  // no finger: no state change
    }
    // The four Refreshing pictures take over from their first one; the last offset above had left
    // index 15.
    header->beginRefreshing();
    EXPECT_EQ(header->currentImageIndex(), 0);
    advance(0.25);  // 0.1 s per picture
    EXPECT_EQ(header->currentImageIndex(), 2);
    // Now 0.45 s have passed, which is four whole pictures, and 4 wraps to 0 in a set of four.
    advance(0.2);
    EXPECT_EQ(header->currentImageIndex(), 0);  // round again
}

TEST_F(RefreshTest, FooterLoadsMoreOnceWhenScrollingNearsTheEnd) {
    struct Case {
        const char* name;
        int rows;
        QPointF from;
        QPointF to;
        double seconds;
        bool footerShown;
        int expectedLoads;
    };
    // With the footer's inset, 30 rows end at offset 30 * 44 + 44 - 667 = 697, within reach of the
    // fling. Sixty rows end at 2017, far beyond a slow drag of 200 points. Five rows are only 220
    // points high, so the footer starts hidden and adds no inset.
    const Case cases[] = {
        {"fling to the end", 30, {187, 600}, {187, 100}, 0.05, true, 1},
        {"drag that stops short", 60, {187, 500}, {187, 300}, 1.0, true, 0},
        {"list shorter than the view", 5, {187, 600}, {187, 100}, 0.05, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rows_->count = c.rows;
        table_->reloadData();
        table_->setContentOffset({0, 0});
        int loads = 0;
        auto footer = make<RefreshFooter>([&] { ++loads; });
        table_->setRefreshFooter(footer);
        EXPECT_EQ(footer->isHidden(), !c.footerShown);
        EXPECT_EQ(table_->contentInset().bottom, c.footerShown ? 44 : 0);
        EXPECT_EQ(footer->frame().top(), c.rows * 44.0);

        EventGenerator::swipe(c.from, c.to, c.seconds, 10);
        advance(5);
        EXPECT_EQ(loads, c.expectedLoads);
        if (c.expectedLoads == 0) {
            // The footer's block refers to loads, which lives for one pass only, so the footer is
            // taken off before the pass ends.
            table_->setRefreshFooter(nullptr);
            continue;
        }
        EXPECT_EQ(footer->state(), RefreshState::Refreshing);
        EXPECT_EQ(table_->contentOffset().y(), table_->maximumContentOffset().y());

        // Ended with no more data: further scrolling loads nothing.
        footer->endRefreshingWithNoMoreData();
        EXPECT_EQ(footer->stateLabel()->displayedText(), "没有更多数据了");
        // This drag goes down and leaves the end, so that the next swipe arrives there anew, as
        // the one that loaded did.
        EventGenerator::swipe({187, 200}, {187, 400}, 0.3, 10);
        advance(3);
        EventGenerator::swipe(c.from, c.to, c.seconds, 10);
        advance(5);
        EXPECT_EQ(loads, 1);
        footer->resetNoMoreData();
        EXPECT_EQ(footer->state(), RefreshState::Idle);
        table_->setRefreshFooter(nullptr);
    }
}

// Rows that do not fill the view never bring the end near by scrolling: a finger pulling them
// up past their end asks for more, and the footer shows under them while it loads.
TEST_F(RefreshTest, FooterOfAShortListLoadsWhenItsRowsArePulledUpPastTheirEnd) {
    rows_->count = 3;
    table_->reloadData();
    int loads = 0;
    auto footer = make<RefreshFooter>([&] { ++loads; });
    table_->setRefreshFooter(footer);
    EXPECT_TRUE(footer->isHidden());

    pull(200);  // down, the way of a refresh
    advance(3);
    EXPECT_EQ(loads, 0);

    pull(-200);
    // No time has been advanced since the lift, so the load comes from the drag itself and not
    // from later movement.
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(footer->state(), RefreshState::Refreshing);
    EXPECT_FALSE(footer->isHidden());
    EXPECT_EQ(footer->frame().top(), 3 * 44.0);
    EXPECT_EQ(footer->stateLabel()->displayedText(), "加载中...");
    // The table comes to rest first, so the next pull starts from the same position as the one
    // before.
    advance(3);
    pull(-200);  // one load at a time
    advance(3);
    EXPECT_EQ(loads, 1);

    footer->endRefreshing();
    EXPECT_TRUE(footer->isHidden());
    EXPECT_EQ(table_->contentInset().bottom, 0);
    pull(-200);  // the footer stays available
    EXPECT_EQ(loads, 2);
}

TEST_F(RefreshTest, FooterFollowsTheWheelToTheEnd) {
    int loads = 0;
    table_->setRefreshFooter(make<RefreshFooter>([&] { ++loads; }));
    // The end lies at offset 697 for 30 rows. The first step stops at 300, and the second would go
    // to 1300 but is held at the end, where the load starts without a finger or a deceleration.
    table_->scrollByWheel({0, 300});
    EXPECT_EQ(loads, 0);
    table_->scrollByWheel({0, 1000});
    EXPECT_EQ(loads, 1);
}

// A picture header lays out no text while it is out of sight, though it has a picture to show
// beside its labels. Pulled into view, it shows the same pixels as a header whose picture view
// ends kImageGap (20 points) left of the widest label's text, the picture at its right edge.
TEST_F(RefreshTest, GifHeaderOutOfSightLaysOutNoTextAndShowsItsPictureBesideItWhenPulled) {
    QImage still(30, 30, QImage::Format_ARGB32_Premultiplied);
    still.fill(QColor(20, 160, 60));
    const double scale = Screen::main().scale();
    // Read before the header is made, so text laid out while it is created or attached would count
    // too.
    const quint64 asked = textLayoutsAsked();
    auto header = make<RefreshGifHeader>();
    header->setImages({still}, RefreshState::Idle);
    table_->setRefreshHeader(header);
    (void)Compositor::renderScreen(scale);
    EXPECT_EQ(header->currentImageIndex(), 0);
    EXPECT_EQ(textLayoutsAsked(), asked) << "text laid out for a header out of sight";

    table_->setContentOffset({0, -54});
    (void)Compositor::renderScreen(scale);
    EXPECT_GT(textLayoutsAsked(), asked);

    // The same header as a plain one with a picture view of its own, placed as before.
    auto reference = make<RefreshHeader>();
    reference->setFrame(header->frame());
    // The huge limit lets each label report its full text width. The labels are centred, so the
    // wider text begins half its width left of the middle, and the picture view ends 20 points
    // before that.
    const double widest =
        std::max(reference->stateLabel()->sizeThatFits(QSizeF(1e6, 1e6)).width(),
                 reference->lastUpdatedTimeLabel()->sizeThatFits(QSizeF(1e6, 1e6)).width());
    auto picture = make<ImageView>(QRectF(0, 0, 375.0 / 2 - widest / 2 - 20, 54));
    picture->setContentMode(ContentMode::Right);
    picture->setImage(still);
    reference->addSubview(picture);
    const QImage shown = header->renderImage();
    const QImage expected = reference->renderImage();
    // The loop below reads both images with the bounds of one, so a difference in size has to stop
    // the test here.
    ASSERT_EQ(shown.size(), expected.size());
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x)
            differing += shown.pixel(x, y) != expected.pixel(x, y);
    }
    EXPECT_EQ(differing, 0);
    // Two images that both lack the picture would also match, so one point inside its right edge,
    // at half the height of 54, must have its colour.
    EXPECT_EQ(shown.pixel(qRound((picture->frame().right() - 1) * scale), qRound(27 * scale)),
              QColor(20, 160, 60).rgba());
}

}  // namespace
