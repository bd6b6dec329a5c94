#pragma once
// The navigation controller of every stack: besides pushing and popping it lets the user drag
// the top page to the right with a pan anywhere on the screen. Behind the page, a screenshot of
// the page below slides in from the left under a darkening mask; releasing more than 50 points
// right of where the drag began pops the page. It photographs its view on every push to have
// those screenshots. "IsGesture" ("0" / "1") switches the drag off and on for all stacks.

#include "platform/foundation/Subscription.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"

#include <QImage>

#include <memory>
#include <vector>

namespace ui {
class ImageView;
}

namespace app {

class KKNavigationController : public ui::NavigationController,
                               public ui::GestureRecognizerDelegate {
  public:
    KKNavigationController();
    /// A stack whose root is installed through `pushViewController` like every later page.
    explicit KKNavigationController(const std::shared_ptr<ui::ViewController>& root);
    ~KKNavigationController() override;

    void viewDidLoad() override;
    void pushViewController(const std::shared_ptr<ui::ViewController>& controller,
                            bool animated) override;
    std::shared_ptr<ui::ViewController> popViewControllerAnimated(bool animated) override;
    std::vector<std::shared_ptr<ui::ViewController>> popToViewController(
        const ui::ViewController* controller, bool animated) override;
    std::vector<std::shared_ptr<ui::ViewController>> popToRootViewControllerAnimated(
        bool animated) override;

    /// An image of the controller's view, as kept for dragging back to it: at half the screen's
    /// scale (at least one pixel a point), in 16-bit colour.
    [[nodiscard]] QImage capture();
    /// Places the page and the back screenshot for a horizontal offset.
    void moveViewWithX(double x);
    [[nodiscard]] bool isBlurryImg(double) const { return true; }

    bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) override;
    void paningGestureReceive(ui::GestureRecognizer& recognizer);

    [[nodiscard]] const std::vector<QImage>& screenShotsList() const { return screenShotsList_; }
    [[nodiscard]] bool canDragBack() const { return canDragBack_; }
    [[nodiscard]] bool isMoving() const { return isMoving_; }
    [[nodiscard]] ui::View* backgroundView() const { return backgroundView_.get(); }
    [[nodiscard]] ui::View* blackMask() const { return blackMask_.get(); }
    UI_CLASS_NAME(KKNavigationController)

  private:
    void panGestureRecognizerDidFinish(ui::GestureRecognizer& recognizer);
    void isGesture(const QVariant& object);
    [[nodiscard]] QPointF locationInKeyWindow(const ui::GestureRecognizer& recognizer) const;
    /// A page left a stack: the drag is allowed again, so that a page closed while it had the
    /// drag switched off cannot leave it off for good.
    static void pageClosed();

    std::vector<QImage> screenShotsList_;
    std::shared_ptr<ui::View> backgroundView_;
    std::shared_ptr<ui::ImageView> lastScreenShotView_;
    std::shared_ptr<ui::View> blackMask_;
    std::shared_ptr<ui::PanGestureRecognizer> pan_;
    foundation::Lifetime lifetime_;  ///< the page's observers end with it
    QPointF startTouch_;
    double startBackViewX_ = -200;
    bool isMoving_ = false;
    bool canDragBack_ = true;
};

}  // namespace app
