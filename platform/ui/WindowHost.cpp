#include "platform/ui/WindowHost.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/ProcessClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Idle.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QThreadPool>
#include <QWheelEvent>

#include <utility>

namespace ui {

namespace {

constexpr int kFrameIntervalMs = 16;
constexpr int kMouseTouchId = 1;
/// Points the content moves for one notch (15 degrees) of a wheel that reports no pixels.
constexpr double kPointsPerNotch = 40;

double now() {
    return foundation::RunLoop::main().now();
}

bool isPrintable(const QString& text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text) {
        if (!c.isPrint()) return false;
    }
    return true;
}

}  // namespace

/// The mouse held down: the window its touch began in, followed until the button lifts even if
/// that window goes away in between.
class WindowHost::Finger {
  public:
    explicit Finger(ui::Window* window)
        : weak_(window->weak_from_this()), raw_(window), shared_(!weak_.expired()) {}

    /// The window, or null once it was destroyed.
    [[nodiscard]] ui::Window* window() const {
        if (shared_ && weak_.expired()) return nullptr;
        return raw_;
    }
    QPointF last;

  private:
    std::weak_ptr<View> weak_;
    ui::Window* raw_;
    bool shared_;
};

WindowHost::WindowHost(const QString& title) {
    const Screen& screen = Screen::main();
    const QSize size(qRound(screen.width()), qRound(screen.height()));
    setTitle(title);
    resize(size);
    setMinimumSize(size);
    setMaximumSize(size);
    const double scale = devicePixelRatio();
    screen_.prepare(QSize(qRound(size.width() * scale), qRound(size.height() * scale)));
    refresh_.setInterval(kFrameIntervalMs);
    refresh_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&refresh_, &QTimer::timeout, this, [this] { tick(); });
    // Input to this window is seen by the handlers below; other work by the filter.
    QGuiApplication::instance()->installEventFilter(this);
    refresh_.start();
}

WindowHost::~WindowHost() {
    QGuiApplication::instance()->removeEventFilter(this);
    if (finger_) {
        if (ui::Window* window = finger_->window()) window->cancelAllTouches();
    }
}

bool WindowHost::hasDisplay() {
    const QString platform = QGuiApplication::platformName();
    return !platform.isEmpty() && platform != QLatin1String("offscreen") &&
           platform != QLatin1String("minimal");
}

void WindowHost::makeAccessibleAhead() {
    QObject* application = QCoreApplication::instance();
    // Without a display there is nothing to connect (and no assistive technology to reach).
    if (!hasDisplay()) {
        QAccessible::setRootObject(application);
        return;
    }
    QThreadPool::globalInstance()->start([application] {
        (void)QDBusConnection::sessionBus();
        QMetaObject::invokeMethod(
            application, [application] { QAccessible::setRootObject(application); },
            Qt::QueuedConnection);
    });
}

void WindowHost::composeFrame() {
    dirty_ = false;
    renderFrame();
}

void WindowHost::tick() {
    if (dirty_ || Animation::runningCount() > 0) {
        dirty_ = false;
        renderFrame();
        return;
    }
    refresh_.stop();  // nothing changed: sleep until something does
}

bool WindowHost::eventFilter(QObject* watched, QEvent* event) {
    // Timers (the run loop's among them) and queued calls (network answers, work handed over
    // from other threads) are where the application changes its views. Socket and platform
    // events are left out: drawing itself causes some, which would keep the window repainting.
    const QEvent::Type type = event->type();
    const bool activity = type == QEvent::Timer || type == QEvent::MetaCall || type >= QEvent::User;
    if (activity && watched != this && watched != &refresh_) {
        dirty_ = true;
        if (!refresh_.isActive()) refresh_.start();
    }
    return false;
}

void WindowHost::renderFrame() {
    const double scale = devicePixelRatio();
    const QSize pixels(qRound(width() * scale), qRound(height() * scale));
    const QRegion changed = screen_.renderFrame(pixels, scale);
    if (changed.isEmpty()) return;
    // What was drawn may ask to be drawn again (a picture shown filtered until its copy at this
    // size is kept): one more frame looks.
    dirty_ = true;
    // Shown in points: whole pixels widened to the points that hold them.
    QRegion points;
    for (const QRect& r : changed) {
        points |= QRectF(r.x() / scale, r.y() / scale, r.width() / scale, r.height() / scale)
                      .toAlignedRect();
    }
    update(points);
}

void WindowHost::paintEvent(QPaintEvent* event) {
    // Only the kept screen is shown here: frames are drawn on the refresh timer.
    if (screen_.image().isNull() || screen_.image().devicePixelRatio() != devicePixelRatio()) {
        screen_.invalidate();
        const double scale = devicePixelRatio();
        (void)screen_.renderFrame(QSize(qRound(width() * scale), qRound(height() * scale)), scale);
    }
    painted_ = true;
    ++framesPainted_;
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QImage& image = screen_.image();
    const double scale = image.devicePixelRatio();
    for (const QRect& r : event->region()) {
        const QRectF source(r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale);
        painter.drawImage(QRectF(r), image, source);
    }
}

void WindowHost::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || finger_) return;
    const QPointF point = event->position();
    ui::Window* window = ui::Window::windowAt(point);
    if (window == nullptr) return;
    finger_ = std::make_unique<Finger>(window);
    finger_->last = point;
    dirty_ = true;
    window->touchDown(kMouseTouchId, window->convertPointFrom(point, nullptr), now());
}

void WindowHost::mouseMoveEvent(QMouseEvent* event) {
    if (!finger_ || (event->buttons() & Qt::LeftButton) == 0) return;
    const QPointF point = event->position();
    finger_->last = point;
    dirty_ = true;
    if (ui::Window* window = finger_->window()) {
        window->touchMove(kMouseTouchId, window->convertPointFrom(point, nullptr), now());
    }
}

void WindowHost::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !finger_) return;
    const auto finger = std::move(finger_);
    dirty_ = true;
    if (ui::Window* window = finger->window()) {
        window->touchUp(kMouseTouchId, window->convertPointFrom(event->position(), nullptr), now());
    }
}

void WindowHost::wheelEvent(QWheelEvent* event) {
    noteInput();
    dirty_ = true;
    if (!wheelHandler) return;
    const QPointF point = event->position();
    ui::Window* window = ui::Window::windowAt(point);
    if (window == nullptr) return;
    window->layoutIfNeeded();
    View* hit = window->hitTest(window->convertPointFrom(point, nullptr));
    if (hit == nullptr) return;
    // Qt's deltas are positive when the wheel turns away from the user, which should bring
    // earlier content into view: the content moves by the opposite amount.
    QPointF delta = -QPointF(event->pixelDelta());
    if (delta.isNull()) delta = -QPointF(event->angleDelta()) / 120.0 * kPointsPerNotch;
    if (event->inverted()) delta = -delta;
    if (wheelHandler(hit, delta)) event->accept();
}

void WindowHost::keyPressEvent(QKeyEvent* event) {
    noteInput();
    dirty_ = true;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = (mods & Qt::ControlModifier) != 0;
    const bool shift = (mods & Qt::ShiftModifier) != 0;
    const int key = event->key();
    if (key == Qt::Key_F5 || (ctrl && shift && key == Qt::Key_S)) {
        shake();
    } else if (ctrl && !shift && key == Qt::Key_B) {
        Application::shared().enterBackground();
    } else if (ctrl && !shift && key == Qt::Key_F) {
        Application::shared().enterForeground();
    } else if (key == Qt::Key_Backspace) {
        if (onBackspace) onBackspace();
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (onReturn) onReturn();
    } else if (!ctrl && (mods & Qt::AltModifier) == 0 && isPrintable(event->text())) {
        if (onText) onText(event->text());
    } else {
        QRasterWindow::keyPressEvent(event);
    }
}

bool WindowHost::event(QEvent* event) {
    bool firstPaint = false;
    switch (event->type()) {
        case QEvent::InputMethodQuery: {
            // Enough for an input method to attach and place its candidate box near the bottom,
            // where the on-screen keyboard sits.
            auto* query = static_cast<QInputMethodQueryEvent*>(event);
            const Qt::InputMethodQueries queries = query->queries();
            if (queries & Qt::ImEnabled) query->setValue(Qt::ImEnabled, true);
            if (queries & Qt::ImHints) query->setValue(Qt::ImHints, static_cast<int>(Qt::ImhNone));
            if (queries & Qt::ImCursorRectangle) {
                query->setValue(Qt::ImCursorRectangle, QRect(0, height() / 2, 1, 20));
            }
            if (queries & Qt::ImSurroundingText) query->setValue(Qt::ImSurroundingText, QString());
            if (queries & Qt::ImCursorPosition) query->setValue(Qt::ImCursorPosition, 0);
            if (queries & Qt::ImAnchorPosition) query->setValue(Qt::ImAnchorPosition, 0);
            if (queries & Qt::ImCurrentSelection)
                query->setValue(Qt::ImCurrentSelection, QString());
            query->accept();
            return true;
        }
        case QEvent::InputMethod: {
            auto* input = static_cast<QInputMethodEvent*>(event);
            noteInput();
            dirty_ = true;
            if (!input->commitString().isEmpty() && onText) onText(input->commitString());
            input->accept();
            return true;
        }
        case QEvent::Paint:
            // The window system asks for the window as it maps it and again for what each of its
            // expose events names. A paint draws and hands over the whole window, so the asks
            // that come in the same turn after it (read before that picture went out) are met.
            // Later asks join the next update, a turn later: painting twice in one turn waits
            // until the window system has taken the first picture.
            if (wholeWindowHandedOver_) return true;
            if (painted_) {
                const QRegion asked =
                    static_cast<QPaintEvent*>(event)->region() & QRect(QPoint(0, 0), size());
                if (asked.isEmpty()) {
                    update();
                } else {
                    update(asked);
                }
                return true;
            }
            firstPaint = true;
            break;
        case QEvent::Close:
            // The user closed the client's own window: the application ends (no other window,
            // hidden engine widgets included, ends it).
            QCoreApplication::quit();
            break;
        case QEvent::FocusOut:
        case QEvent::Hide:
            if (finger_) {
                if (ui::Window* window = finger_->window()) window->cancelAllTouches();
                finger_.reset();
            }
            break;
        default:
            break;
    }
    const bool handled = QRasterWindow::event(event);
    if (firstPaint && painted_) {
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
            wholeWindowHandedOver_ = true;
            QObject::connect(
                dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                [this] { wholeWindowHandedOver_ = false; }, Qt::SingleShotConnection);
        }
    }
    // The expose (or update) that painted the first time has also handed the picture to the
    // window system by now.
    if (painted_ && !shownLogged_) {
        shownLogged_ = true;
        foundation::logLine(QStringLiteral("first frame shown in the window after %1 ms")
                                .arg(foundation::processMilliseconds(), 0, 'f', 0));
        if (onFirstFrameShown) std::exchange(onFirstFrameShown, {})();
    }
    return handled;
}

void WindowHost::shake() {
    ui::Window* window = ui::Window::keyWindow();
    if (window == nullptr) {
        const auto shown = ui::Window::visibleWindows();
        if (!shown.empty()) window = shown.back();
    }
    if (window != nullptr) window->shake();
}

bool writeScreenshot(const QString& path) {
    return Compositor::renderScreen(Screen::main().scale()).save(path, "PNG");
}

}  // namespace ui
