/*
 * Feeds Qt mouse, wheel, key, input method and paint events to a WindowHost and checks what comes
 * out: touches and gestures in the views, callbacks of the host, shakes of a page and life cycle
 * calls of the application delegate. Each test puts its views into the fixture's window_, sends
 * events through the helpers mouse() and key() or directly, and moves time on with advance()
 * between the steps of a gesture. The text callbacks write to one shared log, so their order is
 * checked along with their content. The last two tests show the host and compare pixels grabbed
 * from the screen, waiting for frames to arrive.
 */
#include "tests/support/UITest.h"

#include "platform/ui/Application.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/WindowHost.h"

#include <QCoreApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPixmap>
#include <QScreen>
#include <QWheelEvent>

using namespace ui;

namespace {

class ShakePage : public ViewController {
  public:
    void motionShakeEnded() override { ++shakes; }
    int shakes = 0;
};

// Records the calls in the order they come, so one list comparison checks both that each came once
// and that background came before foreground.
class LifeCycle : public ApplicationDelegate {
  public:
    void didEnterBackground() override { events << "background"; }
    void willEnterForeground() override { events << "foreground"; }
    QStringList events;
};

// The host is not shown: events are handed to it as the platform would deliver them.
class WindowHostTest : public testing_support::UITest {
  protected:
    // The host is made after the base set-up, and its three text callbacks append to the same
    // log_, which lets a test compare typed text and editing keys as one sequence.
    void SetUp() override {
        UITest::SetUp();
        host_ = std::make_unique<WindowHost>();
        host_->onText = [this](const QString& text) { log_ << "text " + text; };
        host_->onBackspace = [this] { log_ << "backspace"; };
        host_->onReturn = [this] { log_ << "return"; };
    }

    // The application object is shared by the tests in the process, so the delegate is cleared
    // here; otherwise one set by a test would still be in place for the next. The host goes before
    // the base class tears down its own state.
    void TearDown() override {
        host_.reset();
        Application::shared().setDelegate(nullptr);
        UITest::TearDown();
    }

    // `held` is the set of buttons down after the event: LeftButton for a press or a drag move,
    // NoButton for the release. sendEvent() delivers synchronously, so the event can live on the
    // stack and its effects can be checked on return.
    void mouse(QEvent::Type type, const QPointF& point, Qt::MouseButtons held) {
        QMouseEvent event(type, point, point, Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(host_.get(), &event);
    }

    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(host_.get(), &event);
    }

    std::unique_ptr<WindowHost> host_;
    QStringList log_;
};

TEST_F(WindowHostTest, MouseDragsAreTouchesOfTheWindowUnderThePointer) {
    auto view = make<View>(QRectF(0, 0, 375, 667));
    window_->addSubview(view);
    int taps = 0;
    QStringList pan;
    view->addGestureRecognizer(
        std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; }));
    view->addGestureRecognizer(std::make_shared<PanGestureRecognizer>(
        [&](GestureRecognizer& r) { pan << QString::number(static_cast<int>(r.state())); }));

    mouse(QEvent::MouseButtonPress, QPointF(100, 100), Qt::LeftButton);
    advance(0.05);
    mouse(QEvent::MouseButtonRelease, QPointF(100, 100), Qt::NoButton);
    EXPECT_EQ(taps, 1);
    // The release has to end the touch; one left active would carry over into the drag below.
    EXPECT_FALSE(window_->hasActiveTouches());

    // A pause of a second keeps the coming press apart from the tap just made.
    advance(1);
    mouse(QEvent::MouseButtonPress, QPointF(100, 100), Qt::LeftButton);
    // Five moves of 20 points, 0.02 apart, take the pointer from x = 100 to 200: far enough to be
    // a pan, so the tap count must stay at 1.
    for (int x = 120; x <= 200; x += 20) {
        advance(0.02);
        mouse(QEvent::MouseMove, QPointF(x, 100), Qt::LeftButton);
    }
    mouse(QEvent::MouseButtonRelease, QPointF(200, 100), Qt::NoButton);
    EXPECT_EQ(taps, 1);
    ASSERT_FALSE(pan.isEmpty());
    EXPECT_EQ(pan.first(), "1");  // began
    EXPECT_EQ(pan.last(), "3");   // ended
    EXPECT_FALSE(window_->hasActiveTouches());
}

// A date picker on a page that follows drags itself (as a navigation's swipe-back does): the
// mouse turns the wheels, and a sideways drag is still the page's (a drag of the page
// ends, where a drag the picker took ends cancelled for the page).
TEST_F(WindowHostTest, MouseTurnsADatePickerOnAPageThatFollowsDrags) {
    struct Case {
        const char* what;
        QPointF from;  // in the picker; it is 375 x 216 at the bottom of the screen
        QPointF by;
        QDate shown;
        bool pageDragged;
    };
    const QDate start(1990, 5, 1);
    const Case cases[] = {
        {"drag the day wheel up two rows", {320, 108}, {0, -72}, QDate(1990, 5, 3), false},
        {"drag the month wheel down a row", {190, 108}, {0, 36}, QDate(1990, 4, 1), false},
        {"tap below the year's middle row", {60, 160}, {0, 0}, QDate(1991, 5, 1), false},
        {"tap above the day's middle row", {320, 50}, {0, 0}, QDate(1990, 5, 31), false},
        {"drag sideways", {190, 108}, {120, 4}, start, true},
    };
    // Each case gets its own page and picker, so neither the date nor the gesture state of one
    // case reaches the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto page = make<View>(QRectF(0, 0, 375, 667));
        window_->addSubview(page);
        bool pageDragged = false;
        page->addGestureRecognizer(
            std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& r) {
                if (r.state() == GestureRecognizer::State::Ended) pageDragged = true;
            }));
        auto picker = make<DatePicker>(QRectF(0, 451, 375, 216));
        // The date is set before the target is added, so only changes made by the mouse can be
        // counted.
        picker->setDate(start);
        int changes = 0;
        picker->addTarget([&](Control&) { ++changes; }, Control::ValueChanged);
        page->addSubview(picker);

        // Picker coordinates become window coordinates by adding the picker's top: (320, 108) is
        // pressed at (320, 559).
        const QPointF from = c.from + QPointF(0, 451);
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        // The way is split into eight equal moves, so a drag of -72 goes 9 points at a time. For a
        // tap `by` is zero and all eight moves stay on the spot. The last move already reaches the
        // end point, so the release adds no distance.
        for (int step = 1; step <= 8; ++step) {
            advance(0.02);
            mouse(QEvent::MouseMove, from + c.by * step / 8, Qt::LeftButton);
        }
        mouse(QEvent::MouseButtonRelease, from + c.by, Qt::NoButton);
        EXPECT_EQ(picker->date(), c.shown);
        // A row is 36 points high, and each row passed reports one change: the drag of -72 gives
        // two, the drag of 36 gives one. A tap has no distance and moves one row, so it also gives
        // one; the sideways drag leaves the date alone and gives none.
        EXPECT_EQ(changes, c.shown == start ? 0 : std::abs(c.by.y()) > 40 ? 2 : 1);
        EXPECT_EQ(pageDragged, c.pageDragged);
        EXPECT_FALSE(window_->hasActiveTouches());
        page->removeFromSuperview();
        advance(1);
    }
}

TEST_F(WindowHostTest, WheelMovesContentTowardsTheEndWhenTurnedTowardsTheUser) {
    auto view = make<View>(QRectF(0, 0, 375, 667));
    window_->addSubview(view);
    View* hit = nullptr;
    QPointF delta;
    host_->wheelHandler = [&](View* v, QPointF d) {
        hit = v;
        delta = d;
        return true;
    };
    // One notch towards the user: Qt reports it as an angle delta of -120 with no pixel delta. The
    // handler must get a positive y, so the sign is turned round on the way.
    QWheelEvent notch(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(host_.get(), &notch);
    EXPECT_EQ(hit, view.get());
    EXPECT_GT(delta.y(), 0);
    // Here both deltas are given, 30 pixels and an angle of 90. The expected -30 shows that the
    // pixel delta is used as it is, with its sign turned, and the angle is ignored.
    QWheelEvent pixels(QPointF(50, 50), QPointF(50, 50), QPoint(0, 30), QPoint(0, 90), Qt::NoButton,
                       Qt::NoModifier, Qt::ScrollUpdate, false);
    QCoreApplication::sendEvent(host_.get(), &pixels);
    EXPECT_EQ(delta, QPointF(0, -30));
}

TEST_F(WindowHostTest, KeysBecomeTextShakesAndLifeCycleEvents) {
    auto page = std::make_shared<ShakePage>();
    show(page);
    auto delegate = std::make_shared<LifeCycle>();
    Application::shared().setDelegate(delegate);

    key(Qt::Key_A, Qt::NoModifier, "a");
    key(Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));  // a shortcut, not text
    // Backspace and Return carry control characters as their text, yet they must reach only their
    // own callbacks: the log below has no "text" entry for them.
    key(Qt::Key_Backspace, Qt::NoModifier, "\b");
    key(Qt::Key_Return, Qt::NoModifier, "\r");
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("你好"));
    QCoreApplication::sendEvent(host_.get(), &composed);
    EXPECT_EQ(log_, QStringList({"text a", "backspace", "return", "text 你好"}));

    // Ctrl+Shift+S and F5 are each a shake, hence the count of 2.
    key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    key(Qt::Key_F5);
    EXPECT_EQ(page->shakes, 2);

    key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(Application::shared().isInBackground());
    key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(Application::shared().isInBackground());
    EXPECT_EQ(delegate->events, QStringList({"background", "foreground"}));

    // Qt asks the focus object this before it sends composed text, so the host has to answer true
    // for input such as the commit above to arrive in real use.
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(host_.get(), &query);
    EXPECT_TRUE(query.value(Qt::ImEnabled).toBool());
}

TEST_F(WindowHostTest, ScreenshotIsWrittenAtTheScreensScale) {
    window_->setBackgroundColor(Qt::blue);
    const QString path = dataDir_.filePath("screen.png");
    ASSERT_TRUE(writeScreenshot(path));
    const QImage image(path);
    // The 375 x 667 point screen at scale 2 gives 750 x 1334 pixels.
    EXPECT_EQ(image.size(), QSize(750, 1334));
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::blue));
    // A path whose directory does not exist has to be reported as a failure.
    EXPECT_FALSE(writeScreenshot(dataDir_.filePath("missing/dir/screen.png")));
}

// The host paints the windows straight onto itself: what it shows is what the compositor draws.
TEST_F(WindowHostTest, ShowsWhatTheCompositorDraws) {
    auto box = make<View>(QRectF(40, 100, 120, 80));
    box->setBackgroundColor(Qt::red);
    window_->addSubview(box);
    window_->setBackgroundColor(Qt::white);
    host_->show();
    ASSERT_TRUE(waitFor([this] { return host_->isExposed(); }));
    host_->requestUpdate();
    QImage shown;
    // A paint reaches the screen some time after it is asked for, so the grab is repeated until
    // the box's centre, (100, 140), is red. `shown` keeps the last grab for the checks that
    // follow.
    ASSERT_TRUE(waitFor([&] {
        shown = host_->screen()->grabWindow(host_->winId()).toImage();
        return !shown.isNull() && shown.pixelColor(100, 140) == QColor(Qt::red);
    }));
    EXPECT_EQ(shown.pixelColor(20, 20), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(100, 140), QColor(Qt::red));

    // Later frames show what changed: the box at its new place, its old place cleared.
    box->setFrame(QRectF(200, 300, 120, 80));
    ASSERT_TRUE(waitFor([&] {
        shown = host_->screen()->grabWindow(host_->winId()).toImage();
        return shown.pixelColor(250, 340) == QColor(Qt::red);
    }));
    // The old centre is outside the new frame, which spans x 200 to 320 and y 300 to 380, so it
    // must show the window's white again.
    EXPECT_EQ(shown.pixelColor(100, 140), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(20, 20), QColor(Qt::white));
}

// The first frame the window shows is reported once; asks for more paints, in the turn of that
// paint or later, are met without reporting it again.
TEST_F(WindowHostTest, ReportsTheFirstShownFrameOnce) {
    window_->setBackgroundColor(Qt::white);
    int shown = 0;
    host_->onFirstFrameShown = [&] { ++shown; };
    host_->show();
    ASSERT_TRUE(waitFor([&] { return shown > 0; }));
    QPaintEvent ask(QRect(0, 0, 40, 40));
    QCoreApplication::sendEvent(host_.get(), &ask);
    // The condition never holds, so this just lets events run for the whole 0.1; a second report
    // would have its chance to arrive before the count is checked.
    waitFor([] { return false; }, 0.1);
    QCoreApplication::sendEvent(host_.get(), &ask);
    waitFor([] { return false; }, 0.1);
    EXPECT_EQ(shown, 1);
    const QImage image = host_->screen()->grabWindow(host_->winId()).toImage();
    // The point lies inside the 40 x 40 area asked for, so this also checks that the repaints left
    // the content in place.
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::white));
}

}  // namespace
