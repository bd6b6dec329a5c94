/*
 * Builds the about page from fixed frames: icon, version label, heading and a description that
 * scrolls. Everything is created once when the view loads, in one of two layouts chosen by screen
 * height; the title and back button are set again each time the page appears. The controller must
 * be owned by a shared_ptr before its view loads, because it hands itself to the text view as
 * delegate.
 */
#include "user/AboutUsViewController.h"

#include "common/AppConfig.h"
#include "common/PageBar.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "user/UserStyle.h"

#include <algorithm>

namespace user {

// The text is built on the first call and kept for the rest of the program, so the returned
// reference stays valid.
const QString& AboutUsViewController::descriptionText() {
    static const QString text = QStringLiteral(
        "“Zovelle”是Orvane融媒体新闻客户端，整合Durnel广电旗下新媒体资源，提供10个电视频道和8个广播"
        "频道的同步直播和广播电视节目在线点播服务，是听众与观众参与节目互动的移动平台。\n\n"
        " Zovelle，让Durnel广电离你更近！\n\n"
        " “Zovelle”以“悠久文明，青春中国”为宗旨，以定制化服务为追求，提供Durnel人最关注的视觉化新闻"
        "产品，整合Durnel最具特色的自媒体内容，根据用户需求进行定制化推送，打造Durnel用户最依赖的手"
        "机爆料平台。\n\n"
        " Zovelle，你的新闻，你的舞台！");
    return text;
}

AboutUsViewController::AboutUsViewController() = default;

void AboutUsViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    common::setBackBarButton(*this);
    setTitle(QStringLiteral("关于我们"));
}

void AboutUsViewController::viewDidLoad() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    // Only these two exact heights get the small layout; every other height, such as 667 or 736,
    // gets the large one.
    const bool small = H == 480 || H == 568;
    view()->setBackgroundColor(Qt::white);

    auto icon = ui::make<ui::ImageView>(small ? QRectF(20, 20, 80, 80) : QRectF(40, 55, 80, 80));
    icon->setImageNamed(QStringLiteral("icon_about"));
    icon->setContentMode(ui::ContentMode::ScaleAspectFill);
    icon->setClipsToBounds(true);
    icon->layer().cornerRadius = 8;
    view()->addSubview(icon);
    icon_ = icon;

    version_ = ui::make<ui::Label>(small ? QRectF((W - 80) / 2 - 12, 65, 130, 21)
                                         : QRectF((W - 75) / 2 - 10, 70, 130, 21));
    version_->setBackgroundColor(Qt::transparent);
    version_->setFont(common::titleFont());
    version_->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    version_->setText(QStringLiteral("软件版本：%1").arg(common::kApplicationVersion));
    view()->addSubview(version_);

    auto heading = ui::make<ui::Label>(small ? QRectF((W - 80) / 2, 118, 80, 21)
                                             : QRectF((W - 80) / 2, 165, 80, 21));
    heading->setBackgroundColor(Qt::transparent);
    heading->setFont(common::titleFont());
    heading->setTextAlignment(Qt::AlignCenter);
    heading->setText(QStringLiteral("简介"));
    view()->addSubview(heading);

    // The description scrolls inside its frame when it is longer than the frame.
    const QRectF frame = small ? QRectF(20, 155, W - 40, 340) : QRectF(20, 200, W - 40, 400);
    auto scroller = ui::make<ui::ScrollView>(frame);
    scroller->showsVerticalScrollIndicator = false;
    description_ = ui::make<ui::TextView>(QRectF(0, 0, frame.width(), frame.height()));
    description_->setTextColor(common::kFaintText);
    description_->setFont(common::titleFont());
    description_->setText(descriptionText());
    const auto page = std::static_pointer_cast<AboutUsViewController>(shared_from_this());
    // This pointer shares ownership with the page but points at its delegate side, so no second
    // owner of the same object is created.
    description_->setDelegate(std::shared_ptr<ui::TextViewDelegate>(page, this));
    // Height 0 asks how tall the text gets at this width. The larger value wins: in a frame 400
    // high, text of 350 keeps 400 and does not scroll, while text of 520 makes the content 520,
    // leaving 120 to scroll.
    const double textHeight =
        std::max(frame.height(), description_->sizeThatFits(QSizeF(frame.width(), 0)).height());
    description_->setFrame(QRectF(0, 0, frame.width(), textHeight));
    scroller->setContentSize(QSizeF(frame.width(), textHeight));
    scroller->addSubview(description_);
    view()->addSubview(scroller);
}

}  // namespace user
