/*
 * Builds the page once, in `viewDidLoad`, from the status fixed at construction and the size of
 * the screen. Each status gets a picture; only `NotVerified` also gets the action button, which
 * pushes the next page through the router. The close button goes through `back`, which dismisses
 * instead of popping.
 */
#include "participation/NoAuthorizationViewController.h"

#include "common/Guard.h"
#include "common/PageBar.h"
#include "common/Router.h"
#include "common/Style.h"
#include "participation/ParticipationViews.h"
#include "participation/StartAuthenticationViewController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace participation {

NoAuthorizationViewController::NoAuthorizationViewController()
    : NoAuthorizationViewController(Status::NotVerified) {}

NoAuthorizationViewController::NoAuthorizationViewController(Status status) : status_(status) {}

QString NoAuthorizationViewController::pictureFor(Status status) {
    switch (status) {
        case Status::Submitted:
            return QStringLiteral("authentication_submit_information");
        case Status::UnderReview:
            return QStringLiteral("authentication_Auditing");
        case Status::NotVerified:
            // `NotVerified` shares the return after the switch, which also gives the function a
            // result for a value outside the enum.
            break;
    }
    return QStringLiteral("authentication_sorry");
}

void NoAuthorizationViewController::viewDidLoad() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    common::setTitleLabel(*this, QStringLiteral("认证"));
    setCloseBarButton(
        *this, common::guard(this, [](NoAuthorizationViewController& page) { page.back(); }));
    view()->setBackgroundColor(common::kPageBackground);

    const bool pending = status_ != Status::NotVerified;
    // The picture's height for a total side margin `m`, keeping a 571 : 626 shape: with W = 320
    // and m = 60 the width is 260 and the height about 285.
    const auto h = [W](double m) { return (W - m) * 626 / 571; };
    QRectF frame;
    if (W == 320 && H == 480) {
        // A pending page centres the picture, here 20 points lower. The other page fixes its top
        // so that the button fits below: 90 + 263 ends near 353, and the button starts at 480 - 90
        // = 390.
        frame = pending ? QRectF(40, (H - h(80)) / 2 + 20, W - 80, h(80))
                        : QRectF(40, 90, W - 80, h(80));
    } else if (W == 320) {
        frame =
            pending ? QRectF(30, (H - h(60)) / 2, W - 60, h(60)) : QRectF(30, 110, W - 60, h(60));
    } else {
        // 375 and 414 wide, and every other width like them.
        frame = pending ? QRectF(50, (H - h(100)) / 2, W - 100, h(100))
                        : QRectF(50, 150, W - 100, h(100));
    }
    auto picture = ui::make<ui::ImageView>(frame);
    picture->setBackgroundColor(Qt::transparent);
    picture->setContentMode(ui::ContentMode::ScaleAspectFill);
    picture->setImageNamed(pictureFor(status_));
    picture->setAccessibilityIdentifier(QStringLiteral("authorization.picture"));
    view()->addSubview(picture);

    // The waiting states offer nothing to do, so whatever is added below this line appears for
    // `NotVerified` alone.
    if (pending) return;
    QRectF button;
    if (W == 320) {
        button = QRectF((W - 230) / 2, H - (H == 480 ? 90 : 120), 230, 45);
    } else {
        // The offset is measured from the bottom edge to the button's top: with H = 667 and W =
        // 375 the button runs from 527 to 577.
        button = QRectF((W - 280) / 2, H - (W == 375 ? 140 : 160), 280, 50);
    }
    auto go = makeActionButton(button, QStringLiteral("去认证"), common::largeTitleFont());
    go->setAccessibilityIdentifier(QStringLiteral("authorization.go"));
    go->addTarget(common::guard(this, [](NoAuthorizationViewController& page,
                                         ui::Control&) { page.authorization(); }),
                  ui::Control::TouchUpInside);
    view()->addSubview(go);
}

void NoAuthorizationViewController::authorization() {
    common::Router::instance().push(std::make_shared<StartAuthenticationViewController>());
}

void NoAuthorizationViewController::back() {
    dismissViewController(true);
}

}  // namespace participation
