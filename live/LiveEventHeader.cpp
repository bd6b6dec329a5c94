/*
 * Builds the cover picture that tops a live event's page, with labels, buttons and an embedded
 * player layered on it, and turns taps into playback, host calls or alerts. `build` has to run
 * first, because `showEvent`, the play paths and `setShareEnabled` use the views and the player it
 * makes. `showEvent` then fills in the loaded event and sets its first stream in the player; with
 * two streams or more it also makes the strip, whose thumbnails swap the player's address. Both
 * ways of playing pass the network check in `playVideo` and end in `startStream`. The network kind
 * that check reads is one value shared by all headers, refreshed by reachability notifications.
 */
#include "live/LiveEventHeader.h"

#include "common/Guard.h"
#include "common/NetworkKind.h"
#include "common/RowPicture.h"
#include "common/Style.h"
#include "common/Toast.h"
#include "components/EmbeddedPlayer.h"
#include "live/LiveRecords.h"
#include "live/LiveStyle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"

#include <QLinearGradient>
#include <QPainter>

namespace live {

using foundation::Dict;
using foundation::readArray;
using foundation::readString;

namespace {

// Seconds between closing the alert with a reason given and the toast that answers it.
constexpr double kReasonDelay = 0.5;
constexpr double kReportedToastSeconds = 2;

/// The lower half of the header: clear at its top, black at 0.3 from 30 % of its height down.
class HeaderShade : public ui::View {
  public:
    using ui::View::View;
    // The gradient spans `bounds()` and not `rect`, so a partial repaint gives the same shade as a
    // full one. At a width of 375 the shade is about 105 points high and reaches its full black
    // some 32 points down.
    void draw(QPainter& painter, const QRectF& rect) override {
        (void)rect;
        QLinearGradient gradient(bounds().topLeft(), bounds().bottomLeft());
        gradient.setColorAt(0, Qt::transparent);
        gradient.setColorAt(0.3, kHeaderShade);
        gradient.setColorAt(1, kHeaderShade);
        painter.fillRect(bounds(), gradient);
    }
    UI_CLASS_NAME(HeaderShade)
};

}  // namespace

// Only stores its arguments. The views wait for `build`, since the guarded callbacks made there
// need the shared pointer that owns the header, and none exists yet during construction.
LiveEventHeader::LiveEventHeader(std::weak_ptr<LiveEventHeaderHost> host, const QString& imageURL,
                                 const Dict& row)
    : host_(std::move(host)), imageURL_(imageURL), row_(row) {}

LiveEventHeader::~LiveEventHeader() = default;

QString LiveEventHeader::networkState() {
    return common::classNetworkKind<LiveEventHeader>();
}

void LiveEventHeader::setNetworkStateForTesting(const QString& state) {
    common::classNetworkKind<LiveEventHeader>() = state;
}

// Null until `build` has made the player.
components::KRVideoPlayerController* LiveEventHeader::videoController() const {
    return player_ ? player_->controller().get() : nullptr;
}

// --- Building ------------------------------------------------------------------------------------

void LiveEventHeader::build(double W) {
    // 16:9, so a width of 375 gives a height of about 211. The labels below are placed up from
    // this bottom edge.
    const double V = W * 9 / 16;
    view_ = ui::make<ui::ImageView>(QRectF(0, 0, W, V));
    view_->setUserInteractionEnabled(true);
    view_->setContentMode(ui::ContentMode::ScaleAspectFill);
    view_->setClipsToBounds(true);
    view_->setAccessibilityIdentifier(QStringLiteral("live.header"));
    common::setRowPicture(view_, imageURL_, QStringLiteral("zov_pic_slide"));

    // Added before the labels and buttons, so it darkens the cover but not them.
    view_->addSubview(ui::make<HeaderShade>(QRectF(0, V / 2, W, V / 2)));

    titleLab_ = ui::make<ui::Label>(QRectF(10, V - 55, W - 20, 21));
    titleLab_->setFont(eventTitleFont());
    titleLab_->setTextColor(kOverCoverText);
    titleLab_->setNumberOfLines(2);
    titleLab_->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    titleLab_->setText(readString(row_, QStringLiteral("title")));
    view_->addSubview(titleLab_);

    auto everybody = ui::make<ui::ImageView>(QRectF(12, V - 21, 7, 8));
    everybody->setImageNamed(QStringLiteral("zov_live_everybody"));
    view_->addSubview(everybody);
    participate_ = ui::make<ui::Label>(QRectF(22, V - 28, W - 22, 21));
    participate_->setFont(common::captionFont());
    participate_->setTextColor(Qt::white);
    participate_->setText(QStringLiteral("直播员：%1").arg(displayName(row_)));
    view_->addSubview(participate_);

    // Starts transparent, and nothing in this class raises the alpha later: the button is handed
    // to the player in `buildPlayer`.
    playButton_ = ui::make<ui::Button>(QRectF((W - 80) / 2, (V - 80) / 2, 80, 80));
    playButton_->setImage(QStringLiteral("play_button"));
    playButton_->setAlpha(0);
    playButton_->setAccessibilityIdentifier(QStringLiteral("live.play"));
    playButton_->addTarget(
        common::guard(this, [](LiveEventHeader& header, ui::Control&) { header.playVideo(); }),
        ui::Control::TouchUpInside);
    view_->addSubview(playButton_);

    // Makes one of the 32-point buttons of the top row. `action` is a plain function pointer, so
    // the lambdas passed in can't capture anything and get the header as their argument. The tap
    // handler copies `action`, because it outlives this call. At a width of 375 report spans 283
    // to 315 and share 323 to 355, which leaves the same margin of 20 as the back button has.
    const auto button = [&](const QString& image, double x, const QString& identifier,
                            void (*action)(LiveEventHeader&)) {
        auto made = ui::make<ui::Button>(QRectF(x, 25, 32, 32));
        made->setImage(image);
        made->setAccessibilityIdentifier(identifier);
        made->addTarget(common::guard(this, [action](LiveEventHeader& header,
                                                     ui::Control&) { action(header); }),
                        ui::Control::TouchUpInside);
        view_->addSubview(made);
        return made;
    };
    // The host is locked at each tap and not held: the page owns this header, and a strong pointer
    // back would keep both alive. Once the page is gone the tap does nothing.
    backButton_ = button(QStringLiteral("zov_zb_back1"), 20, QStringLiteral("live.back"),
                         [](LiveEventHeader& header) {
                             if (const auto host = header.host_.lock()) host->back();
                         });
    shareButton_ = button(QStringLiteral("zov_zb_fenxiang1"), W - 52, QStringLiteral("live.share"),
                          [](LiveEventHeader& header) {
                              if (const auto host = header.host_.lock()) host->share();
                          });
    reportButton_ = button(QStringLiteral("zov_zb_jubao1"), W - 92, QStringLiteral("live.report"),
                           [](LiveEventHeader& header) { header.report(); });
    // Comes after the buttons, because the player is given `playButton_` and its view is inserted
    // relative to it.
    buildPlayer(W, V);

    // The handler doesn't touch its own header; it updates the value that all headers share.
    lifetime_ += foundation::NotificationCenter::defaultCenter().observe(
        foundation::kReachabilityChangedNotification,
        common::guard(this, [](LiveEventHeader&, const foundation::Notification&) {
            common::updateNetworkKind(common::classNetworkKind<LiveEventHeader>());
        }));
}

void LiveEventHeader::buildPlayer(double W, double V) {
    // The player of live streams, shown over the cover once a stream plays.
    using components::EmbeddedPlayer;
    // The stream stays at its last picture when it ends; after full screen the header takes the
    // player back.
    player_ = std::make_shared<EmbeddedPlayer>(
        EmbeddedPlayer::Options{.player = EmbeddedPlayer::placedPlayer(
                                    0, components::KRVideoPlayerController::AtEnd::Stays),
                                .frame = QRectF(0, 0, W, V),
                                .fadeIn = true,
                                .failureNotice = false,
                                .overStatusBar = true},
        view_);
    player_->setHolder(view_, playButton_);
    player_->make();
    // Directly above the play button means below the back, share and report buttons, which were
    // added later, so these stay visible and tappable over the player.
    view_->insertSubviewAbove(player_->controller()->view(), playButton_.get());
}

void LiveEventHeader::showEvent(const Dict& event) {
    common::setRowPicture(view_, imageURL_, QStringLiteral("zov_pic_slide"));
    // A title from the tapped row stays; the event's own title is used only when the row had none.
    if (titleLab_->text().isEmpty()) titleLab_->setText(readString(event, QStringLiteral("title")));
    participate_->setText(QStringLiteral("直播员：%1").arg(displayName(event)));

    streams_ = readArray(event, QStringLiteral("videos"));
    if (streams_.isEmpty()) return;
    // With the first stream set here, the play button needs no index and `playVideo` can start
    // whatever the player holds.
    player_->controller()->setContentURL(
        QUrl(readString(streams_.first().toMap(), QStringLiteral("video"))));
    player_->showPoster();
    if (streams_.size() > 1) buildStreamStrip();
    // The cover load begun at the top of this method may still be running. It is cancelled before
    // the background is set, or the late cover would replace it.
    ui::ImageCache::shared().cancel(view_.get());
    view_->setImageNamed(QStringLiteral("zov_live_defaultplaybackground"));
    view_->setAlpha(1);
}

void LiveEventHeader::buildStreamStrip() {
    // About two and a half tiles fit the width, which hints that the strip scrolls. At 375 points
    // `w` is 371 / 2.5 cut to 148 and `h` is 3 * 37 = 111. The division `w / 4` is an integer one,
    // so `h` is a whole multiple of 3.
    const double W = ui::Screen::main().width();
    const int n = static_cast<int>(streams_.size());
    const int w = static_cast<int>((W - 4) / 2.5);
    const int h = 3 * (w / 4);
    const double label = W / 375 * 10;
    strip_ = ui::make<ui::View>(QRectF(0, 0, W, h + label + 80));
    strip_->setBackgroundColor(kStreamStripBackground);
    strip_->setAccessibilityIdentifier(QStringLiteral("live.streams"));
    auto title = ui::make<ui::ImageView>(QRectF(0, 15, W, label));
    title->setImageNamed(QStringLiteral("zov_live_Switch"));
    strip_->addSubview(title);
    auto scroll = ui::make<ui::ScrollView>(QRectF(0, label + 30, W, h + 40));
    scroll->showsHorizontalScrollIndicator = false;
    // Each tile takes its width plus a gap of 2, less the gap after the last one: three tiles of
    // 148 give 448.
    scroll->setContentSize(QSizeF(n * w + n * 2 - 2, h + 40));
    strip_->addSubview(scroll);
    double x = 0;
    for (int i = 0; i < n; ++i) {
        const Dict stream = streams_.at(i).toMap();
        auto poster = ui::make<ui::ImageView>(QRectF(x, 0, w, h));
        poster->setBackgroundColor(Qt::black);
        poster->setContentMode(ui::ContentMode::ScaleAspectFill);
        poster->setClipsToBounds(true);
        common::setRowPicture(poster, readString(stream, QStringLiteral("poster")),
                              QStringLiteral("zov_wm_140"));
        auto play = ui::make<ui::ImageView>(QRectF((w - 40) / 2, (h - 40) / 2, 40, 40));
        play->setImageNamed(QStringLiteral("play_button"));
        poster->addSubview(play);
        scroll->addSubview(poster);
        // Starts 5 points under the poster and ends at `h + 40`, the bottom of the scroll view.
        auto caption = ui::make<ui::Label>(QRectF(x, h + 5, w, 35));
        caption->setTextAlignment(Qt::AlignCenter);
        caption->setTextColor(common::kDarkText);
        caption->setFont(common::smallFont());
        caption->setNumberOfLines(2);
        caption->setLineBreakMode(ui::LineBreakMode::TruncateTail);
        caption->setText(readString(stream, QStringLiteral("title")));
        scroll->addSubview(caption);
        // Added last, so it lies over the poster and takes its taps; the play picture is only an
        // image. The tag carries the stream's index to `playStream`.
        auto button = ui::make<ui::Button>(QRectF(x, 0, w, h));
        button->setTag(i);
        button->addTarget(
            common::guard(this, [](LiveEventHeader& header,
                                   ui::Control& control) { header.playStream(control.tag()); }),
            ui::Control::TouchUpInside);
        scroll->addSubview(button);
        x += w + 2;
    }
}

// --- Streams -------------------------------------------------------------------------------------

void LiveEventHeader::playVideo() {
    // The kind is an empty string until the first network change. That matches neither case below,
    // so the stream then starts without a question.
    const QString kind = common::classNetworkKind<LiveEventHeader>();
    if (kind == common::kNoNet) {
        common::Toast::showText(QStringLiteral("无法播放，请检测网络"));
        return;
    }
    if (kind == common::kCellularNet) {
        auto alert = std::make_shared<ui::AlertView>(
            QStringLiteral("您正在使用移动网络"), QStringLiteral("继续观看会耗费您的流量"),
            std::weak_ptr<ui::AlertViewDelegate>(), QStringLiteral("取消"),
            std::vector<QString>{QStringLiteral("继续观看")});
        // Index 0 is the cancel button and 1 the button to go on. The stream starts from this
        // callback, as `playVideo` itself returns once the alert is up.
        alert->onDismiss = common::guard(this, [](LiveEventHeader& header, int index) {
            if (index == 1) header.startStream();
        });
        alert->show();
        return;
    }
    startStream();
}

void LiveEventHeader::playStream(int index) {
    // Checked here as well as in `playVideo`, so that without a network the player keeps the
    // stream it already had.
    if (common::classNetworkKind<LiveEventHeader>() == common::kNoNet) {
        common::Toast::showText(QStringLiteral("无法播放，请检测网络"));
        return;
    }
    if (index < 0 || index >= streams_.size()) return;
    // The address changes before the cellular question. If the user cancels that, the chosen
    // stream stays set and the play button will start it next.
    player_->controller()->setContentURL(
        QUrl(readString(streams_.at(index).toMap(), QStringLiteral("video"))));
    playVideo();
}

void LiveEventHeader::startStream() {
    player_->play();
}

void LiveEventHeader::pause() {
    // The player is made even for an event without streams, so the streams are tested first. They
    // are filled only by `showEvent`, after `build`, which also keeps a call before `build` from
    // reaching a null `player_`.
    if (!hasStreams() || !player_->controller()) return;
    player_->pause();
    player_->showPoster();
}

void LiveEventHeader::setShareEnabled(bool enabled) {
    // The back button is switched together with share, while report keeps taking taps.
    backButton_->setEnabled(enabled);
    shareButton_->setEnabled(enabled);
}

// --- Report --------------------------------------------------------------------------------------

void LiveEventHeader::report() {
    // Paired with the `false` sent by `reportClosed`, which runs when the alert is dismissed.
    if (const auto host = host_.lock()) host->reportAlertShown(true);
    auto alert = std::make_shared<ui::AlertView>(
        QStringLiteral("举报"), QString(), std::weak_ptr<ui::AlertViewDelegate>(),
        QStringLiteral("取消"), std::vector<QString>{QStringLiteral("确定")});
    // Kept in a member so that `reportClosed` can read the text after this method has returned.
    reportField_ = ui::make<ui::TextField>(QRectF(0, 0, 240, 30));
    reportField_->setPlaceholder(QStringLiteral("请说明举报原因"));
    reportField_->setAccessibilityIdentifier(QStringLiteral("live.reportReason"));
    alert->setAccessoryView(reportField_);
    alert->onDismiss =
        common::guard(this, [](LiveEventHeader& header, int index) { header.reportClosed(index); });
    alert->show();
}

void LiveEventHeader::reportClosed(int index) {
    // Sent before any early return, so the host hears of the closing on cancel and on an empty
    // reason too.
    if (const auto host = host_.lock()) host->reportAlertShown(false);
    // Read before the field is released below; a cancelled alert gives an empty reason.
    const QString reason = reportField_ && index == 1 ? reportField_->text() : QString();
    // The reason is not kept.
    reportField_.reset();
    if (index != 1) return;
    if (reason.isEmpty()) {
        common::Toast::showText(QStringLiteral("举报原因不能为空"), 1.5);
        return;
    }
    foundation::RunLoop::main().schedule(
        kReasonDelay, common::guard(this, [](LiveEventHeader&) {
            common::Toast::showText(QStringLiteral("举报成功，我们会尽快核实，及时处理"),
                                    kReportedToastSeconds);
        }));
}

}  // namespace live
