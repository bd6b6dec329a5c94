#include "tests/support/UITest.h"

#include "platform/ui/Compositor.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"

#include <QPainter>
#include <QThreadPool>

#include <QLineF>

#include <functional>
#include <map>

using namespace ui;
using testing_support::EventGenerator;

namespace {

class ViewTest : public testing_support::UITest {};

TEST_F(ViewTest, FramesBoundsAndTransformsConvertPoints) {
    auto parent = make<View>(QRectF(10, 20, 200, 100));
    auto child = make<View>(QRectF(5, 5, 50, 50));
    window_->addSubview(parent);
    parent->addSubview(child);
    EXPECT_EQ(child->convertPointTo(QPointF(0, 0), nullptr), QPointF(15, 25));
    parent->setBounds(QRectF(0, 30, 200, 100));  // scrolled by 30
    EXPECT_EQ(child->convertPointTo(QPointF(0, 0), nullptr), QPointF(15, -5));
    child->setTransform(QTransform::fromScale(2, 2));
    EXPECT_EQ(child->frame(), QRectF(-20, -20, 100, 100));
    EXPECT_EQ(child->convertPointTo(QPointF(25, 25), parent.get()), QPointF(30, 30));
}

TEST_F(ViewTest, HitTestingSkipsHiddenTransparentAndInertViews) {
    auto back = make<View>(QRectF(0, 0, 100, 100));
    auto front = make<View>(QRectF(0, 0, 100, 100));
    window_->addSubview(back);
    window_->addSubview(front);
    EXPECT_EQ(window_->hitTest(QPointF(50, 50)), front.get());
    front->setAlpha(0.005);
    EXPECT_EQ(window_->hitTest(QPointF(50, 50)), back.get());
    front->setAlpha(1);
    front->setHidden(true);
    EXPECT_EQ(window_->hitTest(QPointF(50, 50)), back.get());
    front->setHidden(false);
    front->setUserInteractionEnabled(false);
    EXPECT_EQ(window_->hitTest(QPointF(50, 50)), back.get());
    // Views do not clip unless asked: a child outside its parent still takes touches.
    auto outside = make<View>(QRectF(150, 0, 20, 20));
    back->addSubview(outside);
    EXPECT_EQ(window_->hitTest(QPointF(160, 10)), outside.get());
    back->setClipsToBounds(true);
    EXPECT_EQ(window_->hitTest(QPointF(160, 10)), window_.get());
}

// A red box of 100 x 50 centred at (150, 225) with a blue 20 x 20 child near its right end, under
// each kind of transform: a touch at a screen point hits what the compositor draws there, and
// the point converts into the box's coordinates the same way for views, touches and recognizers.
TEST_F(ViewTest, TouchesAndConversionsFollowTheTransformAsDrawn) {
    struct Case {
        const char* name;
        QTransform transform;
        QPointF screen;
        const char* hit;  // "child", "box" or "window"
        QPointF inBox;
    };
    const Case cases[] = {
        {"none", QTransform(), {180, 220}, "child", {80, 20}},
        {"none", QTransform(), {110, 240}, "box", {10, 40}},
        {"quarter turn", QTransform().rotate(90), {155, 255}, "child", {80, 20}},
        {"quarter turn", QTransform().rotate(90), {180, 220}, "window", {45, -5}},
        {"quarter turn", QTransform().rotate(90), {140, 190}, "box", {15, 35}},
        {"scale", QTransform::fromScale(2, 2), {210, 215}, "child", {80, 20}},
        {"scale", QTransform::fromScale(2, 2), {180, 220}, "box", {65, 22.5}},
        {"scale", QTransform::fromScale(2, 2), {40, 225}, "window", {-5, 25}},
        {"translate", QTransform::fromTranslate(-100, 0), {80, 220}, "child", {80, 20}},
        {"translate", QTransform::fromTranslate(-100, 0), {180, 220}, "window", {180, 20}},
    };
    window_->setBackgroundColor(Qt::white);
    auto box = make<View>(QRectF(100, 200, 100, 50));
    box->setBackgroundColor(Qt::red);
    auto child = make<View>(QRectF(70, 10, 20, 20));
    child->setBackgroundColor(Qt::blue);
    box->addSubview(child);
    window_->addSubview(box);
    QPointF tapped(-1, -1);
    box->addGestureRecognizer(std::make_shared<TapGestureRecognizer>(
        [&](GestureRecognizer& r) { tapped = r.locationInView(box.get()); }));
    const std::map<QString, std::pair<View*, QColor>> views = {
        {"child", {child.get(), Qt::blue}},
        {"box", {box.get(), Qt::red}},
        {"window", {window_.get(), Qt::white}}};
    const auto near = [](QPointF a, QPointF b) { return QLineF(a, b).length() < 1e-9; };

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.screen.x()) + "," +
                     std::to_string(c.screen.y()));
        box->setTransform(c.transform);
        const auto& [view, colour] = views.at(c.hit);
        EXPECT_EQ(window_->hitTest(c.screen), view);
        const QImage screen = Compositor::renderScreen(1);
        EXPECT_EQ(screen.pixelColor(c.screen.toPoint()), colour);

        EXPECT_TRUE(near(box->convertPointFrom(c.screen, nullptr), c.inBox));
        EXPECT_TRUE(near(box->convertPointTo(c.inBox, nullptr), c.screen));
        EXPECT_TRUE(near(child->convertPointFrom(c.screen, nullptr), c.inBox - QPointF(70, 10)));
        EXPECT_TRUE(near(child->convertPointTo(c.inBox - QPointF(70, 10), box.get()), c.inBox));
        // The child's square, drawn turned or scaled, is bounded on screen by its converted rect.
        EXPECT_EQ(child->convertRectTo(child->bounds(), nullptr).toRect(),
                  c.transform.mapRect(QRectF(20, -15, 20, 20)).translated(150, 225).toRect());

        tapped = QPointF(-1, -1);
        EventGenerator::tap(c.screen);
        EXPECT_TRUE(near(tapped, c.hit == std::string("window") ? QPointF(-1, -1) : c.inBox));
        advance(1);  // the next tap is no double tap
    }
}

TEST_F(ViewTest, AnimationsRunOnTheVirtualClock) {
    auto view = make<View>(QRectF(0, 0, 10, 10));
    window_->addSubview(view);
    bool finished = false;
    Animation::animate(
        1.0, 0, Animation::CurveLinear, [&] { view->setAlpha(0); },
        [&](bool done) { finished = done; });
    EXPECT_EQ(view->alpha(), 0);  // the model changes at once
    advance(0.5);
    EXPECT_NEAR(Animation::presented(*view).alpha, 0.5, 1e-6);
    EXPECT_FALSE(finished);
    advance(0.6);
    EXPECT_TRUE(finished);
    EXPECT_EQ(Animation::runningCount(), 0);
}

// Replacing a running animation ends it early, and its completion may start animations of its
// own while the new animation is still being recorded (two quick taps). The new animation's
// tracks keep their timing however deep the completion nests.
TEST_F(ViewTest, ACompletionThatAnimatesWhileAReplacementIsRecordedLeavesItIntact) {
    auto view = make<View>(QRectF(0, 0, 10, 10));
    auto other = make<View>(QRectF(0, 0, 10, 10));
    window_->addSubview(view);
    window_->addSubview(other);
    std::function<void(int)> nest = [&](int depth) {
        if (depth == 0) return;
        Animation::animate(0.2, [&, depth] {
            other->setAlpha(depth % 2 == 0 ? 0.2 : 0.8);
            nest(depth - 1);
        });
    };
    bool replaced = false;
    Animation::animate(
        1.0, [&] { view->setAlpha(0); },
        [&](bool finished) {
            replaced = !finished;
            nest(16);
        });
    Animation::animateKeyframes(2.0, 0, Animation::CurveLinear, [&] {
        Animation::addKeyframe(0.5, 0.5, [&] { view->setAlpha(0.5); });
    });
    EXPECT_TRUE(replaced);
    advance(1.5);  // half way through the key frame, which starts at 1 s and lasts 1 s
    EXPECT_GT(Animation::presented(*view).alpha, 0.5);
    EXPECT_LT(Animation::presented(*view).alpha, 1.0);
    advance(0.6);
    EXPECT_DOUBLE_EQ(Animation::presented(*view).alpha, 0.5);
}

/// A view that counts the times it is drawn.
class CountingView : public View {
  public:
    using View::View;
    void draw(QPainter&, const QRectF&) override { ++draws; }
    void layoutSubviews() override { ++layouts; }
    int draws = 0;
    int layouts = 0;
};

TEST_F(ViewTest, DrawingSkipsSubtreesOutOfSightButNotWhatReachesIntoIt) {
    window_->setBackgroundColor(Qt::white);
    auto list = make<View>(QRectF(0, 0, 375, 667));
    list->setClipsToBounds(true);
    window_->addSubview(list);
    // A row far below the screen, and one whose small frame is off screen while its child,
    // outside the row's bounds (the row does not clip), stands on it.
    auto below = make<CountingView>(QRectF(0, 2000, 375, 90));
    auto belowChild = make<CountingView>(QRectF(0, 10, 50, 50));
    below->addSubview(belowChild);
    auto reaching = make<CountingView>(QRectF(0, 700, 10, 10));
    auto reachingChild = make<CountingView>(QRectF(0, -600, 40, 40));
    reachingChild->setBackgroundColor(Qt::blue);
    reaching->addSubview(reachingChild);
    // A row inside the window but outside the clipping list.
    auto clipped = make<CountingView>(QRectF(0, 400, 375, 90));
    list->setBounds(QRectF(0, 0, 375, 300));
    list->addSubview(below);
    list->addSubview(reaching);
    list->addSubview(clipped);
    list->setFrame(QRectF(0, 0, 375, 300));

    QImage screen = Compositor::renderScreen(1);
    EXPECT_EQ(below->draws + belowChild->draws, 0);
    EXPECT_EQ(clipped->draws, 0) << "clipped out by the list";
    EXPECT_EQ(reachingChild->draws, 1);
    EXPECT_EQ(screen.pixelColor(20, 120), QColor(Qt::blue));

    // Moved into sight (the extents kept above follow), and as an animation carries it there.
    below->setFrame(QRectF(0, 200, 375, 90));
    screen = Compositor::renderScreen(1);
    EXPECT_EQ(below->draws, 1);
    EXPECT_EQ(belowChild->draws, 1);
    clipped->setBackgroundColor(Qt::red);
    Animation::animate(1.0, 0, Animation::CurveLinear,
                       [&] { clipped->setFrame(QRectF(0, 0, 375, 90)); });
    EXPECT_TRUE(Animation::isAnimating(*clipped));
    advance(0.5);
    screen = Compositor::renderScreen(1);
    EXPECT_EQ(screen.pixelColor(20, 245), QColor(Qt::red))
        << "half way up, where the animation has it";
    advance(0.6);
    EXPECT_FALSE(Animation::isAnimating(*clipped));
    screen = Compositor::renderScreen(1);
    EXPECT_EQ(screen.pixelColor(20, 45), QColor(Qt::red));

    // A parent whose child animates in from far away is drawn while the child moves.
    auto mover = make<CountingView>(QRectF(0, 3000, 40, 40));
    mover->setBackgroundColor(Qt::green);
    auto holder = make<CountingView>(QRectF(0, 5000, 10, 10));
    holder->addSubview(mover);
    list->addSubview(holder);
    (void)Compositor::renderScreen(1);
    EXPECT_EQ(mover->draws, 0);
    Animation::animate(1.0, 0, Animation::CurveLinear,
                       [&] { mover->setFrame(QRectF(0, -4900, 40, 40)); });
    advance(1.0 - 1e-6);
    screen = Compositor::renderScreen(1);
    EXPECT_EQ(mover->draws, 1);
    EXPECT_EQ(screen.pixelColor(20, 120), QColor(Qt::green));
}

// The screen image made ahead on a worker (for a first frame drawn with no window) is drawn
// into as a new one would be; one made for another size is not used.
TEST_F(ViewTest, AScreenPreparedAheadIsDrawnAsANewOne) {
    window_->setBackgroundColor(Qt::white);
    auto box = make<View>(QRectF(10, 20, 40, 30));
    box->setBackgroundColor(Qt::red);
    window_->addSubview(box);
    for (const double scale : {2.0, 1.0}) {
        Compositor::prepareScreen(2);
        QThreadPool::globalInstance()->waitForDone();
        const QImage screen = Compositor::renderScreen(scale);
        EXPECT_EQ(screen.size(), QSize(qRound(375 * scale), qRound(667 * scale))) << scale;
        EXPECT_EQ(screen.pixelColor(QPointF(30 * scale, 35 * scale).toPoint()), QColor(Qt::red))
            << scale;
        EXPECT_EQ(screen.pixelColor(QPointF(100 * scale, 300 * scale).toPoint()), QColor(Qt::white))
            << scale;
    }
}

TEST_F(ViewTest, ReorderedSubviewsAreDrawnWhereTheyStand) {
    auto list = make<View>(QRectF(0, 0, 375, 667));
    list->setClipsToBounds(true);
    window_->addSubview(list);
    auto shown = make<CountingView>(QRectF(0, 0, 100, 100));
    auto away = make<CountingView>(QRectF(0, 3000, 100, 100));
    list->addSubview(shown);
    list->addSubview(away);
    (void)Compositor::renderScreen(1);
    ASSERT_EQ(shown->draws, 1);
    // Each reordering keeps the extents kept for drawing in step with the subviews.
    const std::vector<std::pair<const char*, std::function<void()>>> reorderings = {
        {"brought to the front", [&] { list->bringSubviewToFront(shown.get()); }},
        {"sent to the back", [&] { list->sendSubviewToBack(shown.get()); }},
        {"inserted again below", [&] { list->insertSubview(away, 0); }},
        {"added again on top", [&] { list->addSubview(away); }},
    };
    int expected = 1;
    for (const auto& [what, reorder] : reorderings) {
        reorder();
        (void)Compositor::renderScreen(1);
        EXPECT_EQ(shown->draws, ++expected) << what;
        EXPECT_EQ(away->draws, 0) << what;
    }
}

TEST_F(ViewTest, LayoutVisitsOnlyMarkedSubtrees) {
    auto top = make<CountingView>(QRectF(0, 0, 100, 100));
    auto middle = make<CountingView>(QRectF(0, 0, 50, 50));
    auto leaf = make<CountingView>(QRectF(0, 0, 10, 10));
    auto other = make<CountingView>(QRectF(50, 0, 50, 50));
    middle->addSubview(leaf);
    top->addSubview(middle);
    top->addSubview(other);
    window_->addSubview(top);
    window_->layoutIfNeeded();
    EXPECT_EQ(top->layouts, 1);
    EXPECT_EQ(leaf->layouts, 1);
    EXPECT_EQ(other->layouts, 1);
    leaf->setNeedsLayout();
    window_->layoutIfNeeded();
    EXPECT_EQ(leaf->layouts, 2) << "a mark deep down is found from the window";
    EXPECT_EQ(top->layouts + middle->layouts + other->layouts, 3);
    middle->setFrame(QRectF(0, 0, 60, 60));  // a new size lays it out again
    window_->layoutIfNeeded();
    EXPECT_EQ(middle->layouts, 2);
    EXPECT_EQ(other->layouts, 1);
}

TEST_F(ViewTest, TapAndPanRecognizersTakeTouchesThroughHitTesting) {
    auto view = make<View>(QRectF(0, 0, 375, 667));
    window_->addSubview(view);
    int taps = 0;
    QStringList pan;
    view->addGestureRecognizer(
        std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; }));
    auto panner = std::make_shared<PanGestureRecognizer>(
        [&](GestureRecognizer& r) { pan << QString::number(static_cast<int>(r.state())); });
    view->addGestureRecognizer(panner);
    EventGenerator::tap(QPointF(100, 100));
    EXPECT_EQ(taps, 1);
    EventGenerator::swipe(QPointF(100, 100), QPointF(200, 100), 0.3, 10);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(pan.first(), "1");  // began
    EXPECT_EQ(pan.last(), "3");   // ended
}

TEST_F(ViewTest, NavigationPushAndPopCallTheLifeCycle) {
    struct Page : ViewController {
        QStringList* log;
        QString name;
        Page(QStringList* l, QString n) : log(l), name(std::move(n)) {}
        void viewWillAppear(bool) override { *log << name + "+will"; }
        void viewDidAppear(bool) override { *log << name + "+did"; }
        void viewWillDisappear(bool) override { *log << name + "-will"; }
        void viewDidDisappear(bool) override { *log << name + "-did"; }
    };
    QStringList log;
    auto root = std::make_shared<Page>(&log, "root");
    auto nav = std::make_shared<NavigationController>(root);
    show(nav);
    EXPECT_EQ(log.join(' '), "root+will root+did");
    log.clear();
    nav->pushViewController(std::make_shared<Page>(&log, "next"), true);
    EXPECT_EQ(log.join(' '), "root-will next+will");
    advance(0.31);
    EXPECT_EQ(log.join(' '), "root-will next+will root-did next+did");
    log.clear();
    nav->popViewControllerAnimated(false);
    EXPECT_EQ(log.join(' '), "next-will root+will next-did root+did");
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(ViewTest, APushedPageThatShowsAnOpaqueBarAsItAppearsStandsBelowIt) {
    // The root hides the bar; the pushed page shows it, opaque, as it begins to appear.
    struct Page : ViewController {
        bool showsBar = false;
        void viewWillAppear(bool animated) override {
            ViewController::viewWillAppear(animated);
            navigationController()->setNavigationBarHidden(!showsBar, animated);
            if (showsBar) navigationController()->navigationBar().setTranslucent(false);
        }
    };
    auto root = std::make_shared<Page>();
    auto nav = std::make_shared<NavigationController>(root);
    show(nav);
    const double H = Screen::main().height();
    EXPECT_EQ(root->view()->frame(), QRectF(0, 0, 375, H));
    auto next = std::make_shared<Page>();
    next->showsBar = true;
    nav->pushViewController(next, true);
    advance(0.31);
    EXPECT_EQ(next->view()->frame(),
              QRectF(0, NavigationBar::kHeight, 375, H - NavigationBar::kHeight));
    nav->popViewControllerAnimated(true);
    advance(0.31);
    EXPECT_EQ(root->view()->frame(), QRectF(0, 0, 375, H));
}

}  // namespace
