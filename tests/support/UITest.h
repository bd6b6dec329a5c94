#pragma once
// Fixture base for view tests: the platform fixture (virtual clock, data folder) plus a screen
// size and a key window covering it, and an event helper that taps, swipes and types through
// hit testing, with time advanced on the virtual clock between the steps.

#include "tests/support/PlatformTest.h"

#include "platform/foundation/HttpClient.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <QImage>
#include <QPointF>
#include <QString>

namespace testing_support {

/// Keeps a picture of the screen for a person to look at: written as "<name>.png" into the
/// folder named by ZOVELLE_SCREENSHOT_DIR, and nowhere when that is not set. Returns false only
/// when the file could not be written.
bool keepScreenshot(const QImage& image, const QString& name);

/// Sends touches to the window under a screen point, as a finger would.
class EventGenerator {
  public:
    /// A tap: down and up at the point, 0.05 s apart.
    static void tap(const QPointF& point);
    /// A tap at the centre of a view.
    static void tap(const ui::View& view);
    /// A drag from one point to another over the seconds, in `steps` moves; the finger lifts at
    /// the end unless `lift` is false.
    static void swipe(const QPointF& from, const QPointF& to, double seconds = 0.3, int steps = 10,
                      bool lift = true);
    /// Holds a finger at a point for the seconds, then lifts it.
    static void press(const QPointF& point, double seconds);
    /// The window that takes a touch at a screen point.
    static ui::Window* windowAt(const QPointF& point);
};

class UITest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        ui::Screen::configure(screenSize());
        window_ = std::make_shared<ui::Window>();
        window_->makeKeyAndVisible();
    }

    void TearDown() override {
        closeAlerts();
        if (window_) window_->setRootViewController(nullptr);
        window_.reset();
        advance(10);  // let animations and their completions finish
        PlatformTest::TearDown();
    }

    /// The screen size of the test; 375 x 667 unless a test overrides it.
    virtual QSizeF screenSize() const { return {375, 667}; }

    /// Closes the alert on screen and those waiting for their turn, each by its first button,
    /// so that none is left over the next test's pages.
    static void closeAlerts();

    /// Waits until no request is out (10 s at most), lets a second pass for what the answers
    /// started (animations, follow-up timers), and lays the window out.
    void settle() {
        ASSERT_TRUE(waitFor([] { return foundation::HttpClient::pendingCount() == 0; }));
        advance(1);
        window_->layoutIfNeeded();
    }

    /// Puts a controller at the window's root and lets it appear.
    void show(const std::shared_ptr<ui::ViewController>& controller) {
        window_->setRootViewController(controller);
        window_->layoutIfNeeded();
    }

    std::shared_ptr<ui::Window> window_;
};

}  // namespace testing_support
