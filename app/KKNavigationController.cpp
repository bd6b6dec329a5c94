/*
 * Keeps a list of screenshots in step with the page stack and uses the last one as the backdrop of
 * a drag. A push photographs the view before the new page covers it, and the pops shorten the list
 * before the base class changes the stack. A drag builds the backdrop and notes its start, then
 * places page and backdrop for each offset, and on release animates to one of the two ends through
 * the same placing step. What moves is the stack's own view, not a single page's, so a finished
 * pop has to bring it back to x = 0.
 */
#include "app/KKNavigationController.h"

#include "common/Guard.h"
#include "common/NotificationNames.h"
#include "platform/foundation/Dict.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

constexpr double kSettleDuration = 0.3;
constexpr double kPopDistance = 50;

}  // namespace

KKNavigationController::KKNavigationController() = default;

KKNavigationController::KKNavigationController(const std::shared_ptr<ui::ViewController>& root) {
    pushViewController(root, false);
}

// The backdrop sits in the superview of the stack's view, so it would stay there after the stack
// unless taken out here.
KKNavigationController::~KKNavigationController() {
    screenShotsList_.clear();
    if (backgroundView_) backgroundView_->removeFromSuperview();
}

// shared_from_this() needs a shared_ptr to own the controller already, so the view must not load
// during construction. The delegate pointer shares that ownership count and merely points at
// another base class.
void KKNavigationController::viewDidLoad() {
    NavigationController::viewDidLoad();
    pan_ = std::make_shared<ui::PanGestureRecognizer>(
        [this](ui::GestureRecognizer& r) { paningGestureReceive(r); });
    view()->addGestureRecognizer(pan_);
    // The recognizer asks this controller, which outlives its own view's recognizers.
    pan_->setDelegate(std::shared_ptr<ui::GestureRecognizerDelegate>(
        std::static_pointer_cast<KKNavigationController>(shared_from_this()),
        static_cast<ui::GestureRecognizerDelegate*>(this)));
    lifetime_ += foundation::NotificationCenter::defaultCenter().observe(
        common::notifications::kIsGesture,
        [this](const foundation::Notification& n) { isGesture(n.object); });
}

// Heard only once the view has loaded; until then `canDragBack_` keeps its initial true.
void KKNavigationController::isGesture(const QVariant& object) {
    canDragBack_ = foundation::integerValue(object) != 0;
}

void KKNavigationController::pageClosed() {
    foundation::NotificationCenter::defaultCenter().post(common::notifications::kIsGesture,
                                                         QStringLiteral("1"));
}

void KKNavigationController::pushViewController(
    const std::shared_ptr<ui::ViewController>& controller, bool animated) {
    // Counting from 0, entry n shows the stack just before page n was pushed, which is page n - 1.
    // For pages A, B, C the list is (empty, A, B), so the last entry is the page below the top
    // one.
    screenShotsList_.push_back(capture());
    NavigationController::pushViewController(controller, animated);
}

std::shared_ptr<ui::ViewController> KKNavigationController::popViewControllerAnimated(
    bool animated) {
    if (viewControllers().size() <= 1) return nullptr;
    if (!screenShotsList_.empty()) screenShotsList_.pop_back();
    auto popped = NavigationController::popViewControllerAnimated(animated);
    if (popped) pageClosed();
    return popped;
}

std::vector<std::shared_ptr<ui::ViewController>> KKNavigationController::popToViewController(
    const ui::ViewController* controller, bool animated) {
    const auto& stack = viewControllers();
    const auto it = std::find_if(stack.begin(), stack.end(),
                                 [&](const auto& c) { return c.get() == controller; });
    if (it != stack.end()) {
        // Counted before the base class changes the stack. Going back to B in A, B, C, D finds
        // index 1 and keeps 2 entries, (empty, A), the last again being the page below B.
        const auto keep = static_cast<std::size_t>(it - stack.begin()) + 1;
        if (screenShotsList_.size() > keep) screenShotsList_.resize(keep);
    }
    auto popped = NavigationController::popToViewController(controller, animated);
    if (!popped.empty()) pageClosed();
    return popped;
}

std::vector<std::shared_ptr<ui::ViewController>>
KKNavigationController::popToRootViewControllerAnimated(bool animated) {
    if (screenShotsList_.size() > 1) screenShotsList_.resize(1);
    auto popped = NavigationController::popToRootViewControllerAnimated(animated);
    if (!popped.empty()) pageClosed();
    return popped;
}

QImage KKNavigationController::capture() {
    // An unloaded view gives an empty image, which still fills its place in the list.
    if (!isViewLoaded()) return {};
    // The page below is only seen dimmed and sliding while the top one is dragged away, so it
    // is kept at half the screen's scale (one pixel a point at the least) in 16-bit colour (pages
    // are opaque): a quarter of a full screenful at scale 2, for every page of a deep stack.
    const double scale = std::max(1.0, ui::Screen::main().scale() / 2);
    return view()->renderImage(scale).convertToFormat(QImage::Format_RGB16);
}

// No view is given, so the position is not relative to the page, which itself moves with the
// finger during the drag.
QPointF KKNavigationController::locationInKeyWindow(const ui::GestureRecognizer& recognizer) const {
    return recognizer.locationInView(nullptr);
}

bool KKNavigationController::shouldReceiveTouch(ui::GestureRecognizer&, const ui::Touch& touch) {
    if (viewControllers().size() <= 1 || !canDragBack_) return false;
    const auto touched = touch.view.lock();
    const QString name = touched ? touched->className() : QString();
    // The names are compared exactly, so a control that reports another class name lets the drag
    // begin. A touch whose view is gone has an empty name and is accepted.
    return name != QStringLiteral("Slider") && name != QStringLiteral("Button");
}

void KKNavigationController::paningGestureReceive(ui::GestureRecognizer& recognizer) {
    if (viewControllers().size() <= 1 || !canDragBack_) return;
    const QPointF touchPoint = locationInKeyWindow(recognizer);
    switch (recognizer.state()) {
        case ui::GestureRecognizer::State::Began: {
            isMoving_ = true;
            startTouch_ = touchPoint;
            const auto page = view();
            // Built at the first drag and reused; only the screenshot view is replaced each time,
            // as the page below differs from drag to drag.
            if (!backgroundView_) {
                const QRectF frame(0, 0, page->frame().width(), page->frame().height());
                backgroundView_ = ui::make<ui::View>(frame);
                if (ui::View* parent = page->superview())
                    parent->insertSubviewBelow(backgroundView_, page.get());
                blackMask_ = ui::make<ui::View>(frame);
                blackMask_->setBackgroundColor(Qt::black);
                backgroundView_->addSubview(blackMask_);
            }
            backgroundView_->setHidden(false);
            if (lastScreenShotView_) lastScreenShotView_->removeFromSuperview();
            lastScreenShotView_ = ui::make<ui::ImageView>();
            if (!screenShotsList_.empty()) lastScreenShotView_->setImage(screenShotsList_.back());
            startBackViewX_ = -200;
            const QImage& shot = lastScreenShotView_->image();
            const QSizeF size =
                shot.isNull() ? QSizeF() : QSizeF(shot.size()) / shot.devicePixelRatio();
            lastScreenShotView_->setFrame(QRectF(startBackViewX_, 0, size.width(), size.height()));
            backgroundView_->insertSubviewBelow(lastScreenShotView_, blackMask_.get());
            break;
        }
        case ui::GestureRecognizer::State::Changed:
            if (isMoving_) moveViewWithX(touchPoint.x() - startTouch_.x());
            break;
        case ui::GestureRecognizer::State::Ended:
        case ui::GestureRecognizer::State::Cancelled:
            panGestureRecognizerDidFinish(recognizer);
            break;
        default:
            break;
    }
}

void KKNavigationController::moveViewWithX(double x) {
    const auto page = view();
    x = std::clamp(x, 0.0, page->bounds().width());
    QRectF frame = page->frame();
    frame.moveLeft(x);
    page->setFrame(frame);
    // The dimming falls from 0.4 at x = 0 to nothing at x = 320.
    if (blackMask_) blackMask_->setAlpha(0.4 - x / 800);
    if (lastScreenShotView_) {
        const double screenWidth = ui::Screen::main().width();
        const QImage& shot = lastScreenShotView_->image();
        const double imageHeight = shot.isNull() ? 0 : shot.height() / shot.devicePixelRatio();
        const double parentHeight = lastScreenShotView_->superview() != nullptr
                                        ? lastScreenShotView_->superview()->bounds().height()
                                        : imageHeight;
        // The screenshot moves more slowly than the page but arrives with it: on a screen 375 wide
        // the factor is 200 / 375, so its left edge goes from -200 at x = 0 through -100 at 187.5
        // to 0 at 375.
        const double aa = std::abs(startBackViewX_) / screenWidth;
        lastScreenShotView_->setFrame(
            QRectF(x * aa + startBackViewX_, parentHeight - imageHeight, screenWidth, imageHeight));
    }
}

void KKNavigationController::panGestureRecognizerDidFinish(ui::GestureRecognizer& recognizer) {
    if (viewControllers().size() <= 1 || !canDragBack_) return;
    const QPointF touchPoint = locationInKeyWindow(recognizer);
    // A cancelled pan slides back however far it went. After a start at x = 100, a release at 150
    // slides back and one at 151 pops.
    const bool pop = recognizer.state() == ui::GestureRecognizer::State::Ended &&
                     touchPoint.x() - startTouch_.x() > kPopDistance;
    if (pop) {
        ui::Animation::animate(
            kSettleDuration, [this] { moveViewWithX(ui::Screen::main().width()); },
            common::guard(this, [](KKNavigationController& stack, bool) {
                // The slide has already shown the change, so the pop itself is not animated. It
                // comes before the move to 0, so that the view returns with the page below in
                // place of the one dragged away.
                stack.popViewControllerAnimated(false);
                QRectF frame = stack.view()->frame();
                frame.moveLeft(0);
                stack.view()->setFrame(frame);
                stack.isMoving_ = false;
            }));
    } else {
        ui::Animation::animate(
            kSettleDuration, [this] { moveViewWithX(0); },
            common::guard(this, [](KKNavigationController& stack, bool) {
                stack.isMoving_ = false;
                if (stack.backgroundView_) stack.backgroundView_->setHidden(true);
            }));
    }
}

}  // namespace app
