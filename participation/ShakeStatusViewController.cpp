/*
 * Builds one of three fixed pages in `viewDidLoad`, chosen by the status given at construction:
 * the confirmation, the start time, or the notice that the draw is over. Frames come from the
 * screen size, with `byScreen` picking the values for its class. The buttons all lead to `back`,
 * which switches on the same status again because each page is left in its own way.
 */
#include "participation/ShakeStatusViewController.h"

#include "common/Guard.h"
#include "common/NotificationNames.h"
#include "common/PageBar.h"
#include "common/Style.h"
#include "participation/ParticipationStyle.h"
#include "participation/ParticipationViews.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"

namespace participation {

namespace {

/// The bottom picture of the not started and over pages: the full width, W × 550 / 750 high.
std::shared_ptr<ui::ImageView> addBottomPicture(ui::View& root) {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    // With W = 375 the height is 275. Both callers repeat this formula to place a label inside the
    // picture, so the three must change together.
    const double height = W * 550 / 750;
    auto picture = ui::make<ui::ImageView>(QRectF(0, H - height, W, height));
    picture->setImageNamed(QStringLiteral("zov_shake_timebackground"));
    root.addSubview(picture);
    return picture;
}

}  // namespace

ShakeStatusViewController::ShakeStatusViewController(Status status, const QString& timeStamp)
    : status_(status), timeStamp_(timeStamp) {}

// Surrounding spaces are accepted. Text that is not a whole number, such as an empty one or
// "12.5", is formatted as 0 instead of being refused, so the page still shows a date and a time.
QString ShakeStatusViewController::formattedStartTime(const QString& timeStamp) {
    bool number = false;
    qint64 seconds = timeStamp.trimmed().toLongLong(&number);
    if (!number) seconds = 0;
    // The underscore separates date from time; `buildNoStart` splits the result there, so the
    // pattern must contain exactly one.
    return foundation::formatDate(static_cast<double>(seconds),
                                  QStringLiteral("yyyy年MM月dd日_HH : mm : ss"));
}

void ShakeStatusViewController::viewDidLoad() {
    common::setTitleLabel(*this, QStringLiteral("摇一摇"));
    switch (status_) {
        case Status::Claimed:
            buildFinish();
            break;
        case Status::NotStarted:
            buildNoStart();
            break;
        case Status::Over:
        // Both statuses look the same and differ only in what `back` does.
        case Status::OverShaken:
            buildTimeOver();
            break;
    }
}

// Makes the text of `buildFinish` read-only; it takes effect because that method sets this page as
// the text view's delegate.
bool ShakeStatusViewController::shouldBeginEditing(ui::TextView&) {
    return false;
}

void ShakeStatusViewController::buildFinish() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    // With the bar's own buttons removed, the user leaves by the button at the bottom, and so
    // through `back`, which also posts the refresh.
    navigationItem().hidesBackButton = true;
    navigationItem().leftItems.clear();
    view()->setBackgroundColor(common::kPageBackground);
    const QRectF p = byScreen(QRectF(15, 120, 20, 20), QRectF(15, 140, 20, 20),
                              QRectF(15, 200, 97, 101), QRectF(40, 200, 97, 101));
    auto picture = ui::make<ui::ImageView>(p);
    picture->setImageNamed(QStringLiteral("zov_shake_complete"));
    // On 320-point screens the picture is hidden, but its 20 x 20 frame still anchors the texts:
    // the label starts at 15 + 20 + 10 = 45, against 15 + 97 + 10 = 122 on a 375-point screen.
    picture->setHidden(W == 320);
    picture->setAccessibilityIdentifier(QStringLiteral("status.picture"));
    view()->addSubview(picture);
    const QRectF l(p.x() + p.width() + 10, p.y(), 200, 21);
    view()->addSubview(
        makeLabel(l, QStringLiteral("您的信息已提交成功！"), common::largeFont(), kAmber));
    // The text runs to the screen's edge, no further, and each of its three lines stays whole:
    // where one would wrap at 15 points (beside the large picture of a 375-point screen), the
    // text takes the largest smaller size that holds it.
    const double x = p.x() + p.width() + 5;
    auto text = ui::make<ui::TextView>(QRectF(x, l.y() + l.height() + 15, W - x, 100));
    // `shared_from_this` needs a page already owned by a `shared_ptr`, so this cannot move into
    // the constructor.
    text->setDelegate(std::static_pointer_cast<ShakeStatusViewController>(shared_from_this()));
    text->setBackgroundColor(Qt::transparent);
    text->setTextColor(common::kDarkText);
    text->setTextAlignment(Qt::AlignLeft);
    text->setText(
        QStringLiteral("我们的工作人员会及时联系您，\n或请关注Zovelle客户端“活动”栏目，\n"
                       "通知您具体的领奖时间及地点"));
    text->setAccessibilityIdentifier(QStringLiteral("status.text"));
    constexpr double kUnbounded = 1e6;
    // Without a width limit only the written line breaks count, so equal heights mean that no line
    // wraps. The fonts must run from largest to smallest, since the first that fits wins; if none
    // fits, the last one stays set.
    for (const QFont& font : {common::bodyFont(), common::smallFont(), common::detailFont()}) {
        text->setFont(font);
        if (text->sizeThatFits({text->frame().width(), kUnbounded}).height() <=
            text->sizeThatFits({kUnbounded, kUnbounded}).height())
            break;
    }
    view()->addSubview(text);
    const double b = byScreen(160.0, 200.0, 200.0, 200.0);
    auto button = makeActionButton(QRectF((W - 280) / 2, H - b, 280, 40), QStringLiteral("返 回"),
                                   common::largeTitleFont());
    button->setAccessibilityIdentifier(QStringLiteral("status.back"));
    button->addTarget(
        common::guard(this, [](ShakeStatusViewController& page, ui::Control&) { page.back(); }),
        ui::Control::TouchUpInside);
    view()->addSubview(button);
}

void ShakeStatusViewController::buildNoStart() {
    const double W = ui::Screen::main().width();
    setCloseBarButton(*this,
                      common::guard(this, [](ShakeStatusViewController& page) { page.back(); }));
    view()->setBackgroundColor(kAmber);
    const auto bottom = addBottomPicture(*view());
    // `a` and `b` hold the two halves of the sentence and `d` the date. `rX` and `rInset` give the
    // rule's left edge and how much narrower than the screen it is; `n` is the distance of the
    // bottom label's top from the picture's lower edge.
    struct Frames {
        QRectF a, b, d;
        double rX, rInset, n;
    };
    // In each class `b` starts where `a` ends, as in 18 + 80 = 98, and sits 3 points lower.
    const Frames f =
        byScreen(Frames{{18, 90, 80, 21}, {98, 93, 200, 21}, {18, 130, 280, 40}, 18, 36, 60},
                 Frames{{20, 100, 80, 21}, {100, 103, 200, 21}, {23, 160, 280, 40}, 25, 50, 60},
                 Frames{{50, 120, 80, 21}, {130, 123, 200, 21}, {53, 180, 280, 40}, 55, 106, 70},
                 Frames{{70, 140, 80, 21}, {150, 143, 200, 21}, {63, 230, 280, 40}, 65, 130, 70});
    view()->addSubview(
        makeLabel(f.a, QStringLiteral("很抱歉"), apologyFont(), Qt::white, Qt::AlignCenter));
    view()->addSubview(makeLabel(f.b, QStringLiteral("，活动将于以下时间开始"),
                                 common::headingFont(), Qt::white, Qt::AlignCenter));
    // `value` gives an empty text for a part that is absent, where indexing would go out of range.
    const QStringList parts = formattedStartTime(timeStamp_).split(u'_');
    auto date = makeLabel(f.d, parts.value(0), dateFont(), Qt::white, Qt::AlignCenter);
    date->setAccessibilityIdentifier(QStringLiteral("status.date"));
    view()->addSubview(date);
    // On the smallest screen the clock runs from 130 + 65 = 195 to 245, just above the bottom
    // picture, which starts at about 245.3.
    auto clock = makeLabel(QRectF(f.d.x(), f.d.y() + 65, 280, 50), parts.value(1), clockFont(),
                           Qt::white, Qt::AlignCenter);
    clock->setAccessibilityIdentifier(QStringLiteral("status.time"));
    view()->addSubview(clock);
    // The rule lies between date and clock: the date ends 40 below its top, the rule takes 50 to
    // 55 and the clock starts at 65.
    auto line = ui::make<ui::ImageView>(QRectF(f.rX, f.d.y() + 50, W - f.rInset, 5));
    line->setImageNamed(QStringLiteral("zov_shake_hengxian"));
    view()->addSubview(line);
    // A subview of the picture, so its position counts from the picture's top: with W = 375 it is
    // 275 - 70 = 205.
    bottom->addSubview(makeLabel(QRectF(0, W * 550 / 750 - f.n, W, 21),
                                 QStringLiteral("奖品丰厚！请根据提示时间，积极参与活动！"),
                                 common::bodyFont(), kAmber, Qt::AlignCenter));
}

void ShakeStatusViewController::buildTimeOver() {
    const double W = ui::Screen::main().width();
    setCloseBarButton(*this,
                      common::guard(this, [](ShakeStatusViewController& page) { page.back(); }));
    view()->setBackgroundColor(kAmber);
    const auto bottom = addBottomPicture(*view());
    // The frame of the picture added last; the two texts are placed from it, 95 points right of
    // its left edge, which leaves a gap of 20 beside its width of 75.
    const QRectF q = byScreen(QRectF(50, 120, 75, 73), QRectF(60, 140, 75, 73),
                              QRectF(80, 160, 75, 73), QRectF(100, 180, 75, 73));
    view()->addSubview(makeLabel(QRectF(q.x() + 95, q.y() + 15, 200, 21),
                                 QStringLiteral("非常抱歉，"), apologyFont(), Qt::white));
    view()->addSubview(makeLabel(QRectF(q.x() + 95, q.y() + 45, 200, 21),
                                 QStringLiteral("摇奖时间已过"), common::headingFont(), Qt::white));
    const double n = byScreen(60.0, 60.0, 70.0, 70.0);
    bottom->addSubview(makeLabel(QRectF(0, W * 550 / 750 - n, W, 21),
                                 QStringLiteral("奖品丰厚！期待您的下次参与！"), common::bodyFont(),
                                 kAmber, Qt::AlignCenter));
    auto pity = ui::make<ui::ImageView>(q);
    pity->setImageNamed(QStringLiteral("zov_shake_pity"));
    view()->addSubview(pity);
}

// `Claimed` unwinds the navigation stack and `NotStarted` and `Over` dismiss the presentation, so
// the status must match the way the page was shown.
void ShakeStatusViewController::back() {
    auto& center = foundation::NotificationCenter::defaultCenter();
    switch (status_) {
        case Status::Claimed:
            if (ui::NavigationController* stack = navigationController()) {
                stack->popToRootViewControllerAnimated(true);
            }
            // Posted even when there is no navigation stack. The pop before it may release this
            // page, so nothing after the pop should touch its members.
            center.post(common::notifications::kRefreshShakeView);
            break;
        case Status::NotStarted:
        case Status::Over:
            dismissViewController(true);
            break;
        case Status::OverShaken:
            // The page does not close itself here; leaving it is up to whoever observes this
            // notification.
            center.post(common::notifications::kBackShakeViewToRootView);
            break;
    }
}

}  // namespace participation
