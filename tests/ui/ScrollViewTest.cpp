/*
 * Tests scroll views from the finger down to the resting offset: dragging, bouncing, paging,
 * nesting, zooming and offsets set in code. Swipes and touches go to the window, advance() lets
 * decelerations and animations run, and the offset is compared with values worked out from the
 * content and view sizes. Most views are full-screen ones from makeScrollView(), which share one
 * recorder as delegate; it logs their callbacks and can also steer them by giving a view to zoom
 * or a target to stop at. Tests that loop over cases take each view out of the window before the
 * next one goes in.
 */
#include "tests/support/UITest.h"

#include "platform/ui/Compositor.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"

#include <QtMath>

using namespace ui;
using testing_support::EventGenerator;

namespace {

// Records what a scroll view tells its delegate, repeated calls collapsed into one.
class Recorder : public ScrollViewDelegate {
  public:
    void scrollViewDidScroll(ScrollView&) override { add("scroll"); }
    void scrollViewWillBeginDragging(ScrollView&) override { add("beginDrag"); }
    // The flag becomes part of the event name, so an expected summary also fixes whether the lift
    // led to a deceleration.
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
        add(decelerate ? "endDrag+decelerate" : "endDrag");
    }
    void scrollViewWillBeginDecelerating(ScrollView&) override { add("beginDecelerate"); }
    void scrollViewDidEndDecelerating(ScrollView&) override { add("endDecelerate"); }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { add("endAnimation"); }
    void scrollViewDidScrollToTop(ScrollView&) override { add("toTop"); }
    // Null unless a test sets zoomed.
    View* viewForZooming(ScrollView&) override { return zoomed; }
    // The velocity is kept for the test to read. The target is left as the scroll view proposed it
    // unless writtenTarget holds a value, which then decides where scrolling stops.
    void scrollViewWillEndDragging(ScrollView&, const QPointF& velocity, QPointF* target) override {
        releaseVelocity = velocity;
        if (writtenTarget) *target = *writtenTarget;
    }

    [[nodiscard]] QString summary() const { return events.join(' '); }
    void add(const QString& event) {
        // Only neighbours are collapsed: ten scroll calls in a row give one entry, but scrolling
        // during the drag and again after the lift gives two, because other events lie between
        // them.
        if (events.isEmpty() || events.last() != event) events << event;
    }

    QStringList events;
    // Not owned, so the test that sets it must keep the view alive while the scroll view may ask
    // for it.
    View* zoomed = nullptr;
    QPointF releaseVelocity;
    // Stays set until a test changes it, so it also steers later swipes in the same test.
    std::optional<QPointF> writtenTarget;
};

class ScrollViewTest : public testing_support::UITest {
  protected:
    // A full-screen scroll view over content of the given size.
    std::shared_ptr<ScrollView> makeScrollView(const QSizeF& content) {
        // With this height, content 3000 points high ends at offset 3000 - 667 = 2333, the number
        // used throughout. Content 375 wide leaves no room to scroll sideways.
        auto view = make<ScrollView>(QRectF(0, 0, 375, 667));
        view->setContentSize(content);
        view->setDelegate(recorder_);
        window_->addSubview(view);
        return view;
    }

    // One recorder serves every view made by makeScrollView(), so events of an earlier view remain
    // until a test clears them.
    std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
};

struct DragCase {
    const char* name;
    QPointF from;
    QPointF to;
    double seconds;
    bool bounces;
    double expectedRest;  // < 0: anywhere strictly between where the finger let go and the end
};

TEST_F(ScrollViewTest, DraggingMovesTheOffsetAndDeceleratesToAStopWithinRange) {
    // The first swipe lets go at offset 200 with 1 point per millisecond and runs out before the
    // end. The hard flings cover 500 points in 0.05 s, ten times as fast, and reach the end at
    // 2333 with or without bouncing.
    const DragCase cases[] = {
        {"fling stays inside", {187, 500}, {187, 300}, 0.2, true, -1},
        {"hard fling ends at the bottom", {187, 600}, {187, 100}, 0.05, true, 2333},
        {"hard fling without bounce", {187, 600}, {187, 100}, 0.05, false, 2333},
        {"pull down springs back", {187, 100}, {187, 400}, 0.5, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder_->events.clear();
        auto view = makeScrollView({375, 3000});
        view->bounces = c.bounces;
        EventGenerator::swipe(c.from, c.to, c.seconds, 10);
        const double released = view->contentOffset().y();
        const double pulled = c.from.y() - c.to.y();
        if (pulled > 0) {
            // Equality holds here because the drag stays inside the range; past an edge the
            // content lags behind the finger, so the other branch checks only the direction.
            EXPECT_EQ(released, pulled);  // the content follows the finger
        } else {
            EXPECT_LT(released, 0);
        }
        // Springing back from past an edge counts as decelerating too, so this also holds for the
        // pull down.
        EXPECT_TRUE(view->isDecelerating());
        advance(6);
        EXPECT_FALSE(view->isDecelerating());
        const double rest = view->contentOffset().y();
        // For the fling from 500 to 300 this means coming to rest beyond 300 and before 2333,
        // without tying the test to an exact deceleration curve.
        if (c.expectedRest < 0) {
            EXPECT_GT(rest, released + 100);
            EXPECT_LT(rest, view->maximumContentOffset().y());
        } else {
            EXPECT_EQ(rest, c.expectedRest);
        }
        EXPECT_EQ(view->contentOffset().x(), 0);
        // One sequence fits all four cases, since the recorder collapses repeated scroll calls and
        // a spring back reports the same callbacks as a fling.
        EXPECT_EQ(recorder_->summary(),
                  "beginDrag scroll endDrag+decelerate beginDecelerate scroll endDecelerate");
        view->removeFromSuperview();
    }
}

TEST_F(ScrollViewTest, AWrittenTargetIsWhereScrollingComesToRest) {
    // The swipe lets go at offset 200, so 1000 lies ahead of the movement and 100 behind it. The
    // written target has to win in both directions.
    for (const double target : {1000.0, 100.0}) {
        SCOPED_TRACE(target);
        auto view = makeScrollView({375, 3000});
        recorder_->writtenTarget = QPointF(0, target);
        EventGenerator::swipe({187, 500}, {187, 300}, 0.2, 10);
        // 200 points in 0.2 s. The value is positive although the finger moves up, because it is
        // the offset that grows.
        EXPECT_NEAR(recorder_->releaseVelocity.y(), 1.0, 1e-6);  // points per millisecond
        advance(3);
        EXPECT_EQ(view->contentOffset(), QPointF(0, target));
        EXPECT_TRUE(recorder_->summary().endsWith("endDecelerate"));
        view->removeFromSuperview();
    }
}

TEST_F(ScrollViewTest, PullingPastAnEdgeRubberBandsUnlessBouncingIsOff) {
    for (const bool bounces : {true, false}) {
        SCOPED_TRACE(bounces ? "bounces" : "no bounce");
        auto view = makeScrollView({375, 3000});
        view->bounces = bounces;
        // The finger stays down, so the stretched offset can be read before anything springs back.
        EventGenerator::swipe({187, 100}, {187, 300}, 0.5, 10, /*lift=*/false);
        if (bounces) {
            // The content follows less than the finger's 200 points.
            EXPECT_LT(view->contentOffset().y(), -80);
            EXPECT_GT(view->contentOffset().y(), -110);
        } else {
            EXPECT_EQ(view->contentOffset().y(), 0);
        }
        // Cancelling ends the drag without a lift. The offset must still return to the edge and
        // the view must not go on believing it is dragged.
        window_->cancelAllTouches();
        advance(3);
        EXPECT_EQ(view->contentOffset(), QPointF(0, 0));
        EXPECT_FALSE(view->isDragging());
        view->removeFromSuperview();
    }
}

// Pages are 375 points wide and counted from 0; a negative distance moves the finger to the right,
// towards earlier pages.
struct PageCase {
    const char* name;
    double startPage;
    double distance;  // finger movement to the left
    double seconds;
    double expectedPage;
};

TEST_F(ScrollViewTest, PagingSnapsToTheNearestOrTheFlickedPage) {
    // Slow drags go to the nearest page: 100 of 375 points is less than half and returns, 250 is
    // more than half and moves on. The flicks cover only 60 points, but at 1 point per millisecond
    // their direction decides. From page 2, the last of three, there is nowhere further to go.
    const PageCase cases[] = {
        {"short slow drag returns", 0, 100, 2.0, 0},
        {"long slow drag moves on", 0, 250, 2.0, 1},
        {"short flick moves on", 0, 60, 0.06, 1},
        {"flick back", 1, -60, 0.06, 0},
        {"flick past the last page stays", 2, 60, 0.06, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder_->events.clear();
        auto view = makeScrollView({375 * 3, 667});
        view->pagingEnabled = true;
        // This may itself record a scroll event, which does no harm because only the end of the
        // summary is compared below.
        view->setContentOffset({c.startPage * 375, 0});
        EventGenerator::swipe({200, 300}, {200 - c.distance, 300}, c.seconds, 6);
        advance(3);
        EXPECT_EQ(view->contentOffset(), QPointF(c.expectedPage * 375, 0));
        EXPECT_FALSE(view->isDecelerating());
        EXPECT_TRUE(recorder_->summary().endsWith("endDecelerate"));
        view->removeFromSuperview();
    }
}

// A page of a pager draws nothing on its neighbours: a picture a few points wider than its page
// (standing 3 points out on the left) is cut at the page's edges, on the screen drawn whole and
// on frames drawn in part. Without paging the views of a scroll view are clipped only if asked.
TEST_F(ScrollViewTest, APagerPageDrawsNothingOnItsNeighbours) {
    struct Case {
        const char* name;
        bool paging;
        QColor besideTheEdge;  // what shows on the first page, 1 point left of the second
    };
    const Case cases[] = {
        {"pager", true, Qt::white},
        {"plain scroll view", false, Qt::red},
    };
    const double scale = Screen::main().scale();
    const QSize pixels(qRound(375 * scale), qRound(667 * scale));
    // Rounding down picks the pixel that contains the point; rounding to the nearest could step
    // over the page edge being examined.
    const auto colourAt = [scale](const QImage& image, QPointF point) {
        return image.pixelColor(QPoint(qFloor(point.x() * scale), qFloor(point.y() * scale)));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = makeScrollView({375 * 2, 667});
        view->pagingEnabled = c.paging;
        auto first = make<View>(QRectF(0, 0, 375, 667));
        first->setBackgroundColor(Qt::white);
        auto second = make<View>(QRectF(375, 0, 375, 667));
        // In the scroll view's content this spans x 372 to 753, so it stands out 3 points on
        // either side of the second page, which spans 375 to 750.
        auto wide = make<View>(QRectF(-3, 100, 381, 200));
        wide->setBackgroundColor(Qt::red);
        second->addSubview(wide);
        // The first page goes in before the second, so whatever stands out from the second is
        // drawn over it. In the opposite order the white page would hide the overhang even without
        // clipping.
        view->addSubview(first);
        view->addSubview(second);

        // Each case has its own buffer and draws one frame before the change, so that the later
        // frame has something to be a partial update of.
        ScreenBuffer buffer;
        (void)buffer.renderFrame(pixels, scale);
        const QPointF beside(374, 150);
        EXPECT_EQ(colourAt(Compositor::renderScreen(scale), beside), c.besideTheEdge);
        EXPECT_EQ(colourAt(buffer.image(), beside), c.besideTheEdge);
        // A change on the second page, redrawn in part, keeps to it.
        wide->setBackgroundColor(Qt::blue);
        advance(0.1);
        (void)buffer.renderFrame(pixels, scale);
        EXPECT_FALSE(buffer.lastFrameWasWhole());
        EXPECT_EQ(colourAt(buffer.image(), beside), QColor(c.paging ? Qt::white : Qt::blue));

        // Turned to, the second page shows its picture up to its own edges.
        view->setContentOffset({375, 0});
        (void)buffer.renderFrame(pixels, scale);
        // Half a point inside either edge of the view is content x 375.5 and 749.5, both within
        // the picture. Clipping must not cut more than the overhang.
        EXPECT_EQ(colourAt(buffer.image(), QPointF(0.5, 150)), QColor(Qt::blue));
        EXPECT_EQ(colourAt(buffer.image(), QPointF(374.5, 150)), QColor(Qt::blue));
        view->removeFromSuperview();
    }
}

TEST_F(ScrollViewTest, ADragAcrossTheOnlyScrollingAxisIsLeftToOtherRecognizers) {
    struct Case {
        const char* name;
        QPointF to;
        bool scrolls;
    };
    // Both drags run 200 points along one axis and drift 5 along the other, so the main direction
    // has to decide and not the mere presence of movement on an axis.
    const Case cases[] = {
        {"horizontal drag", {300, 305}, false},
        {"vertical drag", {105, 100}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A page with its own pan (a swipe-back gesture) under a vertical-only scroll view.
        auto page = make<View>(QRectF(0, 0, 375, 667));
        window_->addSubview(page);
        QStringList outer;
        page->addGestureRecognizer(
            std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& r) {
                if (r.state() == GestureRecognizer::State::Began) outer << "began";
            }));
        auto view = make<ScrollView>(QRectF(0, 0, 375, 667));
        // The content is exactly as wide as the view, which leaves vertical scrolling only.
        view->setContentSize({375, 3000});
        page->addSubview(view);
        QStringList inner;
        view->panGestureRecognizer()->addTarget([&](GestureRecognizer& r) {
            if (r.state() == GestureRecognizer::State::Began) inner << "began";
        });
        EventGenerator::swipe({100, 300}, c.to, 0.3, 10);
        EXPECT_EQ(inner.size(), c.scrolls ? 1 : 0);
        if (!c.scrolls) {
            EXPECT_EQ(outer, QStringList{"began"});
            EXPECT_EQ(view->contentOffset(), QPointF(0, 0));
        } else {
            EXPECT_GT(view->contentOffset().y(), 150);
        }
        // The handlers write to outer and inner, which live for one pass, so the page leaves the
        // window before the next swipe.
        page->removeFromSuperview();
    }
}

TEST_F(ScrollViewTest, NestedScrollViewsLetTheInnerOneTakeItsAxis) {
    // A horizontal strip inside a vertical list: each drag moves only one of them.
    auto outer = makeScrollView({375, 3000});
    auto strip = make<ScrollView>(QRectF(0, 100, 375, 160));
    // As high as the strip itself and four times as wide, so the strip can scroll only sideways,
    // while the outer view can scroll only up and down.
    strip->setContentSize({1500, 160});
    outer->addSubview(strip);
    EventGenerator::swipe({300, 180}, {100, 185}, 0.3, 10);
    EXPECT_GT(strip->contentOffset().x(), 150);
    EXPECT_EQ(outer->contentOffset().y(), 0);
    // The strip has to come to rest before its offset is noted. Still decelerating, it would move
    // during the second drag and fail the last comparison.
    advance(3);
    const QPointF stripRest = strip->contentOffset();
    // This drag also starts on the strip, which covers y 100 to 260, so the outer view moves
    // because of the direction and not because the finger missed the strip.
    EventGenerator::swipe({200, 240}, {205, 40}, 0.3, 10);
    EXPECT_GT(outer->contentOffset().y(), 150);
    EXPECT_EQ(strip->contentOffset(), stripRest);
}

TEST_F(ScrollViewTest, OffsetsSetInCodeReportDidScroll) {
    struct Case {
        const char* name;
        std::function<void(ScrollView&)> act;
        QPointF expected;
        const char* events;
    };
    // Every action starts from offset 500. The wheel adds to it, so 120 gives 620, while 5000 is
    // held at 2333. Setting the offset it already has, or turning the wheel sideways, must report
    // nothing at all.
    const Case cases[] = {
        {"set",
         [](ScrollView& v) {
             v.setContentOffset({0, 300});
         },
         {0, 300},
         "scroll"},
        {"set animated",
         [](ScrollView& v) {
             v.setContentOffset({0, 300}, true);
         },
         {0, 300},
         "scroll endAnimation"},
        {"same offset",
         [](ScrollView& v) {
             v.setContentOffset({0, 500});
         },
         {0, 500},
         ""},
        {"wheel",
         [](ScrollView& v) {
             v.scrollByWheel({0, 120});
         },
         {0, 620},
         "scroll"},
        {"wheel past the end stops there",
         [](ScrollView& v) {
             v.scrollByWheel({0, 5000});
         },
         {0, 2333},
         "scroll"},
        {"wheel across the content does nothing",
         [](ScrollView& v) {
             v.scrollByWheel({80, 0});
         },
         {0, 500},
         ""},
        {"scroll to top",
         [](ScrollView& v) { EXPECT_TRUE(v.scrollToTop()); },
         {0, 0},
         "scroll toTop"},
        {"scroll to top turned off",
         [](ScrollView& v) {
             v.scrollsToTop = false;
             EXPECT_FALSE(v.scrollToTop());
         },
         {0, 500},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = makeScrollView({375, 3000});
        view->setContentOffset({0, 500});
        // Cleared after the starting offset is set, since that call reports a scroll of its own.
        recorder_->events.clear();
        c.act(*view);
        // Gives the animated change time to arrive and to report its end; an event that came late
        // from the other actions would show up as well.
        advance(0.5);
        EXPECT_EQ(view->contentOffset(), c.expected);
        EXPECT_EQ(recorder_->summary(), c.events);
        view->removeFromSuperview();
    }
}

TEST_F(ScrollViewTest, ContentInsetWidensTheRangeAndShrinkingContentPullsTheOffsetBack) {
    auto view = makeScrollView({375, 1000});
    // The insets are given as top, left, bottom, right: the top one lowers the minimum to -64 and
    // the bottom one raises the maximum by 20.
    view->setContentInset({64, 0, 20, 0});
    EXPECT_EQ(view->minimumContentOffset(), QPointF(0, -64));
    EXPECT_EQ(view->maximumContentOffset(), QPointF(0, 1000 + 20 - 667));
    view->setContentOffset(view->maximumContentOffset());
    view->setContentSize({375, 800});
    // The offset stood at the old end, 353, which lies outside the shorter content, so it is
    // pulled back to the new end at 153 without being set again.
    EXPECT_EQ(view->contentOffset(), QPointF(0, 800 + 20 - 667));
    view->setContentSize({375, 100});
    // The end would now be 100 + 20 - 667 = -547, above the start. The minimum wins, and short
    // content rests just below its top inset.
    EXPECT_EQ(view->contentOffset(), QPointF(0, -64));
}

TEST_F(ScrollViewTest, PinchingZoomsTheDelegatesViewWithinItsLimits) {
    auto view = makeScrollView({375, 667});
    auto picture = make<View>(QRectF(0, 0, 375, 667));
    view->addSubview(picture);
    // Set before the touches begin, because the pinch scales the view that the delegate names.
    recorder_->zoomed = picture.get();
    view->minimumZoomScale = 1;
    view->maximumZoomScale = 2;
    // Two fingers move apart from 100 to 300 points.
    window_->touchDown(901, {137, 300}, foundation::RunLoop::main().now());
    window_->touchDown(902, {237, 300}, foundation::RunLoop::main().now());
    // Each finger moves 10 points a step in opposite directions, so their middle stays at x 187
    // while the distance grows from 100 to 300.
    for (int i = 1; i <= 10; ++i) {
        advance(0.02);
        const double now = foundation::RunLoop::main().now();
        window_->touchMove(901, {137 - 10.0 * i, 300}, now);
        window_->touchMove(902, {237 + 10.0 * i, 300}, now);
    }
    window_->touchUp(901, {37, 300}, foundation::RunLoop::main().now());
    window_->touchUp(902, {337, 300}, foundation::RunLoop::main().now());
    EXPECT_EQ(view->zoomScale(), 2);  // three times apart, held at the maximum
    // The content size follows the zoomed view, 375 by 667 times 2, which makes the enlarged
    // picture scrollable to its edges.
    EXPECT_EQ(view->contentSize(), QSizeF(750, 1334));
    EXPECT_EQ(picture->frame(), QRectF(0, 0, 750, 1334));
    // The limits also hold for a scale set in code: 0.5 is raised to the minimum of 1, and the
    // content size returns to where it began.
    view->setZoomScale(0.5);
    EXPECT_EQ(view->zoomScale(), 1);
    EXPECT_EQ(view->contentSize(), QSizeF(375, 667));
}

}  // namespace
