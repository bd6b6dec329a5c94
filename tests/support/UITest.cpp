/*
 * Plays a finger on the window under a screen point: the points are converted to that window's
 * coordinates and sent as a touch down, moves and a touch up sharing one id. A virtual main clock
 * is advanced between them, so recognizers see the intended durations. The rest clears leftover
 * alerts and saves screenshots.
 */
#include "tests/support/UITest.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertView.h"

#include <QDir>

#include <iostream>

namespace testing_support {

namespace {

// A fresh id per gesture keeps a swipe left unlifted apart from the touches that follow it.
int nextTouchId() {
    static int id = 0;
    return ++id;
}

double now() {
    return foundation::RunLoop::main().now();
}

void advanceClock(double seconds) {
    // On a real clock nothing waits here, so the touches follow one another at once.
    if (foundation::RunLoop::main().isVirtual()) foundation::RunLoop::main().advance(seconds);
}

}  // namespace

ui::Window* EventGenerator::windowAt(const QPointF& point) {
    return ui::Window::windowAt(point);
}

void EventGenerator::tap(const QPointF& point) {
    ui::Window* window = windowAt(point);
    if (window == nullptr) return;
    const QPointF local = window->convertPointFrom(point, nullptr);
    const int id = nextTouchId();
    window->touchDown(id, local, now());
    advanceClock(0.05);
    window->touchUp(id, local, now());
}

void EventGenerator::tap(const ui::View& view) {
    tap(view.convertPointTo(view.bounds().center(), nullptr));
}

void EventGenerator::swipe(const QPointF& from, const QPointF& to, double seconds, int steps,
                           bool lift) {
    ui::Window* window = windowAt(from);
    if (window == nullptr) return;
    const int id = nextTouchId();
    const QPointF a = window->convertPointFrom(from, nullptr);
    // The end is converted for the starting window too, which keeps the touch even when the path
    // leaves it.
    const QPointF b = window->convertPointFrom(to, nullptr);
    window->touchDown(id, a, now());
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        advanceClock(seconds / steps);
        // From x = 40 to 340 in 10 steps, the third move is at 130 and the last exactly at 340.
        window->touchMove(id, a + (b - a) * (static_cast<double>(i) / steps), now());
    }
    if (lift) window->touchUp(id, b, now());
}

void EventGenerator::press(const QPointF& point, double seconds) {
    ui::Window* window = windowAt(point);
    if (window == nullptr) return;
    const QPointF local = window->convertPointFrom(point, nullptr);
    const int id = nextTouchId();
    window->touchDown(id, local, now());
    advanceClock(seconds);
    window->touchUp(id, local, now());
}

void UITest::closeAlerts() {
    // An alert's button may show another: a bounded number of rounds.
    for (int round = 0; round < 100; ++round) {
        // Fetched anew each round, as a dismissal changes both lists.
        auto alerts = ui::AlertView::visibleAlerts();
        if (alerts.empty()) alerts = ui::AlertView::waitingAlerts();
        if (alerts.empty()) return;
        alerts.front()->dismissWithClickedButtonIndex(0, false);
    }
    ADD_FAILURE() << "alerts keep coming after the test";
}

bool keepScreenshot(const QImage& image, const QString& name) {
    const QString dir = qEnvironmentVariable("ZOVELLE_SCREENSHOT_DIR");
    if (dir.isEmpty()) return true;
    // A folder that cannot be made shows up as a failed save below.
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    if (!image.save(path)) return false;
    std::cout << "[ screenshot: " << path.toStdString() << " ]\n";
    return true;
}

}  // namespace testing_support
