#pragma once
// A window: the root of a view tree that is drawn on the screen, at a window level. The window
// turns raw touches into hit-tested touches for views and their gesture recognizers, keeps the
// first responder, and carries the root view controller.

#include "platform/ui/View.h"

#include <map>
#include <memory>
#include <vector>

namespace ui {

class ViewController;

/// Window levels: normal pages, the status bar, alerts.
constexpr double kWindowLevelNormal = 0;
constexpr double kWindowLevelStatusBar = 1000;
constexpr double kWindowLevelAlert = 2000;

/// Posted after a window's first responder changed; the window is the sender.
inline const QString kFirstResponderDidChangeNotification =
    QStringLiteral("FirstResponderDidChangeNotification");

class Window : public View {
  public:
    /// A window covering the screen unless a frame is given.
    Window();
    explicit Window(const QRectF& frame);
    ~Window() override;

    [[nodiscard]] bool isWindow() const override { return true; }
    [[nodiscard]] Window* window() const override { return const_cast<Window*>(this); }
    UI_CLASS_NAME(Window)

    /// Installs the root controller; its view fills the window.
    void setRootViewController(const std::shared_ptr<ViewController>& controller);
    [[nodiscard]] std::shared_ptr<ViewController> rootViewController() const { return root_; }

    [[nodiscard]] double windowLevel() const { return level_; }
    void setWindowLevel(double level) { level_ = level; }
    /// Shows the window and makes it the key window (the one that takes keyboard input).
    void makeKeyAndVisible();
    [[nodiscard]] bool isKeyWindow() const;
    /// The key window, if any.
    [[nodiscard]] static Window* keyWindow();
    /// The windows that are shown (not hidden), lowest level first.
    [[nodiscard]] static std::vector<Window*> visibleWindows();
    /// Hides a window and lets it go once the current event is over (a window closed from one of
    /// its own touches must outlive that touch).
    static void closeLater(std::shared_ptr<Window> window);
    /// The topmost shown window that takes a touch at a screen point.
    [[nodiscard]] static Window* windowAt(const QPointF& screenPoint);

    // First responder -----------------------------------------------------------------------
    [[nodiscard]] Responder* firstResponder() const { return firstResponder_; }
    /// Makes a responder first (null: none); the old one resigns.
    bool makeFirstResponder(Responder* responder);
    /// A responder is going away; forgets it.
    void forgetResponder(const Responder* responder);
    /// A responder is being destroyed: no window keeps it, key or not.
    static void forgetResponderEverywhere(const Responder* responder);
    /// A view leaves the window: a first responder inside it (itself included) resigns.
    void resignResponderWithin(const View& view);

    // Events --------------------------------------------------------------------------------
    /// A finger touched down, moved or lifted at a point in window coordinates.
    void touchDown(int id, const QPointF& point, double timestamp);
    void touchMove(int id, const QPointF& point, double timestamp);
    void touchUp(int id, const QPointF& point, double timestamp);
    /// The system took the touches away (a call, an alert): every touch is cancelled.
    void cancelAllTouches();
    [[nodiscard]] bool hasActiveTouches() const { return !active_.empty(); }
    /// A shake: the first responder hears it, else the page shown (the top presented controller,
    /// down through its navigation stack and selected tab).
    void shake();

    [[nodiscard]] Responder* nextResponder() const override;

  private:
    struct Active {
        Touch touch;
        std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
        std::shared_ptr<View> view;
        bool cancelledInView = false;
    };
    /// Moves an active touch to a point and phase; null for an unknown touch.
    Active* moveTouch(int id, const QPointF& point, double timestamp, TouchPhase phase);
    void resolveRecognizers(Active& active);
    void endSequenceIfDone();

    std::shared_ptr<ViewController> root_;
    double level_ = kWindowLevelNormal;
    Responder* firstResponder_ = nullptr;
    std::map<int, Active> active_;
    std::vector<std::weak_ptr<GestureRecognizer>> sequenceRecognizers_;
    double lastTapTime_ = -1;
    QPointF lastTapPoint_;
    int tapCount_ = 0;
};

}  // namespace ui
