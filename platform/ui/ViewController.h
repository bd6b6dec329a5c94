#pragma once
// View controllers: a page with its root view, loaded on first use, and its life cycle (load,
// will/did appear and disappear, also for child controllers and for the page under a modal
// that closes); modal presentation with completions.

#include "platform/ui/View.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace ui {

class BarButtonItem;
class NavigationController;
class TabBarController;

/// What a navigation bar shows for a page.
struct NavigationItem {
    QString title;
    std::shared_ptr<View> titleView;
    std::vector<std::shared_ptr<View>> leftItems;   ///< views placed at the bar's left
    std::vector<std::shared_ptr<View>> rightItems;  ///< views placed at the bar's right
    bool hidesBackButton = false;
};

/// What a tab bar shows for a page.
struct TabBarItem {
    QString title;
    QString imageName;
    QString selectedImageName;
    QString badgeValue;
};

class ViewController : public Responder, public std::enable_shared_from_this<ViewController> {
  public:
    ViewController();
    ~ViewController() override;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    /// The root view, loaded (`loadView`, then `viewDidLoad`) on first use.
    [[nodiscard]] std::shared_ptr<View> view();
    [[nodiscard]] bool isViewLoaded() const { return view_ != nullptr; }
    /// Loads the root view if it is not loaded yet.
    void loadViewIfNeeded() { (void)view(); }
    void setView(const std::shared_ptr<View>& view);

    // Life cycle, for pages to override --------------------------------------------------------
    /// Makes the root view; by default a plain view the size of the screen.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void didReceiveMemoryWarning() {}
    [[nodiscard]] virtual bool prefersStatusBarHidden() const { return false; }

    /// Starts or ends an appearance change; children follow. Containers call these.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    /// Whether the page is on screen (between did-appear and will-disappear).
    [[nodiscard]] bool isVisible() const { return appearance_ == Appearance::Appeared; }
    /// Whether the page is leaving the screen (between will-disappear and did-disappear).
    [[nodiscard]] bool isDisappearing() const { return appearance_ == Appearance::Disappearing; }

    // Titles and bar items ------------------------------------------------------------------
    [[nodiscard]] const QString& title() const { return navigationItem_.title; }
    void setTitle(const QString& title);
    [[nodiscard]] NavigationItem& navigationItem() { return navigationItem_; }
    [[nodiscard]] TabBarItem& tabBarItem() { return tabBarItem_; }
    bool hidesBottomBarWhenPushed = false;

    // Containment ---------------------------------------------------------------------------
    [[nodiscard]] ViewController* parentViewController() const { return parent_; }
    [[nodiscard]] const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const {
        return children_;
    }
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(ViewController* parent) { (void)parent; }
    virtual void didMoveToParentViewController(ViewController* parent) { (void)parent; }
    /// The nearest navigation controller above (or this page's own stack).
    [[nodiscard]] NavigationController* navigationController() const;
    /// How many pages of its navigation stack lie above this page (0 at the top, and outside a
    /// stack), as the stack last reported it.
    [[nodiscard]] std::size_t pagesAbove() const { return pagesAbove_; }
    /// Set by the navigation stack as soon as a push or pop changes it, before any animation;
    /// calls `pagesAboveChanged` when it differs.
    void setPagesAbove(std::size_t pages);
    /// The number of pages above this one in its stack changed (see `pagesAbove`).
    virtual void pagesAboveChanged() {}
    [[nodiscard]] TabBarController* tabBarController() const;

    // Modal presentation --------------------------------------------------------------------
    /// Presents a page over this one (or over what this one already presents) in the key
    /// window; the completion runs once it is on screen.
    void presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                               std::function<void()> completion = {});
    /// Closes what this page presents (or, for a presented page, itself; for a page inside a
    /// container, what the container presents or the container); the page below sees will/did
    /// appear.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    [[nodiscard]] ViewController* presentingViewController() const { return presenting_; }
    [[nodiscard]] std::shared_ptr<ViewController> presentedViewController() const {
        return presented_;
    }
    /// The topmost page presented above this one (this one when none).
    [[nodiscard]] ViewController* topPresentedController();

    /// The class name shown by the automation interface.
    [[nodiscard]] virtual QString className() const { return QStringLiteral("ViewController"); }
    [[nodiscard]] Responder* nextResponder() const override;
    [[nodiscard]] Window* responderWindow() const override;

  protected:
    /// Containers forward appearance to the children they show; plain pages to all children.
    [[nodiscard]] virtual std::vector<ViewController*> childrenForAppearance() const;
    /// Called once the children have been told they will appear (they may have changed their
    /// bar items by then).
    virtual void childrenWillAppear() {}

  private:
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    std::shared_ptr<View> view_;
    NavigationItem navigationItem_;
    TabBarItem tabBarItem_;
    ViewController* parent_ = nullptr;
    std::vector<std::shared_ptr<ViewController>> children_;
    ViewController* presenting_ = nullptr;
    std::shared_ptr<ViewController> presented_;
    std::shared_ptr<View> presentationContainer_;
    Appearance appearance_ = Appearance::Disappeared;
    std::size_t pagesAbove_ = 0;
    bool appearanceAnimated_ = false;
};

}  // namespace ui
