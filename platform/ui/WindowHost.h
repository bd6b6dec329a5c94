#pragma once
// The one real window on the desktop. It shows the screen as the compositor draws it, at the
// screen's size in points, and turns the mouse into touches, the wheel into scrolling and the
// keys into text input, shakes and life-cycle events. main() owns it, and only creates it when
// there is a display; headless runs never open a window. Closing it ends the application.

#include "platform/ui/Compositor.h"

#include <QPointF>
#include <QRasterWindow>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace ui {

class View;

class WindowHost : public QRasterWindow {
  public:
    explicit WindowHost(const QString& title = {});
    ~WindowHost() override;

    /// Whether the Qt platform in use can show a window (false offscreen and on "minimal").
    [[nodiscard]] static bool hasDisplay();

    /// Makes the application the root of what assistive technologies see, without holding the
    /// main thread: the session bus they are reached over is connected on a worker first (the
    /// bus library keeps the connection), which takes tens of milliseconds on a busy machine,
    /// or where no bus runs and the attempt to start one fails. The event loop is then entered
    /// without setting the root itself (`QCoreApplication::exec`: `QGuiApplication::exec` sets
    /// it at once and waits for the bus).
    static void makeAccessibleAhead();

    /// Composes the screen into the window's kept picture now (the launch's first frame), so
    /// that the next paint only shows it.
    void composeFrame();

    /// The wheel turned over `hit`, the deepest view under the pointer. `delta` is how far the
    /// content should move in points (positive y brings later content into view). Returns
    /// whether a view took it.
    std::function<bool(View* hit, QPointF delta)> wheelHandler;
    /// Typed or composed text (one or more characters).
    std::function<void(const QString&)> onText;
    std::function<void()> onBackspace;
    std::function<void()> onReturn;
    /// Runs once, when the window has shown its first frame.
    std::function<void()> onFirstFrameShown;
    /// Whether the window has shown its first frame.
    [[nodiscard]] bool hasShownFirstFrame() const { return shownLogged_; }
    /// The frames the client's windows have painted so far (for the benchmarks).
    [[nodiscard]] static qint64 framesPainted() { return framesPainted_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class Finger;

    void tick();
    void shake();
    // Brings the kept screen up to date and asks the window to show what changed.
    void renderFrame();

    ScreenBuffer screen_;
    QTimer refresh_;
    bool dirty_ = true;
    bool painted_ = false;      ///< a paint event has drawn the window
    bool shownLogged_ = false;  ///< the first shown frame has been logged
    /// The first paint handed the whole window over in this turn of the event loop.
    bool wholeWindowHandedOver_ = false;
    std::unique_ptr<Finger> finger_;
    static inline qint64 framesPainted_ = 0;
};

/// Writes the screen, as the compositor draws it at the screen's scale, to a PNG file.
[[nodiscard]] bool writeScreenshot(const QString& path);

}  // namespace ui
