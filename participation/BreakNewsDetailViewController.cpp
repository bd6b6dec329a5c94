/*
 * Fetches one tip-off by its id and builds a scrolling screen from the answer. viewDidLoad sends
 * the request; the answer fills `dataDic_` and then runs initViews, which works from top to
 * bottom, placing each block below the end of the one above. A tap on a photo goes to showImage,
 * which reads the picture addresses from `dataDic_` again. `scrollView_` stays null until the
 * answer has come, so it also marks whether the screen is built.
 */
#include "participation/BreakNewsDetailViewController.h"

#include "common/ApiRequest.h"
#include "common/Guard.h"
#include "common/LabelContentSize.h"
#include "common/PageBar.h"
#include "common/RowPicture.h"
#include "components/PhotoBrowerViewController.h"
#include "participation/ParticipationStyle.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace participation {

using foundation::Array;
using foundation::Dict;
using foundation::readArray;
using foundation::readString;

namespace {

std::shared_ptr<ui::Label> label(const QRectF& frame, const QString& text, Qt::Alignment alignment,
                                 const QFont& font) {
    auto view = ui::make<ui::Label>(frame);
    view->setText(text);
    view->setTextAlignment(alignment);
    view->setFont(font);
    view->setTextColor(kDarkText);
    view->setBackgroundColor(Qt::transparent);
    return view;
}

std::shared_ptr<ui::ImageView> icon(const QRectF& frame, const QString& name) {
    auto view = ui::make<ui::ImageView>(frame);
    view->setImageNamed(name);
    return view;
}

}  // namespace

BreakNewsDetailViewController::BreakNewsDetailViewController(const QString& bid) : bID_(bid) {}

// States 0 and 1 have their own icons; every other value, negative ones included, takes the third.
QString BreakNewsDetailViewController::stateImageName(qint64 status) {
    if (status == 0) return QStringLiteral("zov_baoliao_1");
    if (status == 1) return QStringLiteral("zov_baoliao_2");
    return QStringLiteral("zov_baoliao_3");
}

void BreakNewsDetailViewController::viewDidLoad() {
    view()->setBackgroundColor(Qt::white);
    getInfo();
}

void BreakNewsDetailViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    common::setTitleLabel(*this, QStringLiteral("爆料详情"));
    common::setBackBarButton(*this, [this] { back(); });
}

void BreakNewsDetailViewController::back() {
    // Without a navigation controller there is nothing to pop, and the call does nothing.
    if (ui::NavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void BreakNewsDetailViewController::getInfo() {
    common::ApiRequest(foundation::HttpMethod::Get, QStringLiteral("clue"))
        .hashInPath()
        .param(QStringLiteral("id"), bID_)
        .onSuccess(common::keep(
            this,
            [](BreakNewsDetailViewController& page, const QVariant& data, const Dict&) {
                // getInfo is public and can run again. A later answer is dropped whole, so
                // `dataDic_` keeps matching the views and no second scroll view is laid over the
                // first.
                if (page.scrollView_) return;  // built once
                page.dataDic_ = data.toMap();
                page.initViews();
            }))
        .send();
}

void BreakNewsDetailViewController::initViews() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    scrollView_ = ui::make<ui::ScrollView>(QRectF(0, 0, W, H - 64));
    scrollView_->showsVerticalScrollIndicator = false;
    scrollView_->setBackgroundColor(Qt::transparent);
    scrollView_->setAccessibilityIdentifier(QStringLiteral("clueDetail"));
    view()->addSubview(scrollView_);

    // A throwaway label supplies the platform's default font, used for the state text and the
    // body.
    const QFont plain = ui::Label().font();
    scrollView_->addSubview(icon(QRectF(20, 20, 20, 21), stateImageName(foundation::readInteger(
                                                             dataDic_, QStringLiteral("status")))));
    scrollView_->addSubview(label(QRectF(50, 20, 100, 21),
                                  readString(dataDic_, QStringLiteral("statustext")),
                                  Qt::AlignLeft | Qt::AlignVCenter, plain));

    auto body = label(QRectF(20, 60, W - 40, 21), readString(dataDic_, QStringLiteral("body")),
                      Qt::AlignLeft | Qt::AlignTop, plain);
    // The line limit has to go before the text is measured, or a long body would be measured with
    // the limit still in force. The label is W - 40 wide at that moment and gets its final frame,
    // 5 wider, afterwards.
    body->setNumberOfLines(0);
    const double bodyHeight = common::contentSize(*body).height();
    body->setFrame(QRectF(20, 60, W - 35, bodyHeight));
    scrollView_->addSubview(body);

    // From here each position hangs on the body's height. With a body 100 high, its bottom is at
    // 160, the rule at 185, the info block runs from 186 to 246 and the photos start at 276.
    auto rule = ui::make<ui::Label>(QRectF(20, body->frame().bottom() + 25, W - 40, 1));
    rule->setBackgroundColor(kFormBackground);
    scrollView_->addSubview(rule);

    auto info = ui::make<ui::View>(QRectF(20, rule->frame().y() + 1, W - 40, 60));
    info->setBackgroundColor(Qt::transparent);
    // `k` spaces the icons and `t` is the width of a caption column; both are cut to whole
    // numbers. At W = 375, `k` is 103 and `t` is 111: the icons start at 40, 159 and 278, the
    // captions at 0, 111 and 237, all counted from the left edge of `info`.
    const int k = static_cast<int>((W - 168) / 2);
    const int t = static_cast<int>((W - 40) / 3);
    const double nameX = W == 375 ? 40 : (W > 375 ? 47 : 35);
    info->addSubview(icon(QRectF(nameX, 10, 16, 22), QStringLiteral("zov_baoliao_name")));
    info->addSubview(icon(QRectF(W > 375 ? k + 54 : k + 56, 10, 16, 22),
                          QStringLiteral("zov_baoliao_location")));
    info->addSubview(icon(QRectF(W > 375 ? 2 * k + 60 : 2 * k + 72, 10, 22, 22),
                          QStringLiteral("zov_baoliao_time")));
    const QFont small = common::subtitleFont();
    info->addSubview(label(QRectF(0, 47, t - 10, 21),
                           readString(dataDic_, QStringLiteral("nickname")), Qt::AlignCenter,
                           small));
    info->addSubview(label(QRectF(t, 47, t, 21), readString(dataDic_, QStringLiteral("location")),
                           Qt::AlignCenter, small));
    info->addSubview(label(QRectF(2 * t + 15, 47, t - 15, 21),
                           readString(dataDic_, QStringLiteral("date")), Qt::AlignCenter, small));
    scrollView_->addSubview(info);

    // Starts at the info block's end, so a tip-off without photos still gets a correct content
    // height.
    double bottom = info->frame().bottom();
    const Array imgs = readArray(dataDic_, QStringLiteral("imgs"));
    // Three photos with four spaces of 20 fill the width: at W = 375, `s` is 295 / 3 cut to 98,
    // and the photos start at 20, 138 and 256.
    const int s = static_cast<int>((W - 80) / 3);
    for (int i = 0; i < imgs.size(); ++i) {
        const QRectF frame(20 + i * (s + 20), info->frame().bottom() + 30, s, s);
        auto photo = ui::make<ui::ImageView>(frame);
        photo->setContentMode(ui::ContentMode::ScaleAspectFill);
        photo->setClipsToBounds(true);
        scrollView_->addSubview(photo);
        common::setRowPicture(photo, imgs.at(i).toString(), QString());
        // The button has the photo's frame and is added after it, so it lies on top and takes the
        // touch. Its index is also the photo's place in "imgs", which showImage relies on.
        auto button = ui::make<ui::Button>(frame);
        button->setTag(i);
        button->setAccessibilityIdentifier(QStringLiteral("cluePhoto.%1").arg(i));
        button->addTarget(common::guard(this, [i](BreakNewsDetailViewController& page,
                                                  ui::Control&) { page.showImage(i); }),
                          ui::Control::TouchUpInside);
        scrollView_->addSubview(button);
        bottom = frame.bottom();
    }
    // Set last, once the lowest edge is known. With the info block ending at 246 and photos 98
    // high, `bottom` is 374 and the content height 394.
    scrollView_->setContentSize(QSizeF(W, bottom + 20));
}

void BreakNewsDetailViewController::showImage(int tag) {
    // Emptied first, or a second opening would list every photo twice. The entries keep the order
    // of "imgs", so the button's tag is the page to open.
    imgArray_.clear();
    for (const QVariant& url : readArray(dataDic_, QStringLiteral("imgs")))
        imgArray_.append(Dict{{QStringLiteral("img"), url.toString()}});
    auto browser = components::PhotoBrowerViewController::createWithPhotos(imgArray_);
    browser->setCurrentPage(tag);
    presentViewController(browser, true);
}

}  // namespace participation
