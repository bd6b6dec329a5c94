#pragma once
// A stack of pages with a navigation bar: push, pop, pop to a page, pop to the root. The top
// page's view fills the controller's view; the bar lies over it unless hidden.

#include "platform/ui/ViewController.h"

#include <functional>

namespace ui {

/// The bar at the top of a navigation stack: status-bar strip plus 44 points, the top page's
/// title (or title view) in the middle, its bar item views at the sides, and a back control.
class NavigationBar : public View {
  public:
    static constexpr double kHeight = 64;
    NavigationBar();
    UI_CLASS_NAME(NavigationBar)
    [[nodiscard]] QString displayedText() const override { return title_; }
    /// Shows a page's item; `showsBack` adds the back control when the page does not hide it.
    void showItem(const NavigationItem& item, bool showsBack);
    void setOnBack(std::function<void()> onBack) { onBack_ = std::move(onBack); }
    QColor titleColor = Qt::black;
    QColor barTintColor = QColor(248, 248, 248);
    /// Whether pages reach under the bar (the default); under an opaque bar they begin below it.
    [[nodiscard]] bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent);
    void draw(QPainter& painter, const QRectF& rect) override;
    void layoutSubviews() override;

  private:
    QString title_;
    std::shared_ptr<View> titleView_;
    std::vector<std::shared_ptr<View>> left_;
    std::vector<std::shared_ptr<View>> right_;
    std::shared_ptr<View> back_;
    std::function<void()> onBack_;
    bool translucent_ = true;
};

class NavigationController : public ViewController {
  public:
    NavigationController();
    explicit NavigationController(const std::shared_ptr<ViewController>& root);

    [[nodiscard]] const std::vector<std::shared_ptr<ViewController>>& viewControllers() const {
        return stack_;
    }
    [[nodiscard]] std::shared_ptr<ViewController> topViewController() const;
    [[nodiscard]] std::shared_ptr<ViewController> visibleViewController() const;

    /// Pushes a page; with animation it slides in from the right over 0.3 s.
    virtual void pushViewController(const std::shared_ptr<ViewController>& controller,
                                    bool animated);
    /// Pops the top page (not the root); returns it.
    virtual std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
    /// Pops the pages above a page of the stack; returns them.
    virtual std::vector<std::shared_ptr<ViewController>> popToViewController(
        const ViewController* controller, bool animated);
    virtual std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(
        bool animated);
    /// Replaces the whole stack.
    void setViewControllers(const std::vector<std::shared_ptr<ViewController>>& controllers,
                            bool animated);

    [[nodiscard]] NavigationBar& navigationBar() { return *bar_; }
    [[nodiscard]] bool isNavigationBarHidden() const { return barHidden_; }
    /// Shows or hides the bar. While the whole stack is leaving the screen (dismissed, or its
    /// tab left) the bar keeps its look, and the change shows when the stack comes back: a page
    /// that shows the bar as it leaves does not flash it over what lies beneath.
    void setNavigationBarHidden(bool hidden, bool animated);
    /// Where the top page's view lies: the whole view, or below an opaque bar that shows.
    [[nodiscard]] QRectF contentFrame() const;
    /// True while a push or pop animation runs.
    [[nodiscard]] bool isTransitioning() const { return transitioning_; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    UI_CLASS_NAME(NavigationController)

  protected:
    [[nodiscard]] std::vector<ViewController*> childrenForAppearance() const override;
    /// The top page sets its bar items in its will-appear call: the bar shows them.
    void childrenWillAppear() override { updateBar(); }

  private:
    void transition(const std::shared_ptr<ViewController>& from,
                    const std::shared_ptr<ViewController>& to, bool forward, bool animated,
                    std::function<void()> cleanup);
    void updateBar();
    /// Tells every page of the stack how many pages lie above it now.
    void reportPagesAbove();

    std::vector<std::shared_ptr<ViewController>> stack_;
    std::shared_ptr<NavigationBar> bar_;
    bool barHidden_ = false;
    bool transitioning_ = false;
};

}  // namespace ui
