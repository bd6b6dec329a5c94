/*
 * Carries one draw from the shake to its result. `shake()` sets `isShakeing_`, puts the panel away
 * and parts the picture; once the upper half has opened, `luckDraw()` sends the request, whose
 * success handler stores the answer and lets `resultShow()` follow after `kResultDelay`. There the
 * answer's "begin" leads to the panel, a status page or a toast. A path that allows another shake
 * has to clear `isShakeing_` itself, and `isPresent_` must be false before a tap on the panel
 * opens anything. The request and the delayed steps are kept in `manager_` and `delayed_`, so that
 * leaving the page can cancel them.
 */
#include "participation/ShakeViewController.h"

#include "common/ApiRequest.h"
#include "common/Guard.h"
#include "common/NotificationNames.h"
#include "common/PageBar.h"
#include "common/Router.h"
#include "common/Style.h"
#include "common/Toast.h"
#include "participation/LZAudioTool.h"
#include "participation/ParticipationStyle.h"
#include "participation/ParticipationViews.h"
#include "participation/ShakeStatusViewController.h"
#include "participation/WinningResultViewController.h"
#include "platform/av/MediaEngine.h"
#include "platform/av/SoundPlayer.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace participation {

using foundation::Dict;
using foundation::readDict;
using foundation::readInteger;
using foundation::readString;

namespace {

const QString kShakeBeginSound = QStringLiteral("shakeBegin.mp3");
const QString kResultSound = QStringLiteral("shareResult.mp3");
const QString kMissText = QStringLiteral("很遗憾，您未摇中任何奖项，请继续摇");

struct HalfPictures {
    const char* up;
    const char* down;
};

/// The panel's start offset below the middle and its shown distance from the bottom.
double panelStartOffset() {
    // One value for each of four screen classes, in the same order as the picture names in
    // `viewDidLoad()`, from 640_960 up to 1242_2208.
    return byScreen(20.0, 30.0, 40.0, 60.0);
}
double panelShownDistance() {
    return byScreen(135.0, 160.0, 170.0, 195.0);
}

QString drawFailureText(int code) {
    // Only a host that is not found and a timeout have texts of their own. A cancelled request
    // never gets here, because the failure handler in `luckDraw()` returns first.
    switch (code) {
        case foundation::NetworkError::kCannotFindHost:
            return QStringLiteral("似乎网络出了点问题，请连接后重试");
        case foundation::NetworkError::kTimedOut:
            return QStringLiteral("当前网络不稳定，请重新摇");
        default:
            return QStringLiteral("网络无法连接，请连接后重试");
    }
}

}  // namespace

ShakeViewController::ShakeViewController(const QString& rockid) : rockid_(rockid) {}

ShakeViewController::~ShakeViewController() {
    // Covers a page that goes away without `back()`. After `back()` the list of delayed steps is
    // already empty.
    if (manager_) manager_->cancel();
    for (const auto id : delayed_) foundation::RunLoop::main().cancel(id);
}

void ShakeViewController::viewDidLoad() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    common::setTitleLabel(*this, QStringLiteral("摇一摇"));
    setCloseBarButton(*this, common::guard(this, [](ShakeViewController& page) { page.back(); }));
    view()->setBackgroundColor(common::kAccentOrange);

    // Added before the two halves, so it lies beneath them and shows only while a shake holds them
    // apart.
    auto present = ui::make<ui::ImageView>(QRectF((W - 150) / 2, (H - 84) / 2, 150, 84));
    present->setImageNamed(QStringLiteral("zov_shake_present"));
    view()->addSubview(present);

    const HalfPictures halves = byScreen(HalfPictures{"640_960_up", "640_960_down"},
                                         HalfPictures{"640_1136_up", "640_1136_down"},
                                         HalfPictures{"750_1334_up", "750_1334_down"},
                                         HalfPictures{"1242_2208_up", "1242_2208_down"});
    upView_ = ui::make<ui::View>(QRectF(0, 0, W, H / 2));
    upView_->setBackgroundColor(Qt::black);
    upView_->setAccessibilityIdentifier(QStringLiteral("shake.up"));
    upImage_ = ui::make<ui::ImageView>(QRectF(0, 0, W, H / 2));
    upImage_->setImageNamed(QString::fromLatin1(halves.up));
    upView_->addSubview(upImage_);
    view()->addSubview(upView_);
    downView_ = ui::make<ui::View>(QRectF(0, H / 2, W, H / 2));
    downView_->setBackgroundColor(Qt::black);
    downView_->setAccessibilityIdentifier(QStringLiteral("shake.down"));
    downImage_ = ui::make<ui::ImageView>(QRectF(0, 0, W, H / 2));
    downImage_->setImageNamed(QString::fromLatin1(halves.down));
    downView_->addSubview(downImage_);
    view()->addSubview(downView_);

    luckDrawView_ = ui::make<ui::View>(panelStartFrame());
    luckDrawView_->setBackgroundColor(Qt::white);
    luckDrawView_->setAlpha(0);
    luckDrawView_->layer().cornerRadius = 8;
    luckDrawView_->setClipsToBounds(true);
    luckDrawView_->setAccessibilityIdentifier(QStringLiteral("shake.panel"));
    prizeImageView_ = ui::make<ui::ImageView>(QRectF(13, 13, 54, 54));
    prizeImageView_->setBackgroundColor(Qt::transparent);
    prizeImageView_->layer().cornerRadius = 8;
    prizeImageView_->setClipsToBounds(true);
    prizeImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    prizeImageView_->setUserInteractionEnabled(true);
    luckDrawView_->addSubview(prizeImageView_);
    resultLabel_ =
        makeLabel(QRectF(77, 21, 163, 35), QString(), common::smallFont(), common::kDarkText);
    resultLabel_->setNumberOfLines(2);
    resultLabel_->setAccessibilityIdentifier(QStringLiteral("shake.result"));
    luckDrawView_->addSubview(resultLabel_);
    // As large as the panel and added last, so it lies over picture and label and takes a tap
    // anywhere on the panel.
    addInfoButton_ = ui::make<ui::Button>(QRectF(0, 0, 250, 80));
    addInfoButton_->setBackgroundColor(Qt::transparent);
    addInfoButton_->setAccessibilityIdentifier(QStringLiteral("shake.panelButton"));
    addInfoButton_->addTarget(
        common::guard(this, [](ShakeViewController& page, ui::Control&) { page.gotoResultView(); }),
        ui::Control::TouchUpInside);
    luckDrawView_->addSubview(addInfoButton_);
    view()->addSubview(luckDrawView_);

    // The observers capture a plain `this`, which holds only because `lifetime_` ends them with
    // the page. They are registered last, when the views they act on exist.
    auto& center = foundation::NotificationCenter::defaultCenter();
    lifetime_ += center.observe(common::notifications::kRefreshShakeView,
                                [this](const foundation::Notification&) { refreshShakeView(); });
    lifetime_ += center.observe(common::notifications::kBackShakeViewToRootView,
                                [this](const foundation::Notification&) { back(); });
}

void ShakeViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    // The sounds are loaded once the page shows (the media engine on a worker thread), so that
    // the first shake plays them at once.
    av::engine::loadAhead(common::guard(this, [](ShakeViewController&) {
        LZAudioTool::prepareMusic(kShakeBeginSound);
        LZAudioTool::prepareMusic(kResultSound);
    }));
}

QRectF ShakeViewController::panelStartFrame() const {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    // With a height of 568 and an offset of 30 the panel's top is (568 - 80) / 2 + 30 = 274.
    return QRectF((W - 250) / 2, (H - 80) / 2 + panelStartOffset(), 250, 80);
}

QRectF ShakeViewController::panelShownFrame() const {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    // The distance is measured to the panel's top edge: with a height of 568 and a distance of 160
    // the top is at 408, and the panel, 80 high, leaves 80 free below it.
    return QRectF((W - 250) / 2, H - panelShownDistance(), 250, 80);
}

// Runs a member function later and notes the task's id, so that `back()` and the destructor can
// cancel it. Ids of steps that have already run stay in the list until then.
void ShakeViewController::schedule(double seconds, void (ShakeViewController::*step)()) {
    delayed_.push_back(foundation::RunLoop::main().schedule(
        seconds, common::guard(this, [step](ShakeViewController& page) { (page.*step)(); })));
}

void ShakeViewController::motionShakeEnded() {
    foundation::logLine(QStringLiteral("摇晃开始"));
    // Returns as soon as the animations are started, so the second log line does not wait for the
    // draw or its result.
    shake();
    foundation::logLine(QStringLiteral("摇晃结束"));
}

void ShakeViewController::shake() {
    // The steps below use views that exist only after `viewDidLoad()`. The test of `closing_`
    // keeps a page on its way out from starting a draw that `back()` has had no chance to cancel.
    if (isShakeing_ || closing_ || !isViewLoaded()) return;
    isShakeing_ = true;
    resetLuckView();
    LZAudioTool::playMusic(kShakeBeginSound);
    // Each half moves a quarter of the height. At 568 the upper half ends at 142 instead of 284
    // and the lower one starts at 426, which opens a gap of 284 around the picture in the middle.
    // The completions take `W` and `H` by value because they run after this method has returned.
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    ui::Animation::animate(
        kHalvesDuration, [&] { upView_->setFrame(QRectF(0, -H / 4, W, H / 2)); },
        common::guard(this, [W, H](ShakeViewController& page, bool) {
            // Only the upper half's completion draws, so a shake sends one request; the lower
            // half's completion just closes its half. The request goes out as the picture starts
            // to close.
            page.luckDraw();
            ui::Animation::animate(kHalvesDuration,
                                   [&] { page.upView_->setFrame(QRectF(0, 0, W, H / 2)); });
        }));
    ui::Animation::animate(
        kHalvesDuration, [&] { downView_->setFrame(QRectF(0, H / 2 + H / 4, W, H / 2)); },
        common::guard(this, [W, H](ShakeViewController& page, bool) {
            ui::Animation::animate(kHalvesDuration,
                                   [&] { page.downView_->setFrame(QRectF(0, H / 2, W, H / 2)); });
        }));
}

void ShakeViewController::luckDraw() {
    ++draws_;
    // The session names who draws; the server answers only a logged-in user.
    manager_ = common::ApiRequest(foundation::HttpMethod::Post, QStringLiteral("rock"))
                   .param(QStringLiteral("rockid"), rockid_)
                   .hashInPath()
                   .timeout(kDrawTimeout)
                   .failureForm(common::FailureForm::LogOnly)
                   .onSuccess(common::guard(
                       this,
                       [](ShakeViewController& page, const QVariant&, const Dict& answer) {
                           // Set before the delay begins: `dataDic_` already holds the new answer,
                           // and a tap during the wait would otherwise open the prize form for a
                           // win not yet shown.
                           page.isPresent_ = true;
                           page.dataDic_ = answer;
                           page.delayed_.push_back(foundation::RunLoop::main().schedule(
                               kResultDelay.count(),
                               common::guard(&page, [answer](ShakeViewController& self) {
                                   // Works on the copy of the answer captured with the delay,
                                   // while `showLuckView()` and the form methods read `dataDic_`.
                                   // The two agree because `isShakeing_` is still set and holds
                                   // off another shake.
                                   self.resultShow(answer);
                               })));
                       }))
                   .onRefused(common::guard(this, [](ShakeViewController& page, const QVariant&,
                                                     const Dict&) { page.isShakeing_ = false; }))
                   .onFailure(common::guard(
                       this,
                       [](ShakeViewController& page, const foundation::HttpError& error) {
                           // Cleared ahead of the cancel test, so that each failure ends the draw.
                           // A cancelled one shows no text, since the page itself asked for it.
                           page.isShakeing_ = false;
                           if (error.code == foundation::NetworkError::kCancelled) return;
                           common::Toast::showText(drawFailureText(error.code), 2);
                       }))
                   .send();
}

void ShakeViewController::resultShow(const Dict& answer) {
    const Dict data = readDict(answer, QStringLiteral("data"));
    const qint64 begin = readInteger(data, QStringLiteral("begin"));
    if (begin == 1) {
        // On a win `isShakeing_` stays set here. It is cleared in `openPrizeForm()`, so a shake
        // cannot replace the prize before its form has been opened.
        if (readInteger(data, QStringLiteral("prize")) == 1) {
            const Dict prize = readDict(data, QStringLiteral("prizeinfo"));
            resultLabel_->setText(readString(prize, QStringLiteral("title")));
            // Takes away the picture of the previous result, which would otherwise stand beside
            // the new title until the new one is loaded.
            prizeImageView_->setImage(QImage());
            ui::loadInto(
                prizeImageView_, readString(prize, QStringLiteral("thumb")),
                ui::namedImage(QStringLiteral("zov_wm_140")),
                common::guard(prizeImageView_.get(), [](ui::ImageView& view, const QImage& image) {
                    view.setImage(image);
                }));
        } else {
            // A miss leads to no form, so the next shake is allowed at once, even while the panel
            // is still coming in; that shake sends the panel away through `resetLuckView()`.
            isShakeing_ = false;
            resultLabel_->setText(kMissText);
            prizeImageView_->setImage(QImage());
            ui::loadInto(
                prizeImageView_,
                readString(readDict(data, QStringLiteral("info")), QStringLiteral("noprizethumb")),
                QImage(),
                common::guard(prizeImageView_.get(), [](ui::ImageView& view, const QImage& image) {
                    view.setImage(image);
                }));
        }
        // Win and miss share this ending; text and picture are set before the panel fades in.
        av::playSystemSound(av::kSystemSoundVibrate);
        LZAudioTool::playMusic(kResultSound);
        showLuckView();
    } else if (begin == 2) {
        // `isShakeing_` is left set on this path, so the page takes no further shake once the
        // lottery is over.
        if (navigationController() != nullptr) {
            common::Router::instance().push(std::make_shared<ShakeStatusViewController>(
                ShakeStatusViewController::Status::OverShaken, QString()));
        }
        isPresent_ = false;
    } else {
        // Not started, and any value the page does not know: shaking is possible again.
        common::Toast::showText(QStringLiteral("活动尚未开始"));
        isShakeing_ = false;
        isPresent_ = false;
    }
}

void ShakeViewController::showLuckView() {
    // Read before the animation and captured by value, so the completion decides by the result
    // this panel was shown for.
    const bool won =
        readInteger(readDict(dataDic_, QStringLiteral("data")), QStringLiteral("prize")) == 1;
    const QRectF shown = panelShownFrame();
    ui::Animation::animate(
        kPanelDuration,
        [&] {
            luckDrawView_->setAlpha(1);
            luckDrawView_->setFrame(shown);
        },
        common::guard(this, [won](ShakeViewController& page, bool) {
            // The delay counts from the end of the fade, not from the answer, so the winner sees
            // the panel before the form covers it.
            if (won) page.schedule(kPrizeFormDelay.count(), &ShakeViewController::gotoResultView1);
        }));
}

void ShakeViewController::resetLuckView() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    ui::Animation::animate(
        kPanelDuration,
        [&] {
            luckDrawView_->setAlpha(0);
            luckDrawView_->setFrame(QRectF((W - 250) / 2, H, 250, 80));
        },
        common::guard(this, [](ShakeViewController& page, bool) {
            // The jump back is made without animation, while the panel is transparent. The next
            // `showLuckView()` thus starts from the place near the middle and not from below the
            // screen.
            ui::Animation::performWithoutAnimation(
                [&] { page.luckDrawView_->setFrame(page.panelStartFrame()); });
        }));
}

void ShakeViewController::openPrizeForm() {
    const Dict data = readDict(dataDic_, QStringLiteral("data"));
    if (navigationController() != nullptr) {
        common::Router::instance().push(std::make_shared<WinningResultViewController>(
            readString(data, QStringLiteral("secret")), dataDic_));
    }
    // Cleared even when there was no stack to push onto; otherwise a win without a form would
    // block shaking for good.
    isShakeing_ = false;
}

void ShakeViewController::gotoResultView1() {
    // Nothing can be opened before a first successful answer has been stored.
    if (dataDic_.isEmpty()) return;
    if (readInteger(readDict(dataDic_, QStringLiteral("data")), QStringLiteral("prize")) == 1) {
        openPrizeForm();
    }
    // Cleared after the form has been opened on its own. From now on `gotoResultView()` lets a tap
    // on the panel open it again.
    isPresent_ = false;
}

void ShakeViewController::gotoResultView() {
    // While `isPresent_` is set the automatic opening is still to come, and a tap would push a
    // second form. After a miss the flag stays set, but a tap would find no prize anyway.
    if (dataDic_.isEmpty() || isPresent_) return;
    if (readInteger(readDict(dataDic_, QStringLiteral("data")), QStringLiteral("prize")) == 1) {
        openPrizeForm();
    }
}

void ShakeViewController::refreshShakeView() {
    if (!luckDrawView_) return;
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    // A fade still running could go on changing the panel after it is hidden, so animations are
    // removed before the values are set.
    ui::Animation::removeAll(luckDrawView_.get());
    luckDrawView_->setAlpha(0);
    // Uses a fixed offset of 40, not the one for the screen class; the next `resetLuckView()`
    // brings the panel back to `panelStartFrame()`.
    luckDrawView_->setFrame(QRectF((W - 250) / 2, (H - 80) / 2 + 40, 250, 80));
}

void ShakeViewController::back() {
    // The page's button and the notification both lead here, so a second call must not dismiss
    // again.
    if (closing_) return;
    // A draw or a result still on its way does not reach a page that is leaving.
    closing_ = true;
    if (manager_) manager_->cancel();
    for (const auto id : delayed_) foundation::RunLoop::main().cancel(id);
    delayed_.clear();
    // The completion captures nothing of the page, so it can post even when the page no longer
    // exists.
    dismissViewController(true, [] {
        foundation::NotificationCenter::defaultCenter().post(common::notifications::kAddLuckDraw);
    });
}

}  // namespace participation
