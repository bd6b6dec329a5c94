/*
 * Builds the share card: a row of four targets, a separator and a cancel button, with a collect
 * button between them in the taller variant. The variant is fixed by the constructor, since both
 * the view's height and the later layout follow it. Every button is made by `addButton` and
 * reports its tag to the delegate through `buttonClick`. The card never closes itself; that is
 * left to the delegate.
 */
#include "components/SamplePopupViewController.h"

#include "common/Guard.h"
#include "components/ComponentStyle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace components {

namespace {

constexpr double kCardWidth = 280;
// The heights follow the layout below: the plain card's cancel button ends at 148 + 50 = 198, the
// taller card's at 200 + 50 = 250.
constexpr double kPlainHeight = 200;
constexpr double kCollectHeight = 250;

struct ShareTarget {
    int tag;
    double x;
    const char* image;
    const char* title;
};

// Buttons are 50 wide and 66 apart, which leaves gaps of 16. The last one ends at 214 + 50 = 264,
// so the right margin is 16 like the left.
constexpr ShareTarget kTargets[] = {
    {SamplePopupViewController::kSinaWeibo, 16, "zov_share_weibo", "新浪微博"},
    {SamplePopupViewController::kWeChatTimeline, 82, "zov_share_friend", "朋友圈"},
    {SamplePopupViewController::kWeChatSession, 148, "zov_share_wx", "微信好友"},
    {SamplePopupViewController::kQQFriend, 214, "zov_share_qq", "QQ好友"},
};

}  // namespace

SamplePopupViewController::SamplePopupViewController() = default;

// Using this constructor is what selects the taller variant, whatever the flags say; `isCollect`
// only picks the collect button's image.
SamplePopupViewController::SamplePopupViewController(bool hasConnetion, bool isCollect)
    : collectVariant_(true), isHaveConnetion_(hasConnetion), isCollect_(isCollect) {}

void SamplePopupViewController::loadView() {
    setView(ui::make<ui::View>(
        QRectF(0, 0, kCardWidth, collectVariant_ ? kCollectHeight : kPlainHeight)));
}

void SamplePopupViewController::viewDidLoad() {
    const auto card = view();
    card->setBackgroundColor(Qt::white);

    // Sits wholly above the card's top edge, from -32 to 0, so a card that clipped its subviews
    // would hide it.
    auto top = ui::make<ui::ImageView>(QRectF(0, -32, 70, 32));
    top->setImageNamed(QStringLiteral("share_top"));
    card->addSubview(top);

    auto title = ui::make<ui::Label>(QRectF(21, 18, 150, 21));
    title->setText(QStringLiteral("您可以分享到："));
    title->setFont(common::bodyFont());
    title->setTextColor(kAccentOrange);
    card->addSubview(title);

    for (const auto& target : kTargets) {
        addButton(QRectF(target.x, 55, 50, 50), QString::fromLatin1(target.image), target.tag);
        auto label = ui::make<ui::Label>(QRectF(target.x, 105, 50, 25));
        label->setText(QString::fromUtf8(target.title));
        label->setFont(common::captionFont());
        label->setTextAlignment(Qt::AlignHCenter);
        label->setTextColor(kInactiveTitle);
        card->addSubview(label);
    }

    auto separator = ui::make<ui::View>();
    separator->setBackgroundColor(kPopupSeparator);
    card->addSubview(separator);
    // Made with an empty frame, because its place depends on the variant and is set below.
    const auto cancel = addButton(QRectF(), QStringLiteral("zov_share_cancel"), kCancel);

    if (collectVariant_) {
        addButton(QRectF(14, 145, 252, 37),
                  isCollect_ ? QStringLiteral("zov_share_collection_finish")
                             : QStringLiteral("zov_share_collection"),
                  kCollect);
        separator->setFrame(QRectF(0, 200, kCardWidth, 1));
        cancel->setFrame(QRectF(0, 200, kCardWidth, 50));
    } else {
        separator->setFrame(QRectF(0, 145, kCardWidth, 1));
        // Centred: 115 + 50 + 115 = 280.
        cancel->setFrame(QRectF(115, 148, 50, 50));
    }
}

std::shared_ptr<ui::Button> SamplePopupViewController::addButton(const QRectF& frame,
                                                                 const QString& image, int tag) {
    auto button = ui::make<ui::Button>(frame);
    button->setImage(image);
    button->setTag(tag);
    button->addTarget(common::guard(this,
                                    [](SamplePopupViewController& page, ui::Control& control) {
                                        // The cast holds because this handler is only ever
                                        // attached to the button made above.
                                        page.buttonClick(static_cast<ui::Button&>(control));
                                    }),
                      ui::Control::TouchUpInside);
    view()->addSubview(button);
    return button;
}

void SamplePopupViewController::buttonClick(ui::Button& button) {
    // The local copy keeps the delegate through the call, which may close the card and release it.
    // Without a delegate a tap does nothing.
    if (const auto delegate = delegate_) delegate->ButtonClick(button.tag(), button);
}

}  // namespace components
